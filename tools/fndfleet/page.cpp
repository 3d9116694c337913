/*
 * Builds whole HTML pages, SVG charts and a CSV file as strings from what the Store returns, and
 * keeps nothing between calls. A page function reads its rows, opens the document with Head,
 * appends its tables and ends with kTail; the pages for one machine, report, finding or pair of
 * reports come back empty when it is not there. Names and other free text pass through HtmlEscape,
 * UrlEncode or CsvField, depending on where they land. MachineListPage and MachinesCsv share
 * ListedMachines, and MachinePage and ComparePage share ParsedBody and ChangesTable, so a change
 * in those shows in both.
 */
#include "page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fndfleet {
namespace {

// The classes found, clear and unjudged are the ones VerdictClass returns; rename them in both
// places.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "nav a{margin-right:1em}"
    "table{border-collapse:collapse;margin:.5em 0 1.5em}"
    "th,td{border:1px solid #ccc;padding:.25em .6em;text-align:left;vertical-align:top}"
    "th{background:#f0f0f0}"
    "td.num{text-align:right}"
    ".found{color:#a00;font-weight:bold}"
    ".clear{color:#070}"
    ".unjudged{color:#777}"
    ".charts{display:flex;flex-wrap:wrap;gap:1em}"
    "figure{margin:0;border:1px solid #ddd;padding:.5em}"
    "figcaption{font-size:.9em}"
    "svg text{font-size:10px;fill:#444}"
    ".muted{color:#777}";

// Escapes the title itself, in both places it is used, so callers pass it plain; escaping it
// beforehand would do it twice.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
           "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<nav><a href=\"/\">Machines</a>"
           "<a href=\"/findings\">Findings</a><a href=\"/machines.csv\">CSV</a></nav>\n<h1>" +
           HtmlEscape(title) + "</h1>\n";
}
constexpr const char* kTail = "</body>\n</html>\n";

// A missing key and an empty value look the same to the callers.
std::string Get(const Query& q, const std::string& key) {
    auto it = q.find(key);
    return it == q.end() ? std::string() : it->second;
}

// Whatever is neither found nor clear counts as unjudged, so an unknown verdict still gets a
// style.
std::string VerdictClass(const std::string& verdict) {
    if (verdict == "found") return "found";
    if (verdict == "clear") return "clear";
    return "unjudged";
}

// Leaves out the space when one part is empty, and gives an empty string when both are.
std::string MakeModel(const std::string& make, const std::string& model) {
    if (make.empty()) return model;
    if (model.empty()) return make;
    return make + " " + model;
}

// An empty name would leave a link with no text to click on.
std::string Name(const std::string& computerName) { return computerName.empty() ? "(no name)" : computerName; }

// For display only: the links carry the full hash. A hash shorter than 12 characters comes back
// whole.
std::string ShortHash(const std::string& hash) { return hash.substr(0, 12); }

// Rounds to the given digits, so Fixed(105.62, 1) gives 105.6. Text beyond 63 characters is cut
// off by snprintf.
std::string Fixed(double v, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, v);
    return buffer;
}

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Serves the page and the CSV, so both hold the same rows in the same order. An unknown sort falls
// back to last seen. Without a dir, last seen and findings run from high to low and the other
// orders from low to high; with one, "desc" runs downwards and any other value upwards.
std::vector<MachineRow> ListedMachines(Store& store, const Query& query) {
    const auto order = ParseOrder(Get(query, "sort")).value_or(MachineOrder::LastSeen);
    const std::string dir = Get(query, "dir");
    const bool descending = dir.empty() ? (order == MachineOrder::LastSeen || order == MachineOrder::Findings) : dir == "desc";
    return store.Machines(Get(query, "q"), order, descending);
}

