#!/usr/bin/env bash
# The report's summary and findings against the real component: every summary line shows what
# the members it names answered in the same run, every finding says which answers gave it and
# is found, clear or "could not be judged"; --compare of two reports of this prefix lists a
# setting changed between them, and refuses with exit 2 a file that is not a report or is of
# another format.
source "$(dirname "$0")/../lib.sh"
need_bin report-summary fndreport.exe
py=/usr/bin/python3
tmp=$FND_WINE_TMP/report_summary
rm -rf "$tmp"
mkdir -p "$tmp"
exe="$FND_BIN/fndreport.exe"
# The setting changed between the two runs of the comparison: the user's temporary folder
# (GetTempPathA reads TMP, then TEMP).
env_key='HKCU\Environment'
declare -A saved_type saved_data
for var in TMP TEMP; do
  line=$(wine reg query "$env_key" /v "$var" </dev/null 2>/dev/null | tr -d '\r' | grep -E "^ +$var +REG_")
  saved_type[$var]=$(awk '{print $2}' <<<"$line")
  saved_data[$var]=$(sed -E "s/^ +$var +REG_[A-Z_]+ +//" <<<"$line")
done
set_temp() {  # folder
  for var in TMP TEMP; do
    wine reg add "$env_key" /v "$var" /t REG_SZ /d "$1" /f </dev/null >/dev/null 2>&1
  done
}
restore_temp() {
  for var in TMP TEMP; do
    if [ -n "${saved_type[$var]}" ]; then
      wine reg add "$env_key" /v "$var" /t "${saved_type[$var]}" /d "${saved_data[$var]}" /f </dev/null >/dev/null 2>&1
    else
      wine reg delete "$env_key" /v "$var" /f </dev/null >/dev/null 2>&1
    fi
  done
}
# ... and the browser's proxy server, set for the second run only.
ie_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
proxy_line=$(wine reg query "$ie_key" /v ProxyServer </dev/null 2>/dev/null | tr -d '\r' | grep -E '^ +ProxyServer +REG_')
proxy_saved=$(sed -E 's/^ +ProxyServer +REG_[A-Z_]+ +//' <<<"$proxy_line")
restore_all() {
  restore_temp
  if [ -n "$proxy_line" ]; then
    wine reg add "$ie_key" /v ProxyServer /t REG_SZ /d "$proxy_saved" /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$ie_key" /v ProxyServer /f </dev/null >/dev/null 2>&1
  fi
}
trap restore_all EXIT

run() {  # dir args...
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && timeout -k 5 240 wine "$exe" "$@" </dev/null >stdout.txt 2>stderr.txt)
  echo $? >"$dir/rc"
  tr -d '\r' <"$dir/stdout.txt" >"$dir/stdout"
}

run "$tmp/a" --yes --quick
if [ "$(cat "$tmp/a/rc")" != 0 ] || [ ! -s "$tmp/a/report.json" ]; then
  not_ok report-summary "fndreport --yes --quick exited with $(cat "$tmp/a/rc")"
  exit 1
fi

"$py" - "$tmp/a/report.json" "$tmp/a/stdout" "$WINEPREFIX/system.reg" <<'PY'
import json, re, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
text = open(sys.argv[2], encoding="utf-8", errors="replace").read()
results = []
def check(name, cond, why=""):
    print(("ok " if cond else "not ok ") + name + ("" if cond else ": " + why))

check("report-summary-format", d.get("format_version") == 2, "format_version %r" % d.get("format_version"))
summary, findings = d.get("summary"), d.get("findings")
check("report-summary-present", isinstance(summary, dict) and isinstance(findings, list), "no summary or findings")
if not isinstance(summary, dict) or not isinstance(findings, list):
    sys.exit(0)
want = ["machine", "windows", "processor", "memory", "drives", "disks", "display", "optical", "sound", "benchmarks"]
check("report-summary-sections", list(summary) == want, "sections %r" % list(summary))

def member(source):
    cls, name = source.split(".", 1)
    return d["classes"].get(cls, {}).get("members", {}).get(name)

# A size in MB as the report writes it for people: MB below 10 GB, GB above.
def mb(v):
    if abs(v) < 10240: return "{:,.0f} MB".format(v)
    gb = v / 1024.0
    return ("{:,.1f} GB" if abs(gb) < 999.95 else "{:,.0f} GB").format(gb)

