// The three outputs of a report: readable text, JSON and a self-contained HTML page.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "analysis.h"
#include "report.h"

namespace fndreport {

// Renders a gathered Report in three forms that share their wording: ValueText phrases an answer
// that came back, FailureText one that did not. The text and HTML writers append to one string
// class by class, while the JSON writer nests finished Obj fragments and indents the whole
// document once at the end. AnalyseReport closes a loop: it parses the JSON form, computes the
// analysis from it and stores that in the Report. It therefore has to run after the gathering and
// before the final outputs, which include the analysis only when the analysed flag is set.
std::string RealText(double value) {
    // C libraries may print a not-a-number with a sign or extra text after it, so the special
    // values get fixed spellings before snprintf sees them.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[48];
    // Six significant digits are meant for reading: 2793.4567 becomes "2793.46" and 3.0 becomes
    // "3". JsonNumber is the one that keeps full precision.
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

namespace {

// A text with nothing visible in it (empty, blanks, line feeds) is shown so that it can be seen:
// "(empty)", or quoted with its control characters written out, such as " " or "\n".
std::string VisibleText(const std::string& text) {
    if (text.empty()) return "(empty)";
    // One visible character is enough to return the text untouched, line feeds included, which is
    // why the list writers still pass values through OneLine. The cast is required because isspace
    // is undefined for negative values, which bytes above 127 are where char is signed.
    if (std::any_of(text.begin(), text.end(), [](char ch) { return !std::isspace(static_cast<unsigned char>(ch)); }))
        return text;
    std::string out = "\"";
    for (char ch : text) {
        switch (ch) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

// Phrases the value by its kind and does not look at the status, so callers check ok() first and
// use FailureText otherwise. A null string, an empty string and an answer without a value get
// three different texts, so a reader can tell them apart.
std::string ValueText(const Answer& a, Hint hint) {
    switch (a.kind) {
        case Kind::Text: return a.null ? "(null string)" : VisibleText(a.text);
        case Kind::Integer: {
            std::string text = std::to_string(a.integer);
            if (hint == Hint::Hex32) {
                char hex[16];
                // The mask keeps the low 32 bits, so a negative number shows its bit pattern: -1
                // becomes "-1 (0xFFFFFFFF)". It also limits the output to eight digits, 13
                // characters in all, which fits the 16-byte buffer with its terminator.
                std::snprintf(hex, sizeof hex, " (0x%08lX)", static_cast<unsigned long>(a.integer & 0xFFFFFFFFLL));
                text += hex;
            }
            return text;
        }
        case Kind::Real: return RealText(a.real);
        // A date that came without a text falls back to its raw number, so the value is not lost.
        case Kind::Date: return a.text.empty() ? RealText(a.real) : a.text;
        case Kind::Empty: return "(no value)";
        case Kind::None: break;
    }
    return "";
}

// For a skipped answer the note is the reason and is printed as it stands. Otherwise the note is
// only compared with "GetIDsOfNames", which marks a failure while looking up the member's name
// rather than while calling it. Any status other than Skipped gets the "not available" wording,
// even Ok, so this must not be called for a good answer.
std::string FailureText(const Answer& a) {
    if (a.status == Status::Skipped) return "skipped (" + a.note + ")";
    std::string name = HresultName(a.hr);
    std::string text = "not available (";
    // The symbolic name is left out when HresultName has none; the hexadecimal code is written in
    // both cases, so an unknown error can still be looked up.
    if (!name.empty()) text += name + ", ";
    text += Hex(a.hr);
    if (a.note == "GetIDsOfNames") text += ", unknown name";
    return text + ")";
}

namespace {

std::string Shown(const Answer& a, Hint hint = Hint::None) { return a.ok() ? ValueText(a, hint) : FailureText(a); }

// Rebuilds the options as they would be typed. Each part starts with a blank and the final
// substr(1) drops the first one: yes with the classes cpu and disk gives "--yes --only cpu,disk".
// An option added here for the text and HTML reports has to be added to JsonReport separately.
std::string OptionText(const Options& o) {
    std::string text;
    if (o.yes) text += " --yes";
    if (o.quick) text += " --quick";
    if (!o.only.empty()) {
        text += " --only ";
        for (std::size_t i = 0; i < o.only.size(); ++i) text += (i ? "," : "") + o.only[i];
    }
    if (!o.drive.empty()) text += " --drive " + o.drive;
    return text.empty() ? "(none)" : text.substr(1);
}

// Fills up to the width in bytes, not in displayed characters. A text that is already as wide or
// wider still gets one blank, so the value after it never runs into it: 50 bytes at width 48 give
// 51.
std::string Pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Text of one line: line feeds of multi-line values stay readable in an indented list.
std::string OneLine(const std::string& text) {
    // Carriage returns are dropped and line feeds become a separator, so "a\r\nb" and "a\nb" both
    // give "a / b".
    std::string out;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch == '\n') out += " / ";
        else out += ch;
    }
    return out;
}

// --- JSON ----------------------------------------------------------------------------------

std::string JsonNumber(double value) {
    // JSON has no notation for infinity or not-a-number, and writing one would make the whole
    // document unparsable, for AnalyseReport too.
    if (!std::isfinite(value)) return "null";
    char buffer[48];
    // Seventeen significant digits bring back the same double when read again. Whole numbers stay
    // plain, so an index of 3 is written "3", while 0.1 becomes 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// A JSON object built member by member.
class Obj {
public:
    // The json argument is inserted as it is and must already be valid JSON; plain text belongs in
    // Str, which quotes it. Members keep the order of the calls, and a key given twice is written
    // twice rather than replaced. Returning the object lets calls be chained, even on a temporary
    // as in JsonTable.
    Obj& Raw(const std::string& key, const std::string& json) {
        body_ += (body_.empty() ? "" : ",") + JsonQuote(key) + ":" + json;
        return *this;
    }
    Obj& Str(const std::string& key, const std::string& text) { return Raw(key, JsonQuote(text)); }
    Obj& Bool(const std::string& key, bool value) { return Raw(key, value ? "true" : "false"); }
    Obj& Num(const std::string& key, double value) { return Raw(key, JsonNumber(value)); }
    std::string Done() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

// Lays out compact JSON with one member per line, indented by depth; empty objects and
// arrays stay "{}" and "[]".
std::string Indented(const std::string& json) {
    std::string out;
    int depth = 0;
    bool inString = false;
    auto newline = [&]() { out += "\n" + std::string(static_cast<std::size_t>(depth) * 2, ' '); };
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char ch = json[i];
        // Inside a string, braces, commas and colons are data and must not cause line breaks. A
        // backslash is copied together with the character after it, so an escaped quote does not
        // end the string and an escaped backslash does not hide the real closing quote.
        if (inString) {
            out += ch;
            if (ch == '\\' && i + 1 < json.size()) out += json[++i];
            else if (ch == '"') inString = false;
            continue;
        }
        switch (ch) {
            case '"': inString = true; out += ch; break;
            case '{':
            case '[':
                out += ch;
                // The closing bracket is consumed here together with the opening one, so depth
                // stays as it was and the case below never sees it.
                if (i + 1 < json.size() && (json[i + 1] == '}' || json[i + 1] == ']')) {
                    out += json[++i];
                } else {
                    ++depth;
                    newline();
                }
                break;
            case '}':
            // Depth drops before the line break, which puts the closing bracket under the start of
            // the line that opened it.
            case ']': --depth; newline(); out += ch; break;
            case ',': out += ch; newline(); break;
            case ':': out += ": "; break;
            default: out += ch;
        }
    }
    return out;
}

// The items must be finished JSON, since nothing is quoted here; callers with plain strings run
// them through JsonQuote first.
std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

// Writes type and status first, then only what fits the status: a reason for a skipped answer, the
// error code for a failed one, a value for a good one. AnalyseReport hands this same document to
// Analyze, so renaming a key or a status word can affect the findings as well as the saved file.
std::string JsonAnswer(const Answer& a) {
    Obj o;
    o.Str("type", a.type);
    switch (a.status) {
        case Status::Skipped:
            o.Str("status", "skipped").Str("reason", a.note);
            return o.Done();
        case Status::Failed: {
            o.Str("status", "not available").Str("hresult", Hex(a.hr));
            std::string name = HresultName(a.hr);
            if (!name.empty()) o.Str("error", name);
            if (a.note == "GetIDsOfNames") o.Str("failed", "GetIDsOfNames");
            return o.Done();
        }
        case Status::Ok: break;
    }
    o.Str("status", "ok");
    switch (a.kind) {
        // A null string is written as null and an empty one as "", keeping apart what ValueText
        // shows as "(null string)" and "(empty)".
        case Kind::Text: o.Raw("value", a.null ? "null" : JsonQuote(a.text)); break;
        case Kind::Integer: o.Raw("value", std::to_string(a.integer)); break;
        case Kind::Real:
            o.Num("value", a.real);
            // The value has become null at this point, so the text member is what tells "nan",
            // "inf" and "-inf" apart.
            if (!std::isfinite(a.real)) o.Str("text", RealText(a.real));
            break;
        case Kind::Date: o.Num("value", a.real).Str("text", a.text); break;
        case Kind::Empty:
        case Kind::None: o.Raw("value", "null"); break;
    }
    return o.Done();
}

// A walk that could not start carries the failed first answer under "start", which distinguishes
// it from a walk that started and found nothing: that one has status "ok" and an empty rows array.
// Columns and rows are written in both cases, so a reader can rely on the keys.
std::string JsonTable(const Table& t) {
    Obj o;
    o.Str("title", t.title).Str("walk", t.walk);
    if (!t.started) {
        o.Str("status", "not available").Raw("start", JsonAnswer(t.start));
    } else {
        o.Str("status", "ok");
    }
    std::vector<std::string> columns;
    for (const std::string& c : t.Columns()) columns.push_back(JsonQuote(c));
    o.Raw("columns", JsonArray(columns));
    std::vector<std::string> rows;
    for (const Table::Row& row : t.rows) {
        Obj values;
        for (const auto& cell : row.cells) values.Raw(cell.first, JsonAnswer(cell.second));
        rows.push_back(Obj().Num("index", row.index).Raw("values", values.Done()).Done());
    }
    o.Raw("rows", JsonArray(rows));
    if (!t.note.empty()) o.Str("note", t.note);
    return o.Done();
}

std::string JsonBenchmark(const Benchmark& b) {
    Obj o;
    o.Str("title", b.title).Str("unit", b.unit).Num("estimate_seconds", b.estimate).Raw("result", JsonAnswer(b.answer));
    // A negative time means the benchmark was not run, so the member is omitted instead of storing
    // a meaningless -1.
    if (b.seconds >= 0) o.Num("seconds", b.seconds);
    Obj extra;
    for (const Item& e : b.extra) extra.Raw(e.key, JsonAnswer(e.answer));
    if (!b.extra.empty()) o.Raw("extra", extra.Done());
    return o.Done();
}

std::string JsonClass(const ClassReport& c) {
    Obj o;
    o.Str("progid", c.progid).Bool("created", SUCCEEDED(c.created));
    // The creation error is wrapped in a made-up failed Answer so that it gets the same fields as
    // a failed member. Unlike the text and HTML writers, this one does not stop here: members,
    // lists, benchmarks and notes still follow, even if empty.
    if (FAILED(c.created)) {
        Answer a;
        a.type = "IDispatch";
        a.status = Status::Failed;
        a.hr = c.created;
        o.Raw("create", JsonAnswer(a));
    }
    Obj members;
    for (const Item& m : c.members) members.Raw(m.key, JsonAnswer(m.answer));
    o.Raw("members", members.Done());
    Obj lists;
    for (const Table& t : c.tables) lists.Raw(t.id, JsonTable(t));
    o.Raw("lists", lists.Done());
    Obj benchmarks;
    for (const Benchmark& b : c.benchmarks) benchmarks.Raw(b.member, JsonBenchmark(b));
    o.Raw("benchmarks", benchmarks.Done());
    std::vector<std::string> notes;
    for (const std::string& n : c.notes) notes.push_back(JsonQuote(n));
    o.Raw("notes", JsonArray(notes));
    return o.Done();
}

// --- HTML ----------------------------------------------------------------------------------

std::string Html(const std::string& text) { return HtmlEscape(text); }

// Chooses the style class along with the text: numbers are right-aligned, failed and skipped
// answers are set apart. A text that VisibleText would alter is empty or blank, so what the cell
// shows is a description and not the value itself; it gets the grey "null" style, as a null string
// does.
std::string HtmlCell(const Answer& a, Hint hint = Hint::None) {
    if (a.ok()) {
        std::string cls = a.kind == Kind::Integer || a.kind == Kind::Real ? "num" : "val";
        if (a.kind == Kind::Text && (a.null || VisibleText(a.text) != a.text)) cls = "null";
        return "<td class=\"" + cls + "\">" + Html(ValueText(a, hint)) + "</td>";
    }
    const char* cls = a.status == Status::Skipped ? "skipped" : "na";
    return std::string("<td class=\"") + cls + "\">" + Html(FailureText(a)) + "</td>";
}

// The class names must match those written by the functions below, such as "na" and "skipped" in
// HtmlCell. The bars also depend on sizes set here: a row is 220px high and a bar fills it, so the
// percentage heights from HtmlBars have something to refer to, and min-height keeps a zero bar
// visible. The literal ends at the first closing parenthesis followed by a double quote, so a rule
// must not contain that pair.
const char* kStyle = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; margin: 1.5em; color: #222; background: #fafafa; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.3em; border-bottom: 2px solid #36c; padding-bottom: 0.2em; margin-top: 1.6em; }
h3 { font-size: 1.05em; margin: 1.1em 0 0.4em; }
table { border-collapse: collapse; margin: 0.3em 0 0.8em; background: #fff; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top; font-size: 0.9em; }
th { background: #e8eef8; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.na { color: #a33; font-style: italic; }
td.skipped, td.null { color: #888; font-style: italic; }
p.note, p.walk { color: #555; font-size: 0.85em; margin: 0.2em 0; }
.consent { padding: 0.5em 0.8em; border-left: 4px solid #36c; background: #eef; }
.consent.refused { border-color: #c33; background: #fee; }
.bars { display: flex; flex-wrap: wrap; align-items: stretch; gap: 0.8em; padding: 0.5em; background: #fff; }
.bar-group { display: flex; flex-direction: column; border: 1px solid #ccc; padding: 0.3em 0.4em 0.2em; }
.bar-row { display: flex; align-items: flex-end; gap: 0.6em; height: 220px; border-bottom: 1px solid #999; }
.bar-group .unit { text-align: center; font-size: 0.8em; color: #555; margin-top: 0.2em; }
.bar { display: flex; flex-direction: column; align-items: center; justify-content: flex-end; width: 7em; height: 100%; }
.bar .fill { width: 3em; background: #36c; min-height: 2px; }
.bar.na .fill { background: #ccc; }
.bar .label { font-size: 0.75em; text-align: center; margin-top: 0.3em; }
.bar .value { font-size: 0.8em; font-weight: bold; margin-bottom: 0.2em; text-align: center; }
.first-screen { display: flex; gap: 1em; align-items: flex-start; }
.first-screen h2 { margin-top: 0.3em; }
.summary-box { flex: 2 1 0; }
.findings-box { flex: 1 1 0; }
.summary-cols { column-count: 2; column-gap: 0.8em; }
.summary-table { width: 100%; break-inside: avoid; margin: 0 0 0.5em; }
.summary-table td, .summary-table th { font-size: 0.8em; padding: 0.1em 0.4em; }
.summary-table tr.summary-head th { background: #dde6f5; }
.summary-table td.label { color: #444; width: 7em; }
.finding { font-size: 0.8em; padding: 0.25em 0.5em; margin-bottom: 0.3em; border-left: 4px solid #999; background: #fff; }
.finding.found { border-color: #c60; background: #fff4e8; }
.finding.clear { border-color: #393; }
.finding.unjudged { border-color: #999; color: #555; }
.finding ul { margin: 0.2em 0 0.1em 1.2em; padding: 0; }
.finding .from { color: #777; font-size: 0.9em; }
table.meta td, table.meta th { font-size: 0.8em; padding: 0.1em 0.4em; }
)";

std::string HtmlTable(const Table& t) {
    std::string out = "<h3>" + Html(t.title) + "</h3>\n<p class=\"walk\">" + Html(t.walk) + "</p>\n";
    out += "<table class=\"list\" data-list=\"" + Html(t.id) + "\">\n";
    std::vector<std::string> columns = t.Columns();
    out += "<tr><th>#</th>";
    for (const std::string& c : columns) out += "<th>" + Html(c) + "</th>";
    out += "</tr>\n";
    // The extra column is the row number under "#"; without it the message row would be one cell
    // too narrow.
    const std::size_t span = columns.size() + 1;
    if (!t.started) {
        out += "<tr><td class=\"na\" colspan=\"" + std::to_string(span) + "\">" + Html(FailureText(t.start)) +
               "</td></tr>\n";
    } else if (t.rows.empty()) {
        out += "<tr><td class=\"null\" colspan=\"" + std::to_string(span) + "\">none found</td></tr>\n";
    }
    for (const Table::Row& row : t.rows) {
        out += "<tr><td class=\"num\">" + std::to_string(row.index) + "</td>";
        for (const std::string& c : columns) {
            // Cells are looked up by column name, not by position, because a row may lack some of
            // the columns. A missing cell becomes an empty one, which keeps the later values under
            // their own headings.
            auto found = std::find_if(row.cells.begin(), row.cells.end(),
                                      [&](const std::pair<std::string, Answer>& cell) { return cell.first == c; });
            out += found == row.cells.end() ? "<td></td>" : HtmlCell(found->second);
        }
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

// The benchmark results as bars beside each other. Neighbouring results of the same unit form
// one group on one scale, the largest of them; a percentage is drawn against 100 %.
std::string HtmlBars(const Report& r) {
    // Bars only point into the report, which stays unchanged while the page is built, so no
    // results are copied.
    struct Bar {
        const ClassReport* c;
        const Benchmark* b;
    };
    std::vector<std::vector<Bar>> groups;
    for (const ClassReport& c : r.classes) {
        for (const Benchmark& b : c.benchmarks) {
            // Only the last group is compared, so units in the order MHz, MHz, %, MHz give three
            // groups, and a group may run on from one class into the next. A new group receives
            // its first bar at once, so front() never meets an empty group.
            if (groups.empty() || groups.back().front().b->unit != b.unit) groups.emplace_back();
            groups.back().push_back({&c, &b});
        }
    }
    if (groups.empty()) return std::string();
    auto number = [](const Answer& a) {
        return a.kind == Kind::Real ? a.real : a.kind == Kind::Integer ? static_cast<double>(a.integer) : 0.0;
    };
    std::string out = "<section id=\"benchmarks\" class=\"benchmarks\">\n<h2>Benchmarks</h2>\n";
    out += "<p class=\"note\">Bars of one group share a unit and a scale, the group's largest result; "
           "a percentage is drawn against 100 %.</p>\n";
    out += "<div class=\"bars\">\n";
    for (const std::vector<Bar>& group : groups) {
        const std::string& unit = group.front().b->unit;
        // A percentage starts from 100, so 25 % is drawn as a quarter of full height even when it
        // is the only result. A result above 100 would still raise the scale.
        double top = unit == "%" ? 100.0 : 0.0;
        for (const Bar& bar : group) {
            const double v = number(bar.b->answer);
            // Failed and non-finite results are kept out of the scale: an infinite maximum would
            // flatten the other bars of the group to nothing.
            if (bar.b->answer.ok() && std::isfinite(v)) top = std::max(top, v);
        }
        out += "<div class=\"bar-group\" data-unit=\"" + Html(unit) + "\"><div class=\"bar-row\">\n";
        for (const Bar& bar : group) {
            const Benchmark& b = *bar.b;
            const double v = number(b.answer);
            double height = 0.0;
            // The largest bar takes 80 % of the row, leaving the rest for the value above and the
            // label below. With results of 3000 and 1500 the heights are 80.0 and 40.0. When
            // nothing in the group succeeded or the results are zero, top is 0 and the test avoids
            // dividing by it; negative results are held at zero.
            if (b.answer.ok() && top > 0 && std::isfinite(v)) height = std::max(0.0, v / top) * 80.0;
            char style[48];
            std::snprintf(style, sizeof style, "height:%.1f%%", height);
            std::string value = b.answer.ok() ? ValueText(b.answer) + " " + b.unit : FailureText(b.answer);
            out += std::string("<div class=\"bar") + (b.answer.ok() ? "" : " na") + "\" data-member=\"" +
                   Html(bar.c->name + "." + b.member) + "\">";
            out += "<div class=\"value\">" + Html(value) + "</div><div class=\"fill\" style=\"" + style + "\"></div>";
            out += "<div class=\"label\">" + Html(b.title) + "<br>" + Html(bar.c->name + "." + b.member) +
                   "</div></div>\n";
        }
        out += "</div><div class=\"unit\">" + Html(unit) + "</div></div>\n";
    }
    return out + "</div>\n</section>\n";
}

}  // namespace

// Writes the run's details first, then the analysis if there is one, then the classes. A class
// whose object could not be created gets one line with the reason and nothing else, its notes
// included.
std::string TextReport(const Report& r) {
    std::string out = "Fennodyne diagnostic report\n";
    out += "Generated:  " + r.generated + "\n";
    out += "Program:    " + r.program + "\n";
    out += "Component:  " + (r.module.empty() ? std::string("(path unknown)") : r.module) + "\n";
    out += "Options:    " + OptionText(r.options) + "\n";
    out += std::string("Consent:    ") + ConsentName(r.consent) + ". " + ConsentText(r.consent) + "\n";
    if (!r.consentNote.empty()) out += "            " + r.consentNote + "\n";
    for (const std::string& n : r.notes) out += "Note:       " + n + "\n";
    if (!r.crash.empty()) out += "CRASH:      the process crashed in " + r.crash + "; nothing after it was gathered.\n";
    if (r.analysed) out += "\n" + AnalysisText(r.analysis);

    for (const ClassReport& c : r.classes) {
        std::string head = c.name + " (" + c.progid + ")";
        out += "\n" + head + "\n" + std::string(head.size(), '=') + "\n";
        if (FAILED(c.created)) {
            Answer a;
            a.status = Status::Failed;
            a.hr = c.created;
            out += "  The object could not be created: " + FailureText(a) + "\n";
            continue;
        }
        // The values of a class start in one column, after its longest member name.
        std::size_t width = 34;
        // The column starts at 34 and only widens: a key of 40 bytes moves it to 42 for this
        // class. The two added bytes guarantee a gap after the longest key.
        for (const Item& m : c.members) width = std::max(width, m.key.size() + 2);
        for (const Item& m : c.members) out += "  " + Pad(m.key, width) + OneLine(Shown(m.answer, m.hint)) + "\n";
        for (const Table& t : c.tables) {
            out += "\n  " + t.title + " [" + t.walk + "]\n";
            // A walk that failed to start and one that found nothing are reported differently.
            // Rows are printed after either message, so rows in a table that did not start would
            // still appear.
            if (!t.started) {
                out += "    " + FailureText(t.start) + "\n";
            } else if (t.rows.empty()) {
                out += "    none found\n";
            }
            for (const Table::Row& row : t.rows) {
                out += "    #" + std::to_string(row.index) + "\n";
                for (const auto& cell : row.cells) {
                    out += "      " + Pad(cell.first, 30) + OneLine(Shown(cell.second)) + "\n";
                }
            }
        }
        if (!c.benchmarks.empty()) {
            out += "\n  Benchmarks\n";
            for (const Benchmark& b : c.benchmarks) {
                std::string value = b.answer.ok() ? ValueText(b.answer) + " " + b.unit : FailureText(b.answer);
                if (b.seconds >= 0) {
                    char took[32];
                    std::snprintf(took, sizeof took, " (took %.1f s)", b.seconds);
                    value += took;
                }
                out += "    " + Pad(b.title + " [" + b.member + "]", 48) + value + "\n";
                for (const Item& e : b.extra) out += "      " + Pad(e.key, 42) + Shown(e.answer) + "\n";
            }
        }
        for (const std::string& n : c.notes) out += "  Note: " + n + "\n";
    }
    if (r.consent == Consent::Refused) out += "\nNothing was gathered.\n";
    return out;
}

// The fragments stay compact until the last line, where Indented runs over the whole document;
// indenting a part earlier would get its blanks and line breaks indented again. Optional members
// such as the consent note and the crash are omitted when empty, while the drive is written even
// as an empty string.
std::string JsonReport(const Report& r) {
    Obj options;
    std::vector<std::string> only;
    for (const std::string& o : r.options.only) only.push_back(JsonQuote(o));
    options.Bool("yes", r.options.yes).Bool("quick", r.options.quick).Raw("only", JsonArray(only));
    options.Str("drive", r.options.drive);
    Obj consent;
    consent.Str("state", ConsentName(r.consent)).Str("text", ConsentText(r.consent));
    if (!r.consentNote.empty()) consent.Str("note", r.consentNote);
    Obj classes;
    for (const ClassReport& c : r.classes) classes.Raw(c.name, JsonClass(c));
    std::vector<std::string> notes;
    for (const std::string& n : r.notes) notes.push_back(JsonQuote(n));
    Obj top;
    top.Str("report", kReportTitle).Num("format_version", kReportFormat).Str("program", r.program);
    top.Str("generated", r.generated).Str("component", r.module).Raw("options", options.Done());
    top.Raw("consent", consent.Done()).Bool("gathered", r.consent != Consent::Refused);
    // AnalyseReport clears the flag before it calls this function, so the document it analyses
    // never contains the summary and findings of an earlier pass.
    if (r.analysed) top.Raw("summary", SummaryJson(r.analysis)).Raw("findings", FindingsJson(r.analysis));
    top.Raw("classes", classes.Done()).Raw("notes", JsonArray(notes));
    if (!r.crash.empty()) top.Str("crash", r.crash);
    return Indented(top.Done()) + "\n";
}

// Report texts go through Html before they enter the markup, attribute values included. Three
// parts are inserted as they are because they already are markup: the style sheet, the result of
// AnalysisHtml and the result of HtmlBars. A new field has to be escaped where it is added.
std::string HtmlReport(const Report& r) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<title>Fennodyne diagnostic report " + Html(r.generated) + "</title>\n<style>" + kStyle + "</style>\n";
    out += "</head>\n<body>\n<h1>Fennodyne diagnostic report</h1>\n";
    // Built here but appended only after the analysis, so the table of run details does not push
    // the summary down the page.
    std::string meta = "<table class=\"meta\">\n";
    meta += "<tr><th>Generated</th><td>" + Html(r.generated) + "</td></tr>\n";
    meta += "<tr><th>Program</th><td>" + Html(r.program) + "</td></tr>\n";
    meta += "<tr><th>Component</th><td>" + Html(r.module) + "</td></tr>\n";
    meta += "<tr><th>Options</th><td>" + Html(OptionText(r.options)) + "</td></tr>\n</table>\n";
    out += std::string("<p id=\"consent\" class=\"consent") + (r.consent == Consent::Refused ? " refused" : "") +
           "\" data-consent=\"" + Html(ConsentName(r.consent)) + "\"><b>Consent: " + Html(ConsentName(r.consent)) +
           ".</b> " + Html(ConsentText(r.consent));
    if (!r.consentNote.empty()) out += "<br>" + Html(r.consentNote);
    out += "</p>\n";
    for (const std::string& n : r.notes) out += "<p class=\"note\">" + Html(n) + "</p>\n";
    if (!r.crash.empty()) {
        out += "<p id=\"crash\" class=\"consent refused\"><b>The process crashed in " + Html(r.crash) +
               ".</b> Nothing after it was gathered.</p>\n";
    }
    // What a technician reads first fills the first screen; the run's details follow.
    if (r.analysed) out += AnalysisHtml(r.analysis);
    out += meta;

    // Gives an empty string when no class has benchmarks, so the page then has no benchmark
    // section at all.
    out += HtmlBars(r);
    for (const ClassReport& c : r.classes) {
        out += "<section id=\"class-" + Html(c.name) + "\" class=\"fnd-class\" data-class=\"" + Html(c.name) + "\">\n";
        out += "<h2>" + Html(c.name) + " <small>(" + Html(c.progid) + ")</small></h2>\n";
        if (FAILED(c.created)) {
            Answer a;
            a.status = Status::Failed;
            a.hr = c.created;
            // The section is closed here because the continue skips the closing tag at the end of
            // the loop.
            out += "<p class=\"note\">The object could not be created: " + Html(FailureText(a)) + "</p>\n</section>\n";
            continue;
        }
        if (!c.members.empty()) {
            out += "<table class=\"members\">\n<tr><th>Member</th><th>Type</th><th>Value</th></tr>\n";
            for (const Item& m : c.members) {
                out += "<tr><td>" + Html(m.key) + "</td><td>" + Html(m.answer.type) + "</td>" + HtmlCell(m.answer, m.hint) +
                       "</tr>\n";
            }
            out += "</table>\n";
        }
        for (const Table& t : c.tables) out += HtmlTable(t);
        if (!c.benchmarks.empty()) {
            out += "<h3>Benchmarks</h3>\n<table class=\"benchmark-results\">\n";
            out += "<tr><th>Benchmark</th><th>Member</th><th>Result</th><th>Unit</th><th>Took (s)</th></tr>\n";
            for (const Benchmark& b : c.benchmarks) {
                // Starts as an empty string, so a benchmark that was not run shows an empty time
                // cell instead of uninitialised characters.
                char took[32] = "";
                if (b.seconds >= 0) std::snprintf(took, sizeof took, "%.1f", b.seconds);
                out += "<tr><td>" + Html(b.title) + "</td><td>" + Html(b.member) + "</td>" + HtmlCell(b.answer) + "<td>" +
                       Html(b.unit) + "</td><td class=\"num\">" + took + "</td></tr>\n";
                // Values read right after the benchmark get rows of their own below it, with empty
                // cells for title, unit and time to fill the five columns of the header.
                for (const Item& e : b.extra) {
                    out += "<tr><td></td><td>" + Html(e.key) + "</td>" + HtmlCell(e.answer) + "<td></td><td></td></tr>\n";
                }
            }
            out += "</table>\n";
        }
        for (const std::string& n : c.notes) out += "<p class=\"note\">" + Html(n) + "</p>\n";
        out += "</section>\n";
    }
    if (r.consent == Consent::Refused) out += "<p class=\"note\">Nothing was gathered.</p>\n";
    return out + "</body>\n</html>\n";
}

// Calling it again is possible: the flag is cleared first and the analysis recomputed from the
// current answers. If the JSON cannot be parsed, the flag stays false and the three writers leave
// the summary and findings out instead of showing old ones.
void AnalyseReport(Report& report) {
    JsonValue doc;
    report.analysed = false;
    if (!ParseJson(JsonReport(report), doc)) return;
    report.analysis = Analyze(doc);
    report.analysed = true;
}

}  // namespace fndreport