// Returns a table of changed answers, or a line saying there are none, followed by a table of
// benchmarks when one has something to show.
std::string ChangesTable(const Comparison& c) {
    std::string out;
    if (c.changes.empty()) {
        out += "<p class=\"muted\">No hardware, software or settings answer changed.</p>\n";
    } else {
        out += "<table class=\"changes\">\n<tr><th>Category</th><th>Answer</th><th>Before</th><th>After</th></tr>\n";
        for (const Change& ch : c.changes) {
            // An added answer has no value before and a removed one has none after, so a word in
            // italics takes that cell. It is markup and therefore stays outside HtmlEscape.
            out += "<tr data-category=\"" + HtmlEscape(ch.category) + "\"><td>" + HtmlEscape(ch.category) + "</td><td>" +
                   HtmlEscape(ch.key) + "</td><td>" + (ch.added ? "<i>added</i>" : HtmlEscape(ch.before)) + "</td><td>" +
                   (ch.removed ? "<i>removed</i>" : HtmlEscape(ch.after)) + "</td></tr>\n";
        }
        out += "</table>\n";
    }
    // The rows are collected first, so the table and its heading appear only when there is at
    // least one row.
    std::string bench;
    for (const BenchmarkChange& b : c.benchmarks) {
        // Without a ratio, equal texts mean that nothing changed. A benchmark with a ratio is
        // listed even if its two figures are equal.
        if (!b.ratio && b.before == b.after) continue;
        bench += "<tr><td>" + HtmlEscape(b.title) + " <span class=\"muted\">" + HtmlEscape(b.key) + "</span></td><td class=\"num\">" +
                 HtmlEscape(b.before) + "</td><td class=\"num\">" + HtmlEscape(b.after) + "</td><td>" +
                 HtmlEscape(b.unit) + "</td><td class=\"num ratio\">" + (b.ratio ? Fixed(*b.ratio, 3) : "") + "</td></tr>\n";
    }
    if (!bench.empty()) {
        out += "<table class=\"benchmark-changes\">\n<tr><th>Benchmark</th><th>Before</th><th>After</th><th>Unit</th>"
               "<th>New / old</th></tr>\n" + bench + "</table>\n";
    }
    return out;
}

