/*
 * Turns the JSON text of a report into rows and keys ready to be stored, and compares two parsed
 * reports. ReadReport refuses a body step by step, then reads the machine's identity, derives its
 * key with MachineKey, gathers summary, findings and benchmarks, and hashes a canonical form of
 * the whole document. Compare flattens both reports into maps from a key to its displayed text and
 * lists where those texts differ. Both paths reach into the document through Member, which passes
 * null along, and word their answers through Shown, so a missing answer reads the same in a stored
 * benchmark row and in a comparison.
 */
#include "report_doc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace fndfleet {
namespace {

// A null object, a value that is not an object and an absent key all give null, so lookups can be
// nested without a check at each step. The pointer leads into the document itself and holds only
// while that document lives and is not changed.
const Json* Member(const Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

// An absent key, a value of another type and an empty string all come back as "", so a caller that
// must tell them apart has to use Member.
std::string Text(const Json* object, const char* key) {
    const Json* v = Member(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Text that goes into a database column: no NUL (PostgreSQL's text cannot hold one).
std::string Clean(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

std::string Trim(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    // The search from the end cannot fail here, because a non-blank character was already found.
    // For "  ab " b is 2 and e is 3, which gives a length of 2.
    const std::size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 become where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Number(double v) {
    char buffer[48];
    // Whole numbers below 1e15 print in full, without an exponent; the rest keep four significant
    // digits, so 0.123456 becomes "0.1235". Compare works on these texts, so a difference beyond
    // the fourth digit of a fraction does not count as a change.
    if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.4g", v);
    }
    return buffer;
}

bool IsOk(const Json* a) { return Text(a, "status") == "ok"; }

// Words why an answer has no value. A skipped one carries its reason, an unavailable one its error
// name or, failing that, its hresult, and an unknown status falls through to the bare "not
// available".
std::string Missing(const Json* a) {
    if (!a || !a->is_object()) return "not gathered";
    const std::string status = Text(a, "status");
    if (status == "skipped") return "skipped (" + Text(a, "reason") + ")";
    if (status == "not available") {
        const std::string name = Text(a, "error");
        return "not available (" + (name.empty() ? Text(a, "hresult") : name) + ")";
    }
    return "not available";
}

// The text of an ok answer, "" when it has none.
std::string Plain(const Json* a) {
    const Json* v = Member(a, "value");
    // A date prefers its ready-made text over the raw value. The status is not looked at here, so
    // callers test IsOk first; arrays and objects give "".
    if (Text(a, "type") == "DATE" && !Text(a, "text").empty()) return Text(a, "text");
    if (!v || v->is_null()) return "";
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number()) return Number(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    return "";
}

// The value of an ok answer with text, trimmed; "" otherwise.
std::string Value(const Json* a) { return IsOk(a) ? Clean(Trim(Plain(a))) : std::string(); }

const Json* Class(const Json& doc, const char* name) { return Member(Member(&doc, "classes"), name); }

// Gives the cells of the list's first row, or null when the list is absent, has no rows or the row
// has no cells; Member and Value accept that null.
const Json* FirstRow(const Json* cls, const char* list) {
    const Json* l = Member(Member(cls, "lists"), list);
    const Json* rows = Member(l, "rows");
    if (!rows || !rows->is_array() || rows->empty()) return nullptr;
    return Member(&(*rows)[0], "values");
}

// The answers of the sys members come first, and the firmware table only fills a make or model
// that is still empty. A serial number or UUID that is merely a placeholder is left empty, which
// is what MachineKey relies on to choose between a strong and a weak key.
Identity ReadIdentity(const Json& doc) {
    Identity id;
    const Json* sys = Class(doc, "sys");
    const Json* members = Member(sys, "members");
    id.computerName = Value(Member(members, "comp_name"));
    id.make = Value(Member(members, "make"));
    id.model = Value(Member(members, "model"));
    id.bios = Value(Member(members, "BIOS"));
    id.biosId = Value(Member(members, "BIOSID"));
    id.windows = Value(Member(members, "WindowsVersion(\"FullName\")"));
    if (id.windows.empty()) id.windows = Value(Member(members, "OSVersion"));
    const Json* system = FirstRow(sys, "smbios_system");
    if (id.make.empty()) id.make = Value(Member(system, "Manufacturer"));
    if (id.model.empty()) id.model = Value(Member(system, "Product Name"));
    const std::string uuid = Value(Member(system, "UUID"));
    // A placeholder UUID is shared by many machines; keeping it would let it count as strong
    // identification in MachineKey.
    if (!IsPlaceholder(uuid)) id.uuid = uuid;
    // The serial number the component answers, else the first real one of the firmware tables.
    std::vector<std::string> serials = {Value(Member(members, "serial")), Value(Member(system, "Serial Number")),
                                        Value(Member(FirstRow(sys, "smbios_chassis"), "Serial Number")),
                                        Value(Member(FirstRow(sys, "smbios_baseboard"), "Serial Number"))};
    for (const std::string& s : serials) {
        if (!IsPlaceholder(s)) {
            id.serial = s;
            break;
        }
    }
    return id;
}

// The canonical text of a value: the hash of the same report does not depend on its layout.
void Canonical(const Json& v, std::string& out) {
    if (v.is_object()) {
        // Sorting pointers avoids copying the subtrees. {"b":1,"a":[2]} and {"a":[2],"b":1} both
        // come out as {"a":[2],"b":1}, while array elements keep their order because it is part of
        // the value.
        std::vector<std::pair<std::string, const Json*>> items;
        for (auto it = v.begin(); it != v.end(); ++it) items.push_back({it.key(), &it.value()});
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out += ',';
            // Dumping the key as a JSON string adds the quotes and escapes, so a key containing a
            // quote or colon cannot blur into its neighbours.
            out += Json(items[i].first).dump();
            out += ':';
            Canonical(*items[i].second, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            Canonical(v[i], out);
        }
        out += ']';
    } else {
        out += v.dump();
    }
}

// How deep arrays and objects nest, outside strings; stops counting past `limit`.
int Depth(const std::string& body, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string
            // and brackets in the rest of it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // One level past the limit settles the answer, so the rest of the body need not be
            // scanned; the result is then limit + 1, not the true depth.
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Bounds the recursion of Canonical, which goes one call deeper per level. A body nested 64 deep
// passes and one nested 65 deep is refused.
constexpr int kMaxDepth = 64;

}  // namespace

// Writes each byte as two lower-case digits, high half first, so 0xA7 becomes "a7" and the 32-byte
// digest gives 64 characters.
std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Gives a text in every case: the reason for a missing answer, "(empty)" for a blank one, else the
// value untrimmed. Compare depends on this, since an answer that goes from a value to skipped then
// shows up as a change.
std::string Shown(const Json* a) {
    if (!IsOk(a)) return Missing(a);
    const std::string text = Plain(a);
    return text.find_first_not_of(" \t\r\n") == std::string::npos ? "(empty)" : text;
}

// The value is trimmed and lower-cased before the lookup, so entries in kWords must be lower case
// to match. An empty value counts as a placeholder too.
bool IsPlaceholder(const std::string& value) {
    std::string v = Lower(Trim(value));
    if (v.empty()) return true;
    static const std::set<std::string> kWords = {
        "to be filled by o.e.m.", "to be filled by oem", "default string", "system serial number",
        "not specified", "not applicable", "none", "n/a", "na", "oem", "o.e.m.", "unknown", "invalid",
        "chassis serial number", "base board serial number", "serial number", "not available", "123456789",
        "0123456789", "1234567890", "xxxxxxxxxx", "filled by oem", "system product name",
        // a UUID many boards ship with
        "03000200-0400-0500-0006-000700080009", "03000200040005000006000700080009",
    };
    if (kWords.count(v)) return true;
    // Only zeros, only F, only blanks, dashes or dots: nothing identifies the machine.
    bool allZero = true, allF = true;
    // Separators are passed over, so "0000-0000" leaves allZero standing and "----" leaves both
    // flags standing. "00FF" clears both and counts as a real value.
    for (char c : v) {
        if (c == '-' || c == ' ' || c == '.' || c == '{' || c == '}') continue;
        if (c != '0') allZero = false;
        if (c != 'f') allF = false;
    }
    return allZero || allF;
}

// The key is a hash of this exact text, so changing a label, the field order or the normalising
// gives known machines new keys. The two kinds start with different first lines, which keeps a
// weak key's text from ever equalling a strong one's.
std::string MachineKey(const Identity& id, bool* strong) {
    auto norm = [](const std::string& s) { return Lower(Trim(s)); };
    std::string uuid;
    // Keeps only the hex digits, so braces, dashes and letter case do not matter: "{4C4C-00}"
    // becomes "4c4c00".
    for (char c : norm(id.uuid)) {
        if (std::isxdigit(static_cast<unsigned char>(c))) uuid += c;
    }
    const bool hasStrong = !uuid.empty() || !id.serial.empty();
    if (strong) *strong = hasStrong;
    std::string material;
    if (hasStrong) {
        // The computer name is left out here, so renaming a machine that has a UUID or serial
        // number keeps its key.
        material = "fleet machine 1\nmake=" + norm(id.make) + "\nmodel=" + norm(id.model) + "\nuuid=" + uuid +
                   "\nserial=" + norm(id.serial) + "\n";
    } else {
        // Without a UUID or serial number the computer name has to help tell machines apart. A
        // rename or a changed BIOS text therefore gives a new key, and like machines with the same
        // name share one.
        material = "fleet machine 1 weak\nmake=" + norm(id.make) + "\nmodel=" + norm(id.model) + "\nbios=" +
                   norm(id.bios) + "\nbiosid=" + norm(id.biosId) + "\nname=" + norm(id.computerName) + "\n";
    }
    // Keeps the first 32 hex digits, which is 128 bits of the digest.
    return Sha256Hex(material).substr(0, 32);
}

// Returns nothing and fills refusal when a check fails; on success refusal is left as the caller
// passed it. The checks run from the cheapest to the most detailed, and the reading below them
// relies on the shapes they have established.
std::optional<Ingest> ReadReport(const std::string& body, std::size_t maxBytes, Refusal& refusal) {
    auto refuse = [&](int status, const std::string& message) {
        refusal.status = status;
        refusal.message = message;
        return std::nullopt;
    };
    if (body.size() > maxBytes) {
        return refuse(413, "the report is " + std::to_string(body.size()) + " bytes; this server takes at most " +
                               std::to_string(maxBytes));
    }
    // Has to come before the parsed document is walked, because Canonical recurses once per level.
    if (Depth(body, kMaxDepth) > kMaxDepth) {
        return refuse(400, "the body nests deeper than " + std::to_string(kMaxDepth) + " levels: not a report");
    }
    Json doc;
    try {
        doc = Json::parse(body);
    } catch (const std::exception& e) {
        std::string what = e.what();
        // The parser's message is cut to 200 characters to keep the answer short.
        return refuse(400, "the body is not JSON (" + what.substr(0, 200) + ")");
    }
    // The order of the tests matters: the last one dereferences Member's result, which the test
    // before it has shown not to be null.
    if (!doc.is_object() || Text(&doc, "report") != kReportTitle || !Member(&doc, "classes") ||
        !Member(&doc, "classes")->is_object()) {
        return refuse(400, "the body is not a Fennodyne report");
    }
    const Json* format = Member(&doc, "format_version");
    if (!format || !format->is_number()) {
        return refuse(400, "the report has no format_version; this server takes format " +
                               std::to_string(kReportFormat));
    }
    // Compared as a double, so a fractional version is refused and not rounded down to one that
    // fits.
    if (format->get<double>() != kReportFormat) {
        return refuse(400, "the report is of format " + Number(format->get<double>()) +
                               "; this server takes format " + std::to_string(kReportFormat));
    }
    const Json* gathered = Member(&doc, "gathered");
    // Only an explicit false refuses the report; an absent or non-boolean "gathered" lets it
    // through.
    if (gathered && gathered->is_boolean() && !gathered->get<bool>()) {
        return refuse(400, "the report gathered nothing (the person at the PC did not agree)");
    }
    // Tests presence only. The types of summary and findings are checked next, while a "generated"
    // that is not a string is read as "".
    for (const char* key : {"summary", "findings", "generated"}) {
        if (!Member(&doc, key)) return refuse(400, std::string("the report has no \"") + key + "\"");
    }
    if (!Member(&doc, "summary")->is_object() || !Member(&doc, "findings")->is_array()) {
        return refuse(400, "the report's summary or findings are not laid out as a report writes them");
    }

    Ingest in;
    in.identity = ReadIdentity(doc);
    const Identity& id = in.identity;
    // BIOS and Windows texts do not count as naming a machine, since many machines share them.
    if (id.computerName.empty() && id.make.empty() && id.model.empty() && id.serial.empty() && id.uuid.empty()) {
        return refuse(400, "the report names no machine (no computer name, make, model, serial number or UUID)");
    }
    in.machineKey = MachineKey(id, &in.strongKey);
    in.generated = Clean(Text(&doc, "generated"));
    in.program = Clean(Text(&doc, "program"));

    // The subscript on a non-const document would insert a missing key and so alter the hash taken
    // below; the presence checks above rule that out for summary, findings and classes.
    for (auto section = doc["summary"].begin(); section != doc["summary"].end(); ++section) {
        const Json* lines = Member(&section.value(), "lines");
        // A section without a lines array is passed over; it does not refuse the report.
        if (!lines || !lines->is_array()) continue;
        for (const Json& line : *lines) {
            if (!line.is_object()) continue;
            const Json* known = Member(&line, "known");
            in.summary.push_back({Clean(section.key()), Clean(Text(&line, "label")), Clean(Text(&line, "value")),
                                  known && known->is_boolean() && known->get<bool>()});
        }
    }
    std::set<std::string> findingIds;
    for (const Json& f : doc["findings"]) {
        if (!f.is_object()) continue;
        FindingRow row{Clean(Text(&f, "id")), Clean(Text(&f, "title")), Clean(Text(&f, "verdict")),
                       Clean(Text(&f, "text")), {}};
        // The first finding with a given id wins. Later ones with that id, and those without an
        // id, are dropped before the count below, so a repeated finding is not counted as open
        // twice.
        if (row.id.empty() || !findingIds.insert(row.id).second) continue;
        if (const Json* details = Member(&f, "details"); details && details->is_array()) {
            for (const Json& d : *details) {
                if (d.is_string()) row.details.push_back(Clean(d.get<std::string>()));
            }
        }
        if (row.verdict == "found") ++in.openFindings;
        in.findings.push_back(std::move(row));
    }
    for (auto cls = doc["classes"].begin(); cls != doc["classes"].end(); ++cls) {
        const Json* list = Member(&cls.value(), "benchmarks");
        if (!list || !list->is_object()) continue;
        for (auto b = list->begin(); b != list->end(); ++b) {
            const Json* result = Member(&b.value(), "result");
            BenchmarkRow row;
            // The class name is part of the key, so benchmarks of the same name in two classes
            // stay apart.
            row.key = Clean(cls.key() + "." + b.key());
            row.title = Clean(Text(&b.value(), "title"));
            row.unit = Clean(Text(&b.value(), "unit"));
            row.status = Clean(Text(result, "status"));
            row.shown = Clean(Shown(result));
            const Json* v = Member(result, "value");
            // Set only for an ok, finite number; otherwise value stays at its default and the
            // shown text tells why.
            if (IsOk(result) && v && v->is_number() && std::isfinite(v->get<double>())) row.value = v->get<double>();
            in.benchmarks.push_back(std::move(row));
        }
    }
    std::string canonical;
    Canonical(doc, canonical);
    // The hash covers the whole parsed document, including parts not read into rows, while the
    // body is kept exactly as received. Two bodies that differ only in spacing or member order
    // thus get the same hash.
    in.hash = Sha256Hex(canonical);
    in.body = body;
    return in;
}

// --- comparison -----------------------------------------------------------------------------

namespace {

// These three sets hold exact, case-sensitive member names. This one and kSysHardware are
// consulted for class sys only, kDiskSettings for class disk only.
const std::set<std::string> kSoftware = {
    "OSVersion", "OSProductType", "WindowsInstallDate", "InstalledApps", "RunningApps", "BHOs", "AureateVersion",
    "FilePath(0)", "FileName", "FileVersion", "FileProductName", "FileCompanyName", "FileDescription", "FileSize",
    "FileTime", "OfficeSecurityCheck", "ControlBuild",
};
const std::set<std::string> kSysHardware = {
    "comp_name", "make", "model", "serial", "PSN", "BIOS", "BIOSID", "BUS", "isLaptop", "NMonitors",
};
const std::set<std::string> kDiskSettings = {
    "TempPath", "TempFileUsage", "ieCachePath", "ieCacheCurrent", "ieCacheMax", "nsCachePath", "nsCacheCurrent",
    "nsCacheMax", "RecycleMaxPct", "TypicalRole",
};
// Also the order in which Compare lists its changes. A category that Category returns but that is
// missing here would drop its changes from the result.
constexpr const char* kCategories[] = {"Hardware", "Software", "Settings"};

// The disk settings are tested first, because the next line answers "Hardware" for the rest of
// that class. So disk's TempPath is "Settings", other disk members are "Hardware", and a sys
// member found in neither set falls to "Settings".
std::string Category(const std::string& cls, const std::string& member, const std::string& list) {
    if (cls == "disk" && kDiskSettings.count(member)) return "Settings";
    if (cls != "sys") return cls == "email" ? "Settings" : "Hardware";
    if (!list.empty()) {
        if (list == "devices" || list == "monitors" || list.compare(0, 7, "smbios_") == 0) return "Hardware";
        return "Software";
    }
    // Matched by prefix because the member's name carries its argument, as in
    // WindowsVersion("FullName").
    if (member.compare(0, 14, "WindowsVersion") == 0 || kSoftware.count(member)) return "Software";
    if (kSysHardware.count(member)) return "Hardware";
    return "Settings";
}

struct Flat {
    std::string category, value;
};

// Turns a report into flat keys such as "sys.make" or "sys.devices[name].cell", each with its
// category and displayed text. The vector keeps each key once, in the order first met, which the
// sorted map cannot do; a repeated key overwrites the value but keeps its place.
void Flatten(const Json& doc, std::vector<std::string>& order, std::map<std::string, Flat>& values) {
    auto put = [&](const std::string& key, const std::string& category, const Json* a) {
        if (!values.count(key)) order.push_back(key);
        values[key] = {category, Shown(a)};
    };
    const Json* classes = Member(&doc, "classes");
    if (!classes || !classes->is_object()) return;
    for (auto c = classes->begin(); c != classes->end(); ++c) {
        const std::string& cls = c.key();
        if (const Json* members = Member(&c.value(), "members"); members && members->is_object()) {
            for (auto m = members->begin(); m != members->end(); ++m)
                put(cls + "." + m.key(), Category(cls, m.key(), ""), &m.value());
        }
        const Json* lists = Member(&c.value(), "lists");
        if (!lists || !lists->is_object()) continue;
        for (auto l = lists->begin(); l != lists->end(); ++l) {
            const std::string category = Category(cls, "", l.key());
            if (Text(&l.value(), "status") != "ok") {
                // A list that failed is a single entry that shows its start answer. If it was ok
                // in the other report, the comparison lists that report's cells one by one as well
                // as this entry.
                put(cls + "." + l.key(), category, Member(&l.value(), "start"));
                continue;
            }
            const Json* rows = Member(&l.value(), "rows");
            if (!rows || !rows->is_array()) continue;
            // Rows are keyed by what they describe (their first two cells), not by position.
            std::map<std::string, int> seen;
            // Keying by content keeps an inserted row from making all later rows look changed. The
            // price is that a change in one of the first two cells shows the row as removed under
            // its old name and added under the new one.
            for (const Json& row : *rows) {
                const Json* cells = Member(&row, "values");
                if (!cells || !cells->is_object()) continue;
                std::string name;
                int n = 0;
                for (auto cell = cells->begin(); cell != cells->end() && n < 2; ++cell, ++n)
                    name += (name.empty() ? "" : " / ") + Shown(&cell.value());
                if (name.empty()) {
                    const Json* index = Member(&row, "index");
                    name = "#" + (index && index->is_number() ? Number(index->get<double>()) : std::string("?"));
                }
                // Rows with the same name are numbered from the second on, "A / B" and then "A / B
                // #2", so they do not overwrite each other. Such twins are matched between reports
                // by their order.
                if (int k = ++seen[name]; k > 1) name += " #" + std::to_string(k);
                for (auto cell = cells->begin(); cell != cells->end(); ++cell)
                    put(cls + "." + l.key() + "[" + name + "]." + cell.key(), category, &cell.value());
            }
        }
    }
}

// The result pointer leads into the report it was read from, so that report must outlive this; it
// is null when the benchmark has no result.
struct BenchFlat {
    std::string title, unit;
    const Json* result = nullptr;
};

void Benchmarks(const Json& doc, std::vector<std::string>& order, std::map<std::string, BenchFlat>& out) {
    const Json* classes = Member(&doc, "classes");
    if (!classes || !classes->is_object()) return;
    for (auto c = classes->begin(); c != classes->end(); ++c) {
        const Json* list = Member(&c.value(), "benchmarks");
        if (!list || !list->is_object()) continue;
        for (auto b = list->begin(); b != list->end(); ++b) {
            const std::string key = c.key() + "." + b.key();
            if (!out.count(key)) order.push_back(key);
            out[key] = {Text(&b.value(), "title"), Text(&b.value(), "unit"), Member(&b.value(), "result")};
        }
    }
}

// The number may be used only when this returns true, as a non-finite one is still written to out
// before false is returned.
bool NumberOf(const Json* a, double& out) {
    const Json* v = Member(a, "value");
    if (!IsOk(a) || !v || !v->is_number()) return false;
    out = v->get<double>();
    return std::isfinite(out);
}

}  // namespace

// Walks the later report's keys for additions and changes, then the earlier one's for removals.
// Equality is judged on the displayed texts, and the two flags at the end of a Change mark a key
// found only in the later or only in the earlier report.
Comparison Compare(const Json& before, const Json& after) {
    Comparison c;
    c.beforeGenerated = Text(&before, "generated");
    c.afterGenerated = Text(&after, "generated");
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
    // One pass per category groups the changes while keeping the report's own order within each
    // group.
    for (const char* category : kCategories) {
        for (const Change& ch : all) {
            if (ch.category == category) c.changes.push_back(ch);
        }
    }
    std::vector<std::string> benchB, benchA;
    std::map<std::string, BenchFlat> bb, ba;
    Benchmarks(before, benchB, bb);
    Benchmarks(after, benchA, ba);
    // Adds the benchmarks found only in the earlier report, so each key is visited once and at
    // least one of o and n below is set; the title and unit lines depend on that.
    for (const std::string& key : benchB) {
        if (!ba.count(key)) benchA.push_back(key);
    }
    for (const std::string& key : benchA) {
        const BenchFlat* o = bb.count(key) ? &bb[key] : nullptr;
        const BenchFlat* n = ba.count(key) ? &ba[key] : nullptr;
        BenchmarkChange ch;
        ch.key = key;
        ch.title = n ? n->title : o->title;
        ch.unit = n ? n->unit : o->unit;
        ch.before = o ? Shown(o->result) : "not in the report";
        ch.after = n ? Shown(n->result) : "not in the report";
        double x = 0, y = 0;
        // Later divided by earlier: 200 before and 250 after give 1.25. With a missing number or a
        // zero before, the ratio keeps its default, and the benchmark is listed all the same, even
        // when nothing changed.
        if (o && n && NumberOf(o->result, x) && NumberOf(n->result, y) && x != 0) ch.ratio = y / x;
        c.benchmarks.push_back(ch);
    }
    return c;
}

}  // namespace fndfleet
