#!/usr/bin/env bash
# The sys class's Windows version members under Wine: the Windows version chosen for the
# client program alone (AppDefaults), from Windows 95 to 6.0, every item against what
# GetVersionExA reports to the same process, with install dates, build type and sub-version
# that the case writes into the registry and puts back afterwards.
source "$(dirname "$0")/../lib.sh"
need_bin winversion versionclient.exe

client() {
  wine_run "$FND_TESTBIN/versionclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@"
}
value() {  # output name
  sed -n "s/^$(sed 's/[][\\.*^$]/\\&/g' <<<"$2")=//p" <<<"$1" | head -n 1
}

nt_key='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion'
win_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion'
app_key='HKCU\Software\Wine\AppDefaults\versionclient.exe'

# --- the prefix as it was, put back at the end -------------------------------------------------
saved=()
save_value() {  # key name: remembers "key|name|type|data", or "key|name|-" when absent
  local line
  line=$(wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' | grep -E "^ +$2 +REG_" | head -n 1)
  if [ -n "$line" ]; then
    read -r type data <<<"${line#*"$2"}"
    saved+=("$1|$2|$type|${data:-}")
  else
    saved+=("$1|$2|-")
  fi
}
restore() {
  local entry key name type data
  for entry in "${saved[@]}"; do
    IFS='|' read -r key name type data <<<"$entry"
    if [ "$type" = - ]; then
      wine reg delete "$key" /v "$name" /f </dev/null >/dev/null 2>&1
    else
      [ "$type" = REG_DWORD ] && data=$((data))
      wine reg add "$key" /v "$name" /t "$type" /d "$data" /f </dev/null >/dev/null 2>&1
    fi
  done
  if [ "$app_key_existed" = 0 ]; then
    wine reg delete "$app_key" /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$app_key" /v Version /f </dev/null >/dev/null 2>&1
    [ -n "$app_version" ] && wine reg add "$app_key" /v Version /d "$app_version" /f </dev/null >/dev/null 2>&1
  fi
}
app_key_existed=0
app_version=""
if wine reg query "$app_key" </dev/null >/dev/null 2>&1; then
  app_key_existed=1
  app_version=$(wine reg query "$app_key" /v Version </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Version *REG_SZ *//p')
fi
save_value "$nt_key" InstallDate
save_value "$nt_key" CurrentType
save_value "$nt_key" SubVersionNumber
save_value "$win_key" FirstInstallDateTime
for name in ProductName EditionID DisplayVersion ReleaseId CurrentBuild UBR; do save_value "$nt_key" "$name"; done
trap restore EXIT

set_reg() {  # key name type data
  wine reg add "$1" /v "$2" /t "$3" /d "$4" /f </dev/null >/dev/null 2>&1 || not_ok "winversion-reg-$2" "cannot set $1\\$2"
}

# 2004-02-29 23:59:58 UTC; 2003-12-31 23:59:30 as an MS-DOS date and time.
install_seconds=1078099198
packed=$(((23 << 25) | (12 << 21) | (31 << 16) | (23 << 11) | (59 << 5) | 15))
packed_hex=$(printf '%02X%02X%02X%02X' $((packed & 255)) $(((packed >> 8) & 255)) $(((packed >> 16) & 255)) $((packed >> 24)))
set_reg "$nt_key" InstallDate REG_DWORD "$install_seconds"
set_reg "$nt_key" CurrentType REG_SZ "Multiprocessor Free"
wine reg delete "$nt_key" /v SubVersionNumber /f </dev/null >/dev/null 2>&1
set_reg "$win_key" FirstInstallDateTime REG_BINARY "$packed_hex"

items=(BuildType Edition FullName InstallDate OSVersion ProductType ServicePack ShortName Suite Number)
steps=(os OSVersion OSProductType WindowsInstallDate "local:$install_seconds" 'WindowsVersion("*")')
for item in "${items[@]}"; do steps+=("WindowsVersion(\"$item\")"); done
steps+=('WindowsVersion("shortname")' 'WindowsVersion("")' 'WindowsVersion(<null>)' 'WindowsVersion("Version")')

# --- win10: the items of today against the registry and RtlGetVersion in the same prefix ---------
# GetVersionExA keeps saying 6.2.9200 to this program (no compatibility manifest), so the
# specified items stay 6.2; the true version comes from RtlGetVersion.
check_today() {
  local out rtl_number family build arch
  wine reg add "$app_key" /v Version /d win10 /f </dev/null >/dev/null 2>&1 || { not_ok winversion-win10 "cannot choose win10"; return; }
  set_reg "$nt_key" ProductName REG_SZ "Windows 10 Pro"
  set_reg "$nt_key" EditionID REG_SZ "Professional"
  set_reg "$nt_key" DisplayVersion REG_SZ "22H2"
  set_reg "$nt_key" UBR REG_DWORD 3803
  out=$(client rtl native os 'WindowsVersion("*")' 'WindowsVersion("Number")' 'WindowsVersion("ProductName")' \
    'WindowsVersion("EditionID")' 'WindowsVersion("DisplayVersion")' 'WindowsVersion("CurrentBuild")' \
    'WindowsVersion("UBR")' 'WindowsVersion("TrueNumber")' 'WindowsVersion("Architecture")' \
    'WindowsVersion("ModernName")')
  rtl_number="$(value "$out" rtl.major).$(value "$out" rtl.minor).$(value "$out" rtl.build)"
  check winversion-win10-rtl-is-10 10 "$(value "$out" rtl.major)"
  check winversion-win10-TrueNumber "$rtl_number" "$(value "$out" 'WindowsVersion("TrueNumber")')"
  check winversion-win10-Number-unchanged "$(value "$out" os.major).$(value "$out" os.minor).$(value "$out" os.build)" \
    "$(value "$out" 'WindowsVersion("Number")')"
  check winversion-win10-list-unchanged \
    "BuildType,Edition,FullName,InstallDate,OSVersion,ProductType,ServicePack,ShortName,Suite,Number" \
    "$(value "$out" 'WindowsVersion("*")')"
  check winversion-win10-ProductName "Windows 10 Pro" "$(value "$out" 'WindowsVersion("ProductName")')"
  check winversion-win10-EditionID Professional "$(value "$out" 'WindowsVersion("EditionID")')"
  check winversion-win10-DisplayVersion 22H2 "$(value "$out" 'WindowsVersion("DisplayVersion")')"
  check winversion-win10-UBR 3803 "$(value "$out" 'WindowsVersion("UBR")')"
  build=$(wine reg query "$nt_key" /v CurrentBuild </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^ *CurrentBuild *REG_SZ *//p')
  check winversion-win10-CurrentBuild "$build" "$(value "$out" 'WindowsVersion("CurrentBuild")')"
  case "$(value "$out" native.wow64process2)" in
    0x8664) arch=x64 ;; 0x014C) arch=x86 ;; 0xAA64) arch=ARM64 ;;
    *) case "$(value "$out" native.arch)" in 9) arch=x64 ;; 0) arch=x86 ;; 12) arch=ARM64 ;; *) arch="" ;; esac ;;
  esac
  check winversion-win10-Architecture "$arch" "$(value "$out" 'WindowsVersion("Architecture")')"
  if [ "$(value "$out" rtl.build)" -ge 22000 ]; then family="Windows 11"; else family="Windows 10"; fi
  check winversion-win10-ModernName "$family Pro 22H2 (build $(value "$out" rtl.build).3803)" \
    "$(value "$out" 'WindowsVersion("ModernName")')"
}
check_today

