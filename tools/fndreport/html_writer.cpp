// report.html and compare.html: pages with no outside resources.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "format.h"
#include "plan.h"
#include "writers.h"

namespace fndreport {
namespace {

// Text taken from a report goes through here before it joins the markup, as element content and
// inside double-quoted attributes alike, so the escaping has to hold for both places. Fixed
// strings of this program, such as class names and column heads, are appended as they are.
std::string Html(const std::string& text) { return HtmlEscape(text); }

// The cell of one answer; its class says how it reads: a number, a value, nothing, a failure.
std::string HtmlCell(const Document& a, bool hex = false) {
    // An ok answer shows its value, any other one the reason it has none. Both branches return
    // exactly one td, so callers can count on the columns of a row staying aligned.
    if (IsOk(&a)) {
        const Document* v = Find(&a, "value");
        // The tests below run in order and the first match wins. DATE comes first, so a date held
        // as a number stays left-aligned like text instead of getting the right-aligned "num"
        // style. An answer with no value but with a "text" field counts as a number, even when its
        // type is BSTR, because that test precedes the BSTR one. A string that VisibleText would
        // change, and a BSTR with neither value nor text, are greyed as "null".
        std::string cls = "val";
        if (Field(&a, "type") == "DATE") cls = "val";
        else if (v && v->is_number()) cls = "num";
        else if ((!v || v->is_null()) && Find(&a, "text")) cls = "num";
        else if (v && v->is_string() && VisibleText(v->get<std::string>()) != v->get<std::string>()) cls = "null";
        else if ((!v || v->is_null()) && Field(&a, "type") == "BSTR") cls = "null";
        return "<td class=\"" + cls + "\">" + Html(ValueText(a, hex)) + "</td>";
    }
    // A skipped answer is greyed like an empty one; every other failure gets the red "na" style,
    // so that a deliberate omission does not look like an error.
    const char* cls = Field(&a, "status") == "skipped" ? "skipped" : "na";
    return std::string("<td class=\"") + cls + "\">" + Html(FailureText(a)) + "</td>";
}

// Everything wraps within the window: long paths and lists break anywhere rather than widen
// the page, so a 1280-pixel window never needs a horizontal scroll bar.
const char* kStyle = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; margin: 1.5em; color: #222; background: #fafafa; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.3em; border-bottom: 2px solid #36c; padding-bottom: 0.2em; margin-top: 1.6em; }
h3 { font-size: 1.05em; margin: 1.1em 0 0.4em; }
table { border-collapse: collapse; margin: 0.3em 0 0.8em; background: #fff; max-width: 100%; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top; font-size: 0.9em;
         overflow-wrap: anywhere; }
th { background: #e8eef8; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.na { color: #a33; font-style: italic; }
td.skipped, td.null { color: #888; font-style: italic; }
p, li { overflow-wrap: anywhere; }
p.note, p.walk { color: #555; font-size: 0.85em; margin: 0.2em 0; }
.consent { padding: 0.5em 0.8em; border-left: 4px solid #36c; background: #eef; }
.consent.refused { border-color: #c33; background: #fee; }
.pairs { display: flex; flex-wrap: wrap; align-items: stretch; gap: 0.8em; padding: 0.5em; background: #fff; }
.bar-pair { display: flex; flex-direction: column; border: 1px solid #ccc; padding: 0.3em 0.4em 0.2em; width: 13em; }
.bar-row { display: flex; align-items: flex-end; justify-content: center; gap: 0.6em; height: 180px;
           border-bottom: 1px solid #999; }
.bar { display: flex; flex-direction: column; align-items: center; justify-content: flex-end; width: 5.5em; height: 100%; }
.bar .fill { width: 2.6em; background: #36c; min-height: 2px; }
.bar.baseline .fill { background: #9ab; }
.bar.na .fill { background: #ccc; }
.bar .value { font-size: 0.78em; font-weight: bold; margin-bottom: 0.2em; text-align: center; overflow-wrap: anywhere; }
.bar .when { font-size: 0.72em; color: #555; margin-top: 0.2em; }
.bar-pair .label { font-size: 0.78em; text-align: center; margin-top: 0.3em; }
.bar-pair .ratio { font-size: 0.78em; text-align: center; color: #333; }
.first-screen { display: flex; gap: 1em; align-items: flex-start; }
.first-screen h2 { margin-top: 0.3em; }
.summary-box { flex: 2 1 0; min-width: 0; }
.findings-box { flex: 1 1 0; min-width: 0; }
.summary-cols { column-count: 2; column-gap: 0.8em; }
.summary-table { width: 100%; break-inside: avoid; margin: 0 0 0.5em; }
.summary-table td, .summary-table th { font-size: 0.8em; padding: 0.1em 0.4em; }
.summary-table tr.summary-head th { background: #dde6f5; }
.summary-table td.label { color: #444; width: 7em; }
.finding { font-size: 0.8em; padding: 0.25em 0.5em; margin-bottom: 0.3em; border-left: 4px solid #999; background: #fff;
           overflow-wrap: anywhere; }
.finding.found { border-color: #c60; background: #fff4e8; }
.finding.clear { border-color: #393; }
.finding.unjudged { border-color: #999; color: #555; }
.finding ul { margin: 0.2em 0 0.1em 1.2em; padding: 0; }
.finding .from { color: #777; font-size: 0.9em; }
table.meta td, table.meta th { font-size: 0.8em; padding: 0.1em 0.4em; }
)";

// Details of one finding shown on the page's first screen.
constexpr std::size_t kHtmlDetails = 4;

// Joins the entries with a comma and a space: two sources "a" and "b" give "a, b". A null pointer
// or a value that is not an array gives an empty string, so callers can pass the result of Find
// directly.
std::string Sources(const Document* sources) {
    std::string from;
    if (sources && sources->is_array()) {
        for (const Document& s : *sources) from += (from.empty() ? "" : ", ") + TextOf(s);
    }
    return from;
}

// Builds the two boxes side by side: the summary takes two thirds of the width, the findings one
// third, by the flex factors in kStyle. Each box keeps its heading when its part of the report is
// absent, so the opening and closing tags balance whatever is found.
std::string AnalysisHtml(const Document& r) {
    std::string out = "<div class=\"first-screen\">\n<section id=\"summary\" class=\"summary-box\">\n<h2>Summary</h2>\n";
    out += "<div class=\"summary-cols\">\n";
    if (const Document* summary = Find(&r, "summary")) {
        for (const auto& s : summary->items()) {
            out += "<table class=\"summary-table\" data-section=\"" + Html(s.key()) + "\">\n";
            out += "<tr class=\"summary-head\"><th colspan=\"2\">" + Html(Field(&s.value(), "title")) + "</th></tr>\n";
            for (const Document& l : ArrayOf(&s.value(), "lines")) {
                const Document* known = Find(&l, "known");
                // The type is tested before get<bool>, which throws on a value of another type. A
                // missing or non-boolean "known" therefore reads as not known and the line is
                // shown in the "na" style.
                const bool isKnown = known && known->is_boolean() && known->get<bool>();
                // The sources of a line go into the title attribute, so they appear when the
                // pointer rests on the value and take no room in the narrow table.
                out += "<tr><td class=\"label\">" + Html(Field(&l, "label")) + "</td><td class=\"" +
                       (isKnown ? "val" : "na") + "\" title=\"" + Html(Sources(Find(&l, "sources"))) + "\">" +
                       Html(Field(&l, "value")) + "</td></tr>\n";
            }
            out += "</table>\n";
        }
    }
    out += "</div>\n</section>\n<section id=\"findings\" class=\"findings-box\">\n<h2>Findings</h2>\n";
    if (const Document* findings = Find(&r, "findings")) {
        for (const Document& f : *findings) {
            const std::string verdict = Field(&f, "verdict");
            // Only "found" and "clear" have a style of their own; any other verdict, an empty one
            // included, is drawn as "unjudged". The data-verdict attribute below still carries the
            // verdict as the report has it.
            const char* cls = verdict == "found" ? "found" : verdict == "clear" ? "clear" : "unjudged";
            out += std::string("<div class=\"finding ") + cls + "\" data-finding=\"" + Html(Field(&f, "id")) +
                   "\" data-verdict=\"" + Html(verdict) + "\"><b>" + Html(Field(&f, "title")) + ":</b> " +
                   Html(Field(&f, "text"));
            const Document* details = &ArrayOf(&f, "details");
            if (!details->empty()) {
                // The first screen shows a few; the text report and report.json list them all.
                out += "<ul>";
                // With six details the loop writes four and the line after it says "and 2 more";
                // with exactly four it writes them all and that line is left out.
                for (std::size_t i = 0; i < details->size() && i < kHtmlDetails; ++i) {
                    out += "<li>" + Html(TextOf((*details)[i])) + "</li>";
                }
                if (details->size() > kHtmlDetails) {
                    out += "<li>and " + std::to_string(details->size() - kHtmlDetails) +
                           " more (report.txt lists all)</li>";
                }
                out += "</ul>";
            }
            out += "<div class=\"from\">from " + Html(Sources(Find(&f, "sources"))) + "</div></div>\n";
        }
    }
    return out + "</section>\n</div>\n";
}

// Writes one list as a table whose first column is the row number. The column names from the
// report set both the headings and the order in which cells are looked up in each row, so the two
// cannot drift apart.
std::string HtmlList(const std::string& id, const Document& t) {
    std::string out = "<h3>" + Html(Field(&t, "title")) + "</h3>\n<p class=\"walk\">" + Html(Field(&t, "walk")) + "</p>\n";
    out += "<table class=\"list\" data-list=\"" + Html(id) + "\">\n";
    std::vector<std::string> columns;
    if (const Document* c = Find(&t, "columns")) {
        for (const Document& name : *c) columns.push_back(TextOf(name));
    }
    out += "<tr><th>#</th>";
    for (const std::string& c : columns) out += "<th>" + Html(c) + "</th>";
    out += "</tr>\n";
    // The extra one is for the "#" column: three named columns give a span of 4, so a message row
    // covers the full width of the table.
    const std::string span = std::to_string(columns.size() + 1);
    const std::vector<Row> rows = Reader::Rows(&t);
    // A failed list is told apart from an empty one: "none found" appears only when the list is ok
    // and has no rows. On failure the text comes from the "start" answer, or is "not available"
    // without one. Rows that were still read are printed below the failure, since the loop that
    // follows runs in every case.
    if (!Reader::ListOk(&t)) {
        const Document* start = Find(&t, "start");
        out += "<tr><td class=\"na\" colspan=\"" + span + "\">" +
               Html(start ? FailureText(*start) : std::string("not available")) + "</td></tr>\n";
    } else if (rows.empty()) {
        out += "<tr><td class=\"null\" colspan=\"" + span + "\">none found</td></tr>\n";
    }
    for (const Row& row : rows) {
        // The number is the row's own index, not a counter of this loop, so a gap in the indexes
        // stays visible on the page.
        out += "<tr><td class=\"num\">" + std::to_string(row.index) + "</td>";
        for (const std::string& c : columns) {
            const Document* cell = row.Cell(c);
            // A row without an answer for this column still needs its td; leaving it out would
            // shift the later cells under the wrong headings.
            out += cell ? HtmlCell(*cell) : "<td></td>";
        }
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

// Gives a benchmark's result as one text. What Measured returns takes precedence, then the value
// of an ok answer, both followed by the unit. A failure text stands without a unit, and a null
// result reads "not in the report".
std::string Result(const Document* result, const std::string& unit) {
    if (result && !Measured(*result).empty()) return Measured(*result) + " " + unit;
    if (IsOk(result)) return ValueText(*result) + " " + unit;
    return result ? FailureText(*result) : std::string("not in the report");
}

// One bar of a pair: its height is the value's share of the pair's scale (80 % of the bar's
// height is the scale's top, so that the value above it fits).
std::string Bar(const char* which, const std::string& member, bool has, double value, double top,
                const std::string& text, const std::string& when) {
    // A missing value, a scale of zero or a value that is not finite gives height 0, which also
    // keeps the division away from a zero top. Negative values are raised to 0. With top 250, the
    // value 200 becomes 200 / 250 * 80 = 64 % and 250 becomes 80 %. The min-height in kStyle still
    // leaves a thin line for a zero.
    double height = has && top > 0 && std::isfinite(value) ? std::max(0.0, value / top) * 80.0 : 0.0;
    char style[48];
    std::snprintf(style, sizeof style, "height:%.1f%%", height);
    // The "na" class is added to the baseline or current class, not put in its place. Its fill
    // rule stands after the baseline one in kStyle with equal weight, so grey wins for a missing
    // value; moving the rules would change that.
    return std::string("<div class=\"bar ") + which + (has ? "" : " na") + "\" data-member=\"" + Html(member) +
           "\"><div class=\"value\">" + Html(text) + "</div><div class=\"fill\" style=\"" + style +
           "\"></div><div class=\"when\">" + Html(when) + "</div></div>";
}

// The benchmarks on the page: with a baseline, each result beside the same PC's earlier one
// as a pair of bars on one scale (a percentage against 100 %); without one, the numbers.
std::string HtmlBenchmarks(const Document& r, const Document* baseline) {
    const Document* classes = Find(&r, "classes");
    // A first pass looks for at least one benchmark in any class, so a report without them gets no
    // section at all, not even a heading.
    bool any = false;
    if (classes) {
        for (const auto& c : classes->items()) {
            const Document* b = Find(&c.value(), "benchmarks");
            if (b && !b->empty()) any = true;
        }
    }
    if (!any) return std::string();
    std::string out = "<section id=\"benchmarks\" class=\"benchmarks\">\n<h2>Benchmarks</h2>\n";
    // With no baseline there is nothing to set a scale by, so the results go into a plain table
    // and the function returns from here; everything below may dereference baseline.
    if (!baseline) {
        out += "<p class=\"note\">Run with --baseline OLD.json to draw each result beside an earlier report of "
               "this PC.</p>\n<table class=\"benchmark-overview\">\n"
               "<tr><th>Benchmark</th><th>Member</th><th>Result</th></tr>\n";
        for (const auto& c : classes->items()) {
            const Document* list = Find(&c.value(), "benchmarks");
            if (!list) continue;
            for (const auto& b : list->items()) {
                const Document* result = Find(&b.value(), "result");
                // The member is named by class and benchmark key joined with a dot, since a
                // benchmark key by itself need not be unique across classes. An ok result is
                // styled as a number here without the finer cases of HtmlCell.
                out += "<tr data-member=\"" + Html(c.key() + "." + b.key()) + "\"><td>" + Html(Field(&b.value(), "title")) +
                       "</td><td>" + Html(c.key() + "." + b.key()) + "</td><td class=\"" +
                       (IsOk(result) ? "num" : Field(result, "status") == "skipped" ? "skipped" : "na") + "\">" +
                       Html(Result(result, Field(&b.value(), "unit"))) + "</td></tr>\n";
            }
        }
        return out + "</table>\n</section>\n";
    }
    const std::string then = Field(baseline, "generated");
    const std::string now = Field(&r, "generated");
    out += "<p class=\"note\">Each result beside the same PC's earlier one (" + Html(then) +
           "), both on the pair's own scale; a percentage is drawn against 100 %.</p>\n";
    const std::string thisPc = Field(Reader(r).Get("sys.comp_name"), "value");
    const std::string thatPc = Field(Reader(*baseline).Get("sys.comp_name"), "value");
    // The note appears only when both names are known and differ. If either report lacks the name,
    // nothing is said, because a missing name does not show that the machines differ.
    if (!thisPc.empty() && !thatPc.empty() && thisPc != thatPc) {
        out += "<p class=\"note\">The baseline was written on " + Html(thatPc) + ", this report on " + Html(thisPc) +
               ".</p>\n";
    }
    out += "<div class=\"pairs\">\n";
    // The older report goes first: the "before" fields are drawn as the baseline bar and the
    // "after" fields as the current one, and swapped arguments would swap them.
    for (const BenchmarkChange& b : CompareBenchmarks(*baseline, r)) {
        // A benchmark that this report does not have gets no pair. The test is on the displayed
        // text, so this wording has to stay the same as the one CompareBenchmarks puts in the
        // "after" field.
        if (b.after == "not in the report") continue;
        // The scale starts at 100 for a percentage, so 80 % and 95 % are drawn at 64 and 76 % of
        // the bar's height instead of the larger one filling the scale. Other units start at 0 and
        // the larger value sets the top. A percentage above 100 raises the top as well, so a fill
        // never exceeds 80 %.
        double top = b.unit == "%" ? 100.0 : 0.0;
        // An infinite value is kept out of the scale, as it would flatten the other bar of the
        // pair to nothing.
        if (b.hasBefore && std::isfinite(b.beforeValue)) top = std::max(top, b.beforeValue);
        if (b.hasAfter && std::isfinite(b.afterValue)) top = std::max(top, b.afterValue);
        out += "<div class=\"bar-pair\" data-member=\"" + Html(b.key) + "\" data-unit=\"" + Html(b.unit) +
               "\"><div class=\"bar-row\">";
        // Both bars get the same top, which is what makes their heights comparable within a pair.
        // Between pairs they are not, since each pair has its own scale.
        out += Bar("baseline", b.key, b.hasBefore, b.beforeValue, top, b.before, "before");
        out += Bar("current", b.key, b.hasAfter, b.afterValue, top, b.after, "now");
        out += "</div><div class=\"label\">" + Html(b.title) + " (" + Html(b.unit) + ")<br>" + Html(b.key) + "</div>";
        out += "<div class=\"ratio\">" + (b.hasRatio ? "now / before: " + RatioText(b) : std::string("no ratio")) +
               "</div></div>\n";
    }
    return out + "</div>\n</section>\n";
}

// Appends one class's section to the page in progress. Members, lists, benchmarks and notes are
// each left out when the report has none, so a class may consist of its heading alone.
void ClassHtml(std::string& out, const std::string& name, const Document& c) {
    out += "<section id=\"class-" + Html(name) + "\" class=\"fnd-class\" data-class=\"" + Html(name) + "\">\n";
    out += "<h2>" + Html(name) + " <small>(" + Html(Field(&c, "progid")) + ")</small></h2>\n";
    const Document* created = Find(&c, "created");
    // Only an explicit false counts as a failed creation; a missing or non-boolean "created" lets
    // the section go on. The early return closes the section itself, so any element opened above
    // this point must be closed here too. The class's notes are not printed in this case.
    if (created && created->is_boolean() && !created->get<bool>()) {
        const Document* create = Find(&c, "create");
        out += "<p class=\"note\">The object could not be created: " +
               Html(create ? FailureText(*create) : std::string("not available")) + "</p>\n</section>\n";
        return;
    }
    const Document* members = Find(&c, "members");
    if (members && !members->empty()) {
        out += "<table class=\"members\">\n<tr><th>Member</th><th>Type</th><th>Value</th></tr>\n";
        for (const auto& m : members->items()) {
            // Whether a number is shown in hexadecimal depends on the class and member names
            // together, so the class name has to be handed down to this point.
            out += "<tr><td>" + Html(m.key()) + "</td><td>" + Html(Field(&m.value(), "type")) + "</td>" +
                   HtmlCell(m.value(), IsHex(name, m.key())) + "</tr>\n";
        }
        out += "</table>\n";
    }
    if (const Document* lists = Find(&c, "lists")) {
        for (const auto& l : lists->items()) out += HtmlList(l.key(), l.value());
    }
    const Document* benchmarks = Find(&c, "benchmarks");
    if (benchmarks && !benchmarks->empty()) {
        out += "<h3>Benchmarks</h3>\n<table class=\"benchmark-results\">\n";
        out += "<tr><th>Benchmark</th><th>Member</th><th>Result</th><th>Unit</th><th>Took (s)</th></tr>\n";
        for (const auto& b : benchmarks->items()) {
            // The text starts empty and stays so when "seconds" is missing or not a number, which
            // leaves the cell blank instead of claiming 0.0. A time of 12.34 prints as 12.3.
            char took[32] = "";
            const Document* s = Find(&b.value(), "seconds");
            if (s && s->is_number()) std::snprintf(took, sizeof took, "%.1f", s->get<double>());
            const Document* result = Find(&b.value(), "result");
            // A measured text comes first and is shown without its unit, which has a column of its
            // own here, unlike in Result. Otherwise HtmlCell shows the value or the failure, and a
            // missing result leaves an empty cell.
            std::string cell = result && !Measured(*result).empty() ? "<td class=\"num\">" + Html(Measured(*result)) + "</td>"
                                                   : result ? HtmlCell(*result) : "<td></td>";
            out += "<tr><td>" + Html(Field(&b.value(), "title")) + "</td><td>" + Html(b.key()) + "</td>" + cell +
                   "<td>" + Html(Field(&b.value(), "unit")) + "</td><td class=\"num\">" + took + "</td></tr>\n";
            // Extra answers follow as rows of their own under their benchmark. The blank first,
            // fourth and fifth cells keep them on the table's five columns.
            if (const Document* extra = Find(&b.value(), "extra")) {
                for (const auto& e : extra->items()) {
                    out += "<tr><td></td><td>" + Html(e.key()) + "</td>" + HtmlCell(e.value()) + "<td></td><td></td></tr>\n";
                }
            }
        }
        out += "</table>\n";
    }
    if (const Document* notes = Find(&c, "notes")) {
        for (const Document& n : *notes) out += "<p class=\"note\">" + Html(TextOf(n)) + "</p>\n";
    }
    out += "</section>\n";
}

// --replay: which capture, and what it did not hold.
std::string ReplayHtml(const Document& replay) {
    std::string out = "<section id=\"replay\" class=\"note\">\n<h2>Replay of " + Html(Field(&replay, "capture")) + "</h2>\n";
    // The sentence is put together from pieces: the capture time goes in parentheses only when the
    // index has one, and the comma that continues the sentence is appended after it, so both forms
    // read correctly.
    out += "<p>Every answer is the captured machine's";
    if (!Field(Find(&replay, "index"), "made-at").empty()) out += " (captured " + Html(Field(Find(&replay, "index"), "made-at")) + ")";
    out += ", not this PC's. Benchmarks: " + Html(Field(&replay, "benchmarks")) + ".</p>\n";
    if (!Field(&replay, "error").empty())
        out += "<p class=\"consent refused\">The component could not replay it: " + Html(Field(&replay, "error")) + "</p>\n";
    if (!Field(&replay, "list_error").empty()) out += "<p>Not known: " + Html(Field(&replay, "list_error")) + "</p>\n";
    // Appends to out through the captured reference, so the order of the calls below is the order
    // on the page. The heading gives the count or "none", which states an empty list outright, and
    // the ul is written only for a list with items. The key serves twice, as the field name in the
    // replay document and as the end of the CSS class, so "missing" gives "replay-missing".
    auto list = [&](const char* key, const char* title) {
        const Document& items = ArrayOf(&replay, key);
        out += std::string("<h3>") + title + ": " + (items.empty() ? "none" : std::to_string(items.size())) + "</h3>\n";
        if (items.empty()) return;
        out += "<ul class=\"replay-" + std::string(key) + "\">\n";
        for (const Document& i : items) out += "<li>" + Html(TextOf(i)) + "</li>\n";
        out += "</ul>\n";
    };
    list("missing", "Asked for but not in the capture (answered as absent)");
    list("not_captured", "Areas the capture does not hold (answered as a machine without them)");
    list("this_pc", "Areas answered by this PC");
    return out + "</section>\n";
}

}  // namespace

// Assembles the whole page as one string. The consent state is read first because it is needed
// twice: for the style of the consent paragraph and for the closing line when nothing was
// gathered. A null baseline is allowed and makes HtmlBenchmarks write a table instead of bar
// pairs.
std::string HtmlReport(const Document& r, const Document* baseline) {
    const Document* consent = Find(&r, "consent");
    const std::string state = Field(consent, "state");
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // The style sheet goes in unescaped: browsers do not decode entities inside a style element,
    // so escaping would break the quoted font name.
    out += "<title>Fennodyne diagnostic report " + Html(Field(&r, "generated")) + "</title>\n<style>" + kStyle +
           "</style>\n";
    out += "</head>\n<body>\n<h1>Fennodyne diagnostic report</h1>\n";
    // The run's details are collected here but appended only after the analysis, which keeps the
    // summary and findings near the top of the page.
    std::string meta = "<table class=\"meta\">\n";
    meta += "<tr><th>Generated</th><td>" + Html(Field(&r, "generated")) + "</td></tr>\n";
    meta += "<tr><th>Program</th><td>" + Html(Field(&r, "program")) + "</td></tr>\n";
    meta += "<tr><th>Component</th><td>" + Html(Field(&r, "component")) + "</td></tr>\n";
    meta += "<tr><th>Options</th><td>" + Html(OptionText(r)) + "</td></tr>\n</table>\n";
    out += std::string("<p id=\"consent\" class=\"consent") + (state == "refused" ? " refused" : "") +
           "\" data-consent=\"" + Html(state) + "\"><b>Consent: " + Html(state) + ".</b> " +
           Html(Field(consent, "text"));
    if (!Field(consent, "note").empty()) out += "<br>" + Html(Field(consent, "note"));
    out += "</p>\n";
    if (const Document* notes = Find(&r, "notes")) {
        for (const Document& n : *notes) out += "<p class=\"note\">" + Html(TextOf(n)) + "</p>\n";
    }
    const std::string crash = Field(&r, "crash");
    // A crash adds a notice but does not end the page; whatever the report holds from before it is
    // still written below.
    if (!crash.empty()) {
        out += "<p id=\"crash\" class=\"consent refused\"><b>The process crashed in " + Html(crash) +
               ".</b> Nothing after it was gathered.</p>\n";
    }
    // What a technician reads first fills the first screen; the run's details follow.
    if (Find(&r, "summary")) out += AnalysisHtml(r);
    out += meta;
    // Benchmarks appear here across all classes and again in each class's own section, where the
    // time taken and the extra answers are added.
    out += HtmlBenchmarks(r, baseline);
    if (const Document* classes = Find(&r, "classes")) {
        for (const auto& c : classes->items()) ClassHtml(out, c.key(), c.value());
    }
    if (state == "refused") out += "<p class=\"note\">Nothing was gathered.</p>\n";
    if (const Document* replay = Find(&r, "replay")) out += ReplayHtml(*replay);
    return out + "</body>\n</html>\n";
}

// Builds a page of its own with a short style sheet instead of kStyle, so changes to the report's
// look do not reach it. The two names come from the caller, while the times beside them come from
// the comparison.
std::string ComparisonHtml(const Comparison& c, const std::string& beforeName, const std::string& afterName) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Fennodyne report comparison</title>\n"
        "<style>\nbody { font-family: \"Liberation Sans\", Arial, sans-serif; margin: 1.5em; color: #222; }\n"
        "table { border-collapse: collapse; margin: 0.3em 0 1em; max-width: 100%; }\n"
        "th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; font-size: 0.9em; "
        "overflow-wrap: anywhere; }\n"
        "th { background: #e8eef8; }\ntd.added { color: #060; }\ntd.removed { color: #a33; }\n"
        "td.num { text-align: right; }\n</style>\n</head>\n<body>\n<h1>Fennodyne report comparison</h1>\n";
    out += "<p>Old: " + Html(beforeName) + " (" + Html(c.beforeGenerated) + ")<br>New: " + Html(afterName) + " (" +
           Html(c.afterGenerated) + ")</p>\n";
    // The changes are scanned once per category, which keeps their order within each table. A
    // change whose category is not in kCategories would not appear on the page, so a new category
    // has to be added there.
    for (const char* category : kCategories) {
        out += std::string("<h2>") + category + "</h2>\n<table class=\"changes\" data-category=\"" + category +
               "\">\n<tr><th>Answer</th><th>Old</th><th>New</th></tr>\n";
        // Stays false when no change matches, and the table then gets a "no change" row instead of
        // ending after its headings.
        bool any = false;
        for (const Change& ch : c.changes) {
            if (ch.category != category) continue;
            any = true;
            // An added answer has an empty Old cell, and a removed one shows "(removed)" under New
            // in place of a value. The colour applies only to the New cell; "changed" has no rule
            // in the style sheet and keeps the normal text colour.
            const char* cls = ch.added ? "added" : ch.removed ? "removed" : "changed";
            out += std::string("<tr class=\"") + cls + "\"><td>" + Html(ch.key) + "</td><td>" +
                   (ch.added ? "" : Html(ch.before)) + "</td><td class=\"" + cls + "\">" +
                   (ch.removed ? "(removed)" : Html(ch.after)) + "</td></tr>\n";
        }
        if (!any) out += "<tr><td colspan=\"3\">no change</td></tr>\n";
        out += "</table>\n";
    }
    out += "<h2>Benchmarks</h2>\n<table class=\"benchmarks\">\n<tr><th>Benchmark</th><th>Old</th><th>New</th>"
           "<th>New / old</th></tr>\n";
    // Each benchmark of the comparison gets a row here, including those that the bar pairs of
    // HtmlBenchmarks leave out.
    for (const BenchmarkChange& b : c.benchmarks) {
        out += "<tr><td>" + Html(b.title + " (" + b.key + ")") + "</td><td>" + Html(b.before + " " + b.unit) +
               "</td><td>" + Html(b.after + " " + b.unit) + "</td><td class=\"num\">" + Html(RatioText(b)) +
               "</td></tr>\n";
    }
    return out + "</table>\n</body>\n</html>\n";
}

}  // namespace fndreport