def plain(a):
    v = a.get("value")
    if a.get("type") == "DATE": return a.get("text", "")
    if v is None: return ""
    if isinstance(v, float) and v.is_integer(): v = int(v)
    return str(v)

# Every line from one plain member shows that member's answer, or why there is none.
bad, seen = [], 0
for sid, section in summary.items():
    for line in section["lines"]:
        if len(line["sources"]) != 1: continue
        a = member(line["sources"][0])
        if a is None: continue
        seen += 1
        if a["status"] == "ok":
            shown = plain(a).strip() or "(empty)"
            if sid == "windows" and line["label"] == "Installed": shown = shown.split(" ")[0]
            if sid == "memory" and line["label"] == "Installed": shown = mb(a["value"])
            if not line["known"] or not line["value"].startswith(shown):
                bad.append("%s/%s: %r for %r" % (sid, line["label"], line["value"], shown))
        elif line["known"] or a.get("error", a.get("hresult", "?")) not in line["value"]:
            bad.append("%s/%s: %r for a failed %s" % (sid, line["label"], line["value"], line["sources"][0]))
check("report-summary-members (%d lines)" % seen, seen >= 8 and not bad, "; ".join(bad) or "only %d lines" % seen)

def line(section, label):
    for l in summary[section]["lines"]:
        if l["label"] == label: return l
cpu = d["classes"]["cpu"]["members"]
def item(cls, member, name):
    a = d["classes"][cls]["members"].get('%s("%s")' % (member, name))
    return (a.get("value") or "").strip() if a and a["status"] == "ok" else None
# The processor of today as CpuInfo describes it, in the same run: every item answered, and this
# machine's brand, cores, threads and caches told.
new_cpu = ["Brand", "Family", "Model", "Stepping", "Cores", "Threads", "CacheL1Data", "CacheL1Code", "CacheL2",
           "CacheL3", "Hypervisor", "Features"]
ci = {n: item("cpu", "CpuInfo", n) for n in new_cpu}
check("report-cpu-items", all(v is not None for v in ci.values()) and
      all(ci[n] for n in ["Brand", "Family", "Model", "Stepping", "Cores", "Threads", "CacheL1Data", "CacheL2"]),
      repr(ci))
kernel = {}
for l in open("/proc/cpuinfo", encoding="utf-8", errors="replace"):
    k, _, v = l.partition(":")
    kernel.setdefault(k.strip(), v.strip())
l = line("processor", "Name")
fms = ", ".join("%s %s" % (n.lower(), ci[n]) for n in ["Family", "Model", "Stepping"] if ci[n])
want = ci["Brand"] + (" (%s)" % fms if fms else "")
check("report-summary-processor-brand", l and ci["Brand"] and l["value"] == want and
      " ".join(ci["Brand"].split()) == " ".join(kernel.get("model name", "").split()),
      "%r for %r (the kernel: %r)" % (l, want, kernel.get("model name")))
l = line("processor", "Cores")
def counted(n, one, many): return "%s %s" % (n, one if n == "1" else many) if n else ""
want = ", ".join(p for p in [counted(ci["Cores"], "core", "cores"), counted(ci["Threads"], "thread", "threads")] if p)
check("report-summary-cores", l and l["value"] == want + " per package", "%r for %r" % (l, want))
l = line("processor", "Caches")
l1 = " + ".join(p for p in [ci["CacheL1Data"] and ci["CacheL1Data"] + " data", ci["CacheL1Code"] and ci["CacheL1Code"] + " code"] if p)
want = ", ".join(p for p in [l1 and "L1 " + l1, ci["CacheL2"] and "L2 " + ci["CacheL2"], ci["CacheL3"] and "L3 " + ci["CacheL3"]] if p)
check("report-summary-caches", l and l["value"] == want, "%r for %r" % (l, want))
# A virtual machine (the kernel's "hypervisor" flag) is named, and its clock is not judged.
vm = " hypervisor " in " %s " % kernel.get("flags", "")
l = line("processor", "Hypervisor")
f = [f for f in findings if f["id"] == "processor-clock"]
if vm:
    check("report-summary-virtual-machine", ci["Hypervisor"] and l and l["value"] == ci["Hypervisor"] + " (a virtual machine)"
          and f and f[0]["text"] == "Could not be judged: a virtual machine (hypervisor %s)." % ci["Hypervisor"],
          "%r, %r" % (l, f and f[0]["text"]))
