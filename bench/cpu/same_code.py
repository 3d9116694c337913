#!/usr/bin/env python3
"""The Dhrystone routines of two builds of src/cpu/dhrystone.cpp, instruction by instruction.

    same_code.py OBJDUMP-A OBJECT-A OBJDUMP-B OBJECT-B

Prints, per routine, how many instructions the two builds have and how many differ (addresses,
relocations and the symbol decoration of the object format left out), then the whole count.
The component's build and the native reference are to run the same instructions."""
import difflib, re, subprocess, sys


def routines(objdump, obj):
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", obj], capture_output=True, text=True, check=True).stdout
    out, name = {}, None
    for line in text.splitlines():
        m = re.match(r"^[0-9a-f]+ <_*(Z\S+)>:$", line)
        if m:
            name = m.group(1)
            out[name] = []
            continue
        m = re.match(r"^\s+[0-9a-f]+:\s+(.*)$", line)
        if not m or name is None:
            continue
        insn = re.sub(r"\s+", " ", m.group(1)).strip()
        insn = re.sub(r"[0-9a-f]+ <_*([^>+]*)(\+0x[0-9a-f]+)?>", lambda t: "<%s%s>" % (t.group(1), t.group(2) or ""), insn)
        if name and "Dhrystone" in name:  # calls into the C library: relocations
            insn = re.sub(r"<ZN3fnd3cpu9DhrystoneEi\+0x[0-9a-f]+>", "<library>", insn)
        if insn in ("nop", "xchg %ax,%ax") or insn.startswith("lea 0x0(%esi") or insn.startswith("lea 0x0(%edi") \
                or insn.startswith("nop") or insn.startswith("data16") or insn.startswith("cs nop"):
            continue  # padding between routines
        out[name].append(insn)
    return out


def main():
    a = routines(sys.argv[1], sys.argv[2])
    b = routines(sys.argv[3], sys.argv[4])
    total = differ = 0
    for name in a:
        if name not in b:
            continue
        x, y = a[name], b[name]
        same = sum(block.size for block in difflib.SequenceMatcher(None, x, y, autojunk=False).get_matching_blocks())
        n = max(len(x), len(y))
        total += n
        differ += n - same
        short = re.sub(r"^ZN3fnd3cpu(12_GLOBAL__N_1)?\d+", "", name)
        short = re.match(r"([A-Za-z_0-9]+?)E", short + "E").group(1)
        print("  %-14s %4d instructions, %3d differ" % (short, n, n - same))
    print("  in all: %d of %d instructions differ" % (differ, total))


main()
