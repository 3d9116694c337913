#!/usr/bin/env bash
# The email class under Wine, from JScript. Wine's MAPI32.DLL passes MAPISendMail on to the mail
# provider registered in HKLM\Software\Clients\Mail: for this case that is fndmaildouble.dll,
# which records each message it receives and answers the statuses the case chooses. The
# registration is undone at the end. Wine's own mail path (a mailto: link for a browser or mail
# program of the host) is never taken: winebrowser is switched off for the whole case.
source "$(dirname "$0")/../lib.sh"
need_bin mail fndmaildouble.dll
need_bin mail msgbox.exe

export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winebrowser.exe=d"
tmp="$FND_WINE_TMP/mail"
mkdir -p "$tmp"
capture="$tmp/capture.txt"
export FND_MAILDOUBLE_OUT
FND_MAILDOUBLE_OUT=$(winpath "$capture")

mail_key='HKLM\Software\Clients\Mail'
provider=FennodyneMailDouble
saved_default=$(wine reg query "$mail_key" /ve </dev/null 2>/dev/null | tr -d '\r' |
  awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]+/, ""); print; found = 1 } END { exit !found }')
had_default=$?
registered=0
unregister() {
  [ "$registered" = 1 ] || return 0
  if [ "$had_default" = 0 ]; then
    wine reg add "$mail_key" /ve /d "$saved_default" /f </dev/null >/dev/null 2>&1
  else
    wine reg delete "$mail_key" /ve /f </dev/null >/dev/null 2>&1
  fi
  wine reg delete "$mail_key\\$provider" /f </dev/null >/dev/null 2>&1
  registered=0
}
trap unregister EXIT
registered=1
if ! wine reg add "$mail_key\\$provider" /v DLLPath /d "$FND_WINTESTBIN\\fndmaildouble.dll" /f </dev/null >/dev/null 2>&1 ||
   ! wine reg add "$mail_key" /ve /d "$provider" /f </dev/null >/dev/null 2>&1; then
  not_ok mail-provider "the provider double could not be registered"
  exit 1
fi

