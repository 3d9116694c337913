#!/usr/bin/env bash
# fndreport --capture against the real component: the capture is written where asked, holds the
# report of the same run, and replays natively (build/host/fndreplay --check) into the same
# answers; a capture that cannot be written is an exit 1 with the reason.
source "$(dirname "$0")/../lib.sh"
need_bin capture fndreport.exe
tmp=$FND_WINE_TMP/capture
rm -rf "$tmp"
mkdir -p "$tmp"
exe="$FND_BIN/fndreport.exe"

(cd "$tmp" && timeout -k 5 240 wine "$exe" --yes --quick --capture "$(winpath "$tmp/pc.fndcap")" \
    --out "$(winpath "$tmp/out")" </dev/null >"$tmp/stdout" 2>"$tmp/stderr")
rc=$?
check capture-exit 0 "$rc"
if [ -s "$tmp/pc.fndcap" ] && [ -s "$tmp/out/report.json" ]; then
  ok capture-written
else
  not_ok capture-written "no capture or no report in $tmp: $(tail -3 "$tmp/stderr" | tr '\n' ' ')"
fi
if grep -q "^entry report.json report" <(head -c 4096 "$tmp/pc.fndcap" | tr -d '\r' | strings -n 4); then
  ok capture-holds-report
else
  not_ok capture-holds-report "the capture's index lists no report.json"
fi

replay="$FND_ROOT/${FND_BUILD:-build}/host/fndreplay"
if [ ! -x "$replay" ]; then
  echo "ok capture-replay # skip: $replay is not built (make host)"
else
  out=$("$replay" "$tmp/pc.fndcap" --out "$tmp/replayed" --check 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ]; then ok capture-replay; else not_ok capture-replay "exit $rc: $(tr '\n' ' ' <<<"$out")"; fi
fi

(cd "$tmp" && timeout -k 5 240 wine "$exe" --yes --quick --only sys --capture 'Z:\nonexistent-folder\pc.fndcap' \
    --out "$(winpath "$tmp/out2")" </dev/null >/dev/null 2>"$tmp/stderr2")
rc=$?
check capture-unwritable-exit 1 "$rc"
if grep -q "wrote no capture" "$tmp/stderr2"; then ok capture-unwritable-says-why; else
  not_ok capture-unwritable-says-why "$(tail -2 "$tmp/stderr2" | tr '\n' ' ')"
fi
