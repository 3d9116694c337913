#!/usr/bin/env bash
# The sound class under Wine, with ALSA's default device pointed at a file that captures what
# is played (an .asoundrc in a HOME of the case's own): the counts, MCI names, volume and mute
# against what winmm itself reports in the same prefix; the taskbar flag from the registry;
# PlaySoundSync of a tone made here, checked in the captured samples; PlaySoundMCI with paths
# holding a blank, a keyword after a blank, a double quote, a missing file, and its wait.
source "$(dirname "$0")/../lib.sh"
need_bin sound soundclient.exe
command -v sox >/dev/null || { not_ok sound-sox "sox is not installed (scripts/install-deps.sh)"; exit 1; }

work="$FND_WINE_TMP/sound"
home="$work/home"
quiet_home="$work/quiet-home"
capture="$work/capture.wav"
mkdir -p "$home" "$quiet_home" "$work/dir with space"
cat >"$home/.asoundrc" <<ASOUND
pcm.!default { type file slave.pcm "null" file "$capture" format "wav" }
ctl.!default { type hw card 0 }
ASOUND

soundclient() {  # step...: with the capturing device
  HOME="$home" timeout -k 5 60 wine "$FND_TESTBIN/soundclient.exe" "$FND_WINBIN\\Fennodyne.dll" "$@" </dev/null |
    tr -d '\r'
}
value() {  # output step
  local line
  line=$(grep -F -m 1 -- "$2=" <<<"$1")
  printf '%s\n' "${line#"$2"=}"
}
elapsed() { sed -n 's/.* ms=\([0-9]*\)$/\1/p' <<<"$1"; }
result() { sed 's/ ms=[0-9]*$//' <<<"$1"; }
between() { [ -n "$1" ] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }
# Seconds, RMS amplitude and rough frequency of the captured samples.
captured() {
  if [ ! -s "$capture" ]; then
    echo "0 0 0"
    return
  fi
  sox "$capture" -n stat 2>&1 | awk '/^Length/ {l = $3} /^RMS +amplitude/ {r = $3} /^Rough +frequency/ {f = $3}
    END {printf "%s %s %s\n", l + 0, r + 0, f + 0}'
}

tone="$work/tone.wav"
sox -n -r 22050 -c 1 -b 16 "$tone" synth 1 sine 440 vol 0.5
cp "$tone" "$work/dir with space/tone file.wav"
# "x.wav" is a long low tone and "x.wav wait" a short high one: a path that MCI split at the
# blank would play the first and wait for its end.
sox -n -r 22050 -c 1 -b 16 "$work/x.wav" synth 12 sine 440 vol 0.5
sox -n -r 22050 -c 1 -b 16 -t wav "$work/x.wav wait" synth 2 sine 880 vol 0.5
wtone=$(winpath "$tone")
wspace=$(winpath "$work/dir with space/tone file.wav")
wkeyword=$(winpath "$work/x.wav wait")

# --- counts, MCI names, volume and mute against winmm -----------------------------------------
out=$(soundclient NWaveDevices NMidiDevices NMixerDevices winmm:counts NMCIDevices 'winmm:mci:sysinfo all quantity' \
  MasterVolume isSoundMuted winmm:mixer)
failed=$(grep '=!0x' <<<"$out")
if [ -n "$failed" ]; then not_ok sound-results "$(tr '\n' ' ' <<<"$failed")"; else ok sound-results; fi
read -r wave midi mixers <<<"$(value "$out" winmm:counts)"
check sound-NWaveDevices "$wave" "$(value "$out" NWaveDevices)"
check sound-NMidiDevices "$midi" "$(value "$out" NMidiDevices)"
check sound-NMixerDevices "$mixers" "$(value "$out" NMixerDevices)"
if [ "${wave:-0}" -ge 1 ] && [ "${mixers:-0}" -ge 1 ]; then
  ok "sound-device-present (wave $wave, mixers $mixers)"
else
  not_ok sound-device-present "the capturing ALSA device gave wave $wave, mixers $mixers"
fi
read -r mci_error mci_count <<<"$(value "$out" 'winmm:mci:sysinfo all quantity')"
check sound-NMCIDevices "${mci_count:-0}" "$(value "$out" NMCIDevices)"
names=(MCIDevice:0)
winmm_names=()
for ((i = 1; i <= ${mci_count:-0} && i <= 10; i++)); do
  names+=("MCIDevice:$i")
  winmm_names+=("winmm:mci:sysinfo all name $i")
