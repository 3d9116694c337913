#!/usr/bin/env bash
# Native unit tests of the portable core over the simulated machine, then the threaded ones
# under ThreadSanitizer (tests/threads/run-tsan.sh, their own result, "tsan"). Writes "PASSED FAILED
# SKIPPED" to $FND_RESULTS/native and one line "<test>: <reason>" per skipped test to
# $FND_RESULTS/native.skips (ctest's JUnit file has each test's output, the reason included).
#   FND_NATIVE_TESTS=REGEX    only the ctest tests matching REGEX (ctest -R)
set -uo pipefail
: "${FND_ROOT:=$(cd "$(dirname "$0")/.." && pwd)}"
: "${FND_BUILD:=build}"
: "${FND_RESULTS:=$FND_ROOT/$FND_BUILD/test-results}"
mkdir -p "$FND_RESULTS"
cd "$FND_ROOT/$FND_BUILD/host" || { echo "0 1 0" >"$FND_RESULTS/native"; exit 1; }
junit=$PWD/Testing/native-junit.xml
rm -f "$junit"
filter=()
[ -n "${FND_NATIVE_TESTS:-}" ] && filter=(-R "$FND_NATIVE_TESTS")
ctest --output-on-failure -j "$(nproc)" --output-junit "$junit" "${filter[@]}" 2>&1
rc=$?
python3 - "$junit" "$FND_RESULTS/native" <<'PY'
import re, sys, xml.etree.ElementTree as ET
junit, result = sys.argv[1], sys.argv[2]
passed = failed = skipped = 0
skips = []
try:
    cases = ET.parse(junit).getroot().iter("testcase")
except (OSError, ET.ParseError) as e:
    print("native: ctest wrote no readable result file: %s" % e)
    cases, failed = [], 1
for case in cases:
    status = case.get("status", "")
    if case.find("skipped") is not None or status in ("notrun", "disabled"):
        skipped += 1
        out = case.findtext("system-out") or ""
        # GoogleTest prints "file:line: Skipped" and the message on the lines after it.
        m = re.search(r": Skipped\n(.*?)\n", out)
        reason = m.group(1).strip() if m else ""
        if not reason or reason.startswith("[  SKIPPED ]"):
            reason = "skipped without a reason given"
        skips.append("%s: %s" % (case.get("name"), reason))
    elif case.find("failure") is not None or case.find("error") is not None or status == "fail":
        failed += 1
    else:
        passed += 1
if passed + failed + skipped == 0:
    print("native: no test ran")
    failed = 1
with open(result, "w") as f:
    f.write("%d %d %d\n" % (passed, failed, skipped))
with open(result + ".skips", "w") as f:
    f.writelines(s + "\n" for s in skips)
print("native: %d passed, %d failed, %d skipped" % (passed, failed, skipped))
for s in skips:
    print("  skipped: " + s)
PY
[ $? -eq 0 ] || rc=1
read -r _ failed _ <"$FND_RESULTS/native"
[ "$failed" -eq 0 ] || rc=1
# The threaded tests once more under ThreadSanitizer (their own result line, "tsan").
bash "$FND_ROOT/tests/threads/run-tsan.sh" || rc=1
exit $rc
