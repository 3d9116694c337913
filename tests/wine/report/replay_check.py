#!/usr/bin/env python3
"""Checks of fndreport --replay for tests/wine/cases/replay.sh; prints result lines.

  replay_check.py same CAPTURED.json REPLAYED.json COMPARISON.txt
      The comparison (build/host/fndreplay --compare CAPTURED REPLAYED) names no difference
      but those of an area the replayed report's section says the capture does not hold.
  replay_check.py section REPLAYED_DIR CAPTURE_NAME
      report.json's "replay" section names the capture and lists what it lacked; report.txt
      and report.html show it.
  replay_check.py missing REPLAYED.json
      The replay lists things the capture lacked, and the members asking for them still answer.
  replay_check.py benchmarks CAPTURED.json REPLAYED.json REPLAYED_STDERR
      Every benchmark of the replayed report is the captured run's result, marked as such, and
      none ran (no progress line announced one).
  replay_check.py corpus CAPTURE.fndcap REPLAYED.json
      The replayed report names the captured Windows: every Windows answer of sys is the one of
      the report kept in the capture.
  replay_check.py corpus-same COMPARISON.txt
      The comparison of the report kept in a corpus capture with its replay here names no
      difference but the component's own file, which lives in another folder here.
  replay_check.py bad KIND FILE
      Writes a capture that cannot be replayed (KIND: entry, a container whose entry is wrong).
"""
import fnmatch
import json
import struct
import sys

# Which area of the seam a member's answer comes from, for the areas a capture may lack: a
# difference in a member (or a list, a summary line or a finding made from it) is the
# capture's lack only while its area is in the replay's not_captured.
AREAS = {
    "storage": ["disk.*", "sys.File*", "sys.applications", "sys.enumApps", "sys.AppDetail*"],
    "file-version-info": ["sys.File*", "sys.applications", "sys.AppDetail*"],
    "process-list": ["sys.applications", "sys.enumApps", "sys.AppDetail*", "sys.RunningApps"],
    "shell-links": ["sys.applications", "sys.enumApps", "sys.AppDetail*"],
    "multimedia": ["sound.NMCIDevices", "sound.mci_devices", "sound.MCIDevice*"],
    "setup-api": ["sys.devices", "sys.monitors", "sys.NMonitors", "sys.Device*", "sys.Monitor*"],
    "graphics": ["video.VideoDesc"],
    "network": ["sys.IPAddress"],
}


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def segments(pointer):
    return [s.replace("~1", "/").replace("~0", "~") for s in pointer.split("/")[1:]]


def source_key(source):
    """'disk.drives (DriveType, Size)' -> 'disk.drives'."""
    return source.split(" ", 1)[0]


def node_sources(doc, path):
    node = doc
    for s in path:
        if isinstance(node, list):
            if not s.isdigit() or int(s) >= len(node):
                return []
            node = node[int(s)]
        elif isinstance(node, dict):
            if s not in node:
                return []
            node = node[s]
        else:
            return []
    found = []
    def walk(n):
        if isinstance(n, dict):
            for src in n.get("sources", []) if isinstance(n.get("sources"), list) else []:
                if isinstance(src, str):
                    found.append(source_key(src))
            for v in n.values():
                if isinstance(v, (dict, list)):
                    walk(v)
        elif isinstance(n, list):
            for v in n:
                walk(v)
    walk(node)
    return found


def members_of(pointer, docs):
    """The members ('cls.member') a differing field is made from."""
    s = segments(pointer)
    if len(s) >= 3 and s[0] == "classes" and s[1] and s[2] in ("members", "lists"):
        return [s[1] + "." + (s[3] if len(s) > 3 else "*")]
    if s and s[0] in ("summary", "findings"):
        # the line or finding (or the whole list of them) and every source it names
        depth = 4 if s[0] == "summary" else 2
        keys = []
        for d in docs:
            keys += node_sources(d, s[:depth])
        return keys
    return []


def explained(members, not_captured):
    for area in not_captured:
        for pattern in AREAS.get(area, []):
            if any(fnmatch.fnmatchcase(m, pattern) for m in members):
                return area
    return None


