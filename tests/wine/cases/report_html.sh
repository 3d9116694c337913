#!/usr/bin/env bash
# report.html is a web page: headless Chromium renders it, the rendered DOM holds a section per
# class with its member table and list tables, and the benchmark numbers of report.json; with
# --baseline OLD.json each benchmark is a pair of bars on one scale. Neither page scrolls
# sideways in a 1280 x 800 window. Screenshots of the pages are kept under build/test-artifacts/.
source "$(dirname "$0")/../lib.sh"
need_bin report-html fndreport.exe
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  skip report-html "chromium is not installed (scripts/install-deps.sh)"
  exit 0
fi
# The browser runs in a network namespace of its own with only its loopback: the page is a file,
# and nothing the browser would fetch or report can leave the machine.
if ! netns_available; then
  skip report-html "no network namespace can be made here for the browser (unshare -n)"
  exit 0
fi
chromium_run() { in_netns timeout -k 5 90 "$browser" "$@"; }
tmp=$FND_WINE_TMP/report_html
rm -rf "$tmp"
mkdir -p "$tmp"
artifacts="$FND_ROOT/$FND_BUILD/test-artifacts"
mkdir -p "$artifacts"

# A full run, benchmarks included, so that the bars have values.
(cd "$tmp" && timeout -k 5 240 wine "$FND_BIN/fndreport.exe" --yes </dev/null >stdout.txt 2>stderr.txt)
rc=$?
if [ "$rc" -ne 0 ] || [ ! -s "$tmp/report.html" ]; then
  not_ok report-html "fndreport.exe exited with $rc: $(tail -n 2 "$tmp/stderr.txt" | tr -d '\r' | tr '\n' ' ')"
  exit 1
fi

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
  --disable-sync --user-data-dir="$tmp/profile")
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
page="file://$tmp/report.html"
if ! chromium_run "${flags[@]}" --dump-dom "$page" >"$tmp/dom.html" 2>"$tmp/chromium.log" ||
  [ ! -s "$tmp/dom.html" ]; then
  not_ok report-html-render "chromium --dump-dom failed: $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
  exit 1
fi
ok report-html-render
run_checker report-html-dom /usr/bin/python3 "$(dirname "$0")/../report/html_dom.py" "$tmp/dom.html" "$tmp/report.html" "$tmp/report.json"

# no_sideways <name> <page>: the page in a 1280 x 800 window is no wider than the window.
no_sideways() {
  local name=$1 page=$2 widths
  sed 's#</body>#<script>document.body.setAttribute("data-widths",document.documentElement.scrollWidth+","+'\
'document.documentElement.clientWidth);</script></body>#' "$page" >"$page.widths.html"
  chromium_run "${flags[@]}" --window-size=1280,800 --dump-dom "file://$page.widths.html" \
    >"$page.widths.dom" 2>>"$tmp/chromium.log"
  widths=$(grep -o 'data-widths="[0-9]*,[0-9]*"' "$page.widths.dom" | head -n 1 | grep -o '[0-9]*,[0-9]*')
  if [ -z "$widths" ]; then
    not_ok "$name" "no widths measured"
  elif [ "${widths%,*}" -le "${widths#*,}" ]; then
    ok "$name (${widths%,*} px of ${widths#*,})"
  else
    not_ok "$name" "the page is ${widths%,*} px wide in a window of ${widths#*,} px"
  fi
}
no_sideways report-html-no-sideways-scroll "$tmp/report.html"

# The first screen of a 1280 x 800 window holds the summary and every finding: the page with a
# script added that records where they stand.
first_h=800
sed 's#</body>#<script>(function(){var out=[];var put=function(name,e){var b=e.getBoundingClientRect();'\
'out.push(name+"="+Math.round(b.top)+","+Math.round(b.bottom)+","+Math.round(b.right));};'\
'var s=document.getElementById("summary"),f=document.getElementById("findings");if(s)put("summary",s);if(f)put("findings",f);'\
'document.querySelectorAll(".summary-table").forEach(function(e){put("section:"+e.getAttribute("data-section"),e);});'\
'document.querySelectorAll(".finding").forEach(function(e){put("finding:"+e.getAttribute("data-finding"),e);});'\
'document.body.setAttribute("data-layout",out.join(";"));})();</script></body>#' "$tmp/report.html" >"$tmp/layout.html"
chromium_run "${flags[@]}" --window-size=1280,$first_h --dump-dom "file://$tmp/layout.html" \
  >"$tmp/layout-dom.html" 2>>"$tmp/chromium.log"
