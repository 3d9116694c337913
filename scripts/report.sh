#!/usr/bin/env bash
# The main job: register the component in the project's Wine prefix and gather this PC's report.
# ARCH=x64: the 64-bit build's component and report in the project's 64-bit prefix
# (build/wine/prefix64); the report then lands in build/report-x64.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
: "${FND_BUILD:=build}"
arch=${ARCH:-x86}
case "$arch" in
  x86) build_dir=win32 toolchain=i686-w64-mingw32 out=$root/$FND_BUILD/report ;;
  x64) build_dir=win64 toolchain=x86_64-w64-mingw32 out=$root/$FND_BUILD/report-x64 ;;
  *) echo "ARCH must be x86 or x64, not '$arch'" >&2; exit 2 ;;
esac
bin=$root/$FND_BUILD/$build_dir/bin
logs=$root/$FND_BUILD/logs
mkdir -p "$out" "$logs"

# step <what> <log> <command...>: one line while it runs; the log (without the build's progress
# chatter) in full when it fails.
step() {
  local what=$1 log=$2
  shift 2
  echo "$what (log: ${log#"$root"/}) ..."
  if ! "$@" >"$log" 2>&1 </dev/null; then
    echo "$what failed:" >&2
    grep -v -E '^(g?make\[[0-9]+\]: (Entering|Leaving) directory|\[ *[0-9]+%\] (Building|Linking|Built target|Generating))' \
      "$log" >&2
    exit 1
  fi
}

build() {
  cmake -S "$root" -B "$root/$FND_BUILD/$build_dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$root/$FND_BUILD/$build_dir" -j "${JOBS:-$(nproc)}"
}

if ! bash scripts/install-deps.sh --check; then
  step "Installing the packages the build needs" "$logs/deps.log" bash scripts/install-deps.sh
fi
build_log=$logs/build.log
[ "$arch" = x64 ] && build_log=$logs/build-x64.log
step "Building Fennodyne" "$build_log" build
[ -x "$bin/fndreport.exe" ] || { echo "$bin/fndreport.exe is missing after the build" >&2; exit 1; }

# Consent is the person's, asked before anything is set up: on the terminal, or YES=1.
agreed=${YES:-}
if [ -z "$agreed" ]; then
  if [ -t 0 ]; then
    read -r -p "Gather a hardware and software inventory of this PC? [y/N] " answer || answer=
    case "$answer" in [yY]*) agreed=1 ;; esac
  else
    echo "No terminal to ask for consent: nothing gathered (YES=1 make report agrees in advance)."
    exit 0
  fi
fi
if [ "$agreed" != 1 ]; then
  echo "Consent refused: nothing gathered."
  exit 0
fi

export FND_WINE_ARCH=$arch
# shellcheck source=../tests/wine/prefix.sh
source tests/wine/prefix.sh
echo "Preparing the Wine prefix and registering the component ..."
fnd_prefix_ready
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
fnd_install_component "$bin" || { echo "Registering $bin/Fennodyne.dll failed" >&2; exit 1; }

# Exit 4: a member brought the program down; the files then hold what came before it.
rc=0
# Wine's own note that the Unix root drive has no volume label, and the sound library's
# complaints on a machine without a sound card, are no news to the person.
noise='^(wine: Read access denied for device|ALSA lib )'
(cd "$out" && wine "$bin/fndreport.exe" --yes 2> >(grep -v -E --line-buffered "$noise" >&2)) || rc=$?
if [ -f "$out/report.json" ] && { [ "$rc" -eq 0 ] || [ "$rc" -eq 4 ]; }; then
  echo "Report: $out/report.txt, $out/report.json, $out/report.html"
fi
exit "$rc"
