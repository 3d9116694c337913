// The report's one document. Gathering fills it; the summary, the findings and the comparison
// read it and add to it; the writers turn it into report.txt, report.json and report.html.
// report.json is this document as it stands, so a report read back from disk is the same
// document as the one a run has just gathered. Portable C++ (no Windows headers).
//
// An answer is {"type", "status": "ok" | "not available" | "skipped", "value" | "hresult" ...}.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace fndreport {

// Objects keep their members in the order they were added, as report.json shows them.
using Document = nlohmann::ordered_json;

// The version of report.json's layout; --compare and --baseline read only this version.
constexpr int kReportFormat = 2;
// The "report" member of every report.json.
constexpr const char* kReportTitle = "Fennodyne diagnostic report";

// The member `key` of an object; null when `object` is null, no object or has no such member.
const Document* Find(const Document* object, const std::string& key);
// A text member, or "" when there is none.
std::string Field(const Document* object, const char* key);

// The array member `key`, or an empty array when it is missing or no array.
const Document& ArrayOf(const Document* object, const std::string& key);
// A value as text: a string as it is, anything else as its JSON.
std::string TextOf(const Document& value);

bool IsOk(const Document* answer);
// Why there is no value: "not gathered", "not available (E_NOTIMPL)", "skipped (--quick)".
std::string Missing(const Document* answer);
// The value of an answer that is ok, plainly: a whole number without decimals.
std::string Plain(const Document* answer);
// Plain, or "(empty)" for a blank text, or why there is no value.
std::string Shown(const Document* answer);
bool NumberOf(const Document* answer, double& out);
// A number as the summary writes it when no unit says better: 12, 0.5, 1.235e+06.
std::string PlainNumber(double v);

// One row of a walked list.
struct Row {
    int index = 0;
    const Document* values = nullptr;
    const Document* Cell(const std::string& column) const { return Find(values, column); }
};

// Reads classes, members and lists out of a report document.
class Reader {
public:
    explicit Reader(const Document& doc) : doc_(doc) {}
    const Document* Class(const std::string& c) const;
    // "sys.make" or "sys.WindowsVersion("FullName")": the member answer. An item of
    // WindowsVersion that the report did not read, because the list of items ("*") failed,
    // answers as that list did.
    const Document* Get(const std::string& source) const;
    // A walked list, or null when the class or the list is not in the report.
    const Document* List(const std::string& c, const std::string& id) const;
    // A benchmark's entry ({"title", "unit", "result", ...}), or null.
    const Document* Benchmark(const std::string& c, const std::string& member) const;
    static bool ListOk(const Document* list);
    // Why a list has no rows to read.
    static std::string ListMissing(const Document* list);
    static std::vector<Row> Rows(const Document* list);
    const Document& doc() const { return doc_; }

private:
    const Document& doc_;
};

// True when `doc` is a report.json of this format; otherwise `error` says what it is not.
bool IsReport(const Document& doc, std::string* error);

// Reads and checks a report file: false with a message ("X cannot be read", "X is not a
// Fennodyne report (not JSON: ...)", "X is a report of format 1; ...").
bool LoadReport(const std::string& path, Document& doc, std::string* error);

}  // namespace fndreport