# What each item must be, worked out from the record this process got and the registry values
# above. Prints "item=text" lines.
expected_items() {  # client output
  /usr/bin/python3 - "$packed" "$1" <<'PY'
import sys
packed = int(sys.argv[1])
out = dict(l.split('=', 1) for l in sys.argv[2].splitlines() if '=' in l)
major, minor, build = int(out['os.major']), int(out['os.minor']), int(out['os.build']) & 0xFFFF
nt = out['os.platform'] == '2'
csd, spmajor, spminor = out['os.csd'], int(out['os.spmajor']), int(out['os.spminor'])
suite, product = int(out['os.suite']), int(out['os.product'])
number = '%d.%d.%d' % (major, minor, build)
names = {(3, None, None): 'NT', (4, True, None): 'NT', (4, False, 0): '95', (4, False, 10): '98',
         (4, False, 90): 'Me', (5, None, 0): '2000', (5, None, 1): 'XP', (5, None, 2): '2003'}
short = next((v for (ma, fam, mi), v in names.items()
              if ma == major and fam in (None, nt) and mi in (None, minor)), number)
if not nt:
    edition = ''
    if minor == 0:
        pack = 'OSR2.1' if build >= 1212 else 'OSR2' if build >= 1111 else 'OSR1' if build >= 951 else ''
    else:
        pack = 'SE' if minor == 10 and build >= 2222 else ''
else:
    edition = 'Server' if product != 1 else 'Wkst' if major < 5 else 'Home' if suite & 0x200 else 'Pro'
    if spmajor:
        pack = 'SP%d' % spmajor + ('.%d' % spminor if spminor else '')
    else:
        pack = 'SP' + csd[13:] if csd.startswith('Service Pack ') else csd
full = 'Windows ' + short + (' ' + edition if edition else '') + (' ' + pack if pack else '')
words = [(4, 'BackOffice'), (0x400, 'Web'), (0x80, 'DataCenter'), (0x200, 'Home'), (1, 'SmallBusiness'),
         (0x40, 'Embedded'), (0x10, 'TerminalServices')]
if nt:
    date = out['local:%s' % next(k[6:] for k in out if k.startswith('local:'))][:10]
else:
    date = '%04d-%02d-%02d' % (1980 + (packed >> 25), (packed >> 21) & 15, (packed >> 16) & 31)
items = {
    'BuildType': 'Multiprocessor Free' if nt else '', 'Edition': edition, 'FullName': full,
    'InstallDate': date, 'OSVersion': 'Windows %s %s %s' % (short, number, csd),
    'ProductType': {1: 'Workstation', 2: 'DomainController', 3: 'Server'}.get(product, ''),
    'ServicePack': pack, 'ShortName': short, 'Suite': ''.join(w for b, w in words if suite & b), 'Number': number,
}
for k, v in items.items():
    print('%s=%s' % (k, v))
PY
}

