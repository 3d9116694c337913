// The field-by-field comparison of two reports, and the fields that depend on the moment.
#include "report_check.h"

#include <algorithm>

namespace fndreplay {
namespace {

// "VENDOR EAX EBX ECX EDX": the first two digits of EBX are the initial APIC ID, the number of
// the processor that happened to run the instruction.
std::string WithoutApicId(const std::string& value) {
    std::string out = value;
    const std::size_t first = out.find(' ');
    const std::size_t at = first == std::string::npos ? first : out.find(' ', first + 1);
    if (at != std::string::npos && at + 2 < out.size()) out.replace(at + 1, 2, "..");
    return out;
}

}  // namespace

// The fields a report made at another moment of the same machine answers differently. Each
// is a JSON Pointer pattern ('*' stands for any text within one segment).
const std::vector<MomentField>& MomentFields() {
    static const std::vector<MomentField> fields = {
        {"/generated", "the time the report was made", nullptr},
        {"/program", "the program that made the report (fndreport, fndreplay)", nullptr},
        {"/component", "the path of the component's file where the report was made", nullptr},
        {"/replay", "the replay's own section: what the capture lacked", nullptr},
        {"/classes/*/benchmarks/*/result", "a benchmark's result, stored as measured", nullptr},
        {"/classes/*/benchmarks/*/seconds", "a benchmark's duration", nullptr},
        {"/classes/*/benchmarks/*/extra", "a benchmark's companion result, stored as measured", nullptr},
        {"/classes/cpu/members/ClockFrequency", "the clock as measured against the timer in that run", nullptr},
        {"/classes/cpu/members/CpuInfo(\"Cpuid1\")", "compared without the initial APIC ID (the processor that ran CPUID)",
         WithoutApicId},
        {"/classes/disk/members/Used", "the drive's used space at that moment", nullptr},
        {"/classes/disk/members/Free", "the drive's free space at that moment", nullptr},
        {"/classes/disk/members/TempFileUsage", "the temporary folder's size at that moment", nullptr},
        {"/classes/disk/lists/drives/rows/*/values/Free", "each drive's free space at that moment", nullptr},
        {"/classes/sys/members/RunningApps", "the programs running at that moment", nullptr},
        {"/classes/sys/members/FreeSystemResources(*)", "the free system resources at that moment (load)", nullptr},
        {"/classes/sys/lists/applications/rows/*/values/Running", "whether the program ran at that moment", nullptr},
        {"/classes/sys/lists/applications/rows/*/values/LastAccessed", "when the program's file was last read", nullptr},
    };
    return fields;
}

namespace {

std::vector<std::string> Segments(const std::string& pointer) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < pointer.size() && pointer[at] == '/') {
        const std::size_t next = pointer.find('/', at + 1);
        out.push_back(pointer.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        if (next == std::string::npos) break;
        at = next;
    }
    return out;
}

// `text` against `pattern`, where '*' stands for any run of characters.
bool Glob(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') {
        for (const char* t = text;; ++t) {
            if (Glob(pattern + 1, t)) return true;
            if (*t == '\0') return false;
        }
    }
    return *pattern == *text && Glob(pattern + 1, text + 1);
}

bool Matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path) {
    if (pattern.size() != path.size()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!Glob(pattern[i].c_str(), path[i].c_str())) return false;
    }
    return true;
}

std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// A summary line's or a finding's source ("disk.Free", "sys.AppDetailValue (FileName, RunFrom)")
// as the pointer of the member it names.
std::string SourcePointer(const std::string& source) {
    const std::size_t dot = source.find('.');
    if (dot == std::string::npos) return std::string();
    std::string member = source.substr(dot + 1);
    const std::size_t space = member.find(' ');
    if (space != std::string::npos) member.resize(space);
    return "/classes/" + Escape(source.substr(0, dot)) + "/members/" + Escape(member);
}

bool DerivedPlace(const std::vector<std::string>& path) {
    static const std::vector<std::string> line = {"summary", "*", "lines", "*"}, finding = {"findings", "*"};
    return Matches(line, path) || Matches(finding, path);
}

// The moment member a summary line or a finding is made from, or "".
std::string MadeFromMoment(const Json& node) {
    if (!node.is_object() || !node.contains("sources") || !node["sources"].is_array()) return std::string();
    for (const Json& s : node["sources"]) {
        if (!s.is_string()) continue;
        const MomentField* f = MomentFieldOf(SourcePointer(s.get<std::string>()));
        if (f && !f->mask) return s.get<std::string>();
    }
    return std::string();
}

