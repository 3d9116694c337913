#!/usr/bin/env bash
# report.html is a web page: headless Chromium renders it, the rendered DOM holds a section per
# class with its member table, list tables and the benchmark bars of report.json, and a
# screenshot of the page is kept under build/test-artifacts/.
source "$(dirname "$0")/../lib.sh"
need_bin report-html fndreport.exe
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "ok report-html # skip chromium is not installed (scripts/install-deps.sh)"
  exit 0
fi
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
if ! timeout -k 5 90 "$browser" "${flags[@]}" --dump-dom "$page" >"$tmp/dom.html" 2>"$tmp/chromium.log" ||
  [ ! -s "$tmp/dom.html" ]; then
  not_ok report-html-render "chromium --dump-dom failed: $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
  exit 1
fi
ok report-html-render
/usr/bin/python3 "$(dirname "$0")/../report/html_dom.py" "$tmp/dom.html" "$tmp/report.html" "$tmp/report.json"

shot="$artifacts/report.png"
rm -f "$shot"
timeout -k 5 90 "$browser" "${flags[@]}" --window-size=1280,3000 --screenshot="$shot" "$page" \
  >>"$tmp/chromium.log" 2>&1
# A PNG file starts with the bytes 89 50 4E 47.
if [ -s "$shot" ] && [ "$(head -c 4 "$shot" | od -An -tx1 | tr -d ' ')" = 89504e47 ]; then
  cp "$tmp/report.html" "$artifacts/report.html"
  ok "report-html-screenshot ($shot)"
else
  not_ok report-html-screenshot "no screenshot: $(tail -n 2 "$tmp/chromium.log" | tr '\n' ' ')"
fi