# The install date as an automation date: local time of the seconds (NT), the packed fields (95).
expected_date() {  # client output
  /usr/bin/python3 - "$packed" "$1" <<'PY'
import datetime, sys
packed = int(sys.argv[1])
out = dict(l.split('=', 1) for l in sys.argv[2].splitlines() if '=' in l)
if out['os.platform'] == '2':
    local = next(v for k, v in out.items() if k.startswith('local:'))
    t = datetime.datetime.strptime(local, '%Y-%m-%d %H:%M:%S')
else:
    t = datetime.datetime(1980 + (packed >> 25), (packed >> 21) & 15, (packed >> 16) & 31,
                          (packed >> 11) & 31, (packed >> 5) & 63, (packed & 31) * 2)
print('%.6f' % ((t - datetime.datetime(1899, 12, 30)).total_seconds() / 86400))
PY
}

declare -A full_names=(
  [win95]="Windows 95" [win98]="Windows 98 SE" [winme]="Windows Me" [nt40]="Windows NT Wkst SP6"
  [win2k]="Windows 2000 Pro SP4" [winxp]="Windows XP Pro SP3" [win2003]="Windows 2003 Server SP2"
  [vista]="Windows 6.0.6002 Pro SP2"
)
declare -A short_names=(
  [win95]=95 [win98]=98 [winme]=Me [nt40]=NT [win2k]=2000 [winxp]=XP [win2003]=2003 [vista]=6.0.6002
)
for mode in win95 win98 winme nt40 win2k winxp win2003 vista; do
  if ! wine reg add "$app_key" /v Version /d "$mode" /f </dev/null >/dev/null 2>&1; then
    not_ok "winversion-$mode" "cannot choose the Windows version"
    continue
  fi
  out=$(client "${steps[@]}")
  failed=$(grep '=!' <<<"$out")
  if [ -n "$failed" ]; then not_ok "winversion-$mode-results" "$(tr '\n' ' ' <<<"$failed")"; else ok "winversion-$mode-results"; fi
  check "winversion-$mode-ShortName-mode" "${short_names[$mode]}" "$(value "$out" 'WindowsVersion("ShortName")')"
  check "winversion-$mode-FullName-mode" "${full_names[$mode]}" "$(value "$out" 'WindowsVersion("FullName")')"
  expected=$(expected_items "$out")
  # The answers as "<item>=<value>" lines, to be held against the expected ones, empty or not.
  answers=$(sed -n 's/^WindowsVersion("\([^"]*\)")=/\1=/p' <<<"$out")
  for item in "${items[@]}"; do
    check_line "winversion-$mode-$item" "$item" "$expected" "$answers"
  done
  check_line "winversion-$mode-OSVersion-member" OSVersion "$expected" "$out"
  check_line "winversion-$mode-OSProductType" ProductType "$expected" "$(sed -n 's/^OSProductType=/ProductType=/p' <<<"$out")"
  check "winversion-$mode-list" \
    "BuildType,Edition,FullName,InstallDate,OSVersion,ProductType,ServicePack,ShortName,Suite,Number" \
    "$(value "$out" 'WindowsVersion("*")')"
  check "winversion-$mode-WindowsInstallDate" "$(expected_date "$out")" "$(value "$out" WindowsInstallDate)"
  unknown="$(value "$out" 'WindowsVersion("shortname")')|$(value "$out" 'WindowsVersion("")')"
  unknown+="|$(value "$out" 'WindowsVersion(<null>)')|$(value "$out" 'WindowsVersion("Version")')"
  check "winversion-$mode-unknown-names" "|||" "$unknown"
