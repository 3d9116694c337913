#!/usr/bin/env bash
# The sys class's configuration probes and browser and network settings under Wine. The case
# writes its worlds into the prefix (WIN.INI and SYSTEM.INI in C:\windows, registry values,
# files in the system folder), reads the members on the NT family and with the client's
# Windows version set to win98, and puts everything back as it was at the end. The font count
# and the host's address are compared with what the same process sees itself; the case runs in
# a network namespace of its own (loopback only), and the address is only read.
source "$(dirname "$0")/../lib.sh"
# The address member resolves the host's name: the whole case, wineserver and all, runs in a
# network namespace of its own with only its loopback.
isolate_case probes "$0"
need_bin probes probesclient.exe
need_bin probes sysresdouble.dll
need_bin probes sysresbare.dll

tmp="$FND_WINE_TMP/probes"
mkdir -p "$tmp"
windir="$WINEPREFIX/drive_c/windows"
system32="$windir/system32"
dll="$FND_WINBIN\\Fennodyne.dll"
journal="$tmp/journal.txt"
rm -f "$journal"
FND_PROBES_JOURNAL=$(winpath "$journal")
export FND_PROBES_JOURNAL
client() { timeout -k 5 120 wine "$FND_TESTBIN/probesclient.exe" "$dll" "$@" </dev/null 2>>"$tmp/stderr" | tr -d '\r'; }
value() { awk -v k="$2=" 'index($0, k) == 1 { print substr($0, length(k) + 1); exit }' <<<"$1"; }
# Runs the steps and fails one line per write that did not take.
set_values() {  # name step...
  local name=$1 out
  shift
  out=$(client "$@")
  if [ "$(grep -c ': ok$' <<<"$out")" != "$#" ]; then
    not_ok "$name" "registry writes failed: $(tr '\n' ' ' <<<"$out")"
    return 1
  fi
}
# check_all <prefix> <output> <member=expected>...
check_all() {
  local prefix=$1 out=$2 pair
  shift 2
  for pair in "$@"; do
    check_line "$prefix-${pair%%=*}" "${pair%%=*}" "$pair" "$out"
  done
}

# --- what is changed, and putting it back -----------------------------------------------------
appdefaults='HKCU\Software\Wine\AppDefaults\probesclient.exe'
had_appdefaults=0
wine reg query "$appdefaults" </dev/null >/dev/null 2>&1 && had_appdefaults=1
if wine reg query "$appdefaults" /v Version </dev/null >/dev/null 2>&1; then
  not_ok probes-setup "$appdefaults already sets a Windows version"
  exit 1
fi
placed=()
for f in win.ini system.ini; do
  if [ -e "$windir/$f" ]; then cp -p "$windir/$f" "$tmp/$f.saved"; else rm -f "$tmp/$f.saved"; fi
done
for f in SYSRES.DLL advert.dll; do
  if [ -n "$(find "$system32" -maxdepth 1 -iname "$f" 2>/dev/null)" ]; then
    not_ok probes-setup "$f is already in the system folder"
    exit 1
  fi
done
restore() {
  local problems=""
  if [ -s "$journal" ]; then
    out=$(client restore)
    [ "$out" = "restore: ok" ] || problems="$problems registry($out)"
  fi
  for f in win.ini system.ini; do
    if [ -f "$tmp/$f.saved" ]; then cp -p "$tmp/$f.saved" "$windir/$f"; else rm -f "$windir/$f"; fi
  done
  for f in "${placed[@]}"; do rm -f "$f"; done
  wine reg delete "$appdefaults" /v Version /f </dev/null >/dev/null 2>&1
  [ "$had_appdefaults" = 0 ] && wine reg delete "$appdefaults" /f </dev/null >/dev/null 2>&1
  for f in win.ini system.ini; do
    if [ -f "$tmp/$f.saved" ] && ! cmp -s "$tmp/$f.saved" "$windir/$f"; then problems="$problems $f"; fi
  done
  wine reg query "$appdefaults" /v Version </dev/null >/dev/null 2>&1 && problems="$problems AppDefaults"
  if [ -z "$problems" ]; then ok probes-prefix-restored; else not_ok probes-prefix-restored "$problems"; fi
}
trap restore EXIT