done
out_names=$(soundclient "${names[@]}" "${winmm_names[@]}")
check_empty sound-MCIDevice-0 "$out_names" MCIDevice:0
mismatch=""
for ((i = 1; i <= ${mci_count:-0} && i <= 10; i++)); do
  expected=$(value "$out_names" "winmm:mci:sysinfo all name $i")
  [ "$(value "$out_names" "MCIDevice:$i")" = "${expected#0 }" ] || mismatch="$mismatch $i"
done
if [ -z "$mismatch" ] && [ "${mci_count:-0}" -ge 1 ]; then
  ok "sound-MCIDevice-names ($(value "$out_names" MCIDevice:1), ...)"
else
  not_ok sound-MCIDevice-names "differ from winmm at:${mismatch:- none listed}"
fi
# winmm:mixer lists type:value pairs; the last volume and the last mute control answer.
mixer=$(value "$out" winmm:mixer)
want_volume=$(grep -o '0x50030001:-\?[0-9]*' <<<"$mixer" | tail -n 1 | cut -d: -f2)
want_mute=$(grep -o '0x20010002:-\?[0-9]*' <<<"$mixer" | tail -n 1 | cut -d: -f2)
check "sound-MasterVolume ($mixer)" "${want_volume:--1}" "$(value "$out" MasterVolume)"
check sound-isSoundMuted "${want_mute:--1}" "$(value "$out" isSoundMuted)"

# With no sound device at all there is no mixer: both answer -1.
out=$(HOME="$quiet_home" timeout -k 5 60 wine "$FND_TESTBIN/soundclient.exe" "$FND_WINBIN\\Fennodyne.dll" \
  NMixerDevices MasterVolume isSoundMuted </dev/null 2>/dev/null | tr -d '\r')
if [ "$(value "$out" NMixerDevices)" = 0 ]; then
  check sound-MasterVolume-no-mixer -1 "$(value "$out" MasterVolume)"
  check sound-isSoundMuted-no-mixer -1 "$(value "$out" isSoundMuted)"
else
  skip sound-no-mixer "the default ALSA device has a mixer here"
fi

# --- taskbar icon ------------------------------------------------------------------------------
systray='HKCU\Software\Microsoft\Windows\CurrentVersion\Applets\SysTray'
had_services=0
wine reg query "$systray" /v Services </dev/null >/dev/null 2>&1 && had_services=1
if [ "$had_services" = 1 ]; then
  skip sound-isVolumeOnTaskBar "the prefix has its own SysTray Services value"
else
  for pair in 7:1 3:0 4:1; do
    wine reg add "$systray" /v Services /t REG_DWORD /d "${pair%:*}" /f </dev/null >/dev/null 2>&1
    check "sound-isVolumeOnTaskBar-${pair%:*}" "${pair#*:}" "$(value "$(soundclient isVolumeOnTaskBar)" isVolumeOnTaskBar)"
  done
  wine reg delete "$systray" /v Services /f </dev/null >/dev/null 2>&1
  check sound-isVolumeOnTaskBar-missing 0 "$(value "$(soundclient isVolumeOnTaskBar)" isVolumeOnTaskBar)"
fi

# --- PlaySoundSync -----------------------------------------------------------------------------
rm -f "$capture"
out=$(soundclient "PlaySoundSync:$wtone")
check sound-PlaySoundSync "1" "$(result "$(value "$out" "PlaySoundSync:$wtone")")"
read -r seconds rms freq <<<"$(captured)"
if awk -v s="$seconds" -v r="$rms" -v f="$freq" 'BEGIN { exit !(s >= 0.9 && r > 0.2 && f > 400 && f < 480) }'; then
  ok "sound-PlaySoundSync-captured ($seconds s, RMS $rms, $freq Hz)"
else
  not_ok sound-PlaySoundSync-captured "captured $seconds s, RMS $rms, $freq Hz of a 1 s 440 Hz tone"
fi
out=$(soundclient PlaySoundSync "PlaySoundSync:$(winpath "$work/missing.wav")")
check sound-PlaySoundSync-null 1 "$(result "$(value "$out" PlaySoundSync)")"
check sound-PlaySoundSync-missing 0 "$(result "$(value "$out" "PlaySoundSync:$(winpath "$work/missing.wav")")")"

