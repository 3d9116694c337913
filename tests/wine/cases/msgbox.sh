#!/usr/bin/env bash
# The message-box answerer itself, on boxes of popup.exe: it must read the exact text, see the
# buttons, press the one asked for, and time out when no box with the caption appears.
source "$(dirname "$0")/../lib.sh"
need_bin msgbox msgbox.exe
need_bin msgbox popup.exe
tmp=$FND_WINE_TMP/msgbox
mkdir -p "$tmp"

# answer  style  expected popup result  expected buttons
cases=(
  "OK     0x21 1 OK CANCEL"
  "CANCEL 0x21 2 OK CANCEL"
  "YES    0x24 6 YES NO"
  "NO     0x24 7 YES NO"
)
for row in "${cases[@]}"; do
  read -r answer style want buttons <<<"$row"
  name="msgbox-$answer-$style"
  caption="Answerer check $answer $style"
  rm -f "$tmp/text" "$tmp/buttons"
  wine_run "$FND_TESTBIN/msgbox.exe" "$caption" "$answer" 10000 \
    --out "$(winpath "$tmp/text")" --buttons "$(winpath "$tmp/buttons")" >/dev/null &
  answerer=$!
  got=$(wine_run "$FND_TESTBIN/popup.exe" "$caption" 'First line\nsecond  line.' "$style")
  wait "$answerer"
  rc=$?
  text=$(cat "$tmp/text" 2>/dev/null)
  if [ "$rc" -ne 0 ]; then
    not_ok "$name" "msgbox.exe exited with $rc"
  elif [ "$got" != "$want" ]; then
    not_ok "$name" "the box returned '$got', expected $want"
  elif [ "$text" != $'First line\nsecond  line.' ]; then
    not_ok "$name" "text read was '$text'"
  elif [ "$(cat "$tmp/buttons" 2>/dev/null)" != "$buttons" ]; then
    not_ok "$name" "buttons '$(cat "$tmp/buttons" 2>/dev/null)', expected '$buttons'"
  else
    ok "$name"
  fi
done

# A box with another caption is not answered: the answerer times out.
wine_run "$FND_TESTBIN/msgbox.exe" "No such box" OK 300 >/dev/null 2>&1
check msgbox-timeout 1 "$?"