# Profile files of one world: WIN.INI and SYSTEM.INI lines (sections included).
write_ini() {  # file lines
  printf '%s\r\n' "${@:2}" >"$windir/$1"
}
world_a_system_ini() {
  write_ini system.ini '[boot]' 'shell=Explorer.exe' '[display]' 'Mmio=0' '[386enh]' 'paging=OFF' \
    'PagingDrive=D:\' 'MinPagingFileSize=32768' 'MaxPagingFileSize=262144' 'MaxPhysPage=1FFF' \
    '[vcache]' 'MinFileCache=1024' 'MaxFileCache=8192'
}
plain_win_ini() { write_ini win.ini '[windows]' 'load=' 'run=' '[fonts]'; }

policies='HKLM\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer'
ios='HKLM\System\CurrentControlSet\Services\VXD\IOS'
floppy='HKCC\Enum\BIOS\*PNP0700\0C'
clear_flag_values=("set:$policies;NoDrives;delete" "set:$ios;NOIDE;delete" "set:$floppy;floppyfastboot;delete"
  "set:HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows;SafeMode;delete")

# isLaptop agrees with the chassis type and the buses the same object reports.
laptop_check() {  # name output
  local chassis bus expected
  chassis=$(value "$2" 'SMBIOSstring(Chassis|1|Chassis Type)')
  chassis=${chassis%, Lockable}
  bus=$(value "$2" BUS)
  if [ -n "$chassis" ]; then
    case "${chassis,,}" in
      portable | laptop | notebook | handheld | "hand held" | subnotebook) expected=1 ;;
      *) expected=0 ;;
    esac
  elif [[ "$bus" == *PCMCIA* ]]; then
    expected=1
  else
    expected=0
  fi
  check "$1 (chassis '$chassis', buses '$bus')" "$expected" "$(value "$2" isLaptop)"
}
fonts_check() {  # name output
  local ours theirs
  ours=$(value "$2" NumFonts)
  theirs=$(value "$2" ref:fonts)
  if [ -n "$ours" ] && [ "$ours" = "$theirs" ] && [ "$ours" -gt 0 ]; then
    ok "$1 ($ours families)"
  else
    not_ok "$1" "NumFonts '$ours', EnumFontFamiliesA in the same process '$theirs'"
  fi
}
probe_members=(flags FloppyFastBoot PagingDrive MinPagingFileSize MaxPagingFileSize MaxPhysPage MinFileCache
  MaxFileCache 'FreeSystemResources(0)' 'FreeSystemResources(1)' 'FreeSystemResources(2)' NumFonts ref:fonts
  isLaptop 'SMBIOSstring(Chassis|1|Chassis Type)' BUS)

# --- NT family: the SYSTEM.INI world with Mmio=0 and paging=OFF --------------------------------
set_values probes-nt-clear "${clear_flag_values[@]}"
plain_win_ini
world_a_system_ini
out=$(client "${probe_members[@]}")
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok probes-nt-results "$(tr '\n' ' ' <<<"$failed")"; else ok probes-nt-results; fi
check_all probes-nt "$out" flags=$((0x42)) FloppyFastBoot=0 PagingDrive= MinPagingFileSize=0 MaxPagingFileSize=0 \
  MaxPhysPage=0 MinFileCache=0 MaxFileCache=0 'FreeSystemResources(0)=90' 'FreeSystemResources(1)=90' \
  'FreeSystemResources(2)=90'
fonts_check probes-nt-NumFonts "$out"
laptop_check probes-nt-isLaptop "$out"

