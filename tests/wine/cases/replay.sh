#!/usr/bin/env bash
# fndreport --replay: a capture of the prefix replays inside the component into the same report
# (report.json compared member by member, but for the answers of the moment), with the
# replay's section naming the capture and what it lacked; what a capture of sys alone lacks is
# listed; a capture of another Windows mode (the corpus's win98 while the prefix runs as win10)
# gives that Windows's report, the one made under it, not the prefix's; benchmarks are the
# capture's results; a capture that cannot be read is an exit 2 with the reason, before
# anything is gathered. Inside a network namespace of its own: nothing may leave.
source "$(dirname "$0")/../lib.sh"
isolate_case replay "$0"
need_bin replay fndreport.exe
py=/usr/bin/python3
tmp=$FND_WINE_TMP/replay
rm -rf "$tmp"
mkdir -p "$tmp"
exe="$FND_BIN/fndreport.exe"

# run <dir> <args...>: fndreport in <dir>; stdout, stderr and the exit code stay in the folder.
run() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && timeout -k 5 240 wine "$exe" "$@" </dev/null >stdout.txt 2>stderr.txt)
  echo $? >"$dir/rc"
  tr -d '\r' <"$dir/stderr.txt" >"$dir/stderr"
}
rc_is() {  # name dir expected
  local got
  got=$(cat "$2/rc")
  if [ "$got" = "$3" ]; then ok "$1"; return 0; fi
  not_ok "$1" "exit code $got, expected $3; stderr: $(tail -n 3 "$2/stderr" | tr '\n' ' ')"
  return 1
}

app_key='HKCU\Software\Wine\AppDefaults\fndreport.exe'
set_mode() { wine reg add "$app_key" /v Version /d "$1" /f </dev/null >/dev/null 2>&1; }
trap 'wine reg delete "$app_key" /v Version /f </dev/null >/dev/null 2>&1' EXIT

# 1. The prefix as winxp captured, then replayed as win10 (the mode must not matter).
set_mode winxp
run "$tmp/captured" --yes --quick --capture "$(winpath "$tmp/pc.fndcap")" --out "$(winpath "$tmp/captured/out")"
rc_is replay-capture-exit "$tmp/captured" 0
set_mode win10
run "$tmp/replayed" --yes --quick --replay "$(winpath "$tmp/pc.fndcap")" --out "$(winpath "$tmp/replayed/out")"
rc_is replay-exit "$tmp/replayed" 0
check=$FND_ROOT/tests/wine/report/replay_check.py
replay_bin="$FND_ROOT/${FND_BUILD:-build}/host/fndreplay"
if [ ! -x "$replay_bin" ]; then
  not_ok replay-same-report "$replay_bin is not built (make host)"
else
  "$replay_bin" --compare "$tmp/captured/out/report.json" "$tmp/replayed/out/report.json" >"$tmp/comparison.txt" 2>&1
  run_checker replay-same-report "$py" "$check" same "$tmp/captured/out/report.json" \
    "$tmp/replayed/out/report.json" "$tmp/comparison.txt"
fi
run_checker replay-section "$py" "$check" section "$tmp/replayed/out" pc.fndcap

# 2. A capture of sys alone, replayed for every class: what it lacks is answered as absent and
# listed.
run "$tmp/sys-only" --yes --quick --only sys --capture "$(winpath "$tmp/sys.fndcap")" --out "$(winpath "$tmp/sys-only/out")"
rc_is replay-sys-capture-exit "$tmp/sys-only" 0
run "$tmp/sys-replayed" --yes --quick --replay "$(winpath "$tmp/sys.fndcap")" --out "$(winpath "$tmp/sys-replayed/out")"
rc_is replay-sys-exit "$tmp/sys-replayed" 0 && run_checker replay-lists-missing "$py" "$check" missing "$tmp/sys-replayed/out/report.json"

# 3. The corpus's Windows 98 while the prefix runs as Windows 10: the report is of Windows 98.
corpus=$FND_ROOT/tests/data/captures/win98.fndcap
run "$tmp/win98" --yes --quick --replay "$(winpath "$corpus")" --out "$(winpath "$tmp/win98/out")"
rc_is replay-corpus-exit "$tmp/win98" 0 && run_checker replay-corpus-windows "$py" "$check" corpus "$corpus" "$tmp/win98/out/report.json"
# ... and the same report as the one made under Windows 98 when the capture was.
if [ -x "$replay_bin" ]; then
  "$py" -c 'import sys; sys.path.insert(0, sys.argv[1]); import replay_check as r
open(sys.argv[3], "wb").write(r.capture_entries(sys.argv[2])["report.json"])' \
    "$FND_ROOT/tests/wine/report" "$corpus" "$tmp/win98-kept.json"
  "$replay_bin" --compare "$tmp/win98-kept.json" "$tmp/win98/out/report.json" >"$tmp/win98-comparison.txt" 2>&1
  run_checker replay-corpus-same-report "$py" "$check" corpus-same "$tmp/win98-comparison.txt"
else
  not_ok replay-corpus-same-report "$replay_bin is not built (make host)"
fi

# 4. Benchmarks are not replayed: the replayed report has the results measured with the capture.
run "$tmp/bench" --yes --only memory --capture "$(winpath "$tmp/bench.fndcap")" --out "$(winpath "$tmp/bench/out")"
rc_is replay-bench-capture-exit "$tmp/bench" 0
run "$tmp/bench-replayed" --yes --only memory --replay "$(winpath "$tmp/bench.fndcap")" --out "$(winpath "$tmp/bench-replayed/out")"
rc_is replay-bench-exit "$tmp/bench-replayed" 0 && run_checker replay-benchmarks "$py" "$check" benchmarks \
  "$tmp/bench/out/report.json" "$tmp/bench-replayed/out/report.json" "$tmp/bench-replayed/stderr"

# 5. Captures that cannot be replayed: exit 2 with the reason, before anything is gathered (no
# report, no prompt, no crash).
head -c 100 "$tmp/pc.fndcap" >"$tmp/truncated.fndcap"
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n' >"$tmp/text.fndcap"
"$py" "$check" bad entry "$tmp/entry.fndcap"
while IFS='|' read -r name file says; do
  run "$tmp/$name" --yes --quick --replay "$(winpath "$file")" --out "$(winpath "$tmp/$name/out")"
  rc_is "replay-$name-exit" "$tmp/$name" 2
  if grep -q "^fndreport: --replay: .*$says.*; nothing was gathered" "$tmp/$name/stderr"; then
    ok "replay-$name-says-why"
  else
    not_ok "replay-$name-says-why" "stderr: $(head -n 3 "$tmp/$name/stderr" | tr '\n' ' ')"
  fi
  if [ -e "$tmp/$name/out/report.json" ] || grep -q "^Gathering" "$tmp/$name/stderr"; then
    not_ok "replay-$name-gathers-nothing" "a report was gathered from a capture that cannot be replayed"
  else
    ok "replay-$name-gathers-nothing"
  fi
done <<TABLE
truncated|$tmp/truncated.fndcap|
text|$tmp/text.fndcap|
entry|$tmp/entry.fndcap|low-memory
absent|$tmp/no-such-file.fndcap|
TABLE
