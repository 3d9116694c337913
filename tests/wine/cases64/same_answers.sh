#!/usr/bin/env bash
# All 159 members from a script host of each architecture in the same 64-bit prefix: VBScript
# in the 64-bit cscript (the x64 build) and in the 32-bit cscript (the 32-bit build) calls every
# member of the type library listing in its order, with the same arguments, after consent
# (msgbox.exe answers every prompt). Every member answers in both, and both answer alike,
# except the members named below, whose answers depend on the process's architecture or on
# the moment: for them both must give a value of the same type, or fail alike.
source "$(dirname "$0")/../lib.sh"
: "${FND_BIN32:?the 64-bit group runs this case}"
need_bin same-answers msgbox.exe
need_bin same-answers fndmaildouble.dll
tmp=$FND_WINE_TMP/same
rm -rf "$tmp"
mkdir -p "$tmp"
listing=$FND_ROOT/tests/wine/typelib/expected.txt
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"

# member -> why its answer may differ between the two builds.
declare -A varies=(
  [cpu.IntSpeed]="a benchmark" [cpu.TestClockFrequency]="a measurement" [cpu.ClockFrequency]="a measurement"
  [cpu.TestTime]="a measurement" [cpu.CpuLoad]="the load of the moment" [memory.MemSpeed]="a benchmark"
  [disk.CachedSpeed]="a benchmark" [disk.UncachedSpeed]="a benchmark" [video.VidSpeed]="a benchmark"
  [disk.Used]="the disk space of the moment" [disk.Free]="the disk space of the moment"
  [sys.Ping]="a round-trip time"
  [sys.AppDetailValue]="the running processes: a 32-bit process cannot read a 64-bit one's modules"
)
# The file members read one file both builds see alike (the system folders of the two
# architectures are different folders): the 32-bit build's DLL, with its version resource.
folder="$FND_WINBIN32\\"

# The VBScript from the listing: one line per member, "<label> = <TypeName>:<value>" or
# "<label> = error &H<number>".
python3 - "$listing" "$folder" >"$tmp/members.vbs" <<'PY'
import re, sys
listing, folder = sys.argv[1], sys.argv[2]
# Arguments by member (the in-parameters in order); others get 0 or "x".
args = {
    "cpu.CpuInfo": ['"FullName"'], "disk.DrivePath": ['"C:\\"'], "disk.DiskInfo": ["0"],
    "disk.DiskDetail": ["0"], "memory.MemoryDetail": ['"MemoryArray_MaxCapacity"'], "sys.Sleep": ["1"],
    "sys.DeviceInfo": ["0"], "sys.FilePath": ["0", '"%s"' % folder], "sys.FileName": ['"Fennodyne.dll"'],
    "sys.enumApps": ["0"], "sys.enumAppDetails": ["0"], "sys.Ping": ['"127.0.0.1"'],
    "sys.Enable2": ["0"], "sys.SMBIOSstring": ['"System"', "1", '"UUID"'], "sys.RunningAppsOnly": ["1"],
    "sys.WindowsVersion": ['"*"'], "CDDrive.enumCD": ["0"], "sound.MCIDevice": ["1"],
    "sound.PlaySoundSync": ['"Z:\\no such folder\\none.wav"'],
    "sound.PlaySoundMCI": ['"Z:\\no such folder\\none.wav"', "0"],
    "email.body": ['"body"'], "email.subject": ['"subject"'], "email.AddTo": ['"to@example.invalid"'],
    "email.AddCC": ['"cc@example.invalid"'], "email.AddBCC": ['"bcc@example.invalid"'],
    "email.Attach": ['"Z:\\no such folder\\none.txt"'],
}
classes = {}
order = []
for line in open(listing):
    m = re.match(r'coclass (\S+) .* default=(\S+)', line)
    if m:
        classes[m.group(2)] = m.group(1)
        continue
    m = re.match(r'(I\w+) 0x[0-9A-F]+ (propget|propput|method) (\w+) "[^"]*" \((.*)\) ->', line)
    if not m:
        continue
    cls = classes[m.group(1)]
    kind, name, params = m.group(2), m.group(3), m.group(4)
    ins = [p for p in params.split(", ") if "[in]" in p]
    retval = "retval" in params
    given = args.get(cls + "." + name, [])
    values = [given[i] if i < len(given) else ("0" if "VT_BSTR" not in p else '"x"') for i, p in enumerate(ins)]
    order.append((cls, kind, name, values, retval))
print('Option Explicit')
print('Dim objects, r, label')
print('Set objects = CreateObject("Scripting.Dictionary")')
for c in dict.fromkeys(cls for cls, *_ in order):
    print('objects.Add "%s", WScript.CreateObject("Fennodyne.%s")' % (c, c))