# Runs a script with the consent prompt answered (OK or CANCEL); prints its output.
run_js() {  # script answer
  local box out
  wine "$FND_TESTBIN/msgbox.exe" "Fennodyne Utility" "$2" 30000 >/dev/null 2>&1 </dev/null &
  box=$!
  out=$(timeout -k 5 120 wine cscript //nologo "$(winpath "$1")" </dev/null 2>>"$tmp/stderr" | tr -d '\r')
  if ! wait "$box"; then echo "prompt=unanswered"; fi
  printf '%s\n' "$out"
}
value() { awk -v k="$2=" 'index($0, k) == 1 { print substr($0, length(k) + 1); exit }' <<<"$1"; }
records() { [ -f "$capture" ] && grep -c '^call$' "$capture" || echo 0; }

# --- One object: the lists fill, three sends with three statuses -------------------------------
cat >"$tmp/compose.js" <<'JS'
var m = new ActiveXObject("Fennodyne.email");
function show(name, value) { WScript.Echo(name + "=" + (typeof value) + ":" + value); }
function attempt(name, f) {
  try { show(name, f()); } catch (e) { show(name, "error " + (e.number < 0 ? e.number + 0x100000000 : e.number).toString(16)); }
}
show("subject.unset", m.subject);
show("body.unset", m.body);
show("AddTo.empty", m.AddTo(""));
m.subject = "Report \u20ac 7";
m.body = "Line one\r\nLine two";
show("subject.read", m.subject === "Report \u20ac 7");
show("body.read", m.body === "Line one\r\nLine two");
show("AddTo.1", m.AddTo("pat@example.invalid Pat Lee"));
show("AddCC.2", m.AddCC("kim@example.invalid"));
show("AddBCC.3", m.AddBCC(" Boss"));
show("AddTo.4", m.AddTo("j\u00f6rg@example.invalid J\u00f6rg M\u00fcller"));
show("AddCC.5", m.AddCC("a@x "));
for (var i = 6; i <= 10; i++) show("AddBCC." + i, m.AddBCC("r" + i + "@x"));
show("AddTo.11", m.AddTo("eleven@x"));
show("AddCC.11", m.AddCC("eleven@x"));
show("AddBCC.11", m.AddBCC("eleven@x"));
show("Attach.1", m.Attach("C:\\report.htm"));
show("Attach.2", m.Attach("Z:\\no such folder\\file.txt"));
show("Attach.3", m.Attach(""));
show("Attach.4", m.Attach("C:\\4.txt"));
show("Attach.5", m.Attach("C:\\5.txt"));
attempt("send.1", function () { return m.send(); });
attempt("send.2", function () { return m.send(); });
m.ClearRecipients();
m.ClearAttachments();
var long = new Array(40001).join("x") + " " + new Array(30000).join("N");
show("long.length", long.length);
show("AddTo.long", m.AddTo(long));
m.body = "";
attempt("send.3", function () { return m.send(); });
show("subject.kept", m.subject === "Report \u20ac 7");
JS
rm -f "$capture"
export FND_MAILDOUBLE_STATUS="0,1,14"
out=$(run_js "$tmp/compose.js" OK)
unset FND_MAILDOUBLE_STATUS
check_none mail-consent-prompt "$(value "$out" prompt)"
expect=(
  "subject.unset=string:" "body.unset=string:" "AddTo.empty=number:0"
  "subject.read=boolean:true" "body.read=boolean:true"
  "AddTo.1=number:1" "AddCC.2=number:1" "AddBCC.3=number:1" "AddTo.4=number:1" "AddCC.5=number:1"
  "AddBCC.6=number:1" "AddBCC.10=number:1" "AddTo.11=number:0" "AddCC.11=number:0" "AddBCC.11=number:0"
  "Attach.1=number:1" "Attach.2=number:1" "Attach.3=number:1" "Attach.4=number:1" "Attach.5=number:0"
  "send.1=number:0" "send.2=number:1" "long.length=number:70000" "AddTo.long=number:1" "send.3=number:14"
  "subject.kept=boolean:true")
for e in "${expect[@]}"; do
  check "mail-js-${e%%=*}" "${e#*=}" "$(value "$out" "${e%%=*}")"
done

# The three messages as the provider received them.
run_checker mail-capture-checker python3 - "$capture" <<'PY'
import sys

def report(name, good, why=""):
    print("ok " + name if good else "not ok %s: %s" % (name, why))

try:
    lines = open(sys.argv[1], "rb").read().decode("latin-1").split("\n")
except OSError as e:
    lines = []
    report("mail-capture", False, str(e))
calls, current = [], None
for line in lines:
    if line == "call":
        current = {}
    elif line == "end" and current is not None:
        calls.append(current)
        current = None
    elif current is not None and "=" in line:
        k, v = line.split("=", 1)
        current[k] = v
report("mail-capture-calls", len(calls) == 3, "%d calls recorded" % len(calls))

def q(text):
    return '"' + "".join(c if 0x20 <= ord(c) < 0x7F and c not in '\\"' else "\\x%02X" % ord(c) for c in text) + '"'

common = {"session": "0", "uiparam": "0", "flags": "9", "reserved": "0", "message": "set", "message.reserved": "0",
          "messagetype": "null", "datereceived": "null", "conversationid": "null", "message.flags": "0",
          "originator": "null", "subject": q("Report \x80 7")}
recipients = [(1, "Pat Lee", "SMTP:pat@example.invalid"), (2, "kim@example.invalid", "SMTP:kim@example.invalid"),
              (3, "Boss", "SMTP:"), (1, "J\xf6rg M\xfcller", "SMTP:j\xf6rg@example.invalid"), (2, "", "SMTP:a@x")]
recipients += [(3, "r%d@x" % i, "SMTP:r%d@x" % i) for i in range(6, 11)]
paths = ["C:\\report.htm", "Z:\\no such folder\\file.txt", "", "C:\\4.txt"]
full = dict(common, notetext=q("Line one\r\nLine two"), recipcount="10", filecount="4")
for i, (cls, name, address) in enumerate(recipients):
    full.update({"recip%d.reserved" % i: "0", "recip%d.class" % i: str(cls), "recip%d.name" % i: q(name),
                 "recip%d.address" % i: q(address), "recip%d.eidsize" % i: "0", "recip%d.entryid" % i: "null"})
for i, path in enumerate(paths):
    full.update({"file%d.reserved" % i: "0", "file%d.flags" % i: "0", "file%d.position" % i: "4294967295",
                 "file%d.path" % i: q(path), "file%d.filename" % i: "null", "file%d.filetype" % i: "null"})
long_message = dict(common, notetext=q(""), recipcount="1", filecount="0")
long_message.update({"recip0.reserved": "0", "recip0.class": "1", "recip0.name": q("N" * 29999),
                     "recip0.address": q("SMTP:" + "x" * 40000), "recip0.eidsize": "0", "recip0.entryid": "null"})
wanted = [("first send", full, "0"), ("second send, same message", full, "1"), ("after the clears", long_message, "14")]
for i, (label, fields, status) in enumerate(wanted):
    got = calls[i] if i < len(calls) else {}
    want = dict(fields, status=status)
    wrong = [k for k in sorted(set(want) | set(got)) if want.get(k) != got.get(k)]
    report("mail-message %d (%s)" % (i + 1, label), not wrong,
           "; ".join("%s: expected %s, got %s" % (k, want.get(k, "nothing")[:60], got.get(k, "nothing")[:60])
                     for k in wrong[:6]))
PY

# --- Consent refused: composing needs none, send fails and hands nothing over ----------------
cat >"$tmp/refused.js" <<'JS'
var m = new ActiveXObject("Fennodyne.email");
function show(name, value) { WScript.Echo(name + "=" + value); }
show("AddTo", m.AddTo("pat@example.invalid"));
show("Attach", m.Attach("C:\\a.txt"));
m.subject = "refused";
try { show("send", m.send()); } catch (e) { show("send", "error " + (e.number + 0x100000000).toString(16)); }
show("AddCC", m.AddCC("kim@example.invalid"));
JS
before=$(records)
out=$(run_js "$tmp/refused.js" CANCEL)
check_none mail-refused-prompt "$(value "$out" prompt)"
check mail-refused-AddTo 1 "$(value "$out" AddTo)"
check mail-refused-Attach 1 "$(value "$out" Attach)"
check mail-refused-send "error 80004005" "$(value "$out" send)"
check mail-refused-AddCC 1 "$(value "$out" AddCC)"
check mail-refused-nothing-sent "$before" "$(records)"

# --- No mail system: MAPI32.DLL cannot be loaded ---------------------------------------------
cat >"$tmp/nomapi.js" <<'JS'
var m = new ActiveXObject("Fennodyne.email");
m.AddTo("pat@example.invalid");
WScript.Echo("send=" + m.send());
WScript.Echo("again=" + m.send());
JS
before=$(records)
out=$(WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mapi32=" run_js "$tmp/nomapi.js" OK)
check_none mail-no-library-prompt "$(value "$out" prompt)"
check mail-no-library-send -1 "$(value "$out" send)"
check mail-no-library-again -1 "$(value "$out" again)"
check mail-no-library-nothing-sent "$before" "$(records)"

unregister
check_none mail-provider-unregistered "$(wine reg query "$mail_key\\$provider" </dev/null 2>/dev/null | tr -d '\r' | grep -i dllpath)"
restored=$(wine reg query "$mail_key" /ve </dev/null 2>/dev/null | tr -d '\r' | awk '/REG_SZ/ { sub(/^.*REG_SZ[ \t]+/, ""); print }')
check mail-default-client-restored "$saved_default" "$restored"
