#!/usr/bin/env bash
# The Wine suite: registers build/win32/bin/Fennodyne.dll in the private prefix and runs every
# tests/wine/cases/*.sh in name order under one wineserver.
#
# Case scripts print "ok <name>", "not ok <name>: <reason>" and "ok <name> # SKIP <reason>"
# lines (lib.sh: ok, not_ok, skip). A skip counts as skipped, never as passed. A case that exits
# non-zero without printing any "not ok" line counts as one failure, and so does a case that
# prints no result line at all. The suite writes "PASSED FAILED SKIPPED" to $FND_RESULTS/<suite>
# (wine, or wine64 for the 64-bit group) and one line "<name>: <reason>" per skip to
# $FND_RESULTS/<suite>.skips, and exits non-zero when anything failed.
#
#   FND_WINE_CASES="consent progids" tests/wine/run.sh    runs only the named cases, and says so
#                                                         ("ran 2 of 29 cases") at its start and
#                                                         end; a name that is no case fails
#   FND_WINE_CASES_DIR=DIR                                the cases of another folder (the runner's
#                                                         own self-check)
#   FND_WINE_SUITE=NAME                                   the result file's name (wine, wine64)
#   FND_WINE_ARCH=x64 tests/wine/run.sh                   the 64-bit group: build/win64/bin and
#       build/win32/bin both registered in a 64-bit prefix, and tests/wine/cases64/*.sh; it
#       writes $FND_RESULTS/wine64
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
: "${FND_ROOT:=$(cd "$here/../.." && pwd)}"
: "${FND_BUILD:=build}"
: "${FND_RESULTS:=$FND_ROOT/$FND_BUILD/test-results}"
export FND_ROOT FND_BUILD FND_RESULTS
mkdir -p "$FND_RESULTS"

# One case may take this long before it is stopped and counted as failed.
case_timeout=${FND_WINE_CASE_TIMEOUT:-300}

if [ "${FND_WINE_ARCH:-x86}" = x64 ]; then
  group=wine64 build_dir=win64 arch_cases=$here/cases64
else
  group=wine build_dir=win32 arch_cases=$here/cases
fi
suite=${FND_WINE_SUITE:-$group}
cases_dir=${FND_WINE_CASES_DIR:-$arch_cases}
passed=0
failed=0
skipped=0
: >"$FND_RESULTS/$suite.skips"
narrowed=""
finish() {
  echo "$passed $failed $skipped" >"$FND_RESULTS/$suite"
  [ -n "$narrowed" ] && echo "$suite: $narrowed"
  echo "$suite: $passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
  exit $?
}
abort() {  # reason
  echo "not ok ${group}-setup: $1"
  failed=$((failed + 1))
  finish
}

