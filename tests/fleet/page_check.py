#!/usr/bin/env python3
"""Posts reports of three PCs to a running fndfleet and checks its pages as headless Chromium
renders them (the DOM after parsing). One "ok"/"not ok" line per check; exit 1 on a failure.

    page_check.py BASE_URL TOKEN SAMPLE_REPORT.json CHROMIUM SCRATCH_FOLDER
"""
import copy
import json
import os
import subprocess
import sys
import urllib.request
from html.parser import HTMLParser

base, token, sample_path, browser, scratch = sys.argv[1:6]
failures = 0


def check(name, good, why=""):
    global failures
    if good:
        print("ok fleet-page-" + name)
    else:
        failures += 1
        print("not ok fleet-page-%s: %s" % (name, why))


def answer(text):
    return {"type": "BSTR", "status": "ok", "value": text}


def report(name, serial, generated, speed=None, problem=False):
    doc = copy.deepcopy(sample)
    sys_ = doc["classes"]["sys"]
    sys_["members"]["comp_name"] = answer(name)
    sys_["members"]["make"] = answer("Vendor")
    sys_["members"]["model"] = answer("Desk 5")
    sys_["members"]["serial"] = answer(serial)
    doc["generated"] = generated
    if speed is not None:
        doc["classes"]["cpu"]["benchmarks"]["IntSpeed"]["result"] = {"type": "float", "status": "ok", "value": speed}
    for f in doc["findings"]:
        if f["id"] == "device-problems" and problem:
            f["verdict"] = "found"
            f["text"] = "1 of 8 devices reports a problem code."
            f["details"] = ["Wine HID device: code 28"]
    return json.dumps(doc).encode()


def post(body):
    req = urllib.request.Request(base + "/api/reports", data=body, method="POST",
                                 headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=30) as r:
        return r.status, json.loads(r.read())


class Dom(HTMLParser):
    """Elements by tag with their attributes and text, and the text of the whole page."""

    def __init__(self):
        super().__init__()
        self.elements = []  # (tag, attrs, [text parts]) in document order
        self.open = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        e = (tag, dict(attrs), [])
        self.elements.append(e)
        if tag not in ("input", "br", "meta", "circle", "rect", "polyline"):
            self.open.append(e)

    def handle_endtag(self, tag):
        for i in range(len(self.open) - 1, -1, -1):
            if self.open[i][0] == tag:
                del self.open[i:]
                break

    def handle_data(self, data):
        self.text.append(data)
        for e in self.open:
            e[2].append(data)

    def find(self, tag, **attrs):
        out = []
        for t, a, text in self.elements:
            if t != tag:
                continue
            if all((k == "cls" and v in (a.get("class") or "").split()) or (k != "cls" and a.get(k) == v)
                   for k, v in attrs.items()):
                out.append((a, "".join(text)))
        return out


def render(path):
    flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(scratch, "profile")]
    if os.getuid() == 0:
        flags.append("--no-sandbox")
    out = subprocess.run([browser] + flags + ["--dump-dom", base + path], capture_output=True, timeout=120,
                         stdin=subprocess.DEVNULL)
    dom = Dom()
    dom.feed(out.stdout.decode("utf-8", "replace"))
    return dom


with open(sample_path) as f:
    sample = json.load(f)

hostile = "<script>alert(1)</script>"
statuses = []
for day, speed in (("01", 1000.0), ("02", 1200.0), ("03", 900.0)):
    statuses.append(post(report(hostile, "SN-H", "2027-01-%s 09:00:00" % day, speed))[0])
statuses.append(post(report("LAB-02", "SN-2", "2027-01-02 09:00:00", problem=True))[0])
statuses.append(post(report("LAB-03", "SN-3", "2027-01-02 09:00:00", problem=True))[0])
check("posted", statuses == [201] * 5, "statuses %s" % statuses)

# The list.
dom = render("/")
rows = dom.find("tr", cls="machine")
check("list-rows", len(rows) == 3, "%d machine rows" % len(rows))
check("list-no-script-element", not dom.find("script"), "a <script> element is in the DOM")
names = [t for a, t in dom.find("a") if a.get("href", "").startswith("/machine/")]
check("list-hostile-name-as-text", hostile in names, "machine links: %s" % names)
by_name = render("/?sort=name&dir=asc")
ordered = [t for a, t in by_name.find("a") if a.get("href", "").startswith("/machine/")]
check("list-sorted-by-name", ordered == sorted(ordered, key=str.lower), "order %s" % ordered)
found = render("/?q=lab-0")
check("list-search", len(found.find("tr", cls="machine")) == 2, "%d rows for lab-0" % len(found.find("tr", cls="machine")))
hostile_key = [a["data-key"] for a, t in rows if hostile in t]

# The history of the machine with three reports.
if hostile_key:
    dom = render("/machine/" + hostile_key[0])
    check("history-reports", len(dom.find("tr", cls="report")) == 3, "%d report rows" % len(dom.find("tr", cls="report")))
    charts = dom.find("figure", cls="benchmark")
    check("history-chart", any(a.get("data-benchmark") == "cpu.IntSpeed" for a, t in charts),
          "charts: %s" % [a.get("data-benchmark") for a, t in charts])
    lines = dom.find("polyline")
    points = lines[0][0].get("points", "").split() if lines else []
    check("history-chart-line", len(points) == 3, "polyline points %s" % points)
    check("history-steps", len(dom.find("section", cls="step")) == 2, "%d steps" % len(dom.find("section", cls="step")))
    check("history-no-script-element", not dom.find("script"), "a <script> element is in the DOM")
    check("history-title-as-text", hostile in "".join(t for a, t in dom.find("h1")), "h1 %s" % dom.find("h1"))
    compare = [a["href"] for a, t in dom.find("a") if a.get("href", "").startswith("/compare?")]
    if compare:
        cmp_dom = render(compare[0])
        ratios = [t for a, t in cmp_dom.find("td", cls="ratio") if t]
        check("compare-ratio", "1.200" in ratios, "ratios %s" % ratios)
        check("compare-changes", len(cmp_dom.find("tr")) > 3, "no table rows")
    else:
        check("compare-link", False, "the history links no comparison")
else:
    check("history", False, "no machine row carries the hostile name")

# The fleet's findings.
dom = render("/findings")
items = dom.find("li", cls="fleet-finding")
devices = [t for a, t in items if a.get("data-finding") == "device-problems"]
check("findings-count", devices and devices[0].startswith("2 PCs have"), "findings: %s" % [t for a, t in items])
links = [a["href"] for a, t in dom.find("a") if a.get("href") == "/findings/device-problems"]
check("findings-linked", bool(links), "no link to /findings/device-problems")
dom = render("/findings/device-problems")
listed = sorted(t for a, t in dom.find("a") if a.get("href", "").startswith("/machine/"))
check("finding-machines", listed == ["LAB-02", "LAB-03"], "machines %s" % listed)

# The CSV export.
with urllib.request.urlopen(base + "/machines.csv", timeout=30) as r:
    csv = r.read().decode()
check("csv", len(csv.strip().splitlines()) == 4 and '"<script>alert(1)</script>"' in csv, csv[:300])

print("fleet-page: %d failed" % failures)
sys.exit(1 if failures else 0)
