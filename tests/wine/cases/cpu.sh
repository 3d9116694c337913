#!/usr/bin/env bash
# The cpu class on this real processor: its names, record and facts agree with the same
# decoders run natively on the host's CPUID (the facts also with what the kernel reads), the
# processor count with Wine's, the clock with the host's time-stamp counter, and the
# benchmark, load and caches answer in range.
source "$(dirname "$0")/../lib.sh"
need_bin cpu cpuclient.exe
native="$FND_ROOT/$FND_BUILD/host/fnd_cpu_native"
if [ ! -x "$native" ]; then
  not_ok cpu "$native is missing (make host)"
  exit 1
fi

facts=(Brand Family Model Stepping Cores Threads CacheL1Data CacheL1Code CacheL2 CacheL3 Hypervisor Features)
members=(CPUDesc CPUID CpuInfo:FullName CpuInfo:L1Cache CpuInfo:L2Cache CpuInfo:L3Cache CpuInfo:Cpuid1
  "${facts[@]/#/CpuInfo:}" CpuInfo:Unknown nCPUs system.processors BadTsc L1Cache L2Cache ExternalClock ClockFrequency
  TestClockFrequency IntSpeed TestTime CpuLoad divide.cycles)
wine_out=$(wine_run "$FND_TESTBIN/cpuclient.exe" "$FND_WINBIN\\Fennodyne.dll" "${members[@]}")
rc=$?
if [ "$rc" -ne 0 ]; then
  not_ok cpu "cpuclient.exe exited with $rc"
  exit 1
fi
host_out=$("$native" decode 586; "$native" tsc)

value() {  # output name
  sed -n "s/^$2=//p" <<<"$1" | head -n 1
}
wine_value() { value "$wine_out" "$1"; }
host_value() { value "$host_out" "$1"; }

# Every member answered S_OK (a failure prints !0x...).
failed=$(grep '=!' <<<"$wine_out")
if [ -n "$failed" ]; then not_ok cpu-results "members failed: $(tr '\n' ' ' <<<"$failed")"; else ok cpu-results; fi

for name in CPUDesc CPUID CpuInfo.FullName CpuInfo.L1Cache CpuInfo.L2Cache CpuInfo.L3Cache; do
  check_line "cpu-$name" "$name" "$host_out" "$wine_out"
done
# Cpuid1: vendor and leaf 1 words; the top byte of EBX is the initial APIC identifier of the
# processor the thread ran on, so it is left out.
strip_apic() { awk '{ printf "%s %s %s %s %s", $1, $2, substr($3, 3), $4, $5 }' <<<"$1"; }
check cpu-CpuInfo.Cpuid1 "$(strip_apic "$(host_value CpuInfo.Cpuid1)")" "$(strip_apic "$(wine_value CpuInfo.Cpuid1)")"
check_empty cpu-CpuInfo.unknown-item "$wine_out" CpuInfo.Unknown

# What the processor tells of itself today: the same under Wine as natively, and as the
# kernel reads it (brand, cores and threads per package, cache sizes, hypervisor, flags).
for item in "${facts[@]}"; do
  check_line "cpu-CpuInfo.$item" "CpuInfo.$item" "$host_out" "$wine_out"