def check_same(captured_path, replayed_path, comparison_path):
    captured, replayed = load(captured_path), load(replayed_path)
    not_captured = replayed.get("replay", {}).get("not_captured", [])
    with open(comparison_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    summary = [l for l in lines if l.startswith("fndreplay: ") and "fields compared" in l]
    if not summary:
        print("not ok replay-same-report: the comparison printed no count: %s" % " ".join(lines[-3:]))
        return
    unexplained, by_area = [], {}
    for line in lines:
        if not line.startswith("/"):
            continue
        pointer = line.split(": ", 1)[0]
        area = explained(members_of(pointer, [captured, replayed]), not_captured)
        if area:
            by_area[area] = by_area.get(area, 0) + 1
        else:
            unexplained.append(line[:300])
    if unexplained:
        print("not ok replay-same-report: %d differences the capture does not explain: %s"
              % (len(unexplained), " | ".join(unexplained[:8])))
    else:
        areas = ", ".join("%s %d" % kv for kv in sorted(by_area.items())) or "none"
        print("ok replay-same-report (%s; the differences by area not captured: %s)"
              % (summary[0][len("fndreplay: "):], areas))


def check_section(folder, capture_name):
    doc = load(folder + "/report.json")
    r = doc.get("replay")
    if not isinstance(r, dict):
        print("not ok replay-section: report.json has no replay section")
        return
    problems = []
    if not str(r.get("capture", "")).endswith(capture_name):
        problems.append("capture is %r" % r.get("capture"))
    for key in ("missing", "not_captured", "this_pc"):
        if not isinstance(r.get(key), list):
            problems.append("%s is not a list" % key)
    if "list_error" in r or "error" in r:
        problems.append("the component's list: %r" % (r.get("list_error") or r.get("error")))
    if r.get("this_pc") != ["ui", "process-threads"]:
        problems.append("this_pc is %r" % r.get("this_pc"))
    if "ui" in r.get("not_captured", []):
        problems.append("ui is this PC's, not the plain simulated machine's")
    print(("not ok replay-section: " + "; ".join(problems)) if problems else "ok replay-section")
    with open(folder + "/report.txt", encoding="utf-8", errors="replace") as f:
        text = f.read()
    with open(folder + "/report.html", encoding="utf-8", errors="replace") as f:
        html = f.read()
    if "\nReplay of " in text and "Replay:     the machine of the capture" in text:
        print("ok replay-section-text")
    else:
        print("not ok replay-section-text: report.txt has no replay section")
    if 'id="replay"' in html and "Areas the capture does not hold" in html:
        print("ok replay-section-html")
    else:
        print("not ok replay-section-html: report.html has no replay section")
    benchmarks = [b for c in doc.get("classes", {}).values() for b in c.get("benchmarks", {}).values()]
    ran = [b for b in benchmarks if b.get("result", {}).get("status") == "ok" and not b.get("from_capture")]
    if ran:
        print("not ok replay-no-benchmark-run: %d benchmarks were measured on the replay" % len(ran))
    else:
        print("ok replay-no-benchmark-run (%d benchmarks, none measured)" % len(benchmarks))


def check_missing(path):
    doc = load(path)
    r = doc.get("replay", {})
    missing = r.get("missing", [])
    cpu = doc.get("classes", {}).get("cpu", {}).get("members", {})
    answered = [m for m, a in cpu.items() if isinstance(a, dict) and a.get("status") in ("ok", "not available")]
    if not missing:
        print("not ok replay-lists-missing: a capture of sys alone replayed for every class lists nothing missing")
    elif not answered:
        print("not ok replay-lists-missing: the cpu object answered nothing over what was missing")
    else:
        print("ok replay-lists-missing (%d things missing, e.g. %s; cpu still answered %d members)"
              % (len(missing), missing[0], len(answered)))


def check_benchmarks(captured_path, replayed_path, stderr_path):
    captured, replayed = load(captured_path), load(replayed_path)
    compared, wrong = 0, []
    for cls, c in captured.get("classes", {}).items():
        for name, b in c.get("benchmarks", {}).items():
            got = replayed.get("classes", {}).get(cls, {}).get("benchmarks", {}).get(name)
            if b.get("result", {}).get("status") != "ok":
                continue
            compared += 1
            if not got or got.get("result") != b["result"] or got.get("from_capture") is not True:
                wrong.append("%s.%s: captured %r, replayed %r" % (cls, name, b.get("result"), got and got.get("result")))
    with open(stderr_path, encoding="utf-8", errors="replace") as f:
        ran = [l for l in f.read().splitlines() if l.startswith("Running the ")]
    if wrong:
        print("not ok replay-benchmarks: %s" % " | ".join(wrong))
    elif ran:
        print("not ok replay-benchmarks: the replay ran a benchmark: %s" % ran[0])
    elif compared == 0:
        print("not ok replay-benchmarks: the captured run measured no benchmark")
    else:
        print("ok replay-benchmarks (%d results as the capture measured them, none run)" % compared)


def capture_entries(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"FNDCAP\r\n":
        raise ValueError("not a capture")
    _, count = struct.unpack_from("<II", data, 8)
    at, out = 16, {}
    for _ in range(count):
        (n,) = struct.unpack_from("<H", data, at)
        name = data[at + 2:at + 2 + n].decode()
        at += 2 + n
        (size,) = struct.unpack_from("<I", data, at)
        out[name] = data[at + 4:at + 4 + size]
        at += 4 + size
    return out


def check_corpus(capture_path, replayed_path):
    kept = json.loads(capture_entries(capture_path)["report.json"])
    replayed = load(replayed_path)
    want = kept["classes"]["sys"]["members"]
    got = replayed.get("classes", {}).get("sys", {}).get("members", {})
    keys = [k for k in want if k.startswith("WindowsVersion(") or k in ("OSVersion", "WindowsInstallDate")]
    wrong = ["%s: captured %r, replayed %r" % (k, want[k].get("value"), got.get(k, {}).get("value"))
             for k in keys if want[k].get("value") != got.get(k, {}).get("value")]
    windows = [l["value"] for l in replayed.get("summary", {}).get("windows", {}).get("lines", [])
               if l.get("label") == "Version"]
    name = want.get('WindowsVersion("ModernName")', {}).get("value", "")
    if wrong:
        print("not ok replay-corpus-windows: %s" % " | ".join(wrong[:6]))
    elif not windows or not name or not windows[0].startswith(name):
        print("not ok replay-corpus-windows: the summary says %r, the capture %r" % (windows, name))
    else:
        print("ok replay-corpus-windows (%d answers of the captured Windows; the summary says %s)"
              % (len(keys), windows[0]))


# The component describes its own file (sys.FilePath(0), sys.File*): in a replay that is the file
# of this PC's component, which the capture of another folder does not hold.
OWN_FILE = ["/classes/sys/members/File*", "/classes/sys/notes/*"]


def check_corpus_same(comparison_path):
    with open(comparison_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    summary = [l for l in lines if l.startswith("fndreplay: ") and "fields compared" in l]
    own, other = 0, []
    for line in lines:
        if not line.startswith("/"):
            continue
        pointer = line.split(": ", 1)[0]
        if any(fnmatch.fnmatchcase(pointer.split("/value")[0].split("/text")[0], p) for p in OWN_FILE):
            own += 1
        else:
            other.append(line[:300])
    if not summary:
        print("not ok replay-corpus-same-report: the comparison printed no count: %s" % " ".join(lines[-3:]))
    elif other:
        print("not ok replay-corpus-same-report: %d differences: %s" % (len(other), " | ".join(other[:8])))
    else:
        print("ok replay-corpus-same-report (%s; %d of the component's own file, which is elsewhere here)"
              % (summary[0][len("fndreplay: "):], own))


def write_bad(kind, path):
    entries = []
    if kind == "entry":
        index = "fennodyne-capture 1\nmade-by replay.sh\nentry low-memory/nowhere.bin low-memory\n"
        entries = [("index.txt", index.encode()), ("low-memory/nowhere.bin", b"\x00" * 16)]
    out = b"FNDCAP\r\n" + struct.pack("<II", 1, len(entries))
    for name, data in entries:
        out += struct.pack("<H", len(name)) + name.encode() + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(out)


def main(argv):
    what = argv[1]
    if what == "same":
        check_same(argv[2], argv[3], argv[4])
    elif what == "section":
        check_section(argv[2], argv[3])
    elif what == "missing":
        check_missing(argv[2])
    elif what == "benchmarks":
        check_benchmarks(argv[2], argv[3], argv[4])
    elif what == "corpus":
        check_corpus(argv[2], argv[3])
    elif what == "corpus-same":
        check_corpus_same(argv[2])
    elif what == "bad":
        write_bad(argv[2], argv[3])
    else:
        raise SystemExit("unknown check " + what)


if __name__ == "__main__":
    main(sys.argv)
