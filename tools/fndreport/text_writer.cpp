// report.txt and compare.txt.
#include <algorithm>
#include <cstdio>

#include "format.h"
#include "plan.h"
#include "writers.h"

namespace fndreport {

// Rebuilds the options as they would be typed, from the report's "options" entry. Each piece
// brings a leading space, so the pieces can be added in any combination and one cut at the end
// removes the first space.
std::string OptionText(const Document& report) {
    const Document* o = Find(&report, "options");
    auto flag = [&](const char* key) {
        const Document* v = Find(o, key);
        // The type is checked first because get<bool>() throws on a value of another type. A
        // missing or odd entry therefore counts as not set.
        return v && v->is_boolean() && v->get<bool>();
    };
    std::string text;
    if (flag("yes")) text += " --yes";
    if (flag("quick")) text += " --quick";
    const Document* only = Find(o, "only");
    if (only && only->is_array() && !only->empty()) {
        text += " --only ";
        // The comma goes before each item but the first, so two entries give "--only cpu,disk".
        for (std::size_t i = 0; i < only->size(); ++i) text += (i ? "," : "") + TextOf((*only)[i]);
    }
    if (!Field(o, "drive").empty()) text += " --drive " + Field(o, "drive");
    if (flag("upload")) text += " --upload";
    if (!Field(o, "ping").empty()) text += " --ping " + Field(o, "ping");
    if (!Field(o, "baseline").empty()) text += " --baseline " + Field(o, "baseline");
    return text.empty() ? "(none)" : text.substr(1);
}

namespace {

// A missing entry, or one that is not an array, gives empty text, so callers can pass the result
// of Find unchecked.
std::string Sources(const Document* sources) {
    std::string from;
    if (sources && sources->is_array()) {
        for (const Document& s : *sources) from += (from.empty() ? "" : ", ") + TextOf(s);
    }
    return from;
}

// Writes the two parts that Summarise and the findings left in the report. The Findings heading is
// printed even when there are none.
std::string AnalysisText(const Document& report) {
    std::string out = "Summary\n=======\n";
    if (const Document* summary = Find(&report, "summary")) {
        for (const auto& s : summary->items()) {
            out += "  " + Field(&s.value(), "title") + "\n";
            for (const Document& l : ArrayOf(&s.value(), "lines")) {
                out += "    " + Pad(Field(&l, "label"), 34) + Field(&l, "value") + "\n";
            }
        }
    }
    out += "\nFindings\n========\n";
    if (const Document* findings = Find(&report, "findings")) {
        for (const Document& f : *findings) {
            const std::string verdict = Field(&f, "verdict");
            // A verdict other than "found" or "clear", a missing one included, is marked "[?]", so
            // an undecided finding can't be mistaken for a clear one.
            std::string mark = verdict == "found" ? "[!]" : verdict == "clear" ? "[ ]" : "[?]";
            out += "  " + mark + " " + Field(&f, "title") + ": " + Field(&f, "text") + "\n";
            for (const Document& d : ArrayOf(&f, "details")) out += "        - " + TextOf(d) + "\n";
            out += "        from " + Sources(Find(&f, "sources")) + "\n";
        }
    }
    return out;
}

// A benchmark's result: the number as people read it with its unit, or why there is none.
std::string BenchmarkResult(const Document& b) {
    const Document* result = Find(&b, "result");
    // The order of the tests matters: a measured number comes first, then a good answer that is
    // only text, then the reason of a failure. Only a benchmark with no result entry at all is
    // "not run".
    if (result && !Measured(*result).empty()) return Measured(*result) + " " + Field(&b, "unit");
    if (IsOk(result)) return ValueText(*result) + " " + Field(&b, "unit");
    return result ? FailureText(*result) : "not run";
}

void ClassText(std::string& out, const std::string& name, const Document& c) {
    const std::string head = name + " (" + Field(&c, "progid") + ")";
    // The underline is built from the heading's own length, so it fits whatever the class and its
    // progid are called.
    out += "\n" + head + "\n" + std::string(head.size(), '=') + "\n";
    const Document* created = Find(&c, "created");
    // Only an explicit false ends the section here. If "created" is missing or not a boolean, the
    // class is written as usual.
    if (created && created->is_boolean() && !created->get<bool>()) {
        const Document* create = Find(&c, "create");
        out += "  The object could not be created: " + (create ? FailureText(*create) : std::string("not available")) + "\n";
        return;
    }
    const Document* members = Find(&c, "members");
    if (members && members->is_object()) {
        // The values of a class start in one column, after its longest member name.
        std::size_t width = 34;
        // Names are padded to at least 34 columns, and a longer name widens the column for the
        // whole class with two spaces to spare: a name of 40 characters gives a width of 42. The
        // first pass has to finish before the second can write.
        for (const auto& m : members->items()) width = std::max(width, m.key().size() + 2);
        for (const auto& m : members->items()) {
            // IsHex decides from the class and member names how AnswerText shows the value. The
            // cells of lists below are written without that choice.
            out += "  " + Pad(m.key(), width) + OneLine(AnswerText(m.value(), IsHex(name, m.key()))) + "\n";
        }
    }
    if (const Document* lists = Find(&c, "lists")) {
        for (const auto& l : lists->items()) {
            const Document& t = l.value();
            out += "\n  " + Field(&t, "title") + " [" + Field(&t, "walk") + "]\n";
            const std::vector<Row> rows = Reader::Rows(&t);
            // A failed list gets its reason first, but the loop below still runs, so rows gathered
            // before the failure are not lost. "none found" is kept for a list that was read and
            // is empty.
            if (!Reader::ListOk(&t)) {
                const Document* start = Find(&t, "start");
                out += "    " + (start ? FailureText(*start) : std::string("not available")) + "\n";
            } else if (rows.empty()) {
                out += "    none found\n";
            }
            for (const Row& row : rows) {
                out += "    #" + std::to_string(row.index) + "\n";
                // A row without values still shows its number, so a gap in the data remains
                // visible.
                if (!row.values) continue;
                for (const auto& cell : row.values->items()) {
                    out += "      " + Pad(cell.key(), 30) + OneLine(AnswerText(cell.value())) + "\n";
                }
            }
        }
    }
    const Document* benchmarks = Find(&c, "benchmarks");
    if (benchmarks && benchmarks->is_object() && !benchmarks->empty()) {
        out += "\n  Benchmarks\n";
        for (const auto& b : benchmarks->items()) {
            std::string value = BenchmarkResult(b.value());
            const Document* seconds = Find(&b.value(), "seconds");
            // The time is added only when it was recorded as a number, for example " (took 2.5
            // s)".
            if (seconds && seconds->is_number()) {
                char took[32];
                std::snprintf(took, sizeof took, " (took %.1f s)", seconds->get<double>());
                value += took;
            }
            out += "    " + Pad(Field(&b.value(), "title") + " [" + b.key() + "]", 48) + value + "\n";
            if (const Document* extra = Find(&b.value(), "extra")) {
                for (const auto& e : extra->items()) out += "      " + Pad(e.key(), 42) + AnswerText(e.value()) + "\n";
            }
        }
    }
    if (const Document* notes = Find(&c, "notes")) {
        for (const Document& n : *notes) out += "  Note: " + TextOf(n) + "\n";
    }
}

// --replay: what the capture did not hold, at the end of the report.
std::string ReplayText(const Document& replay) {
    std::string out = "\nReplay of " + Field(&replay, "capture") + "\n";
    // The 2 stands for the line breaks before and after the heading. For a capture named "x" the
    // text is 13 characters long and the underline 11. This has to run before anything else is
    // added to `out`.
    out += std::string(out.size() - 2, '=') + "\n";
    auto list = [&](const char* key, const std::string& title) {
        // Each list gets its title with a count, or "none", before its items, so an empty list is
        // stated and not just left out.
        const Document& items = ArrayOf(&replay, key);
        out += "  " + title + ": " + (items.empty() ? "none" : std::to_string(items.size())) + "\n";
        for (const Document& i : items) out += "    " + TextOf(i) + "\n";
    };
    if (!Field(&replay, "error").empty()) out += "  The component could not replay it: " + Field(&replay, "error") + "\n";
    if (!Field(&replay, "list_error").empty()) out += "  Not known: " + Field(&replay, "list_error") + "\n";
    list("missing", "Asked for but not in the capture (answered as absent)");
    list("not_captured", "Areas the capture does not hold (answered as a machine without them)");
    list("this_pc", "Areas answered by this PC");
    return out;
}

}  // namespace

// Puts the header first, then the analysis, the classes in the report's order, and the replay's
// gaps last. Most optional parts are written only if their entry is there, so a report that was
// refused or cut short by a crash still gives readable text.
std::string TextReport(const Document& r) {
    const Document* consent = Find(&r, "consent");
    std::string out = "Fennodyne diagnostic report\n";
    out += "Generated:  " + Field(&r, "generated") + "\n";
    out += "Program:    " + Field(&r, "program") + "\n";
    const std::string module = Field(&r, "component");
    out += "Component:  " + (module.empty() ? std::string("(path unknown)") : module) + "\n";
    out += "Options:    " + OptionText(r) + "\n";
    out += "Consent:    " + Field(consent, "state") + ". " + Field(consent, "text") + "\n";
    if (!Field(consent, "note").empty()) out += "            " + Field(consent, "note") + "\n";
    if (const Document* baseline = Find(&r, "baseline")) {
        out += "Baseline:   " + Field(baseline, "file") + " (" + Field(baseline, "generated") + ")\n";
    }
    // Kept for the end of the function, where the same entry decides whether the replay's lists
    // are written.
    const Document* replay = Find(&r, "replay");
    if (replay) {
        out += "Replay:     the machine of the capture " + Field(replay, "capture");
        if (!Field(Find(replay, "index"), "made-at").empty()) out += ", made " + Field(Find(replay, "index"), "made-at");
        out += "; every answer is that machine's, not this PC's\n";
        out += "            Benchmarks: " + Field(replay, "benchmarks") + "\n";
    }
    if (const Document* notes = Find(&r, "notes")) {
        for (const Document& n : *notes) out += "Note:       " + TextOf(n) + "\n";
    }
    const std::string crash = Field(&r, "crash");
    if (!crash.empty()) out += "CRASH:      the process crashed in " + crash + "; nothing after it was gathered.\n";
    // The "summary" entry decides for both parts: without it, the findings are not written either.
    if (Find(&r, "summary")) out += "\n" + AnalysisText(r);
    if (const Document* classes = Find(&r, "classes")) {
        for (const auto& c : classes->items()) ClassText(out, c.key(), c.value());
    }
    if (Field(consent, "state") == "refused") out += "\nNothing was gathered.\n";
    if (replay) out += ReplayText(*replay);
    return out;
}

namespace {

// An added entry has no old value to show and a removed one no new value, so both are handled
// before the arrow form.
std::string ChangeText(const Change& ch) {
    if (ch.added) return "added: " + ch.after;
    if (ch.removed) return "removed (was " + ch.before + ")";
    return ch.before + " -> " + ch.after;
}

}  // namespace

// Writes the changes by category and then the benchmarks, with the old value before the new one
// throughout.
std::string ComparisonText(const Comparison& c, const std::string& beforeName, const std::string& afterName) {
    std::string out = "Fennodyne report comparison\n";
    out += "Old: " + beforeName + " (" + c.beforeGenerated + ")\n";
    out += "New: " + afterName + " (" + c.afterGenerated + ")\n";
    for (const char* category : kCategories) {
        out += std::string("\n") + category + "\n" + std::string(std::char_traits<char>::length(category), '-') + "\n";
        bool any = false;
        // Goes through all changes once for each category, so they need not be sorted; within a
        // category they keep the order they have in the comparison. A change whose category is not
        // in kCategories would not be printed.
        for (const Change& ch : c.changes) {
            if (ch.category != category) continue;
            any = true;
            out += "  " + ch.key + ": " + ChangeText(ch) + "\n";
        }
        // Every category has its heading, so one without changes says so.
        if (!any) out += "  no change\n";
    }
    out += "\nBenchmarks (ratio new / old)\n----------------------------\n";
    if (c.benchmarks.empty()) out += "  none in either report\n";
    for (const BenchmarkChange& b : c.benchmarks) {
        // The unit is written once, after the new value, and applies to both numbers.
        out += "  " + Pad(b.key, 24) + Pad(RatioText(b), 10) + b.before + " -> " + b.after + " " + b.unit + "\n";
    }
    return out;
}

}  // namespace fndreport