done

# A lettered sub-version follows the service pack; the install dates missing.
wine reg add "$app_key" /v Version /d winxp /f </dev/null >/dev/null 2>&1
set_reg "$nt_key" SubVersionNumber REG_SZ "a"
wine reg delete "$nt_key" /v InstallDate /f </dev/null >/dev/null 2>&1
out=$(client 'WindowsVersion("ServicePack")' 'WindowsVersion("FullName")' 'WindowsVersion("InstallDate")' \
  WindowsInstallDate local:0)
check winversion-SubVersionNumber SP3a "$(value "$out" 'WindowsVersion("ServicePack")')"
check winversion-SubVersionNumber-FullName "Windows XP Pro SP3a" "$(value "$out" 'WindowsVersion("FullName")')"
check_empty winversion-InstallDate-missing "$out" 'WindowsVersion("InstallDate")'
epoch=$(/usr/bin/python3 -c '
import datetime, sys
t = datetime.datetime.strptime(sys.argv[1], "%Y-%m-%d %H:%M:%S")
print("%.6f" % ((t - datetime.datetime(1899, 12, 30)).total_seconds() / 86400))' "$(value "$out" local:0)")
check winversion-WindowsInstallDate-missing-NT "$epoch" "$(value "$out" WindowsInstallDate)"
wine reg add "$app_key" /v Version /d win98 /f </dev/null >/dev/null 2>&1
wine reg delete "$win_key" /v FirstInstallDateTime /f </dev/null >/dev/null 2>&1
out=$(client 'WindowsVersion("InstallDate")' WindowsInstallDate)
check_empty winversion-InstallDate-missing-95 "$out" 'WindowsVersion("InstallDate")'
check winversion-WindowsInstallDate-missing-95 29221.000000 "$(value "$out" WindowsInstallDate)"
