#!/usr/bin/env python3
"""Checks the DOM of a rendered report.html against the report.json of the same run.

    html_dom.py <dumped DOM> <report.html> <report.json> [<baseline report.json>]

Without a baseline the page shows the benchmark numbers and draws no bar; with one, each
benchmark is a pair of bars (the earlier result and this one) on the pair's own scale.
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
        self.pairs = []        # members drawn as a pair of bars
        self.pair_units = {}   # member -> unit of its pair
        self.bar_heights = {}  # (member, "baseline" | "current") -> height of its fill, in % of the bar
        self.overview = []     # members in the table of benchmark numbers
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
            if self.table is not None and "benchmark-overview" in self.table["cls"] and a.get("data-member"):
                self.overview.append(a.get("data-member"))
        elif tag == "td" and self.table is not None:
            self.row_has_td = True
            self.cell = ""
        elif tag == "div" and "bar-pair" in classes:
            self.pairs.append(a.get("data-member"))
            self.pair_units[a.get("data-member")] = a.get("data-unit")
        elif tag == "div" and "bar" in classes:
            self.bar = (a.get("data-member"), "baseline" if "baseline" in classes else "current")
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
    if len(sys.argv) < 5:
        # A bar drawn against itself says nothing: without a baseline, the numbers.
        check("report-html-benchmark-numbers", dom.overview == bench and not dom.pairs,
              "numbers for %s, bars for %s; benchmarks %s" % (dom.overview, dom.pairs, bench))
    else:
        baseline = json.load(open(sys.argv[4], encoding="utf-8"))
        check("report-html-baseline-pairs", dom.pairs == bench, "pairs %s, benchmarks %s" % (dom.pairs, bench))
        # Both bars of a pair on one scale, its larger result (a percentage against 100 %),
        # the scale's top 80 % of the bar's height.
        wrong = []
        def result(doc, member):
            cls, name = member.split(".", 1)
            r = doc["classes"].get(cls, {}).get("benchmarks", {}).get(name, {}).get("result", {})
            v = r.get("value")
            return float(v) if r.get("status") == "ok" and isinstance(v, (int, float)) else None
        for member in dom.pairs:
            old, new = result(baseline, member), result(report, member)
            unit = dom.pair_units.get(member)
            top = max([100.0 if unit == "%" else 0.0] + [v for v in (old, new) if v is not None])
            for side, v in (("baseline", old), ("current", new)):
                want = max(0.0, v) / top * 80.0 if v is not None and top > 0 else 0.0
                got = dom.bar_heights.get((member, side))
                if got is None or abs(got - want) > 0.2:
                    wrong.append("%s %s at %r%% for %r of %r" % (member, side, got, v, top))
        check("report-html-baseline-scales", not wrong, "; ".join(wrong))
    check("report-html-no-blank-values", not dom.blank_values,
          "value cells that show nothing: %s" % dom.blank_values[:5])
    check("report-html-consent", dom.consent == report["consent"]["state"],
          "%r, report.json says %r" % (dom.consent, report["consent"]["state"]))
    outside = re.findall(r"""(?:src|href)\s*=|url\(|@import""", source, re.I)
    check("report-html-self-contained", not outside, "references outside resources: %s" % outside[:3])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