# The cases of this run, before anything is set up: a narrowed run says so, and one with no case
# left fails at once.
shopt -s nullglob
all_cases=()
for script in "$cases_dir"/*.sh; do all_cases+=("$(basename "$script" .sh)"); done
cases=("${all_cases[@]}")
if [ -n "${FND_WINE_CASES:-}" ]; then
  cases=()
  for name in "${all_cases[@]}"; do
    for want in $FND_WINE_CASES; do [ "$want" = "$name" ] && cases+=("$name"); done
  done
  for want in $FND_WINE_CASES; do
    if ! printf '%s\n' "${all_cases[@]}" | grep -qxF -- "$want"; then
      echo "not ok wine-cases: FND_WINE_CASES names '$want', which is no case of $cases_dir"
      failed=$((failed + 1))
    fi
  done
  narrowed="ran ${#cases[@]} of ${#all_cases[@]} cases (FND_WINE_CASES)"
  echo "$suite: narrowed by FND_WINE_CASES: ${#cases[@]} of ${#all_cases[@]} cases"
  if [ "${#cases[@]}" -eq 0 ]; then
    echo "not ok wine-cases: FND_WINE_CASES='$FND_WINE_CASES' leaves no case to run"
    failed=$((failed + 1))
    finish
  fi
fi
if [ "${#all_cases[@]}" -eq 0 ]; then
  echo "not ok wine-cases: no case in $cases_dir"
  failed=$((failed + 1))
  finish
fi

# shellcheck source=prefix.sh
source "$here/prefix.sh"
unset DISPLAY WAYLAND_DISPLAY

# The product (Fennodyne.dll, fndbios.exe, fndreport.exe) and, apart from it, the test programs,
# doubles and stand-ins the cases install where they need them.
export FND_BIN="$FND_ROOT/$FND_BUILD/$build_dir/bin"
FND_WINBIN=$(fnd_winpath "$FND_BIN")
export FND_WINBIN
export FND_TESTBIN="$FND_ROOT/$FND_BUILD/$build_dir/test-bin"
FND_WINTESTBIN=$(fnd_winpath "$FND_TESTBIN")
export FND_WINTESTBIN
# build/wine/tmp and build/wine/logs (tmp64 and logs64 for the 64-bit group); a suite of another
# name has folders of its own.
if [ "$suite" = "$group" ]; then tag=${group#wine}; else tag="-$suite"; fi
export FND_WINE_TMP="$FND_ROOT/$FND_BUILD/wine/tmp$tag"
logs="$FND_ROOT/$FND_BUILD/wine/logs$tag"
dll="$FND_BIN/Fennodyne.dll"

command -v wine >/dev/null || abort "wine is not installed (scripts/install-deps.sh)"
[ -f "$dll" ] || abort "$dll is missing (make $build_dir)"
if [ "$group" = wine64 ]; then
  # The 32-bit build beside it, registered in the 32-bit view of the same prefix.
  export FND_BIN32="$FND_ROOT/$FND_BUILD/win32/bin"
  FND_WINBIN32=$(fnd_winpath "$FND_BIN32")
  export FND_WINBIN32
  export FND_TESTBIN32="$FND_ROOT/$FND_BUILD/win32/test-bin"
  FND_WINTESTBIN32=$(fnd_winpath "$FND_TESTBIN32")
  export FND_WINTESTBIN32
  [ -f "$FND_BIN32/Fennodyne.dll" ] || abort "$FND_BIN32/Fennodyne.dll is missing (make win32)"
  [ -x /usr/lib/wine/wine64 ] || abort "the 64-bit Wine loader is not installed (wine64, scripts/install-deps.sh)"
fi

fnd_prefix_ready || abort "the Wine prefix could not be made"

rm -rf "$FND_WINE_TMP" "$logs"
mkdir -p "$FND_WINE_TMP" "$logs"

# One server for the whole run: volatile keys survive between the cases' programs and every
# start is warm. It is stopped at the end, whatever happens.
wineserver -k >/dev/null 2>&1
wineserver -w
trap 'wineserver -k >/dev/null 2>&1' EXIT
trap 'exit 130' INT TERM
if ! wineserver -p; then
  abort "wineserver -p failed"
fi

if ! fnd_install_component "$FND_BIN" >"$logs/regsvr32.log" 2>&1; then
  rc=$?
  sed 's/^/  /' "$logs/regsvr32.log"
  abort "regsvr32 /s $FND_WINBIN\\Fennodyne.dll failed with exit code $rc"
fi
echo "ok $group-setup: Fennodyne.dll registered"
passed=$((passed + 1))
if [ "$group" = wine64 ]; then
  if ! fnd_install_component "$FND_BIN32" x86 >"$logs/regsvr32-x86.log" 2>&1; then
    rc=$?
    sed 's/^/  /' "$logs/regsvr32-x86.log"
    abort "the 32-bit regsvr32 /s $FND_WINBIN32\\Fennodyne.dll failed with exit code $rc"
  fi
  echo "ok $group-setup: the 32-bit Fennodyne.dll registered beside it"
  passed=$((passed + 1))
fi

# The product folder holds the product: a test double beside fndreport.exe would be loaded by
# it (a program's own folder comes first in the search order for libraries).
if [ -z "${FND_WINE_CASES_DIR:-}" ]; then
  extra=$(find "$FND_BIN" -mindepth 1 -maxdepth 1 ! -name Fennodyne.dll ! -name fndbios.exe ! -name fndreport.exe -printf '%f ')
  if [ -z "$extra" ]; then
    echo "ok $group-product-folder"
    passed=$((passed + 1))
  else
    echo "not ok $group-product-folder: $FND_BIN holds more than the product: $extra"
    failed=$((failed + 1))
  fi
fi

# Files in the prefix's temporary folders and at the root of drive C:, before and after the
# cases: whatever a member writes there for a moment must be gone when the run ends.
temp_listing() {
  local c="$WINEPREFIX/drive_c"
  { find "$c" -mindepth 1 -maxdepth 1; find "$c"/users/*/Temp "$c/windows/temp" -mindepth 1 2>/dev/null; } | sort
}
temp_before=$(temp_listing)

for name in "${cases[@]}"; do
  script="$cases_dir/$name.sh"
  echo "--- $name"
  log="$logs/$name.log"
  start=$SECONDS
  (cd "$FND_WINE_TMP" && exec timeout -k 10 "$case_timeout" bash "$script") </dev/null \
    2>"$logs/$name.stderr" | tee "$log"
  rc=${PIPESTATUS[0]}
  skips=$(grep -ciE '^ok .*# skip' "$log")
  ok=$(($(grep -c '^ok ' "$log") - skips))
  bad=$(grep -c '^not ok ' "$log")
  passed=$((passed + ok))
  failed=$((failed + bad))
  skipped=$((skipped + skips))
  grep -iE '^ok .*# skip' "$log" | sed -E 's/^ok +//; s/ *# *[Ss][Kk][Ii][Pp]:? */: /' >>"$FND_RESULTS/$suite.skips"
  if [ "$rc" -eq 0 ] && [ $((ok + bad + skips)) -eq 0 ]; then
    echo "not ok $name: the case exited 0 and reported no result"
    failed=$((failed + 1))
  elif [ "$rc" -ne 0 ] && [ "$bad" -eq 0 ]; then
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
      echo "not ok $name: stopped after ${case_timeout} s"
    else
      echo "not ok $name: the case exited with code $rc"
    fi
    tail -n 20 "$logs/$name.stderr" | sed 's/^/  stderr: /'
    failed=$((failed + 1))
  elif [ "$bad" -ne 0 ]; then
    tail -n 20 "$logs/$name.stderr" | sed 's/^/  stderr: /'
  fi
  echo "    ($name: $ok ok, $bad not ok, $skips skipped, $((SECONDS - start)) s)"
done

left=$(comm -13 <(printf '%s\n' "$temp_before") <(temp_listing) | sed "s|^$WINEPREFIX/||")
if [ -z "$left" ]; then
  echo "ok $group-no-temporary-file-left"
  passed=$((passed + 1))
else
  echo "not ok $group-no-temporary-file-left: $(tr '\n' ' ' <<<"$left")"
  failed=$((failed + 1))
fi

finish