std::optional<Json> ParsedBody(Store& store, const std::string& hash) {
    auto body = store.ReportBody(hash);
    if (!body) return std::nullopt;
    // A body that does not parse is treated like one that is missing, so one such report costs its
    // own comparisons and not the whole page.
    try {
        return Json::parse(*body);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// Reads the text once and writes to a new string, so the & of an entity it has just written is not
// escaped again. Both kinds of quote are replaced because the result also goes into attribute
// values. Bytes of UTF-8 above 127 pass through unchanged.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The result holds just letters, digits, - _ . ~ and percent codes, which is why callers put it
// into a link without HtmlEscape.
std::string UrlEncode(const std::string& text) {
    std::string out;
    // Unsigned, because std::isalnum must not be given a negative char, and a negative one would
    // also print as more than two hex digits. The two UTF-8 bytes of é become %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// A field for a spreadsheet: quoted, and a leading = + - @ made plain text so it never runs as
// a formula.
std::string CsvField(const std::string& text) {
    std::string value = text;
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@' ||
                           value[0] == '\t' || value[0] == '\r')) {
        // The apostrophe goes inside the quotes, since a spreadsheet removes those before it looks
        // at the first character. =1+1 becomes '=1+1, and a plain -5 becomes '-5 as well.
        value = "'" + value;
    }
    std::string out = "\"";
    for (char c : value) {
        // A quote inside a quoted field is written twice; otherwise it would end the field early.
        if (c == '"') out += "\"\"";
        else out += c;
    }
    return out + "\"";
}

// Finds the range of the values, widens it where needed, and maps points into a plot area of 262
// by 104 units, which is 320 by 140 less the margins. Points are spaced evenly by position and not
// by date. An empty list still gives a frame with its two scale labels.
std::string LineChartSvg(const std::string& title, const std::string& unit, const std::vector<ChartPoint>& points) {
    const double width = 320, height = 140, left = 48, right = 10, top = 12, bottom = 24;
    // Starts from the first value and not from 0, so 0 joins the range only if the data or the
    // rule below brings it in.
    double lo = points.empty() ? 0 : points[0].value, hi = lo;
    for (const ChartPoint& p : points) {
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    // Values that spread widely are drawn from zero: 10 to 100 becomes 0 to 100, as 10 is under
    // half of 100. A range of 100 to 110 stays, so that small differences remain visible.
    if (lo > 0 && lo < hi * 0.5) lo = 0;
    // A flat series would make y divide by zero. It gets a tenth of its value on each side, but at
    // least 1: 50 is drawn on 45 to 55, and 0 on -1 to 1. Either way the line runs through the
    // middle.
    if (hi == lo) {
        hi += std::max(1.0, std::fabs(hi) * 0.1);
        lo -= std::max(1.0, std::fabs(lo) * 0.1);
    }
    const double plotW = width - left - right, plotH = height - top - bottom;
    // The first point falls on 48 and the last on 310. A lone point sits in the middle at 179,
    // which also avoids dividing by size - 1 when that is 0.
    auto x = [&](std::size_t i) { return points.size() < 2 ? left + plotW / 2 : left + plotW * double(i) / double(points.size() - 1); };
    // SVG counts y downwards, so hi maps to the top edge at 12 and lo to the bottom edge at 116.
    // On a range of 0 to 100, a value of 10 gives 12 + 104 * 90 / 100 = 105.6.
    auto y = [&](double v) { return top + plotH * (hi - v) / (hi - lo); };
    std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(width, 0) + "\" height=\"" +
                      Fixed(height, 0) + "\" viewBox=\"0 0 " + Fixed(width, 0) + " " + Fixed(height, 0) +
                      "\" role=\"img\" aria-label=\"" + HtmlEscape(title + " (" + unit + ")") + "\">";
    svg += "<title>" + HtmlEscape(title + " (" + unit + ")") + "</title>";
    svg += "<rect x=\"" + Fixed(left, 0) + "\" y=\"" + Fixed(top, 0) + "\" width=\"" + Fixed(plotW, 0) + "\" height=\"" +
           Fixed(plotH, 0) + "\" fill=\"none\" stroke=\"#ccc\"/>";
    // A range narrower than 10 gets two decimals, because whole numbers could make both labels
    // look alike: 1.2 and 1.4 would each read 1.
    svg += "<text x=\"" + Fixed(left - 4, 0) + "\" y=\"" + Fixed(top + 8, 0) + "\" text-anchor=\"end\">" +
           HtmlEscape(Fixed(hi, hi - lo < 10 ? 2 : 0)) + "</text>";
    svg += "<text x=\"" + Fixed(left - 4, 0) + "\" y=\"" + Fixed(top + plotH, 0) + "\" text-anchor=\"end\">" +
           HtmlEscape(Fixed(lo, hi - lo < 10 ? 2 : 0)) + "</text>";
    // Only the first and last points are labelled, each anchored so that its text runs inwards.
    // With one point the second label is left out, as it would repeat the first.
    if (!points.empty()) {
        svg += "<text x=\"" + Fixed(left, 0) + "\" y=\"" + Fixed(height - 6, 0) + "\">" + HtmlEscape(points.front().label) + "</text>";
        if (points.size() > 1) {
            svg += "<text x=\"" + Fixed(left + plotW, 0) + "\" y=\"" + Fixed(height - 6, 0) + "\" text-anchor=\"end\">" +
                   HtmlEscape(points.back().label) + "</text>";
        }
    }
    std::string line;
    // Gives pairs such as "48.0,116.0 310.0,12.0", which is the list for the two values 100 and
    // 110.
    for (std::size_t i = 0; i < points.size(); ++i) line += (i ? " " : "") + Fixed(x(i), 1) + "," + Fixed(y(points[i].value), 1);
    if (points.size() > 1) svg += "<polyline fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\" points=\"" + line + "\"/>";
    // Drawn after the line so that the dots lie on top of it. They also make a single point
    // visible, for which there is no line, and their title shows the exact value when the mouse
    // rests on it.
    for (std::size_t i = 0; i < points.size(); ++i) {
        svg += "<circle cx=\"" + Fixed(x(i), 1) + "\" cy=\"" + Fixed(y(points[i].value), 1) +
               "\" r=\"3\" fill=\"#1565c0\"><title>" + HtmlEscape(points[i].label + ": " + Fixed(points[i].value, 2) + " " + unit) +
               "</title></circle>";
    }
    return svg + "</svg>";
}

std::string MachineListPage(Store& store, const Query& query) {
    const std::vector<MachineRow> machines = ListedMachines(store, query);
    const std::string search = Get(query, "q");
    // Kept only if ParseOrder knows it, so an unknown sort is not carried on into the form and the
    // CSV link.
    const std::string sort = ParseOrder(Get(query, "sort")) ? Get(query, "sort") : std::string();
    std::string out = Head("Fleet: " + Plural(static_cast<int>(machines.size()), "machine", "machines"));
    // The form sends q and sort but no dir, so a new search starts in the default direction of
    // that sort.
    out += "<form method=\"get\" action=\"/\"><input type=\"search\" name=\"q\" value=\"" + HtmlEscape(search) +
           "\" placeholder=\"name, make, model, serial, Windows\"><input type=\"hidden\" name=\"sort\" value=\"" +
           HtmlEscape(sort) + "\"> <button type=\"submit\">Search</button></form>\n";
    // Makes a column heading that links to the list sorted by that column and keeps the current
    // search. The link is written into an attribute, hence &amp; between its parts.
    auto header = [&](const char* key, const char* label) {
        std::string dir = "asc";
        // A click on the column already in use turns it round: sort=name with dir=asc links to
        // desc, and dir=desc links back to asc.
        if (Get(query, "sort") == key && Get(query, "dir") != "desc") dir = "desc";
        // When another column is in use, these two start with the newest or the highest, as
        // ListedMachines does when dir is missing.
        if (Get(query, "sort") != key && (std::string(key) == "last_seen" || std::string(key) == "findings")) dir = "desc";
        return "<th><a href=\"/?q=" + UrlEncode(search) + "&amp;sort=" + key + "&amp;dir=" + dir + "\">" + label + "</a></th>";
    };
    out += "<p><a href=\"/machines.csv?q=" + UrlEncode(search) + "&amp;sort=" + UrlEncode(sort) + "&amp;dir=" +
           UrlEncode(Get(query, "dir")) + "\">This list as CSV</a></p>\n";
    out += "<table id=\"machines\">\n<tr>" + header("name", "Computer name") + header("make", "Make and model") +
           header("windows", "Windows") + header("last_seen", "Last seen") + "<th>Reports</th>" +
           header("findings", "Open findings") + "</tr>\n";
    for (const MachineRow& m : machines) {
        out += "<tr class=\"machine\" data-key=\"" + HtmlEscape(m.key) + "\"><td><a href=\"/machine/" + UrlEncode(m.key) +
               "\">" + HtmlEscape(Name(m.computerName)) + "</a></td><td>" + HtmlEscape(MakeModel(m.make, m.model)) +
               "</td><td>" + HtmlEscape(m.windows) + "</td><td>" + HtmlEscape(m.lastSeen) + " UTC</td><td class=\"num\">" +
               std::to_string(m.reports) + "</td><td class=\"num" + (m.openFindings ? " found" : "") + "\">" +
               std::to_string(m.openFindings) + "</td></tr>\n";
    }
    out += "</table>\n";
    if (machines.empty()) {
        out += search.empty() ? "<p>No report has arrived yet.</p>\n" : "<p>No machine matches.</p>\n";
    }
    return out + kTail;
}

// An empty result means there is no such machine; a page that was built is never empty, because
// Head always writes something. The reports are taken to come oldest first, which the marked radio
// buttons and the steps at the end both depend on.
std::string MachinePage(Store& store, const std::string& key) {
    auto machine = store.Machine(key);
    if (!machine) return std::string();
    const std::vector<ReportRow> reports = store.Reports(key);
    std::string out = Head(Name(machine->computerName));
    out += "<table class=\"meta\">\n";
    out += "<tr><th>Make and model</th><td>" + HtmlEscape(MakeModel(machine->make, machine->model)) + "</td></tr>\n";
    out += "<tr><th>Serial number</th><td>" + HtmlEscape(machine->serial) + "</td></tr>\n";
    out += "<tr><th>Windows</th><td>" + HtmlEscape(machine->windows) + "</td></tr>\n";
    out += "<tr><th>First seen</th><td>" + HtmlEscape(machine->firstSeen) + " UTC</td></tr>\n";
    out += "<tr><th>Last seen</th><td>" + HtmlEscape(machine->lastSeen) + " UTC</td></tr>\n";
    out += "<tr><th>Known by</th><td>" +
           std::string(machine->strongKey ? "its serial number or firmware UUID"
                                          : "make, model, BIOS and computer name (the firmware gives no serial number or UUID)") +
           " <span class=\"muted\">" + HtmlEscape(machine->key) + "</span></td></tr>\n</table>\n";

    out += "<h2>Reports</h2>\n<form method=\"get\" action=\"/compare\">\n<table id=\"reports\">\n"
           "<tr><th>Made</th><th>Received</th><th>Computer name</th><th>Windows</th><th>Open findings</th><th>Report</th>"
           "<th>Compare</th></tr>\n";
    // Each row offers its report as the old one (a) and as the new one (b) for /compare. The last
    // two rows start out chosen: of three reports, index 1 is marked old and index 2 new. With i +
    // 2 on the left, nothing is subtracted from the unsigned size, which would wrap for a single
    // report.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const ReportRow& r = reports[i];
        out += "<tr class=\"report\"><td>" + HtmlEscape(r.generated) + "</td><td>" + HtmlEscape(r.received) +
               " UTC</td><td>" + HtmlEscape(Name(r.computerName)) + "</td><td>" + HtmlEscape(r.windows) +
               "</td><td class=\"num" + (r.openFindings ? " found" : "") + "\">" + std::to_string(r.openFindings) +
               "</td><td><a href=\"/report/" + r.hash + "\">" + ShortHash(r.hash) + "</a> (<a href=\"/report/" + r.hash +
               ".json\">JSON</a>)</td><td><input type=\"radio\" name=\"a\" value=\"" + r.hash + "\"" +
               (i + 2 == reports.size() ? " checked" : "") + "> old <input type=\"radio\" name=\"b\" value=\"" + r.hash +
               "\"" + (i + 1 == reports.size() ? " checked" : "") + "> new</td></tr>\n";
    }
    out += "</table>\n";
    // One report has nothing to be compared with, so the form then has no button.
    if (reports.size() > 1) out += "<button type=\"submit\">Compare the two reports chosen</button>\n";
    out += "</form>\n";

    // One chart per benchmark with at least one figure.
    std::vector<std::string> order;
    // Holds the latest point seen of each benchmark, for its title and unit, and the figures to
    // draw. The map sorts by key, so order keeps the sequence in which the benchmarks first
    // appeared.
    std::map<std::string, std::pair<BenchmarkPoint, std::vector<ChartPoint>>> series;
    for (const BenchmarkPoint& p : store.BenchmarkHistory(key)) {
        if (!series.count(p.key)) order.push_back(p.key);
        auto& s = series[p.key];
        s.first = p;
        // A run without a figure adds no dot, but its title and unit were already taken over
        // above.
        if (p.value) s.second.push_back({p.generated, *p.value});
    }
    out += "<h2>Benchmarks</h2>\n<div class=\"charts\">\n";
    int charts = 0;
    for (const std::string& k : order) {
        const auto& s = series[k];
        // Seen in the history but never with a figure, so there is nothing to draw. Not counting
        // it lets the note below appear when no chart is left.
        if (s.second.empty()) continue;
        ++charts;
        out += "<figure class=\"benchmark\" data-benchmark=\"" + HtmlEscape(k) + "\">" +
               LineChartSvg(s.first.title, s.first.unit, s.second) + "<figcaption>" + HtmlEscape(s.first.title) + " (" +
               HtmlEscape(s.first.unit) + "), " + Plural(static_cast<int>(s.second.size()), "report", "reports") +
               "</figcaption></figure>\n";
    }
    out += "</div>\n";
    if (!charts) out += "<p class=\"muted\">No report of this machine has a benchmark figure (they were skipped or not run).</p>\n";

    out += "<h2>What changed from report to report</h2>\n";
    if (reports.size() < 2) out += "<p class=\"muted\">One report only: nothing to compare yet.</p>\n";
    // The newest steps; older ones are a comparison away.
    constexpr std::size_t kSteps = 20;
    // Twenty steps need 21 reports. With 25 reports first is 4, and the steps run from 4 to 5 up
    // to 23 to 24. With 21 or fewer it is 0; testing the size first keeps the unsigned subtraction
    // from wrapping.
    const std::size_t first = reports.size() > kSteps + 1 ? reports.size() - kSteps - 1 : 0;
    if (first > 0) {
        out += "<p class=\"muted\">The last " + std::to_string(kSteps) + " steps; compare older reports with the form above.</p>\n";
    }
    std::optional<Json> previous;
    // Each body is read and parsed once, then kept as the left side of the next step, so no more
    // than two parsed reports are held at a time.
    for (std::size_t i = first; i < reports.size(); ++i) {
        std::optional<Json> current = ParsedBody(store, reports[i].hash);
        // The report at first has no predecessor here and only supplies the left side. If a report
        // cannot be parsed, both the step into it and the step out of it are left out.
        if (i > first && previous && current) {
            out += "<section class=\"step\"><h3>" + HtmlEscape(reports[i - 1].generated) + " &rarr; " +
                   HtmlEscape(reports[i].generated) + " <small><a href=\"/compare?a=" + reports[i - 1].hash + "&amp;b=" +
                   reports[i].hash + "\">on its own page</a></small></h3>\n" + ChangesTable(Compare(*previous, *current)) +
                   "</section>\n";
        }
        // Must come after Compare, which still needs the old value. It also passes on an empty
        // result, so a report is never compared with anything but its direct neighbour.
        previous = std::move(current);
    }
    return out + kTail;
}

// Takes the hashes of two reports in the order they are to be read. Both rows and both parsed
// bodies are needed; if one of the four is missing the result is empty.
std::string ComparePage(Store& store, const std::string& before, const std::string& after) {
    auto a = store.Report(before), b = store.Report(after);
    auto ja = ParsedBody(store, before), jb = ParsedBody(store, after);
    if (!a || !b || !ja || !jb) return std::string();
    std::string out = Head("Comparison of two reports");
    out += "<table class=\"meta\">\n<tr><th></th><th>Before</th><th>After</th></tr>\n";
    out += "<tr><th>Machine</th><td><a href=\"/machine/" + UrlEncode(a->machineKey) + "\">" + HtmlEscape(Name(a->computerName)) +
           "</a></td><td><a href=\"/machine/" + UrlEncode(b->machineKey) + "\">" + HtmlEscape(Name(b->computerName)) +
           "</a></td></tr>\n";
    out += "<tr><th>Made</th><td>" + HtmlEscape(a->generated) + "</td><td>" + HtmlEscape(b->generated) + "</td></tr>\n";
    out += "<tr><th>Report</th><td><a href=\"/report/" + a->hash + "\">" + ShortHash(a->hash) + "</a></td><td><a href=\"/report/" +
           b->hash + "\">" + ShortHash(b->hash) + "</a></td></tr>\n</table>\n";
    // Reports of different machines are still compared; the page only says so, since the changes
    // then mean something else.
    if (a->machineKey != b->machineKey) out += "<p class=\"found\">These are reports of two different machines.</p>\n";
    const Comparison c = Compare(*ja, *jb);
    // The number counts changed answers only. Benchmarks that ChangesTable adds below them are not
    // included.
    out += "<h2>" + Plural(static_cast<int>(c.changes.size()), "change", "changes") + "</h2>\n" + ChangesTable(c);
    out += "<h2>Benchmarks</h2>\n<table class=\"benchmarks\">\n<tr><th>Benchmark</th><th>Before</th><th>After</th><th>Unit</th>"
           "<th>New / old</th></tr>\n";
    // Lists each benchmark of the comparison, equal ones too, whereas ChangesTable skips those
    // without a ratio whose texts match. The last cell stays empty when there is no ratio.
    for (const BenchmarkChange& bc : c.benchmarks) {
        out += "<tr><td>" + HtmlEscape(bc.title) + " <span class=\"muted\">" + HtmlEscape(bc.key) + "</span></td><td class=\"num\">" +
               HtmlEscape(bc.before) + "</td><td class=\"num\">" + HtmlEscape(bc.after) + "</td><td>" + HtmlEscape(bc.unit) +
               "</td><td class=\"num ratio\">" + (bc.ratio ? Fixed(*bc.ratio, 3) : "") + "</td></tr>\n";
    }
    return out + "</table>\n" + kTail;
}

std::string FindingsPage(Store& store) {
    const std::vector<FleetFinding> findings = store.FleetFindings();
    std::string out = Head("Findings across the fleet");
    out += "<p class=\"muted\">From the newest report of each machine.</p>\n";
    if (findings.empty()) out += "<p>No machine has an open finding.</p>\n";
    out += "<ul id=\"findings\">\n";
    for (const FleetFinding& f : findings) {
        // The sentence is written out for one PC, because the verb changes along with the noun and
        // Plural covers only the noun.
        out += "<li class=\"fleet-finding\" data-finding=\"" + HtmlEscape(f.id) + "\"><a href=\"/findings/" + UrlEncode(f.id) +
               "\">" + (f.machines == 1 ? std::string("1 PC has: ") : std::to_string(f.machines) + " PCs have: ") +
               HtmlEscape(f.title) + "</a></li>\n";
    }
    return out + "</ul>\n" + kTail;
}

// The list of machines decides whether the page exists: with none the result is empty, even if the
// id was once in use.
std::string FindingPage(Store& store, const std::string& id) {
    const std::vector<FindingOnMachine> machines = store.MachinesWithFinding(id);
    if (machines.empty()) return std::string();
    std::string title;
    // The rows per machine carry no title, so it is looked up in the fleet's list; the id stands
    // in if it is not found there.
    for (const FleetFinding& f : store.FleetFindings()) {
        if (f.id == id) title = f.title;
    }
    std::string out = Head(title.empty() ? id : title);
    out += "<p>" + Plural(static_cast<int>(machines.size()), "PC", "PCs") + ", in the newest report of each.</p>\n";
    out += "<table id=\"finding-machines\">\n<tr><th>Computer name</th><th>Make and model</th><th>What was found</th><th>Report</th></tr>\n";
    for (const FindingOnMachine& m : machines) {
        std::string details;
        std::size_t begin = 0;
        // Splits the details at line breaks and puts each line after a br. For "a\nb" begin goes
        // 0, 2, 4 and the loop ends, as 4 is past the size of 3. The last line has no break after
        // it, so its end is the size. Empty details add nothing.
        while (!m.details.empty() && begin <= m.details.size()) {
            std::size_t end = m.details.find('\n', begin);
            // Without this, a last line with no break would leave end at npos, and end + 1 would
            // wrap to 0 and start over.
            if (end == std::string::npos) end = m.details.size();
            details += "<br>" + HtmlEscape(m.details.substr(begin, end - begin));
            begin = end + 1;
        }
        out += "<tr><td><a href=\"/machine/" + UrlEncode(m.machineKey) + "\">" + HtmlEscape(Name(m.computerName)) +
               "</a></td><td>" + HtmlEscape(MakeModel(m.make, m.model)) + "</td><td>" + HtmlEscape(m.text) + details +
               "</td><td><a href=\"/report/" + m.report + "\">" + ShortHash(m.report) + "</a></td></tr>\n";
    }
    return out + "</table>\n" + kTail;
}

// Shows what the store keeps for one report, its findings and its summary, without parsing the
// JSON body; that is offered as a link instead.
std::string ReportPage(Store& store, const std::string& hash) {
    auto r = store.Report(hash);
    if (!r) return std::string();
    std::string out = Head("Report of " + Name(r->computerName) + ", " + r->generated);
    out += "<p><a href=\"/machine/" + UrlEncode(r->machineKey) + "\">The machine's history</a> &middot; <a href=\"/report/" +
           hash + ".json\">report.json as it was sent</a> &middot; received " + HtmlEscape(r->received) + " UTC from " +
           HtmlEscape(r->sender) + "</p>\n";
    out += "<h2>Findings</h2>\n<table class=\"findings\">\n<tr><th>Finding</th><th>Verdict</th><th>What</th></tr>\n";
    for (const FindingRow& f : store.Findings(hash)) {
        std::string details;
        for (const std::string& d : f.details) details += "<br>" + HtmlEscape(d);
        out += "<tr><td>" + HtmlEscape(f.title) + "</td><td class=\"" + VerdictClass(f.verdict) + "\">" + HtmlEscape(f.verdict) +
               "</td><td>" + HtmlEscape(f.text) + details + "</td></tr>\n";
    }
    out += "</table>\n<h2>Summary</h2>\n<table class=\"summary\">\n";
    std::string section;
    for (const SummaryRow& s : store.Summary(hash)) {
        // A heading is written whenever the section differs from that of the row before, so the
        // rows of a section have to come one after another or its heading would repeat.
        if (s.section != section) {
            section = s.section;
            out += "<tr><th colspan=\"2\">" + HtmlEscape(section) + "</th></tr>\n";
        }
        // An answer that is not known keeps its text but is shown in grey.
        out += "<tr><td>" + HtmlEscape(s.label) + "</td><td" + (s.known ? "" : " class=\"muted\"") + ">" + HtmlEscape(s.value) +
               "</td></tr>\n";
    }
    return out + "</table>\n" + kTail;
}

// Uses the same query as the list page and so gives the same rows. Lines end in CR LF, the usual
// line end for CSV.
std::string MachinesCsv(Store& store, const Query& query) {
    std::string out = "computer_name,make,model,serial,windows,first_seen_utc,last_seen_utc,reports,open_findings,machine_key\r\n";
    for (const MachineRow& m : ListedMachines(store, query)) {
        // The order of the fields must match the heading line above. The two counts are plain
        // numbers made here, so they need no quoting and stay numbers in a spreadsheet.
        out += CsvField(m.computerName) + "," + CsvField(m.make) + "," + CsvField(m.model) + "," + CsvField(m.serial) + "," +
               CsvField(m.windows) + "," + CsvField(m.firstSeen) + "," + CsvField(m.lastSeen) + "," +
               std::to_string(m.reports) + "," + std::to_string(m.openFindings) + "," + CsvField(m.key) + "\r\n";
    }
    return out;
}

// The status only appears in the heading; sending it as the HTTP status is up to the caller. The
// message is escaped here, so it is passed in plain.
std::string ErrorPage(int status, const std::string& message) {
    return Head("Error " + std::to_string(status)) + "<p>" + HtmlEscape(message) + "</p>\n" + kTail;
}

}  // namespace fndfleet
