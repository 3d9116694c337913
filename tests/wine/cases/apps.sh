#!/usr/bin/env bash
# The sys class's application inventory under Wine, over a world the case builds in the prefix:
# Run and RunOnce values, WIN.INI load and run lines, a program and a shortcut in the Startup
# folder, a file type's open command and an App Paths entry for the same program, shortcuts on
# a Desktop (a folder of the prefix for the case) and deep in the Start Menu beside a directory
# link that leads back up, an uninstall entry, and a running program with a titled window.
# Each source is checked for where it puts its programs, the list's order, the merged flags,
# the version strings, sizes and dates, every RunningAppsOnly level and the two one-line lists.
# Everything written is put back at the end.
source "$(dirname "$0")/../lib.sh"
need_bin apps appsclient.exe
need_bin apps appwindow.exe

client() {  # step...
  timeout -k 5 180 wine "$FND_TESTBIN/appsclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@" </dev/null 2>>"$FND_WINE_TMP/apps.stderr" |
    tr -d '\r'
}
value() {  # output name
  sed -n "s/^$(sed 's/[][\\.*^$]/\\&/g' <<<"$2")=//p" <<<"$1" | head -n 1
}
# The row of the program at <path> (compared without regard to case), "" when it is not listed.
row() {  # output path
  python3 -c '
import sys
want = sys.argv[2].lower()
rows = [l[4:] for l in sys.argv[1].splitlines() if l.startswith("app=")]
found = [r for r in rows if r.split("|")[0].lower() == want]
print(found[0] if len(found) == 1 else ("DUPLICATE " + str(len(found)) if found else ""))' "$1" "$2"
}
field() {  # row number (0-based)
  cut -d '|' -f $(($2 + 1)) <<<"$1"
}
position() {  # output path: the program's place in the list, or -1
  python3 -c '
import sys
want = sys.argv[2].lower()
rows = [l[4:].split("|")[0].lower() for l in sys.argv[1].splitlines() if l.startswith("app=")]
print(rows.index(want) if want in rows else -1)' "$1" "$2"
}
reg_value() {  # key name: the text of a REG_SZ value, or nothing
  wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | head -n 1
}
reg_escape() { sed 's/\\/\\\\/g; s/"/\\"/g' <<<"$1"; }

drive_c="$WINEPREFIX/drive_c"
world="$drive_c/fndapps"
tmp="$FND_WINE_TMP/apps"
rm -rf "$tmp"
mkdir -p "$tmp"
cv='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion'
folders='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'

start_menu_win=$(reg_value "$folders" "Start Menu")
startup_win=$(reg_value "$folders" "Startup")
desktop_before=$(reg_value "$folders" "Desktop")
if [ -z "$start_menu_win" ] || [ -z "$startup_win" ]; then
  not_ok apps-world "the prefix has no Start Menu or Startup shell folder"
  exit 1
fi
start_menu=$(wine winepath -u "$start_menu_win" </dev/null 2>/dev/null | tr -d '\r')
startup=$(wine winepath -u "$startup_win" </dev/null 2>/dev/null | tr -d '\r')
uninstall_existed=0
ini_key='HKEY_CURRENT_USER\Software\Microsoft\Windows NT\CurrentVersion\Windows'
ini_key_existed=0
wine reg query "$ini_key" </dev/null >/dev/null 2>&1 && ini_key_existed=1
wine reg query "$cv\\Uninstall" </dev/null >/dev/null 2>&1 && uninstall_existed=1
for taken in "$world" "$drive_c/windows/fndonce.exe" "$startup/fndstart.exe" "$startup/fndsync.lnk" \
  "$start_menu/Programs/FndApps"; do
  if [ -e "$taken" ] || [ -L "$taken" ]; then
    not_ok apps-world "$taken is already in the prefix"
    exit 1
  fi
done
# WIN.INI's [windows] lines as they were (on the NT family Wine keeps them in the registry).
ini="$drive_c/windows/win.ini"
ini_existed=0
[ -f "$ini" ] && { cp -p "$ini" "$tmp/win.ini.before"; ini_existed=1; }
load_before=$(value "$(client inival:load)" ini)
run_before=$(value "$(client inival:run)" ini)
if [ -z "$load_before" ] || [ -z "$run_before" ]; then
  not_ok apps-world "WIN.INI could not be read"
  exit 1
fi

