// The comparison of two reports of the same PC: what changed (hardware, software, settings),
// and each benchmark as a ratio new / old.
#include <cstdio>
#include <map>
#include <set>

#include "analysis.h"
#include "format.h"

namespace fndreport {
namespace {

// sys members that describe the installed software; the other sys members not listed as
// hardware are settings.
const std::set<std::string> kSoftware = {
    "OSVersion", "OSProductType", "WindowsInstallDate", "InstalledApps", "RunningApps", "BHOs", "AureateVersion",
    "FilePath(0)", "FileName", "FileVersion", "FileProductName", "FileCompanyName", "FileDescription", "FileSize",
    "FileTime", "OfficeSecurityCheck", "ControlBuild",
};
const std::set<std::string> kSysHardware = {
    "comp_name", "make", "model", "serial", "PSN", "BIOS", "BIOSID", "BUS", "isLaptop", "NMonitors",
};
const std::set<std::string> kSysHardwareLists = {"devices", "monitors"};

// disk members that describe folders and caches the user sets, not the drive.
const std::set<std::string> kDiskSettings = {
    "TempPath", "TempFileUsage", "ieCachePath", "ieCacheCurrent", "ieCacheMax", "nsCachePath", "nsCacheCurrent",
    "nsCacheMax", "RecycleMaxPct", "TypicalRole",
};

std::string Category(const std::string& cls, const std::string& member, const std::string& list) {
    if (cls == "disk" && kDiskSettings.count(member)) return "Settings";
    if (cls != "sys") return cls == "email" ? "Settings" : "Hardware";
    if (!list.empty()) {
        if (kSysHardwareLists.count(list) || list.compare(0, 7, "smbios_") == 0) return "Hardware";
        return "Software";
    }
    if (member.compare(0, 14, "WindowsVersion") == 0 || kSoftware.count(member)) return "Software";
    if (kSysHardware.count(member)) return "Hardware";
    return "Settings";
}

struct Flat {
    std::string category;
    std::string value;
};

// Every answer of a report under a stable key, in report order.
void Flatten(const Document& doc, std::vector<std::string>& order, std::map<std::string, Flat>& values) {
    auto put = [&](const std::string& key, const std::string& category, const Document* a) {
        if (!values.count(key)) order.push_back(key);
        values[key] = {category, Shown(a)};
    };
    const Document* classes = Find(&doc, "classes");
    if (!classes || !classes->is_object()) return;
    for (const auto& c : classes->items()) {
        const std::string& cls = c.key();
        if (const Document* members = Find(&c.value(), "members")) {
            for (const auto& m : members->items()) put(cls + "." + m.key(), Category(cls, m.key(), ""), &m.value());
        }
        const Document* lists = Find(&c.value(), "lists");
        if (!lists) continue;
        for (const auto& l : lists->items()) {
            const std::string category = Category(cls, "", l.key());
            if (Field(&l.value(), "status") != "ok") {
                put(cls + "." + l.key(), category, Find(&l.value(), "start"));
                continue;
            }
            // Rows are keyed by what they describe (their first two cells), not by position,
            // so that one item more or less does not shift every later row.
            std::map<std::string, int> seen;
            for (const Row& row : Reader::Rows(&l.value())) {
                if (!row.values || !row.values->is_object()) continue;
                std::string name;
                int cells = 0;
                for (const auto& cell : row.values->items()) {
                    if (cells++ == 2) break;
                    name += (name.empty() ? "" : " / ") + Shown(&cell.value());
                }
                if (name.empty()) name = "#" + std::to_string(row.index);
                int n = ++seen[name];
                if (n > 1) name += " #" + std::to_string(n);
                for (const auto& cell : row.values->items()) {
                    put(cls + "." + l.key() + "[" + name + "]." + cell.key(), category, &cell.value());
                }
            }
        }
    }
}

struct BenchFlat {
    std::string title, unit;
    const Document* result = nullptr;
};

void Benchmarks(const Document& doc, std::vector<std::string>& order, std::map<std::string, BenchFlat>& out) {
    const Document* classes = Find(&doc, "classes");
    if (!classes || !classes->is_object()) return;
    for (const auto& c : classes->items()) {
        const Document* list = Find(&c.value(), "benchmarks");
        if (!list || !list->is_object()) continue;
        for (const auto& b : list->items()) {
            std::string key = c.key() + "." + b.key();
            if (!out.count(key)) order.push_back(key);
            out[key] = {Field(&b.value(), "title"), Field(&b.value(), "unit"), Find(&b.value(), "result")};
        }
    }
}

// A benchmark result as people read it: "27,106", "12.3"; a failure says why.
std::string Result(const Document* a) {
    const std::string number = a ? Measured(*a) : std::string();
    return number.empty() ? Shown(a) : number;
}

}  // namespace

std::string RatioText(const BenchmarkChange& b) {
    if (!b.hasRatio) return "no ratio";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", b.ratio);
    return text;
}

std::vector<BenchmarkChange> CompareBenchmarks(const Document& before, const Document& after) {
    std::vector<std::string> benchB, benchA;
    std::map<std::string, BenchFlat> bb, ba;
    Benchmarks(before, benchB, bb);
    Benchmarks(after, benchA, ba);
    for (const std::string& key : benchB) {
        if (!ba.count(key)) benchA.push_back(key);
    }
    std::vector<BenchmarkChange> out;
    for (const std::string& key : benchA) {
        const BenchFlat* o = bb.count(key) ? &bb[key] : nullptr;
        const BenchFlat* n = ba.count(key) ? &ba[key] : nullptr;
        BenchmarkChange ch;
        ch.key = key;
        ch.title = n ? n->title : o->title;
        ch.unit = n ? n->unit : o->unit;
        ch.before = o ? Result(o->result) : "not in the report";
        ch.after = n ? Result(n->result) : "not in the report";
        ch.hasBefore = o && NumberOf(o->result, ch.beforeValue);
        ch.hasAfter = n && NumberOf(n->result, ch.afterValue);
        if (ch.hasBefore && ch.hasAfter && ch.beforeValue != 0) {
            ch.hasRatio = true;
            ch.ratio = ch.afterValue / ch.beforeValue;
        }
        out.push_back(ch);
    }
    return out;
}

Comparison Compare(const Document& before, const Document& after) {
    Comparison c;
    c.beforeGenerated = Field(&before, "generated");
    c.afterGenerated = Field(&after, "generated");
    std::vector<std::string> orderB, orderA;
    std::map<std::string, Flat> b, a;
    Flatten(before, orderB, b);
    Flatten(after, orderA, a);
    std::vector<Change> all;
    for (const std::string& key : orderA) {
        auto old = b.find(key);
        if (old == b.end()) {
            all.push_back({a[key].category, key, "", a[key].value, true, false});
        } else if (old->second.value != a[key].value) {
            all.push_back({a[key].category, key, old->second.value, a[key].value, false, false});
        }
    }
    for (const std::string& key : orderB) {
        if (!a.count(key)) all.push_back({b[key].category, key, b[key].value, "", false, true});
    }
    for (const char* category : kCategories) {
        for (const Change& ch : all) {
            if (ch.category == category) c.changes.push_back(ch);
        }
    }
    c.benchmarks = CompareBenchmarks(before, after);
    return c;
}

}  // namespace fndreport