# The other bits: SafeMode, SwCursor, the floppy fast boot, NoDrives and NOIDE. On the NT
# family WIN.INI's [windows] section lives in the registry (the profile mapping), so SafeMode
# goes there as well as into the file.
winini_windows='HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows'
write_ini win.ini '[windows]' 'SafeMode=1'
write_ini system.ini '[display]' 'SwCursor=1'
if set_values probes-nt-flag-values "set:$policies;NoDrives;dword:4" "set:$ios;NOIDE;dword:1" \
  "set:$floppy;floppyfastboot;dword:1" "set:$winini_windows;SafeMode;sz:1"; then
  out=$(client flags FloppyFastBoot)
  check_all probes-nt-registry "$out" flags=$((0x01 | 0x04 | 0x10 | 0x20 | 0x80)) FloppyFastBoot=1
fi
set_values probes-nt-clear-again "${clear_flag_values[@]}"
plain_win_ini
rm -f "$windir/system.ini"
check probes-nt-flags-no-system-ini 0 "$(value "$(client flags)" flags)"

# --- NT family: browser settings ------------------------------------------------------------
zone='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Zones\4'
actions=(1200 1001 1201 1405 1004 1A02 1400 1402 1407 1406 1802 1800 1804 1E05 1601 1607 1606)
locked=()
for a in "${actions[@]}"; do locked+=("set:$zone;$a;dword:3"); done
if set_values probes-zone "${locked[@]}" "set:$zone;1400;dword:0" "set:$zone;1C00;dword:0"; then
  check probes-IERestricted-scripting-only $((0x80)) "$(value "$(client IERestricted)" IERestricted)"
  set_values probes-zone-java "set:$zone;1400;dword:3" "set:$zone;1C00;dword:10000" &&
    check probes-IERestricted-java-alone 1 "$(value "$(client IERestricted)" IERestricted)"
  set_values probes-zone-locked "set:$zone;1C00;dword:0" &&
    check probes-IERestricted-locked 0 "$(value "$(client IERestricted)" IERestricted)"
fi

settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
if set_values probes-proxy "set:$settings;ProxyEnable;dword:1" "set:$settings;EnableHttp1_1;dword:0" \
  "set:$settings;ProxyHttp1.1;dword:1" "set:$settings;ProxyServer;sz:proxy.fnd.example:8080" \
  "set:$settings;AutoConfigURL;sz:http://wpad.fnd.example/proxy.pac"; then
  out=$(client IEFlags IEProxyServer IEAutoConfigURL IEAutoConfigURLContents)
  check_all probes "$out" IEFlags=5 IEProxyServer=proxy.fnd.example:8080 \
    IEAutoConfigURL=http://wpad.fnd.example/proxy.pac IEAutoConfigURLContents=
fi

helpers='HKLM\Software\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects'
id_a='{0F0D7E00-1234-4A5B-8C6D-00000000000A}'
id_b='{0F0D7E00-1234-4A5B-8C6D-00000000000B}'
before=$(value "$(client BHOs)" BHOs)
if set_values probes-helpers "set:$helpers\\$id_a;NoExplorer;dword:1" "set:$helpers\\$id_b;NoExplorer;dword:1" \
  "set:HKCR\\CLSID\\$id_a;;sz:Helper A"; then
  expected="Helper A; CLSID\\$id_b"
  [ -n "$before" ] && expected="$before; $expected"
  check probes-BHOs "$expected" "$(value "$(client BHOs)" BHOs)"
fi

# The advertising component: absent, a file with version information, one without.
check probes-AureateVersion-absent 0 "$(value "$(client AureateVersion)" AureateVersion)"
placed+=("$system32/advert.dll")
cp "$FND_BIN/Fennodyne.dll" "$system32/advert.dll"
check probes-AureateVersion-versioned 1 "$(value "$(client AureateVersion)" AureateVersion)"
cp "$FND_TESTBIN/sysresbare.dll" "$system32/advert.dll"
check probes-AureateVersion-no-version -1 "$(value "$(client AureateVersion)" AureateVersion)"
rm -f "$system32/advert.dll"