const char* Kind(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "boolean";
    if (v.is_number_float()) return "number with a fraction";
    if (v.is_number()) return "whole number";
    if (v.is_string()) return "text";
    if (v.is_array()) return "array";
    return "object";
}

class Comparer {
public:
    CheckResult result;

    // The keys of an object in their order, without those of moment fields.
    static std::vector<std::string> Keys(const Json& object, const std::string& pointer) {
        std::vector<std::string> out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const MomentField* f = MomentFieldOf(pointer + "/" + Escape(it.key()));
            if (!f || f->mask) out.push_back(it.key());
        }
        return out;
    }

    // `mask`: the mask of a moment field above, applied to the texts under it.
    void Node(const Json* a, const Json* b, const std::string& pointer, std::vector<std::string>& path,
              std::string (*mask)(const std::string&) = nullptr) {
        const MomentField* moment = MomentFieldOf(pointer);
        if (moment && moment->mask) mask = moment->mask;
        if (moment && !moment->mask) {
            result.notCompared.push_back(pointer);
            return;
        }
        if (DerivedPlace(path) && (!MadeFromMoment(a ? *a : Json()).empty() || !MadeFromMoment(b ? *b : Json()).empty())) {
            result.notCompared.push_back(pointer);
            return;
        }
        if (!a || !b) {
            result.differences.push_back({pointer, a ? "missing" : "extra", a ? a->dump() : "", b ? b->dump() : ""});
            return;
        }
        if (a->is_object() && b->is_object()) {
            // The order of the members is the order the report shows them in.
            const std::vector<std::string> first = Keys(*a, pointer), second = Keys(*b, pointer);
            if (first != second && std::is_permutation(first.begin(), first.end(), second.begin(), second.end())) {
                result.differences.push_back({pointer, "order differs", Json(first).dump(), Json(second).dump()});
            }
            for (auto it = a->begin(); it != a->end(); ++it) {
                path.push_back(it.key());
                Node(&it.value(), b->contains(it.key()) ? &(*b)[it.key()] : nullptr, pointer + "/" + Escape(it.key()), path, mask);
                path.pop_back();
            }
            for (auto it = b->begin(); it != b->end(); ++it) {
                if (a->contains(it.key())) continue;
                path.push_back(it.key());
                Node(nullptr, &it.value(), pointer + "/" + Escape(it.key()), path, mask);
                path.pop_back();
            }
            return;
        }
        if (a->is_array() && b->is_array()) {
            const std::size_t n = std::max(a->size(), b->size());
            for (std::size_t i = 0; i < n; ++i) {
                path.push_back(std::to_string(i));
                Node(i < a->size() ? &(*a)[i] : nullptr, i < b->size() ? &(*b)[i] : nullptr, pointer + "/" + path.back(),
                     path, mask);
                path.pop_back();
            }
            return;
        }
        ++result.compared;
        if (std::string(Kind(*a)) != Kind(*b)) {
            result.differences.push_back({pointer, "type differs", a->dump(), b->dump()});
            return;
        }
        bool same = *a == *b;
        if (!same && mask && a->is_string()) {
            same = mask(a->get<std::string>()) == mask(b->get<std::string>());
        }
        if (!same) result.differences.push_back({pointer, "differs", a->dump(), b->dump()});
    }
};

}  // namespace

const MomentField* MomentFieldOf(const std::string& pointer) {
    const std::vector<std::string> path = Segments(pointer);
    for (const MomentField& f : MomentFields()) {
        if (Matches(Segments(f.pattern), path)) return &f;
    }
    return nullptr;
}

CheckResult CompareReports(const Json& first, const Json& second) {
    Comparer c;
    std::vector<std::string> path;
    c.Node(&first, &second, "", path);
    return c.result;
}

std::string DifferenceText(const Difference& d, const std::string& firstLabel, const std::string& secondLabel) {
    const std::string path = d.path.empty() ? "/" : d.path;
    if (d.what == "missing") return path + ": " + firstLabel + " " + d.first + ", " + secondLabel + " has none";
    if (d.what == "extra") return path + ": " + firstLabel + " has none, " + secondLabel + " " + d.second;
    const std::string what = d.what == "differs" ? "" : " (" + d.what + ")";
    return path + what + ": " + firstLabel + " " + d.first + ", " +
           secondLabel + " " + d.second;
}

}  // namespace fndreplay