done
cpuinfo() {  # field: the first processor's value in /proc/cpuinfo
  sed -n "s/^$1[[:space:]]*: //p" /proc/cpuinfo | head -n 1
}
if [ -r /proc/cpuinfo ]; then
  check cpu-CpuInfo.Brand-kernel "$(cpuinfo 'model name' | sed 's/ *$//')" "$(wine_value CpuInfo.Brand)"
  [ -n "$(cpuinfo 'cpu cores')" ] && check cpu-CpuInfo.Cores-kernel "$(cpuinfo 'cpu cores')" "$(wine_value CpuInfo.Cores)"
  [ -n "$(cpuinfo siblings)" ] && check cpu-CpuInfo.Threads-kernel "$(cpuinfo siblings)" "$(wine_value CpuInfo.Threads)"
  flags=" $(cpuinfo flags) "
  if [[ "$flags" == *" hypervisor "* ]]; then
    if [ -n "$(wine_value CpuInfo.Hypervisor)" ]; then ok "cpu-CpuInfo.Hypervisor-kernel ($(wine_value CpuInfo.Hypervisor))"; else
      not_ok cpu-CpuInfo.Hypervisor-kernel "the kernel sees a hypervisor, the item is empty"
    fi
  else
    check_empty cpu-CpuInfo.Hypervisor-kernel "$wine_out" CpuInfo.Hypervisor
  fi
  # The listed flags under the kernel's names (pclmulqdq, fma).
  kernel_features=""
  for flag in sse sse2 pni ssse3 sse4_1 sse4_2 popcnt aes pclmul avx fma3 f16c avx2 bmi1 bmi2 sha_ni avx512f \
    rdrand rdseed lm nx vmx svm; do
    name=$flag
    [ "$flag" = pclmul ] && name=pclmulqdq
    [ "$flag" = fma3 ] && name=fma
    [[ "$flags" == *" $name "* ]] && kernel_features+="${kernel_features:+ }$flag"
  done
  check cpu-CpuInfo.Features-kernel "$kernel_features" "$(wine_value CpuInfo.Features)"
fi
for index in /sys/devices/system/cpu/cpu0/cache/index*; do
  [ -r "$index/size" ] || continue
  level=$(cat "$index/level")
  type=$(cat "$index/type")
  size="$(sed 's/K$//' "$index/size") KB"
  case "$level-$type" in
    1-Data) check cpu-CpuInfo.CacheL1Data-kernel "$size" "$(wine_value CpuInfo.CacheL1Data)" ;;
    1-Instruction) check cpu-CpuInfo.CacheL1Code-kernel "$size" "$(wine_value CpuInfo.CacheL1Code)" ;;
    2-Unified) check cpu-CpuInfo.CacheL2-kernel "$size" "$(wine_value CpuInfo.CacheL2)" ;;
    3-Unified) check cpu-CpuInfo.CacheL3-kernel "$size" "$(wine_value CpuInfo.CacheL3)" ;;
  esac
done
check cpu-nCPUs "$(wine_value system.processors)" "$(wine_value nCPUs)"
check cpu-BadTsc 0 "$(wine_value BadTsc)"
for name in L1Cache L2Cache ExternalClock; do
  v=$(wine_value "$name")
  if [[ "$v" =~ ^-?[0-9]+$ ]]; then ok "cpu-$name ($v)"; else not_ok "cpu-$name" "'$v' is not a number"; fi
done

tsc=$(host_value tsc.kernel)
source_name="the kernel's TSC calibration"
if [ -z "$tsc" ]; then
  tsc=$(host_value tsc.measured)
  source_name="the TSC measured natively"
fi
within() {  # name value reference percent
  if awk -v v="$2" -v r="$3" -v p="$4" 'BEGIN { d = v - r; if (d < 0) d = -d; exit !(r > 0 && d / r * 100 <= p) }'; then
    ok "$1 ($2 MHz, $source_name $3 MHz)"
  else
    not_ok "$1" "$2 MHz is not within $4 % of $source_name, $3 MHz"
  fi
}
within cpu-TestClockFrequency "$(wine_value TestClockFrequency)" "$tsc" 2
within cpu-ClockFrequency "$(wine_value ClockFrequency)" "$tsc" 2

# The divide loop's machine code really runs its divisions: a 32-bit DIV costs a few to a few
# dozen cycles on any processor (a loop that skipped them would show about none).
cycles=$(wine_value divide.cycles)
if awk -v c="$cycles" 'BEGIN { exit !(c >= 2 && c <= 100) }'; then
  ok "cpu-divide-loop ($cycles cycles per division)"
