#!/usr/bin/env bash
# fndreport --capture against the real component: the capture is written where asked, holds the
# report of the same run, and replays natively (build/host/fndreplay --check) into the same
# answers; the areas of operations it holds as tables of answers are in its index and no longer
# named as not captured, and their tables hold what the gathering asked; a capture that cannot
# be written is an exit 1 with the reason.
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

# The index: the first entry, printable lines.
index=$(head -c 16384 "$tmp/pc.fndcap" | tr -d '\r' | strings -n 4)
missing_tables=""
still_not_captured=""
for area in storage setup-api file-version-info graphics multimedia process-list top-windows network icmp \
  environment shell-links resources text timing sys-res pdh aspi process-threads diagnostics mapi; do
  grep -qxF "entry answers/$area.txt answers" <<<"$index" || missing_tables+=" $area"
  ! grep -qxF "not-captured $area" <<<"$index" || still_not_captured+=" $area"
done
if [ -z "$missing_tables" ]; then ok capture-area-tables; else not_ok capture-area-tables "no table of answers for:$missing_tables"; fi
if [ -z "$still_not_captured" ]; then ok capture-areas-captured; else
  not_ok capture-areas-captured "still listed as not captured:$still_not_captured"
fi
# What the drives, the version blocks and the screen answered is in the tables (as asked).
all=$(strings -n 4 "$tmp/pc.fndcap")
for call in GetDriveTypeA GetVolumeInformationA GetFileVersionInfoSizeA GetDeviceCaps waveOutGetNumDevs; do
  if grep -q "^$call"$'\t' <<<"$all"; then ok "capture-answers-$call"; else not_ok "capture-answers-$call" "no $call in the capture"; fi
done
# Nothing was sent: no echo reply and no connection were made for the capture.
if grep -q "^IcmpSendEcho"$'\t'".*="$'\t'"[1-9]" <<<"$all" || grep -q "^InternetConnectA"$'\t'".*="$'\t'"#" <<<"$all"; then
  not_ok capture-sends-nothing "an echo or a connection answered in the capture"
else
  ok capture-sends-nothing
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
