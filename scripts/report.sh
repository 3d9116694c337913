#!/usr/bin/env bash
# The main job: register the component in the project's Wine prefix and gather this PC's report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build/win32/bin
out=$root/build/report
mkdir -p "$out"

# shellcheck source=../tests/wine/prefix.sh
source tests/wine/prefix.sh
fnd_prefix_ready
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
fnd_install_component "$bin"

if [ -x "$bin/fndreport.exe" ]; then
  # Consent is the person's: ask on the terminal, or take YES=1.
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
  # Exit 4: a member brought the program down; the files then hold what came before it.
  rc=0
  (cd "$out" && wine "$bin/fndreport.exe" --yes) || rc=$?
  if [ -f "$out/report.json" ] && { [ "$rc" -eq 0 ] || [ "$rc" -eq 4 ]; }; then
    echo "Report: $out/report.txt, $out/report.json, $out/report.html"
  fi
  exit "$rc"
else
  script=$out/classes.js
  cat >"$script" <<'JS'
var classes = ["cpu", "video", "disk", "memory", "sys", "CDDrive", "sound", "email"];
for (var i = 0; i < classes.length; i++) {
  var names = ["Fennodyne." + classes[i], "Fennodyne." + classes[i] + ".1"];
  for (var k = 0; k < names.length; k++) {
    new ActiveXObject(names[k]);
    WScript.Echo("created " + names[k]);
  }
}
WScript.Echo("ControlBuild " + new ActiveXObject("Fennodyne.sys").ControlBuild);
JS
  wine cscript //nologo "$(winepath -w "$script")"
fi
