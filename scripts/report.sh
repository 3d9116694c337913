#!/usr/bin/env bash
# The main job: register the component in the project's Wine prefix and gather this PC's report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
: "${FND_BUILD:=build}"
bin=$root/$FND_BUILD/win32/bin
out=$root/$FND_BUILD/report
mkdir -p "$out"
[ -x "$bin/fndreport.exe" ] || { echo "$bin/fndreport.exe is missing (make win32)" >&2; exit 1; }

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

# shellcheck source=../tests/wine/prefix.sh
source tests/wine/prefix.sh
fnd_prefix_ready
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
fnd_install_component "$bin"

# Exit 4: a member brought the program down; the files then hold what came before it.
rc=0
(cd "$out" && wine "$bin/fndreport.exe" --yes) || rc=$?
if [ -f "$out/report.json" ] && { [ "$rc" -eq 0 ] || [ "$rc" -eq 4 ]; }; then
  echo "Report: $out/report.txt, $out/report.json, $out/report.html"
fi
exit "$rc"