else:
    check("report-summary-real-machine", not ci["Hypervisor"] and l is None and f and f[0]["verdict"] != "could not be judged",
          "%r, %r" % (l, f and f[0]["text"]))
# Windows by today's name and the machine's architecture (the prefix's own).
new_win = ["ProductName", "EditionID", "DisplayVersion", "CurrentBuild", "UBR", "TrueNumber", "Architecture",
           "ModernName"]
wi = {n: item("sys", "WindowsVersion", n) for n in new_win}
arch = {"win32": "x86", "win64": "x64"}.get(re.search(r"^#arch=(\w+)", open(sys.argv[3], encoding="utf-8",
                                                                           errors="replace").read(), re.M).group(1))
l = line("windows", "Version")
check("report-windows-items", all(v is not None for v in wi.values()) and wi["ModernName"].startswith("Windows ")
      and wi["Architecture"] == arch and wi["CurrentBuild"] and wi["TrueNumber"], "%r (prefix %s)" % (wi, arch))
check("report-summary-windows", l and l["value"] == "%s, %s" % (wi["ModernName"], wi["Architecture"]), repr(l))
# The items of the version record are still the ones "*" lists, and none of today's is among them.
listed = (item("sys", "WindowsVersion", "*") or "").split(",")
check("report-windows-list-unchanged", listed and not set(listed) & set(new_win) and
      all(item("sys", "WindowsVersion", n) is not None for n in listed), repr(listed))
# One line per memory module the firmware lists.
mods = [r["values"] for r in d["classes"]["sys"]["lists"].get("smbios_memory_device", {}).get("rows", [])
        if r["values"].get("Size", {}).get("value", "") not in ("", "Not Installed")]
bad = [m["Device Locator"]["value"] for m in mods if not line("memory", m["Device Locator"]["value"].strip())]
check("report-summary-modules (%d)" % len(mods), not bad, "no line for %r" % bad)
drives = d["classes"]["disk"]["lists"]["drives"]["rows"]
bad = []
for row in drives:
    v = row["values"]
    l = line("drives", v["DrivePath"]["value"])
    if l is None:
        bad.append("no line for " + v["DrivePath"]["value"]); continue
    if "Size" in v and v["Size"]["status"] == "ok" and v["Size"]["value"] > 0:
        part = "%s, %s free" % (mb(v["Size"]["value"]), mb(v["Free"]["value"]))
        if part not in l["value"]: bad.append("%s: %r lacks %r" % (v["DrivePath"]["value"], l["value"], part))
check("report-summary-drives (%d)" % len(drives), drives and not bad, "; ".join(bad) or "no drives walked")
bench = [b for c in d["classes"].values() for b in c["benchmarks"].values()]
check("report-summary-benchmarks", len(summary["benchmarks"]["lines"]) == len(bench) and
      all(l["value"].startswith("skipped (") and not l["known"] for l in summary["benchmarks"]["lines"]),
      repr(summary["benchmarks"]["lines"]))

ids = [f["id"] for f in findings]
check("report-findings-all", ids == ["device-problems", "flags", "restricted-zone", "low-free-space", "recycle-bin",
                                     "temp-folder", "startup-programs", "processor-clock", "free-memory-slots"], repr(ids))
bad = [f["id"] for f in findings if f["verdict"] not in ("found", "clear", "could not be judged") or not f["sources"]
       or (f["verdict"] == "could not be judged") != f["text"].startswith("Could not be judged: ")]
check("report-findings-verdicts", not bad, repr(bad))
# The drive finding is judged from the drives this run walked.
f = findings[3]
check("report-findings-drives-judged", f["verdict"] != "could not be judged", f["text"])
check("report-summary-text-first", text.find("Summary\n") < text.find("Findings\n") < text.find("cpu (Fennodyne.cpu)")
      and text.find("Summary\n") > 0, "order in report.txt")
PY