window_ready="$world/window.ready"
window_pid=""
restore() {
  rm -f "$window_ready"
  if [ -n "$window_pid" ]; then
    for _ in $(seq 50); do kill -0 "$window_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$load_before" ] && client "ini:load;$load_before" "ini:run;$run_before" >/dev/null
  local desktop_line='"Desktop"=-'
  [ -n "$desktop_before" ] && desktop_line="\"Desktop\"=\"$(reg_escape "$desktop_before")\""
  {
    echo REGEDIT4
    echo
    echo "[$cv\\Run]"
    echo '"FndAppsTool"=-'
    echo "[$cv\\RunOnce]"
    echo '"FndAppsOnce"=-'
    echo "[-HKEY_CLASSES_ROOT\\.fndapps]"
    echo "[-HKEY_CLASSES_ROOT\\fndapps.file]"
    echo "[-$cv\\App Paths\\fndviewer.exe]"
    echo "[-$cv\\Uninstall\\FndAppsDemo]"
    [ "$uninstall_existed" = 0 ] && echo "[-$cv\\Uninstall]"
    [ "$ini_key_existed" = 0 ] && echo "[-$ini_key]"
    echo "[-HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\appsclient.exe]"
    echo "[$folders]"
    echo "$desktop_line"
  } >"$tmp/restore.reg"
  wine regedit /s "$(winpath "$tmp/restore.reg")" </dev/null >/dev/null 2>&1
  if [ "$ini_existed" = 1 ]; then cp -p "$tmp/win.ini.before" "$ini"; else rm -f "$ini"; fi
  rm -rf "$world" "$drive_c/windows/fndonce.exe" "$startup/fndstart.exe" "$startup/fndsync.lnk" \
    "$start_menu/Programs/FndApps"
}
trap restore EXIT

# --- the world ---------------------------------------------------------------------------------
mkdir -p "$world/Desktop/Sub" "$start_menu/Programs/FndApps/Deep"
for program in "tool one" load load2 runline sync viewer desk hidden menu; do
  cp "$FND_TESTBIN/appwindow.exe" "$world/$program.exe"
done
cp "$FND_TESTBIN/appwindow.exe" "$drive_c/windows/fndonce.exe"
cp "$FND_TESTBIN/appwindow.exe" "$startup/fndstart.exe"
# A file whose last write lies long before it came here: its creation is the later change.
touch -m -d '2003-03-05 14:07' "$world/load.exe"
# A directory link back up to the Start Menu's Programs folder: the walk must still end.
ln -s ../.. "$start_menu/Programs/FndApps/Loop"
{
  echo REGEDIT4
  echo
  echo "[$cv\\Run]"
  echo '"FndAppsTool"="\"C:\\fndapps\\tool one.exe\" /tray"'
  echo "[$cv\\RunOnce]"
  echo '"FndAppsOnce"="%SystemRoot%\\fndonce.exe /finish"'
  echo "[HKEY_CLASSES_ROOT\\.fndapps]"
  echo '@="fndapps.file"'
  echo "[HKEY_CLASSES_ROOT\\fndapps.file\\shell\\open\\command]"
  echo '@="C:\\fndapps\\viewer.exe %1"'
  echo "[$cv\\App Paths\\fndviewer.exe]"
  echo '@="c:\\FNDAPPS\\VIEWER.EXE"'
  echo "[$cv\\Uninstall\\FndAppsDemo]"
  echo '"DisplayName"="Fnd Apps Demo"'
  echo "[$folders]"
  echo '"Desktop"="C:\\fndapps\\Desktop"'
} >"$tmp/world.reg"
out=$(client 'ini:load;C:\fndapps\load.exe;C:\fndapps\load2.exe' 'ini:run;C:\fndapps\runline.exe' \
  "link:$startup_win\\fndsync.lnk;C:\\fndapps\\sync.exe" \
  'link:C:\fndapps\Desktop\desk.lnk;C:\fndapps\desk.exe' \
  'link:C:\fndapps\Desktop\Sub\hidden.lnk;C:\fndapps\hidden.exe' \
  'link:C:\fndapps\Desktop\notes.lnk;C:\fndapps\notes.txt' \
  "link:$start_menu_win\\Programs\\FndApps\\Deep\\menu.lnk;C:\\fndapps\\menu.exe" \
  "link:$start_menu_win\\Programs\\FndApps\\tool.lnk;C:\\fndapps\\tool one.exe")
# The shell writes its folders into Shell Folders as it finds them: the case's Desktop goes in
# after the shortcuts are made.
wine regedit /s "$(winpath "$tmp/world.reg")" </dev/null >/dev/null 2>&1
made=$(grep -c '=ok$' <<<"$out")
if [ "$made" = 8 ] && [ "$(reg_value "$cv\\Run" FndAppsTool)" != "" ]; then
  ok apps-world
else
  not_ok apps-world "the world could not be written: $(tr '\n' ' ' <<<"$out")"
  exit 1
fi