else
  not_ok cpu-divide-loop "'$cycles' cycles per division"
fi

speed=$(wine_value IntSpeed)
time=$(wine_value TestTime)
# The score is 2000 / seconds per run: one run of TestTime seconds (a run of a second or more),
# or ten runs of TestTime / 10 (after a first run under a second).
if awk -v s="$speed" -v t="$time" 'function near(per) { w = 2000 / per; d = s - w; if (d < 0) d = -d; return d / w < 0.001 }
    BEGIN { if (!(s > 0 && t > 0)) exit 1; exit !((t >= 1.0 && near(t)) || near(t / 10)) }'; then
  ok "cpu-IntSpeed ($speed, TestTime $time s)"
else
  not_ok cpu-IntSpeed "IntSpeed $speed does not follow from TestTime $time"
fi

load=$(wine_value CpuLoad)
if [[ "$load" =~ ^-?[0-9]+$ ]] && (( (load >= 0 && load <= 100) || (load >= -5 && load <= -1) )); then
  ok "cpu-CpuLoad ($load)"
else
  not_ok cpu-CpuLoad "'$load' is neither a percentage nor a sentinel"
fi

# --- The Windows 98 family: cpuclient.exe sees Windows 98, and the dynamic-data statistics
# server answers from fixture keys (Wine keeps HKEY_DYN_DATA in the running wineserver).
reg_file() {  # path content
  printf 'REGEDIT4\r\n\r\n%s\r\n' "$2" >"$1"
}
fixture="$FND_WINE_TMP/cpu-perfstats.reg"
cleanup="$FND_WINE_TMP/cpu-perfstats-cleanup.reg"
reg_file "$fixture" '[HKEY_DYN_DATA\PerfStats\StartSrv]
"KERNEL"=hex:01,00,00,00

[HKEY_DYN_DATA\PerfStats\StartStat]
"KERNEL\\CPUUsage"=hex:01,00,00,00

[HKEY_DYN_DATA\PerfStats\StatData]
"KERNEL\\CPUUsage"=hex:17,00,00,00

[HKEY_DYN_DATA\PerfStats\StopSrv]
"KERNEL"=hex:01,00,00,00'
reg_file "$cleanup" '[-HKEY_DYN_DATA\PerfStats\StartSrv]

[-HKEY_DYN_DATA\PerfStats\StartStat]

[-HKEY_DYN_DATA\PerfStats\StopSrv]

[HKEY_DYN_DATA\PerfStats\StatData]
"KERNEL\\CPUUsage"=-'
appdefaults='HKCU\Software\Wine\AppDefaults\cpuclient.exe'
restore() {
  wine reg delete "$appdefaults" /f </dev/null >/dev/null 2>&1
  wine regedit /s "$(winpath "$cleanup")" </dev/null >/dev/null 2>&1
}
trap restore EXIT
if ! wine regedit /s "$(winpath "$fixture")" </dev/null >/dev/null 2>&1 ||
  ! wine reg add "$appdefaults" /v Version /d win98 /f </dev/null >/dev/null 2>&1; then
  not_ok cpu-98 "the Windows 98 settings could not be made"
  exit 0
fi
wine98_out=$(wine_run "$FND_TESTBIN/cpuclient.exe" "$FND_WINBIN\\Fennodyne.dll" CpuLoad ClockFrequency nCPUs \
  system.processors CPUDesc)
w98() { value "$wine98_out" "$1"; }
check cpu-98-CpuLoad 23 "$(w98 CpuLoad)"
# No "~MHz" on this family: the clock is measured.
within cpu-98-ClockFrequency "$(w98 ClockFrequency)" "$tsc" 2
# Wine's first megabyte holds no processor records, so the count is GetSystemInfo's.
check cpu-98-nCPUs "$(w98 system.processors)" "$(w98 nCPUs)"
check cpu-98-CPUDesc "$(host_value CPUDesc)" "$(w98 CPUDesc)"
