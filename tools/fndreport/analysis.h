// What a support technician reads first: the summary of the machine, the findings computed
// from the component's answers, and the comparison of two reports of the same PC. Everything
// here works on the report's own JSON document (report.json), so the program computes it from
// the run it has just made as well as from two files on disk. Portable C++.
#pragma once

#include <string>
#include <vector>

#include "json_value.h"

namespace fndreport {

// The version of report.json's layout; --compare reads only this version.
constexpr int kReportFormat = 2;
// The "report" member of every report.json.
constexpr const char* kReportTitle = "Fennodyne diagnostic report";

struct SummaryLine {
    std::string label;
    std::string value;                 // what to show; for a missing answer, why it is missing
    bool known = false;                // the value came from answers that gave one
    std::vector<std::string> sources;  // the members behind it: "sys.make"
};

struct SummarySection {
    std::string id;     // machine, windows, processor, memory, drives, disks, display, optical, sound, benchmarks
    std::string title;  // "Machine"
    std::vector<SummaryLine> lines;
};

enum class Verdict { Found, Clear, Unjudged };
const char* VerdictName(Verdict v);  // "found", "clear", "could not be judged"

struct Finding {
    std::string id;     // device-problems, flags, restricted-zone, low-free-space, recycle-bin, temp-folder, ...
    std::string title;  // "Devices with a problem code"
    Verdict verdict = Verdict::Unjudged;
    std::string text;                  // one sentence: what was found, that nothing was, or why not judged
    std::vector<std::string> details;  // one line per device, bit, drive, program ...
    std::vector<std::string> sources;  // the answers that gave it
};

struct Analysis {
    std::vector<SummarySection> summary;
    std::vector<Finding> findings;
};

// Summary and findings of a report document (the whole report.json).
Analysis Analyze(const JsonValue& report);

// The analysis as text (the head of report.txt), as HTML (the head of report.html; the page's
// style sheet has the classes it uses) and as the JSON members "summary" and "findings".
std::string AnalysisText(const Analysis& a);
std::string AnalysisHtml(const Analysis& a);
std::string SummaryJson(const Analysis& a);
std::string FindingsJson(const Analysis& a);

// --- comparison of two reports ----------------------------------------------------------------

struct Change {
    std::string category;  // Hardware, Software, Settings
    std::string key;       // sys.flags, sys.applications[C:\X\app.exe].Version
    std::string before;    // empty with `added`
    std::string after;     // empty with `removed`
    bool added = false;
    bool removed = false;
};

struct BenchmarkChange {
    std::string key;    // cpu.IntSpeed
    std::string title;  // integer benchmark, Dhrystone 2.1
    std::string unit;
    std::string before, after;  // the results as shown
    bool hasRatio = false;
    double ratio = 0.0;  // new / old
};

struct Comparison {
    std::string beforeGenerated, afterGenerated;
    std::vector<Change> changes;  // in category order, then in report order
    std::vector<BenchmarkChange> benchmarks;
};

// True when `doc` is a report.json of this format; otherwise `error` says what it is not.
bool IsReport(const JsonValue& doc, std::string* error);
Comparison Compare(const JsonValue& before, const JsonValue& after);
std::string ComparisonText(const Comparison& c, const std::string& beforeName, const std::string& afterName);
std::string ComparisonHtml(const Comparison& c, const std::string& beforeName, const std::string& afterName);

// Text for HTML: & < > " ' escaped, line feeds as <br>.
std::string HtmlEscape(const std::string& text);

}  // namespace fndreport