# --- PlaySoundMCI -------------------------------------------------------------------------------
rm -f "$capture"
out=$(soundclient "PlaySoundMCI:1:$wspace")
line=$(value "$out" "PlaySoundMCI:1:$wspace")
check sound-PlaySoundMCI-space 0 "$(result "$line")"
if between "$(elapsed "$line")" 900 2500; then ok "sound-PlaySoundMCI-1s ($(elapsed "$line") ms)"; else
  not_ok sound-PlaySoundMCI-1s "took $(elapsed "$line") ms"
fi
read -r seconds rms freq <<<"$(captured)"
if awk -v r="$rms" -v f="$freq" 'BEGIN { exit !(r > 0.2 && f > 400 && f < 480) }'; then
  ok "sound-PlaySoundMCI-captured ($seconds s, $freq Hz)"
else
  not_ok sound-PlaySoundMCI-captured "captured $seconds s, RMS $rms, $freq Hz"
fi

rm -f "$capture"
out=$(soundclient "PlaySoundMCI:1:$wkeyword")
line=$(value "$out" "PlaySoundMCI:1:$wkeyword")
read -r seconds rms freq <<<"$(captured)"
if [ "$(result "$line")" = 0 ]; then
  # It played the file named with the keyword, not "x.wav" waiting for its end.
  if between "$(elapsed "$line")" 900 2500 && awk -v f="$freq" 'BEGIN { exit !(f > 800 && f < 960) }'; then
    ok "sound-PlaySoundMCI-keyword (played that file: $freq Hz, $(elapsed "$line") ms)"
  else
    not_ok sound-PlaySoundMCI-keyword "played $freq Hz in $(elapsed "$line") ms"
  fi
elif between "$(elapsed "$line")" 0 700; then
  ok "sound-PlaySoundMCI-keyword (refused at once: $(result "$line"))"
else
  not_ok sound-PlaySoundMCI-keyword "error $(result "$line") after $(elapsed "$line") ms"
fi

# The same with no such file: Wine has no short form for it and takes the quoted name only up
# to the blank, so it may play "x.wav", but never waits for its end.
wmissing_keyword=$(winpath "$work/x.wav wait-missing")
wmissing_keyword=${wmissing_keyword%-missing}
mv "$work/x.wav wait" "$work/x.wav wait.kept"
line=$(value "$(soundclient "PlaySoundMCI:0:$wmissing_keyword")" "PlaySoundMCI:0:$wmissing_keyword")
mv "$work/x.wav wait.kept" "$work/x.wav wait"
if between "$(elapsed "$line")" 0 1500; then
  ok "sound-PlaySoundMCI-keyword-missing (error $(result "$line"), $(elapsed "$line") ms)"
else
  not_ok sound-PlaySoundMCI-keyword-missing "$line"
fi

out=$(soundclient "PlaySoundMCI:0:$wtone" "PlaySoundMCI:3:$(winpath "$work/missing.wav")" \
  "PlaySoundMCI:3:$wtone\" wait" "PlaySoundMCI:-2:$wtone")
line=$(value "$out" "PlaySoundMCI:0:$wtone")
check sound-PlaySoundMCI-0s 0 "$(result "$line")"
between "$(elapsed "$line")" 0 700 && ok sound-PlaySoundMCI-0s-no-wait || not_ok sound-PlaySoundMCI-0s-no-wait "$line"
line=$(value "$out" "PlaySoundMCI:3:$(winpath "$work/missing.wav")")
code=$(result "$line")
if [ -n "$code" ] && [ "$code" != 0 ] && between "$(elapsed "$line")" 0 700; then
  ok "sound-PlaySoundMCI-missing (error $code at once)"
else
  not_ok sound-PlaySoundMCI-missing "$line"
fi
line=$(value "$out" "PlaySoundMCI:3:$wtone\" wait")
check sound-PlaySoundMCI-quote "296" "$(result "$line")"
line=$(value "$out" "PlaySoundMCI:-2:$wtone")
check sound-PlaySoundMCI-negative 0 "$(result "$line")"
between "$(elapsed "$line")" 0 700 && ok sound-PlaySoundMCI-negative-no-wait ||
  not_ok sound-PlaySoundMCI-negative-no-wait "$line"
