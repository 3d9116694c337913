// Two report.json documents compared field by field: every path of the one against the same
// path of the other, except the fields that depend on the moment the report was made (the
// table of kMomentFields, the one place they are named; tests/data/README.md lists them for
// the corpus). A field the table names is not compared, and neither is a summary line or a
// finding whose sources name such a member: its text is made from it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fndreplay {

using Json = nlohmann::ordered_json;

// One field that depends on the moment: a JSON Pointer pattern whose segments may hold '*'
// (any run of characters within the segment), and why it is not compared. `mask`, when set,
// makes the field compared after it: the part of the value that depends on the moment is
// replaced in both values.
struct MomentField {
    const char* pattern;
    const char* why;
    std::string (*mask)(const std::string& value);
};
const std::vector<MomentField>& MomentFields();

// The moment field that `pointer` ("/classes/disk/members/Free") falls under, or null.
const MomentField* MomentFieldOf(const std::string& pointer);

struct Difference {
    std::string path;   // JSON Pointer
    std::string what;   // "differs", "type differs", "order differs" (of an object's keys), "missing", "extra"
    std::string first;  // the value in the first document (JSON), "" when missing there
    std::string second;
};

struct CheckResult {
    std::vector<Difference> differences;
    int compared = 0;                          // leaves compared
    std::vector<std::string> notCompared;      // pointers left out as moment-dependent
    bool same() const { return differences.empty(); }
};

// `first` and `second` field by field. Objects compare by their keys, and the order of the
// keys as well (the order the report shows its members in); arrays element by element; a
// number compares equal to a number of the same kind (whole or with a fraction) and value only.
CheckResult CompareReports(const Json& first, const Json& second);

// One line per difference: "PATH: FIRST_LABEL VALUE, SECOND_LABEL VALUE".
std::string DifferenceText(const Difference& d, const std::string& firstLabel, const std::string& secondLabel);

}  // namespace fndreplay