layout=$(grep -o 'data-layout="[^"]*"' "$tmp/layout-dom.html" | head -n 1 | sed 's/^data-layout="//; s/"$//')
run_checker report-html-first-screen /usr/bin/python3 - "$layout" "$first_h" <<'PY'
import sys
layout, height = sys.argv[1], int(sys.argv[2])
boxes = {}
for part in filter(None, layout.split(";")):
    name, _, v = part.partition("=")
    boxes[name] = [int(x) for x in v.split(",")]
if "summary" not in boxes or "findings" not in boxes:
    print("not ok report-html-first-screen: no summary or findings box in %r" % layout[:200])
    sys.exit(0)
findings = [n for n in boxes if n.startswith("finding:")]
sections = [n for n in boxes if n.startswith("section:")]
late = [n for n in findings + sections if boxes[n][1] > height or boxes[n][2] > 1280]
if len(findings) != 9 or not sections or late:
    print("not ok report-html-first-screen: %d findings, %d summary sections; beyond %d x 1280: %s" %
          (len(findings), len(sections), height, ", ".join("%s %r" % (n, boxes[n]) for n in late)))
else:
    print("ok report-html-first-screen (summary ends at %d px, findings at %d px)" % (boxes["summary"][1], boxes["findings"][1]))
PY
chromium_run "${flags[@]}" --window-size=1280,$first_h --screenshot="$artifacts/report-first-screen.png" \
  "$page" >>"$tmp/chromium.log" 2>&1
if [ -s "$artifacts/report-first-screen.png" ]; then
  ok "report-html-first-screen-shot ($artifacts/report-first-screen.png)"
else
  not_ok report-html-first-screen-shot "no screenshot: $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
fi

shot="$artifacts/report.png"
rm -f "$shot"
chromium_run "${flags[@]}" --window-size=1280,3000 --screenshot="$shot" "$page" \
  >>"$tmp/chromium.log" 2>&1
# A PNG file starts with the bytes 89 50 4E 47.
if [ -s "$shot" ] && [ "$(head -c 4 "$shot" | od -An -tx1 | tr -d ' ')" = 89504e47 ]; then
  cp "$tmp/report.html" "$artifacts/report.html"
  ok "report-html-screenshot ($shot)"
else
  not_ok report-html-screenshot "no screenshot: $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
fi

# --- with a baseline: the same PC's earlier full run beside a new run of the cpu benchmarks ---------
base=$tmp/baseline
mkdir -p "$base"
(cd "$base" && timeout -k 5 240 wine "$FND_BIN/fndreport.exe" --yes --only cpu --baseline ..\\report.json \
  </dev/null >stdout.txt 2>stderr.txt)
rc=$?
if [ "$rc" -ne 0 ] || [ ! -s "$base/report.html" ]; then
  not_ok report-html-baseline "fndreport.exe --baseline exited with $rc: $(tail -n 2 "$base/stderr.txt" | tr -d '\r' | tr '\n' ' ')"
else
  chromium_run "${flags[@]}" --dump-dom "file://$base/report.html" >"$base/dom.html" 2>>"$tmp/chromium.log"
  run_checker report-html-checker /usr/bin/python3 "$(dirname "$0")/../report/html_dom.py" "$base/dom.html" \
    "$base/report.html" "$base/report.json" "$tmp/report.json" |
    sed -E 's/^(ok|not ok) report-html-/\1 report-html-baseline-page-/'
  no_sideways report-html-baseline-no-sideways-scroll "$base/report.html"
  chromium_run "${flags[@]}" --window-size=1280,1000 --screenshot="$artifacts/report-baseline.png" \
    "file://$base/report.html" >>"$tmp/chromium.log" 2>&1
  if [ -s "$artifacts/report-baseline.png" ]; then
    ok "report-html-baseline-shot ($artifacts/report-baseline.png)"
  else
    not_ok report-html-baseline-shot "no screenshot: $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
  fi
fi