tcpip='HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters'
if set_values probes-tcpip "set:$tcpip;TcpWindowSize;dword:FFFF"; then
  check probes-RWin-nt 65535 "$(value "$(client RWin)" RWin)"
  set_values probes-tcpip-missing "set:$tcpip;TcpWindowSize;delete" &&
    check probes-RWin-nt-missing 0 "$(value "$(client RWin)" RWin)"
fi

# The address (the case runs in a namespace with loopback only), against what the same process
# resolves.
out=$(client IPAddress ref:ip)
ours=$(value "$out" IPAddress)
if grep -q '^IPAddress=!' <<<"$out" || ! grep -q '^ref:ip=' <<<"$out"; then
  not_ok probes-IPAddress "$(tr '\n' ' ' <<<"$out")"
else
  check "probes-IPAddress ('$ours')" "$(value "$out" ref:ip)" "$ours"
fi

# --- the 95 family: the client's Windows version set to win98 ---------------------------------
wine reg add "$appdefaults" /v Version /d win98 /f </dev/null >/dev/null 2>&1
plain_win_ini
world_a_system_ini
out=$(client "${probe_members[@]}" OSVersion)
failed=$(grep '=!0x' <<<"$out" | grep -v '^OSVersion=')
if [ -n "$failed" ]; then not_ok probes-98-results "$(tr '\n' ' ' <<<"$failed")"; else ok probes-98-results; fi
check_all probes-98 "$out" flags=$((0x42)) FloppyFastBoot=0 'PagingDrive=D:\' MinPagingFileSize=32768 \
  MaxPagingFileSize=262144 MaxPhysPage=8191 MinFileCache=1024 MaxFileCache=8192 'FreeSystemResources(1)=-1'
fonts_check probes-98-NumFonts "$out"
laptop_check probes-98-isLaptop "$out"
write_ini system.ini '[386enh]' 'MaxPhysPage=zz'
check probes-98-MaxPhysPage-zz 0 "$(value "$(client MaxPhysPage)" MaxPhysPage)"

placed+=("$system32/SYSRES.DLL")
cp "$FND_TESTBIN/sysresbare.dll" "$system32/SYSRES.DLL"
check probes-98-FreeSystemResources-no-entry -2 "$(value "$(client 'FreeSystemResources(0)')" 'FreeSystemResources(0)')"
cp "$FND_TESTBIN/sysresdouble.dll" "$system32/SYSRES.DLL"
out=$(client 'FreeSystemResources(0)' 'FreeSystemResources(1)' 'FreeSystemResources(2)')
check_all probes-98-sysres "$out" 'FreeSystemResources(0)=40' 'FreeSystemResources(1)=41' 'FreeSystemResources(2)=42'
rm -f "$system32/SYSRES.DLL"

mstcp='HKLM\System\CurrentControlSet\Services\VxD\MSTCP'
set_values probes-mstcp "set:$mstcp;DefaultRcvWindow;sz:8760" &&
  check probes-98-RWin 8760 "$(value "$(client RWin)" RWin)"

# --- the consent gate: refused, every gathering member fails and the other two answer ---------
gated=(NumFonts flags isLaptop FloppyFastBoot PagingDrive MinPagingFileSize MaxPagingFileSize MaxPhysPage
  MinFileCache MaxFileCache 'FreeSystemResources(0)' IERestricted AureateVersion RWin IPAddress IEFlags
  IEProxyServer IEAutoConfigURL BHOs)
out=$(client --refuse "${gated[@]}" IEAutoConfigURLContents OfficeSecurityCheck)
for member in "${gated[@]}"; do
  check "probes-refused-$member" '!0x80004005' "$(value "$out" "$member")"
done
check_empty probes-refused-IEAutoConfigURLContents "$out" IEAutoConfigURLContents
check probes-refused-OfficeSecurityCheck 0 "$(value "$out" OfficeSecurityCheck)"
check probes-refused-prompts "${#gated[@]}" "$(value "$out" prompts)"
