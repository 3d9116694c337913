// What a support technician reads first: the summary of the machine and the findings computed
// from the component's answers, and the comparison of two reports of the same PC. Each reads
// the report document, the one a run has just gathered or one read back from report.json.
// Portable C++.
#pragma once

#include <string>
#include <vector>

#include "document.h"

namespace fndreport {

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

// summary.cpp and findings.cpp: the summary and the findings of a report document.
std::vector<SummarySection> Summarise(const Document& report);
std::vector<Finding> Judge(const Document& report);
Analysis Analyze(const Document& report);
// The analysis as the document's members "summary" and "findings".
Document SummaryDocument(const Analysis& a);
Document FindingsDocument(const Analysis& a);
// Adds "summary" and "findings" to a gathered report.
void AddAnalysis(Document& report);

// --- compare.cpp: two reports of the same PC -------------------------------------------------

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
    bool hasBefore = false, hasAfter = false;
    double beforeValue = 0.0, afterValue = 0.0;  // the results, when they are numbers
    bool hasRatio = false;
    double ratio = 0.0;  // new / old
};

struct Comparison {
    std::string beforeGenerated, afterGenerated;
    std::vector<Change> changes;  // in category order, then in report order
    std::vector<BenchmarkChange> benchmarks;
};

constexpr const char* kCategories[] = {"Hardware", "Software", "Settings"};

Comparison Compare(const Document& before, const Document& after);
// "1.042", or "no ratio" when either result is no number (or the old one is 0).
std::string RatioText(const BenchmarkChange& b);
// Only the benchmarks, each the new result beside the old one: the page's baseline bars.
std::vector<BenchmarkChange> CompareBenchmarks(const Document& before, const Document& after);

}  // namespace fndreport
