#!/usr/bin/env bash
# Script hosts create every class by both its ProgIDs and read the members that need no
# consent: JScript and VBScript through cscript (FND_CSCRIPT names another script host, e.g.
# C:\windows\syswow64\cscript.exe, and FND_PROGIDS_TAG sets the folder of its scripts).
source "$(dirname "$0")/../lib.sh"
host=${FND_CSCRIPT:-cscript}
tmp=$FND_WINE_TMP/progids${FND_PROGIDS_TAG:-}
mkdir -p "$tmp"

cat >"$tmp/progids.js" <<'JS'
var classes = ["cpu", "video", "disk", "memory", "sys", "CDDrive", "sound", "email"];
function hex(n) { return "0x" + (n < 0 ? n + 0x100000000 : n).toString(16).toUpperCase(); }
function report(name, good, why) { WScript.Echo((good ? "ok " : "not ok ") + name + (good ? "" : ": " + why)); }
function expect(name, want, get) {
  try {
    var got = get();
    report(name, got === want, "got " + typeof got + " '" + got + "', expected " + typeof want + " '" + want + "'");
  } catch (e) { report(name, false, "error " + hex(e.number) + " " + e.description); }
}
for (var i = 0; i < classes.length; i++) {
  var names = ["Fennodyne." + classes[i], "Fennodyne." + classes[i] + ".1"];
  for (var j = 0; j < names.length; j++) {
    try {
      var o = new ActiveXObject(names[j]);
      report("progid-js " + names[j], typeof o == "object" && o != null, "not an object");
    } catch (e) { report("progid-js " + names[j], false, "error " + hex(e.number) + " " + e.description); }
  }
}
var sys = new ActiveXObject("Fennodyne.sys");
var disk = new ActiveXObject("Fennodyne.disk");
WScript.Echo("ControlBuild " + sys.ControlBuild);
expect("js sys.ControlBuild", 121, function () { return sys.ControlBuild; });
expect("js sys.PSN", "", function () { return sys.PSN; });
expect("js sys.OfficeSecurityCheck", 0, function () { return sys.OfficeSecurityCheck; });
expect("js sys.IEAutoConfigURLContents", "", function () { return sys.IEAutoConfigURLContents; });
expect("js disk.nsCacheCurrent", 0, function () { return disk.nsCacheCurrent; });
expect("js disk.nsCacheMax", 0, function () { return disk.nsCacheMax; });
expect("js disk.TypicalRole", "", function () { return disk.TypicalRole; });
expect("js disk.nsCachePath", "", function () { return disk.nsCachePath; });
// A name the interface does not have is the script engine's "doesn't support" error.
try {
  sys.NoSuchMember();
  report("js unknown member", false, "the call succeeded");
} catch (e) { report("js unknown member", hex(e.number) == "0x800A01B6", "error " + hex(e.number)); }
JS

# VBScript's own CreateObject needs a host site with IServiceProvider, which Wine's cscript
# does not give; the host's WScript.CreateObject creates by ProgID the same way.
cat >"$tmp/progids.vbs" <<'VBS'
Option Explicit
Dim classes, c, suffix, o, sys, disk
classes = Array("cpu", "video", "disk", "memory", "sys", "CDDrive", "sound", "email")
Sub Report(name, good, why)
  If good Then WScript.Echo "ok " & name Else WScript.Echo "not ok " & name & ": " & why
End Sub
For Each c In classes
  For Each suffix In Array("", ".1")
    On Error Resume Next
    Set o = Nothing
    Err.Clear
    Set o = WScript.CreateObject("Fennodyne." & c & suffix)
    If Err.Number <> 0 Then
      Report "progid-vbs Fennodyne." & c & suffix, False, "error &H" & Hex(Err.Number) & " " & Err.Description
    Else
      Report "progid-vbs Fennodyne." & c & suffix, IsObject(o), "not an object"
    End If
    On Error GoTo 0
  Next
Next
Set sys = WScript.CreateObject("Fennodyne.sys")
Set disk = WScript.CreateObject("Fennodyne.disk")
WScript.Echo "ControlBuild " & sys.ControlBuild
Report "vbs sys.ControlBuild", sys.ControlBuild = 121 And TypeName(sys.ControlBuild) = "Integer", _
  TypeName(sys.ControlBuild) & " " & sys.ControlBuild
Report "vbs sys.PSN", TypeName(sys.PSN) = "String" And sys.PSN = "", TypeName(sys.PSN)
Report "vbs sys.OfficeSecurityCheck", TypeName(sys.OfficeSecurityCheck) = "Long" And sys.OfficeSecurityCheck = 0, _
  TypeName(sys.OfficeSecurityCheck) & " " & sys.OfficeSecurityCheck
Report "vbs disk.nsCacheCurrent", TypeName(disk.nsCacheCurrent) = "Long" And disk.nsCacheCurrent = 0, _
  TypeName(disk.nsCacheCurrent)
Report "vbs disk.nsCachePath", TypeName(disk.nsCachePath) = "String" And disk.nsCachePath = "", _
  TypeName(disk.nsCachePath)
VBS

# Every line a script prints is passed on; a host that dies early leaves lines missing.
run_script() {  # label file expected-ok-lines
  local out rc n
  out=$(wine_run "$host" //nologo "$(winpath "$2")" 2>"$tmp/$1.stderr")
  rc=$?
  printf '%s\n' "$out" | grep -E '^(ok|not ok) '
  sed -n 's/^ControlBuild /ControlBuild from sys: /p' <<<"$out" | sed "s/^/# $1 /"
  n=$(grep -cE '^(ok|not ok) ' <<<"$out")
  if [ "$rc" -ne 0 ] || [ "$n" -ne "$3" ]; then
    not_ok "$1-host" "cscript exited with $rc after $n of $3 results: $(head -c 300 "$tmp/$1.stderr")"
  fi
}
run_script progids-js "$tmp/progids.js" 25
run_script progids-vbs "$tmp/progids.vbs" 21