# --compare: the same PC with the user's temporary folder moved and a proxy server set between
# two runs.
set_temp 'C:\windows\temp'
wine reg add "$ie_key" /v ProxyServer /t REG_SZ /d 'proxy.invalid:3128' /f </dev/null >/dev/null 2>&1
run "$tmp/b" --yes --quick
restore_all
run "$tmp/c" --compare "$(winpath "$tmp/a/report.json")" "$(winpath "$tmp/b/report.json")" --out "$(winpath "$tmp/c")"
settings=$(sed -n '/^Settings$/,/^Benchmarks/p' "$tmp/c/stdout")
if [ "$(cat "$tmp/c/rc")" = 0 ] && grep -qiF 'disk.TempPath: ' <<<"$settings" &&
  grep -qiF -- '-> C:\windows\temp\' <<<"$settings" && grep -qF 'sys.IEProxyServer: ' <<<"$settings" &&
  grep -qF -- '-> proxy.invalid:3128' <<<"$settings" && [ -s "$tmp/c/compare.html" ] &&
  grep -q 'data-category="Settings"' "$tmp/c/compare.html"; then
  ok report-compare-change
else
  not_ok report-compare-change "exit $(cat "$tmp/c/rc"); settings: $(head -c 400 <<<"$settings" | tr '\n' ' ')"
fi
if grep -q '^Benchmarks (ratio new / old)' "$tmp/c/stdout" && ! grep -q 'cpu.ClockFrequency:' "$tmp/c/stdout"; then
  ok report-compare-sections
else
  not_ok report-compare-sections "$(head -c 600 "$tmp/c/stdout")"
fi

# A report written by this program before its document model changed (a full run of format 2,
# kept in tests/fixtures/report) compares with one written now: every member and item of it is
# still there, the only ones added are the processor and Windows items of today, and there is a
# ratio for every benchmark that ran in both.
fixture="$FND_ROOT/tests/fixtures/report/format2-full.json"
run "$tmp/f" --compare "$(winpath "$fixture")" "$(winpath "$tmp/a/report.json")" --out "$(winpath "$tmp/f")"
if [ "$(cat "$tmp/f/rc")" != 0 ]; then
  not_ok report-compare-fixture "exit $(cat "$tmp/f/rc"): $(tr -d '\r' <"$tmp/f/stderr.txt" | head -n 2)"
else
  "$py" - "$tmp/f/stdout" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
# Members and items (keys without a list row) present on one side only.
today = ["cpu.CpuInfo(\"%s\")" % n for n in ["Brand", "Family", "Model", "Stepping", "Cores", "Threads", "CacheL1Data",
                                            "CacheL1Code", "CacheL2", "CacheL3", "Hypervisor", "Features"]]
today += ["sys.WindowsVersion(\"%s\")" % n for n in ["ProductName", "EditionID", "DisplayVersion", "CurrentBuild", "UBR",
                                                    "TrueNumber", "Architecture", "ModernName"]]
odd, added = [], set()
for l in text.splitlines():
    m = re.match(r"^  ([A-Za-z]+\.[^\[]*): (added: |removed \(was )", l)
    if not m: continue
    if m.group(2) == "added: " and m.group(1) in today: added.add(m.group(1))
    else: odd.append(l.strip())
if not odd and added != set(today):
    odd = ["not added: " + k for k in today if k not in added]
bench = text.split("Benchmarks (ratio new / old)", 1)[-1]
rows = [l for l in bench.splitlines() if re.match(r"^  [A-Za-z]+\.", l)]
if odd:
    print("not ok report-compare-fixture: members on one side only: %s" % "; ".join(odd[:5]))
elif len(rows) != 9:
    print("not ok report-compare-fixture: %d benchmark lines, expected 9: %r" % (len(rows), rows))
else:
    print("ok report-compare-fixture (%d changes)" % len(re.findall(r"^  \S+: ", text, re.M)))
PY
fi

# Files that are not reports of this format: a clear error and exit 2.
echo '{"name": "not a report"}' >"$tmp/other.json"
echo 'not json at all' >"$tmp/text.json"
sed 's/"format_version": 2/"format_version": 1/' "$tmp/a/report.json" >"$tmp/old.json"
for bad in other text old missing; do
  run "$tmp/bad-$bad" --compare "$(winpath "$tmp/a/report.json")" "$(winpath "$tmp/$bad.json")"
  err=$(tr -d '\r' <"$tmp/bad-$bad/stderr.txt")
  case $bad in
    other | text) want="is not a Fennodyne report" ;;
    old) want="a report of format 1; this program reads format 2" ;;
    missing) want="cannot be read" ;;
  esac
  if [ "$(cat "$tmp/bad-$bad/rc")" = 2 ] && grep -qF "$want" <<<"$err"; then
    ok "report-compare-refuses-$bad"
  else
    not_ok "report-compare-refuses-$bad" "exit $(cat "$tmp/bad-$bad/rc"): $err"
  fi
done
