# Shared by the sweep cases: runs one part of sweep.exe and passes its lines on; a run that
# ends badly without saying why becomes one failure line. Source after lib.sh.
#
# A sweep calls every member, the ones that reach a host among them (Ping, UpBandwidth): the
# whole case, its wineserver included, runs in a network namespace of its own with only its
# loopback up, so nothing a member sends can leave it.
isolate_case "$(basename "$0" .sh)" "$0"

run_sweep() {  # part [args...]
  local name="sweep-$1" out rc
  need_bin "$name" sweep.exe
  need_bin "$name" msgbox.exe
  out=$(timeout -k 5 "${SWEEP_TIMEOUT:-280}" wine "$FND_TESTBIN/sweep.exe" "$@" </dev/null \
    2>>"$FND_WINE_TMP/sweep.stderr" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  printf '%s\n' "$out" | grep -E '^(ok|not ok|#) '
  if [ "$rc" -ne 0 ] && ! grep -q '^not ok ' <<<"$out"; then
    not_ok "$name" "sweep.exe exited with $rc"
  elif ! grep -qE '^(ok|not ok) ' <<<"$out"; then
    not_ok "$name" "sweep.exe printed no results"
  fi
}
