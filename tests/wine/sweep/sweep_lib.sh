# Shared by the sweep cases: runs one part of sweep.exe and passes its lines on; a run that
# ends badly without saying why becomes one failure line. Source after lib.sh.

# Runs in a network namespace of its own with only the loopback interface up, when the
# machine allows it (then the isolated flag is 1): nothing a member sends can leave it.
sweep_isolated=0
if unshare -n true 2>/dev/null; then sweep_isolated=1; fi

run_sweep() {  # part [args...]
  local name="sweep-$1" out rc
  need_bin "$name" sweep.exe
  need_bin "$name" msgbox.exe
  if [ "$sweep_isolated" = 1 ]; then
    out=$(timeout -k 5 "${SWEEP_TIMEOUT:-280}" unshare -n sh -c 'ip link set lo up && exec wine "$@"' sh \
      "$FND_BIN/sweep.exe" "$@" </dev/null 2>>"$FND_WINE_TMP/sweep.stderr" | tr -d '\r')
    rc=${PIPESTATUS[0]}
  else
    out=$(timeout -k 5 "${SWEEP_TIMEOUT:-280}" wine "$FND_BIN/sweep.exe" "$@" </dev/null \
      2>>"$FND_WINE_TMP/sweep.stderr" | tr -d '\r')
    rc=${PIPESTATUS[0]}
  fi
  printf '%s\n' "$out" | grep -E '^(ok|not ok|#) '
  if [ "$rc" -ne 0 ] && ! grep -q '^not ok ' <<<"$out"; then
    not_ok "$name" "sweep.exe exited with $rc"
  elif ! grep -qE '^(ok|not ok) ' <<<"$out"; then
    not_ok "$name" "sweep.exe printed no results"
  fi
}