# A running program with a titled window (a tab in its title).
wine "$FND_TESTBIN/appwindow.exe" 'Fnd\tApps Window' 'C:\fndapps\window.ready' </dev/null >/dev/null 2>&1 &
window_pid=$!
for _ in $(seq 100); do [ -f "$window_ready" ] && break; sleep 0.1; done
[ -f "$window_ready" ] || not_ok apps-window "appwindow.exe did not start"

# --- every source ------------------------------------------------------------------------------
out=$(client 'window:Fnd\tApps Window' RunningAppsOnly list RunningApps InstalledApps 'times:C:\fndapps\load.exe' \
  'enumAppDetails(10)' AppDetailName 'enumAppDetails(11)' 'enumAppDetails(-1)' AppDetailName)
printf '%s\n' "$out" >"$tmp/list0.txt"
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok apps-results "$(tr '\n' ' ' <<<"$failed")"; else ok apps-results; fi
check apps-window-up 1 "$(value "$out" window)"
check apps-RunningAppsOnly-default 0 "$(value "$out" RunningAppsOnly)"
check apps-listed listed "$(value "$out" apps)"

# Programs and where each is started from (Running|RunFrom).
declare -a expect=(
  'C:\fndapps\tool one.exe|0|RunKeys'
  'C:\windows\fndonce.exe|0|RunKeys'
  'C:\fndapps\load.exe|0|WinIni'
  'C:\fndapps\load2.exe|0|WinIni'
  'C:\fndapps\runline.exe|0|WinIni'
  "$startup_win\\fndstart.exe|0|Startup"
  'C:\fndapps\sync.exe|0|Startup'
  'C:\fndapps\viewer.exe|0|AppPaths'
  'C:\fndapps\desk.exe|0|Desktop'
  'C:\fndapps\menu.exe|0|StartMenu'
)
last=-1
in_order=1
for e in "${expect[@]}"; do
  path=${e%%|*}
  r=$(row "$out" "$path")
  check "apps-source-$(basename "${path//\\//}")" "${e#*|}" "$(field "$r" 8)|$(field "$r" 9)"
  p=$(position "$out" "$path")
  [ "$p" -gt "$last" ] || in_order=0
  last=$p
done
if [ "$in_order" = 1 ]; then ok apps-order; else not_ok apps-order "not in the order of the sources: $(grep -o 'app=[^|]*' <<<"$out" | tr '\n' ' ')"; fi
check_none apps-desktop-subfolder-skipped "$(row "$out" 'C:\fndapps\hidden.exe')"
# The running processes of the prefix, the window's program among them.
for path in 'C:\windows\system32\services.exe' 'C:\windows\system32\explorer.exe' "$FND_WINTESTBIN\\appwindow.exe" \
  "$FND_WINTESTBIN\\appsclient.exe"; do
  check "apps-running-$(basename "${path//\\//}")" 1 "$(field "$(row "$out" "$path")" 8)"
done
if [ "$(grep '^app=' <<<"$out" | head -n 1 | cut -d '|' -f 9)" = 1 ]; then ok apps-running-first; else not_ok apps-running-first "$(grep -m1 '^app=' <<<"$out")"; fi

# The details of one program: size, version strings, dates.
r=$(row "$out" 'C:\fndapps\tool one.exe')
check apps-FileSize "$(stat -c %s "$world/tool one.exe")" "$(field "$r" 1)"
check apps-versions 'Fennodyne inventory fixture|Fennodyne test bench|3.1.4.15|appwindow|Titled window for the inventory' \
  "$(cut -d '|' -f 3-7 <<<"$r")"
date_re='^[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}$'
if [[ "$(field "$r" 7)" =~ $date_re ]] && [[ "$(field "$r" 10)" =~ $date_re ]]; then
  ok "apps-dates ($(field "$r" 7), $(field "$r" 10))"
else
  not_ok apps-dates "LastChanged '$(field "$r" 7)', LastAccessed '$(field "$r" 10)'"
fi
IFS='|' read -r created _ written <<<"$(value "$out" times)"
later=$(python3 -c '
import sys, datetime
f = lambda t: datetime.datetime.strptime(t, "%m/%d/%Y %H:%M")
a, b = sys.argv[1], sys.argv[2]
print(a if f(a) > f(b) else b)' "$created" "$written" 2>/dev/null)
check apps-LastChanged-later-of-creation-and-write "$later" "$(field "$(row "$out" 'C:\fndapps\load.exe')" 7)"
check apps-LastWrite-as-touched "03/05/2003 14:07" "$written"

# The one-line lists and the detail numbers.
running=$(value "$out" RunningApps)
if [[ "$running" == *"Fnd Apps Window; "* ]] && [[ "$running" == *"; " ]]; then
  ok apps-RunningApps
else
  not_ok apps-RunningApps "'$running'"
fi
installed=$(value "$out" InstalledApps)
if [ "$uninstall_existed" = 0 ]; then
  check apps-InstalledApps "Fnd Apps Demo" "$installed"
elif [[ "; $installed; " == *"; Fnd Apps Demo; "* ]]; then
  ok apps-InstalledApps
else
  not_ok apps-InstalledApps "'$installed'"
fi
check apps-enumAppDetails-10 1 "$(value "$out" 'enumAppDetails(10)')"
check apps-enumAppDetails-11 0 "$(value "$out" 'enumAppDetails(11)')"
check apps-enumAppDetails-minus-1 0 "$(value "$out" 'enumAppDetails(-1)')"
check apps-AppDetailName-kept "LastAccessed|LastAccessed" "$(sed -n 's/^AppDetailName=//p' <<<"$out" | paste -sd '|')"

# --- the report's applications table over the same world ---------------------------------------
report="$tmp/report"
mkdir -p "$report"
(cd "$report" && timeout -k 5 240 wine "$FND_BIN/fndreport.exe" --yes --quick --only sys --out "$(winpath "$report")" \
  </dev/null >stdout.txt 2>stderr.txt)
rc=$?
if [ "$rc" != 0 ] || [ ! -f "$report/report.json" ]; then
  not_ok apps-report "fndreport.exe exited with $rc: $(tail -n 3 "$report/stderr.txt" | tr -d '\r' | tr '\n' ' ')"
elif why=$(python3 - "$report/report.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
t = d["classes"]["sys"]["lists"]["applications"]
rows = [{k: a.get("value") for k, a in r["values"].items()} for r in t["rows"]]
if t["status"] != "ok" or len(rows) < 10: sys.exit("status %r, %d rows" % (t["status"], len(rows)))
names = ["FileName", "FileSize", "Product", "Vendor", "Version", "InternalName", "FileDescription",
         "LastChanged", "Running", "RunFrom", "LastAccessed"]
for r in rows:
    if sorted(r) != sorted(names): sys.exit("row details %r" % sorted(r))
tool = [r for r in rows if r["FileName"].lower() == r"c:\fndapps\tool one.exe"]
if len(tool) != 1 or tool[0]["RunFrom"] != "RunKeys" or tool[0]["Version"] != "3.1.4.15":
    sys.exit("tool row %r" % tool)
if not any(r["Running"] == "1" for r in rows): sys.exit("no running program")
print("%d rows" % len(rows))
PY
); then
  ok "apps-report-table ($why)"
else
  not_ok apps-report-table "$why"
fi

# --- how far a scan goes -------------------------------------------------------------------------
for level in 1 2 3; do
  out=$(client "RunningAppsOnly=$level" RunningAppsOnly list)
  printf '%s\n' "$out" >"$tmp/list$level.txt"
  check "apps-RunningAppsOnly-$level" "$level" "$(value "$out" RunningAppsOnly)"
  present=""
  for e in "$FND_WINTESTBIN\\appwindow.exe" 'C:\fndapps\tool one.exe' 'C:\fndapps\runline.exe' \
    "$startup_win\\fndstart.exe" 'C:\fndapps\viewer.exe' 'C:\fndapps\menu.exe'; do
    [ -n "$(row "$out" "$e")" ] && present+=1 || present+=0
  done
  case $level in
    1) want=100000 ;;
    2) want=111000 ;;
    3) want=111100 ;;
  esac
  check "apps-RunningAppsOnly-$level-sources" "$want" "$present"
done

# --- the Windows 95 family: the Toolhelp snapshot ------------------------------------------------
# Wine's snapshot names each process by its file name alone, which opens only from the folder
# it lies in: the client, started in its own folder, finds itself.
wine reg add 'HKCU\Software\Wine\AppDefaults\appsclient.exe' /v Version /d win98 /f </dev/null >/dev/null 2>&1
out=$(cd "$FND_TESTBIN" && client OSVersion 'RunningAppsOnly=1' list)
wine reg delete 'HKCU\Software\Wine\AppDefaults\appsclient.exe' /f </dev/null >/dev/null 2>&1
if [[ "$(value "$out" OSVersion)" == "Windows 98"* ]]; then
  check apps-win98-snapshot-self "1|Unknown" "$(cut -d '|' -f 9-10 <<<"$(row "$out" appsclient.exe)")"
  check_none apps-win98-only-running "$(grep '^app=' <<<"$out" | grep -v '|1|Unknown|')"
else
  not_ok apps-win98 "the client did not run as Windows 98: $(value "$out" OSVersion)"
fi
