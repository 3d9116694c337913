#!/usr/bin/env python3
"""Checks the DOM of a rendered report.html against the report.json of the same run.

    html_dom.py <dumped DOM> <report.html> <report.json>

Prints one "ok <name>" or "not ok <name>: <why>" line per check.
"""
import json
import re
import sys
from html.parser import HTMLParser


class Dom(HTMLParser):
    """Collects the report's sections, their tables (with their body rows) and the bars."""

    def __init__(self):
        super().__init__()
        self.sections = []     # [{"class": name, "tables": [{"cls":..., "list":..., "rows": n}]}]
        self.bars = []
        self.bar_units = {}    # member -> unit of the bar's group
        self.bar_heights = {}  # member -> height of its fill, in % of the bar
        self.unit = None
        self.bar = None
        self.blank_values = []  # members whose value cell shows nothing
        self.cells = None
        self.cell = None
        self.consent = None
        self.section = None
        self.table = None
        self.row_has_td = False
        self.depth = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        classes = (a.get("class") or "").split()
        if tag == "section" and "fnd-class" in classes:
            self.section = {"class": a.get("data-class"), "tables": []}
            self.sections.append(self.section)
        elif tag == "table":
            self.table = {"cls": classes, "list": a.get("data-list"), "rows": 0}
            if self.section is not None:
                self.section["tables"].append(self.table)
        elif tag == "tr":
            self.row_has_td = False
            self.cells = []
        elif tag == "td" and self.table is not None:
            self.row_has_td = True
            self.cell = ""
        elif tag == "div" and "bar-group" in classes:
            self.unit = a.get("data-unit")
        elif tag == "div" and "bar" in classes:
            self.bar = a.get("data-member")
            self.bars.append(self.bar)
            self.bar_units[self.bar] = self.unit
        elif tag == "div" and "fill" in classes and self.bar is not None:
            m = re.search(r"height:\s*([0-9.]+)%", a.get("style") or "")
            self.bar_heights[self.bar] = float(m.group(1)) if m else None
        elif tag == "p" and a.get("id") == "consent":
            self.consent = a.get("data-consent")

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.cells.append(self.cell.strip())
            self.cell = None
        if tag == "tr" and self.table is not None and self.row_has_td:
            self.table["rows"] += 1
            if "members" in self.table["cls"] and len(self.cells) == 3 and not self.cells[2]:
                self.blank_values.append(self.cells[0])
        elif tag == "table":
            self.table = None
        elif tag == "section":
            self.section = None


def main():
    dom_text = open(sys.argv[1], encoding="utf-8").read()
    source = open(sys.argv[2], encoding="utf-8").read()
    report = json.load(open(sys.argv[3], encoding="utf-8"))
    dom = Dom()
    dom.feed(dom_text)
    failures = 0

    def check(name, good, why=""):
        nonlocal failures
        if good:
            print("ok " + name)
        else:
            failures += 1
            print("not ok %s: %s" % (name, why))

    classes = list(report["classes"])
    got = [s["class"] for s in dom.sections]
    check("report-html-sections", got == classes, "sections %s, report.json has %s" % (got, classes))

    for s in dom.sections:
        c = report["classes"].get(s["class"])
        if c is None:
            continue
        members = [t for t in s["tables"] if "members" in t["cls"]]
        if c["members"]:
            check("report-html-members-%s" % s["class"],
                  len(members) == 1 and members[0]["rows"] == len(c["members"]),
                  "member tables %s, %d members in report.json" % (members, len(c["members"])))
        lists = {t["list"]: t for t in s["tables"] if "list" in t["cls"]}
        want = set(c["lists"])
        check("report-html-lists-%s" % s["class"], set(lists) == want,
              "list tables %s, report.json has %s" % (sorted(lists), sorted(want)))
        for lid, t in lists.items():
            rows = len(c["lists"].get(lid, {}).get("rows", []))
            # An empty or unavailable list still shows one row that says so.
            check("report-html-rows-%s" % lid, t["rows"] == max(rows, 1),
                  "%d rows shown, %d in report.json" % (t["rows"], rows))

    bench = ["%s.%s" % (n, b) for n, c in report["classes"].items() for b in c["benchmarks"]]
    check("report-html-bars", dom.bars == bench, "bars %s, benchmarks %s" % (dom.bars, bench))
    # Each bar stands in a group of its own unit; a percentage is drawn against 100 % (the
    # tallest bar, 80 % of the height, is 100 %), so a small load shows as a low bar.
    wrong = []
    for n, c in report["classes"].items():
        for k, b in c["benchmarks"].items():
            member = "%s.%s" % (n, k)
            if dom.bar_units.get(member) != b["unit"]:
                wrong.append("%s in the %r group" % (member, dom.bar_units.get(member)))
            res = b["result"]
            if b["unit"] == "%" and res["status"] == "ok":
                want = max(0.0, res["value"]) * 0.8
                got = dom.bar_heights.get(member)
                if got is None or abs(got - want) > 0.2:
                    wrong.append("%s at %r%% for %r %%" % (member, got, res["value"]))
    check("report-html-bar-scales", not wrong, "; ".join(wrong))
    check("report-html-no-blank-values", not dom.blank_values,
          "value cells that show nothing: %s" % dom.blank_values[:5])
    check("report-html-consent", dom.consent == report["consent"]["state"],
          "%r, report.json says %r" % (dom.consent, report["consent"]["state"]))
    outside = re.findall(r"""(?:src|href)\s*=|url\(|@import""", source, re.I)
    check("report-html-self-contained", not outside, "references outside resources: %s" % outside[:3])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