print('Sub Answer(label)')
print('  If Err.Number <> 0 Then')
print('    WScript.Echo label & " = error &H" & Hex(Err.Number)')
print('  ElseIf IsObject(r) Then')
print('    WScript.Echo label & " = object"')
print('  Else')
print('    WScript.Echo label & " = " & TypeName(r) & ":" & Replace(Replace(CStr(r), vbCr, "\\r"), vbLf, "\\n")')
print('  End If')
print('  Err.Clear')
print('End Sub')
print('On Error Resume Next')
# The file first, so the file members that come before its setters in the listing read it.
print('objects("sys").FilePath(0) = "%s"' % folder)
print('objects("sys").FileName = "Fennodyne.dll"')
print('Err.Clear')
for cls, kind, name, values, retval in order:
    o = 'objects("%s")' % cls
    shown = '"%s.%s%s"' % (cls, name, "(" + ", ".join(v.replace('"', '""') for v in values) + ")" if values else "")
    if kind == "propput":
        head, value = values[:-1], values[-1]
        target = "%s.%s%s" % (o, name, "(" + ", ".join(head) + ")" if head else "")
        print('r = Empty : %s = %s : Answer %s & "="' % (target, value, shown))
    elif retval:
        print('r = Empty : r = %s.%s%s : Answer %s' % (o, name, "(" + ", ".join(values) + ")" if values else "", shown))
    else:
        print('r = Empty : %s.%s%s : Answer %s' % (o, name, " " + ", ".join(values) if values else "", shown))
PY
members=$(grep -c ' : Answer ' "$tmp/members.vbs")
check same-answers-script-members 159 "$members"

# The mail provider double of each architecture, in its own view, so email.send reaches it.
mail_key='HKLM\Software\Clients\Mail'
provider=FennodyneSameDouble
register_mail() {  # view bin-winpath
  wine reg add "$mail_key\\$provider" /v DLLPath /d "$2\\fndmaildouble.dll" /f "/reg:$1" </dev/null >/dev/null 2>&1 &&
    wine reg add "$mail_key" /ve /d "$provider" /f "/reg:$1" </dev/null >/dev/null 2>&1
}
unregister_mail() {
  for view in 64 32; do
    wine reg delete "$mail_key" /ve /f "/reg:$view" </dev/null >/dev/null 2>&1
    wine reg delete "$mail_key\\$provider" /f "/reg:$view" </dev/null >/dev/null 2>&1
  done
}
trap unregister_mail EXIT
register_mail 64 "$FND_WINTESTBIN" && register_mail 32 "$FND_WINTESTBIN32" ||
  not_ok same-answers-mail-provider "the provider doubles could not be registered"
export FND_MAILDOUBLE_OUT
FND_MAILDOUBLE_OUT=$(winpath "$tmp/mail-capture.txt")

# run <tag> <host>: the script in a network of its own (loopback only) when the machine allows
# it, with every consent prompt answered.
run() {
  local tag=$1 host=$2 answerer rc
  ( while :; do wine "$FND_TESTBIN/msgbox.exe" "Fennodyne Utility" OK 60000 >/dev/null 2>&1 </dev/null || sleep 0.2; done ) &
  answerer=$!
  if unshare -n true 2>/dev/null; then
    timeout -k 5 240 unshare -n sh -c 'ip link set lo up && exec wine "$@"' sh "$host" //nologo \
      "$(winpath "$tmp/members.vbs")" </dev/null 2>"$tmp/$tag.stderr" | tr -d '\r' >"$tmp/$tag.txt"
  else
    timeout -k 5 240 wine "$host" //nologo "$(winpath "$tmp/members.vbs")" </dev/null 2>"$tmp/$tag.stderr" |
      tr -d '\r' >"$tmp/$tag.txt"
  fi
  rc=${PIPESTATUS[0]}
  kill "$answerer" 2>/dev/null
  wait "$answerer" 2>/dev/null
  check "same-answers-$tag-host" 0 "$rc"
  check "same-answers-$tag-lines" 159 "$(grep -c ' = ' "$tmp/$tag.txt")"
}
run x64 'C:\windows\system32\cscript.exe'
run x86 'C:\windows\syswow64\cscript.exe'

# Member by member. The label is the text before " = ".
python3 - "$tmp/x64.txt" "$tmp/x86.txt" "$(for k in "${!varies[@]}"; do printf '%s\t%s\n' "$k" "${varies[$k]}"; done)" <<'PY'
import sys
def read(path):
    out = {}
    for line in open(path, encoding="latin-1"):
        label, sep, answer = line.rstrip("\n").partition(" = ")
        if sep:
            out[label] = answer
    return out
x64, x86 = read(sys.argv[1]), read(sys.argv[2])
varies = dict(l.split("\t", 1) for l in sys.argv[3].splitlines() if l)
for label in x64 if len(x64) >= len(x86) else x86:
    a, b = x64.get(label), x86.get(label)
    member = label.split("(")[0].rstrip("=")
    name = "same-answers " + label
    if a is None or b is None:
        print("not ok %s: x64 %r, x86 %r" % (name, a, b))
    elif member in varies:
        same_kind = a.split(":")[0] == b.split(":")[0] and (not a.startswith("error") or a == b)
        print(("ok %s (%s: the type)" % (name, varies[member])) if same_kind else
              "not ok %s: x64 %r, x86 %r" % (name, a, b))
    elif a == b:
        print("ok " + name)
    else:
        print("not ok %s: x64 %r, x86 %r" % (name, a, b))
PY
