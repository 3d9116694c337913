// The small text forms of a capture's entries.
#include "sim/capture_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace fnd::sim {
namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Lines of `text` without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// An unsigned number, decimal or 0x-hexadecimal, that fits in 64 bits.
bool Number(const std::string& text, std::uint64_t* out) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
        int d;
        const char c = text[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        if (value > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) return false;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    *out = value;
    return true;
}

std::string Hex(std::uint64_t v) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
    return buffer;
}

// "KEY VALUE" lines into a map; a key given twice or a line without a key is a fault.
bool KeyValues(const std::string& text, const char* what, std::map<std::string, std::string>* out,
               std::string* error) {
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (!out->emplace(key, value).second) {
            return Fail(error, std::string(what) + " line " + std::to_string(n) + " gives a value twice");
        }
    }
    return true;
}

template <class T>
bool Field(const std::map<std::string, std::string>& values, const char* key, const char* what, T* out,
           std::string* error) {
    auto it = values.find(key);
    if (it == values.end()) return true;
    std::uint64_t n = 0;
    if (!Number(it->second, &n) || n > static_cast<std::uint64_t>(static_cast<T>(-1))) {
        return Fail(error, std::string(what) + ": \"" + key + "\" is not a number that fits");
    }
    *out = static_cast<T>(n);
    return true;
}

int Tristate(const std::map<std::string, std::string>& values, const char* key) {
    auto it = values.find(key);
    if (it == values.end()) return -1;
    if (it->second == "yes") return 1;
    if (it->second == "no") return 0;
    return -2;
}

}  // namespace

std::string AreaKind(const char* area) {
    std::string out;
    for (const char* p = area; *p; ++p) {
        if (std::isupper(static_cast<unsigned char>(*p))) {
            out += '-';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        } else {
            out += *p;
        }
    }
    return out;
}

std::string RegistryFactsText(const std::map<std::string, RecordedKey>& keys, const std::vector<std::string>& skipped) {
    std::string out;
    for (const auto& entry : keys) {
        const RecordedKey& k = entry.second;
        if (k.path.find_first_of("\t\r\n") != std::string::npos) continue;
        if (k.absent && !k.exists) out += "absent-key " + k.path + "\n";
        if (k.denied) out += "denied " + k.path + "\n";
        if (k.subkeysWalked) out += "walked-subkeys " + k.path + "\n";
        if (k.valuesWalked) out += "walked-values " + k.path + "\n";
        for (const std::string& name : k.absentValues) {
            if (name.find_first_of("\t\r\n") == std::string::npos) out += "absent-value " + k.path + "\t" + name + "\n";
        }
    }
    for (const std::string& s : skipped) {
        if (s.find_first_of("\r\n") == std::string::npos) out += "# not held (not writable as REGEDIT4): " + s + "\n";
    }
    return out;
}

bool ParseRegistryFacts(const std::string& text, RegistryFacts* out, std::string* error) {
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (value.empty()) return Fail(error, "registry facts line " + std::to_string(n) + " names no key");
        if (key == "absent-key") {
            out->absentKeys.insert(UpperPath(value));
        } else if (key == "absent-value") {
            const std::size_t tab = value.find('\t');
            if (tab == std::string::npos) {
                return Fail(error, "registry facts line " + std::to_string(n) + " names no value");
            }
            out->absentValues.emplace(UpperPath(value.substr(0, tab)), UpperPath(value.substr(tab + 1)));
        } else if (key == "denied") {
            out->denied.push_back(value);
        } else if (key == "walked-subkeys") {
            out->walkedSubkeys.insert(UpperPath(value));
        } else if (key == "walked-values") {
            out->walkedValues.insert(UpperPath(value));
        } else {
            return Fail(error, "registry facts line " + std::to_string(n) + " is of an unknown kind");
        }
    }
    return true;
}

std::string CpuidDumpText(const std::map<std::uint32_t, platform::CpuidRegisters>& leaves,
                          const std::map<std::pair<std::uint32_t, std::uint32_t>, platform::CpuidRegisters>& subleaves) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, platform::CpuidRegisters> all(subleaves.begin(), subleaves.end());
    for (const auto& leaf : leaves) all[{leaf.first, 0}] = leaf.second;
    std::string out = "CPU 0:\n";
    for (const auto& leaf : all) {
        char line[128];
        std::snprintf(line, sizeof line, "   0x%08x 0x%02x: eax=0x%08x ebx=0x%08x ecx=0x%08x edx=0x%08x\n",
                      leaf.first.first, leaf.first.second, leaf.second.eax, leaf.second.ebx, leaf.second.ecx,
                      leaf.second.edx);
        out += line;
    }
    return out;
}

std::string VersionText(bool haveVersion, std::uint32_t version, int plain, int extended,
                        const platform::OsVersionInfo& info) {
    std::string out;
    if (haveVersion) out += "get-version " + Hex(version) + "\n";
    if (plain >= 0) out += std::string("plain ") + (plain ? "yes" : "no") + "\n";
    if (extended >= 0) out += std::string("extended ") + (extended ? "yes" : "no") + "\n";
    if (plain == 1 || extended == 1) {
        out += "major " + std::to_string(info.dwMajorVersion) + "\n";
        out += "minor " + std::to_string(info.dwMinorVersion) + "\n";
        out += "build " + std::to_string(info.dwBuildNumber) + "\n";
        out += "platform " + std::to_string(info.dwPlatformId) + "\n";
        std::string csd(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
        for (char& c : csd) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        out += "csd " + csd + "\n";
    }
    if (extended == 1) {
        out += "sp-major " + std::to_string(info.wServicePackMajor) + "\n";
        out += "sp-minor " + std::to_string(info.wServicePackMinor) + "\n";
        out += "suite " + Hex(info.wSuiteMask) + "\n";
        out += "product " + std::to_string(info.wProductType) + "\n";
    }
    return out;
}

std::string VersionExtrasText(const VersionExtras& x) {
    std::string out;
    if (x.rtl >= 0) out += std::string("rtl ") + (x.rtl ? "yes" : "no") + "\n";
    if (x.rtl == 1) {
        const platform::OsVersionInfo& i = x.trueInfo;
        out += "rtl-major " + std::to_string(i.dwMajorVersion) + "\n";
        out += "rtl-minor " + std::to_string(i.dwMinorVersion) + "\n";
        out += "rtl-build " + std::to_string(i.dwBuildNumber) + "\n";
        out += "rtl-platform " + std::to_string(i.dwPlatformId) + "\n";
        std::string csd(i.szCSDVersion, strnlen(i.szCSDVersion, sizeof i.szCSDVersion));
        for (char& c : csd) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        out += "rtl-csd " + csd + "\n";
        out += "rtl-sp-major " + std::to_string(i.wServicePackMajor) + "\n";
        out += "rtl-sp-minor " + std::to_string(i.wServicePackMinor) + "\n";
        out += "rtl-suite " + Hex(i.wSuiteMask) + "\n";
        out += "rtl-product " + std::to_string(i.wProductType) + "\n";
    }
    if (x.wow64 >= 0) out += std::string("wow64 ") + (x.wow64 ? "yes" : "no") + "\n";
    if (x.wow64 == 1) {
        out += "wow64-process " + Hex(x.processMachine) + "\n";
        out += "wow64-native " + Hex(x.nativeMachine) + "\n";
    }
    return out;
}

bool ParseVersionExtras(const std::string& text, VersionExtras* out, std::string* error) {
    std::map<std::string, std::string> v;
    if (!KeyValues(text, "version", &v, error)) return false;
    VersionExtras x;
    x.rtl = Tristate(v, "rtl");
    x.wow64 = Tristate(v, "wow64");
    if (x.rtl == -2 || x.wow64 == -2) return Fail(error, "version: \"rtl\" and \"wow64\" are yes or no");
    platform::OsVersionInfo& i = x.trueInfo;
    const char* w = "version";
    if (!Field(v, "rtl-major", w, &i.dwMajorVersion, error) || !Field(v, "rtl-minor", w, &i.dwMinorVersion, error) ||
        !Field(v, "rtl-build", w, &i.dwBuildNumber, error) || !Field(v, "rtl-platform", w, &i.dwPlatformId, error) ||
        !Field(v, "rtl-sp-major", w, &i.wServicePackMajor, error) ||
        !Field(v, "rtl-sp-minor", w, &i.wServicePackMinor, error) || !Field(v, "rtl-suite", w, &i.wSuiteMask, error) ||
        !Field(v, "rtl-product", w, &i.wProductType, error) || !Field(v, "wow64-process", w, &x.processMachine, error) ||
        !Field(v, "wow64-native", w, &x.nativeMachine, error)) {
        return false;
    }
    auto csd = v.find("rtl-csd");
    if (csd != v.end()) {
        if (csd->second.size() >= sizeof i.szCSDVersion) return Fail(error, "version: \"rtl-csd\" is longer than 127 characters");
        std::memcpy(i.szCSDVersion, csd->second.data(), csd->second.size());
    }
    *out = x;
    return true;
}

bool ParseVersionText(const std::string& text, VersionFacts* out, std::string* error) {
    std::map<std::string, std::string> v;
    if (!KeyValues(text, "version", &v, error)) return false;
    *out = VersionFacts();
    if (v.count("get-version")) {
        out->haveVersion = true;
        if (!Field(v, "get-version", "version", &out->version, error)) return false;
    }
    out->plain = Tristate(v, "plain");
    out->extended = Tristate(v, "extended");
    if (out->plain == -2 || out->extended == -2) return Fail(error, "version: \"plain\" and \"extended\" are yes or no");
    platform::OsVersionInfo& i = out->info;
    if (!Field(v, "major", "version", &i.dwMajorVersion, error) || !Field(v, "minor", "version", &i.dwMinorVersion, error) ||
        !Field(v, "build", "version", &i.dwBuildNumber, error) || !Field(v, "platform", "version", &i.dwPlatformId, error) ||
        !Field(v, "sp-major", "version", &i.wServicePackMajor, error) ||
        !Field(v, "sp-minor", "version", &i.wServicePackMinor, error) ||
        !Field(v, "suite", "version", &i.wSuiteMask, error) || !Field(v, "product", "version", &i.wProductType, error)) {
        return false;
    }
    auto csd = v.find("csd");
    if (csd != v.end()) {
        if (csd->second.size() >= sizeof i.szCSDVersion) return Fail(error, "version: \"csd\" is longer than 127 characters");
        std::memcpy(i.szCSDVersion, csd->second.data(), csd->second.size());
    }
    return true;
}

std::string SystemExtrasText(const SystemExtras& x) {
    std::string out;
    if (x.native >= 0) out += std::string("native ") + (x.native ? "yes" : "no") + "\n";
    if (x.native == 1) out += "native-architecture " + std::to_string(x.nativeArchitecture) + "\n";
    if (x.logical >= 0) out += std::string("logical ") + (x.logical ? "yes" : "no") + "\n";
    for (const auto& r : x.logicalProcessors) {
        out += "logical-processor " + Hex(r.processorMask) + " " + std::to_string(r.relationship) + "\n";
    }
    return out;
}

bool ParseSystemExtras(const std::string& text, SystemExtras* out, std::string* error) {
    SystemExtras x;
    std::string rest;
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.rfind("logical-processor ", 0) != 0) {
            rest += line + "\n";
            continue;
        }
        const std::string value = line.substr(18);
        const std::size_t space = value.find(' ');
        std::uint64_t mask = 0, relationship = 0;
        if (space == std::string::npos || !Number(value.substr(0, space), &mask) ||
            !Number(value.substr(space + 1), &relationship) || mask > static_cast<std::uintptr_t>(-1) ||
            relationship > 0xFFFFFFFFu) {
            return Fail(error, "system line " + std::to_string(n) + " is not \"logical-processor MASK RELATIONSHIP\"");
        }
        if (x.logicalProcessors.size() >= 4096) return Fail(error, "system: too many logical processor records");
        x.logicalProcessors.push_back({static_cast<std::uintptr_t>(mask), static_cast<std::uint32_t>(relationship)});
    }
    std::map<std::string, std::string> v;
    if (!KeyValues(rest, "system", &v, error)) return false;
    x.native = Tristate(v, "native");
    x.logical = Tristate(v, "logical");
    if (x.native == -2 || x.logical == -2) return Fail(error, "system: \"native\" and \"logical\" are yes or no");
    if (!Field(v, "native-architecture", "system", &x.nativeArchitecture, error)) return false;
    *out = x;
    return true;
}

std::string SystemInfoText(const platform::SystemInfo& info, bool asked) {
    std::string out;
    if (!asked) return out;
    out += "architecture " + std::to_string(info.wProcessorArchitecture) + "\n";
    out += "reserved " + std::to_string(info.wReserved) + "\n";
    out += "page-size " + std::to_string(info.dwPageSize) + "\n";
    out += "minimum-address " + Hex(info.lpMinimumApplicationAddress) + "\n";
    out += "maximum-address " + Hex(info.lpMaximumApplicationAddress) + "\n";
    out += "active-processor-mask " + Hex(info.dwActiveProcessorMask) + "\n";
    out += "processors " + std::to_string(info.dwNumberOfProcessors) + "\n";
    out += "processor-type " + std::to_string(info.dwProcessorType) + "\n";
    out += "allocation-granularity " + std::to_string(info.dwAllocationGranularity) + "\n";
    out += "processor-level " + std::to_string(info.wProcessorLevel) + "\n";
    out += "processor-revision " + Hex(info.wProcessorRevision) + "\n";
    return out;
}

bool ParseSystemInfoText(const std::string& text, platform::SystemInfo* out, std::string* error) {
    std::map<std::string, std::string> v;
    std::string own;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("logical-processor ", 0) != 0) own += line + "\n";
    }
    if (!KeyValues(own, "system", &v, error)) return false;
    platform::SystemInfo i;
    const char* w = "system";
    if (!Field(v, "architecture", w, &i.wProcessorArchitecture, error) || !Field(v, "reserved", w, &i.wReserved, error) ||
        !Field(v, "page-size", w, &i.dwPageSize, error) ||
        !Field(v, "minimum-address", w, &i.lpMinimumApplicationAddress, error) ||
        !Field(v, "maximum-address", w, &i.lpMaximumApplicationAddress, error) ||
        !Field(v, "active-processor-mask", w, &i.dwActiveProcessorMask, error) ||
        !Field(v, "processors", w, &i.dwNumberOfProcessors, error) ||
        !Field(v, "processor-type", w, &i.dwProcessorType, error) ||
        !Field(v, "allocation-granularity", w, &i.dwAllocationGranularity, error) ||
        !Field(v, "processor-level", w, &i.wProcessorLevel, error) ||
        !Field(v, "processor-revision", w, &i.wProcessorRevision, error)) {
        return false;
    }
    *out = i;
    return true;
}

namespace {
bool Tabless(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos && !s.empty(); }
}  // namespace

std::string LibrariesText(const LibraryRecord& record) {
    std::string out;
    for (const auto& m : record.modules) {
        if (Tabless(m.second)) out += "module " + m.second + "\n";
    }
    for (const auto& m : record.absentModules) {
        if (Tabless(m.second)) out += "absent-module " + m.second + "\n";
    }
    for (const auto& e : record.exports) {
        if (Tabless(e.first) && Tabless(e.second)) out += "export " + e.first + "\t" + e.second + "\n";
    }
    for (const auto& e : record.absentExports) {
        if (Tabless(e.first) && Tabless(e.second)) out += "absent-export " + e.first + "\t" + e.second + "\n";
    }
    return out;
}

bool ParseLibrariesText(const std::string& text, LibraryRecord* out, std::string* error) {
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        const std::string where = "libraries line " + std::to_string(n);
        if (value.empty()) return Fail(error, where + " names nothing");
        if (key == "module" || key == "absent-module") {
            (key == "module" ? out->modules : out->absentModules).emplace(UpperPath(value), value);
        } else if (key == "export" || key == "absent-export") {
            const std::size_t tab = value.find('\t');
            if (tab == std::string::npos || tab == 0 || tab + 1 >= value.size()) {
                return Fail(error, where + " needs a module and an entry point");
            }
            (key == "export" ? out->exports : out->absentExports).emplace(value.substr(0, tab), value.substr(tab + 1));
        } else {
            return Fail(error, where + " is of an unknown kind");
        }
    }
    return true;
}

std::string MemoryText(const MemoryRecord& r) {
    std::string out;
    if (r.haveStatus) {
        const platform::MemoryStatus& s = r.status;
        out += "memory-load " + std::to_string(s.dwMemoryLoad) + "\n";
        out += "total-phys " + std::to_string(s.dwTotalPhys) + "\n";
        out += "avail-phys " + std::to_string(s.dwAvailPhys) + "\n";
        out += "total-page-file " + std::to_string(s.dwTotalPageFile) + "\n";
        out += "avail-page-file " + std::to_string(s.dwAvailPageFile) + "\n";
        out += "total-virtual " + std::to_string(s.dwTotalVirtual) + "\n";
        out += "avail-virtual " + std::to_string(s.dwAvailVirtual) + "\n";
    }
    if (r.statusEx >= 0) out += std::string("status-ex ") + (r.statusEx ? "yes" : "no") + "\n";
    if (r.statusEx == 1) {
        const platform::MemoryStatusEx& x = r.ex;
        out += "ex-memory-load " + std::to_string(x.dwMemoryLoad) + "\n";
        out += "ex-total-phys " + std::to_string(x.ullTotalPhys) + "\n";
        out += "ex-avail-phys " + std::to_string(x.ullAvailPhys) + "\n";
        out += "ex-total-page-file " + std::to_string(x.ullTotalPageFile) + "\n";
        out += "ex-avail-page-file " + std::to_string(x.ullAvailPageFile) + "\n";
        out += "ex-total-virtual " + std::to_string(x.ullTotalVirtual) + "\n";
        out += "ex-avail-virtual " + std::to_string(x.ullAvailVirtual) + "\n";
        out += "ex-avail-extended-virtual " + std::to_string(x.ullAvailExtendedVirtual) + "\n";
    }
    return out;
}

bool ParseMemoryText(const std::string& text, MemoryRecord* out, std::string* error) {
    std::map<std::string, std::string> v;
    if (!KeyValues(text, "memory", &v, error)) return false;
    MemoryRecord r;
    const char* w = "memory";
    r.haveStatus = v.count("total-phys") != 0;
    platform::MemoryStatus& s = r.status;
    platform::MemoryStatusEx& x = r.ex;
    if (!Field(v, "memory-load", w, &s.dwMemoryLoad, error) || !Field(v, "total-phys", w, &s.dwTotalPhys, error) ||
        !Field(v, "avail-phys", w, &s.dwAvailPhys, error) || !Field(v, "total-page-file", w, &s.dwTotalPageFile, error) ||
        !Field(v, "avail-page-file", w, &s.dwAvailPageFile, error) ||
        !Field(v, "total-virtual", w, &s.dwTotalVirtual, error) || !Field(v, "avail-virtual", w, &s.dwAvailVirtual, error) ||
        !Field(v, "ex-memory-load", w, &x.dwMemoryLoad, error) || !Field(v, "ex-total-phys", w, &x.ullTotalPhys, error) ||
        !Field(v, "ex-avail-phys", w, &x.ullAvailPhys, error) ||
        !Field(v, "ex-total-page-file", w, &x.ullTotalPageFile, error) ||
        !Field(v, "ex-avail-page-file", w, &x.ullAvailPageFile, error) ||
        !Field(v, "ex-total-virtual", w, &x.ullTotalVirtual, error) ||
        !Field(v, "ex-avail-virtual", w, &x.ullAvailVirtual, error) ||
        !Field(v, "ex-avail-extended-virtual", w, &x.ullAvailExtendedVirtual, error)) {
        return false;
    }
    r.statusEx = Tristate(v, "status-ex");
    if (r.statusEx == -2) return Fail(error, "memory: \"status-ex\" is yes or no");
    *out = r;
    return true;
}

std::string PathsText(const PathsRecord& record) {
    std::string out;
    for (const auto& f : record.folders) {
        if (f.second.find_first_of("\r\n") == std::string::npos) out += f.first + " " + f.second + "\n";
    }
    return out;
}

bool ParsePathsText(const std::string& text, PathsRecord* out, std::string* error) {
    std::map<std::string, std::string> v;
    if (!KeyValues(text, "paths", &v, error)) return false;
    for (const auto& kv : v) {
        if (kv.first != "windows-directory" && kv.first != "system-directory" && kv.first != "temp-path") {
            return Fail(error, "paths: \"" + kv.first.substr(0, 40) + "\" is not a folder this program knows");
        }
        if (kv.second.empty() || kv.second.size() >= 260) return Fail(error, "paths: " + kv.first + " is not a path");
    }
    out->folders = v;
    return true;
}

std::string ProfileText(const ProfileRecord& record) {
    std::string out;
    for (const auto& v : record.values) {
        if (v.second.find_first_of("\t\r\n") == std::string::npos && v.first.find_first_of("\r\n") == std::string::npos)
            out += "value " + v.first + "\t" + v.second + "\n";
    }
    for (const auto& a : record.absent) {
        if (a.find_first_of("\r\n") == std::string::npos) out += "absent " + a + "\n";
    }
    return out;
}

bool ParseProfileText(const std::string& text, ProfileRecord* out, std::string* error) {
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::vector<std::string> parts;
        std::size_t pos = 0;
        while (true) {
            const std::size_t tab = value.find('\t', pos);
            parts.push_back(value.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
            if (tab == std::string::npos) break;
            pos = tab + 1;
        }
        const std::string where = "profile line " + std::to_string(n);
        if (key == "value" && parts.size() == 4 && !parts[0].empty()) {
            out->values[UpperPath(parts[0] + "\t" + parts[1] + "\t" + parts[2])] = parts[3];
        } else if (key == "absent" && parts.size() == 3 && !parts[0].empty()) {
            out->absent.insert(UpperPath(value));
        } else {
            return Fail(error, where + " is not \"value FILE SECTION KEY VALUE\" or \"absent FILE SECTION KEY\"");
        }
    }
    return true;
}

std::string FontsText(const FontsRecord& record) {
    std::string out = std::string("screen-dc ") + (record.dc == 1 ? "yes" : "no") + "\n";
    out += std::string("enumerated ") + (record.enumerated ? "yes" : "no") + "\n";
    for (const auto& f : record.families) {
        if (f.first.find_first_of("\r\n") == std::string::npos) out += "family " + Hex(f.second) + "\t" + f.first + "\n";
    }
    return out;
}

bool ParseFontsText(const std::string& text, FontsRecord* out, std::string* error) {
    FontsRecord r;
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        const std::string where = "fonts line " + std::to_string(n);
        if (key == "screen-dc" || key == "enumerated") {
            if (value != "yes" && value != "no") return Fail(error, where + ": yes or no");
            if (key == "screen-dc") r.dc = value == "yes" ? 1 : 0;
            else r.enumerated = value == "yes";
        } else if (key == "family") {
            const std::size_t tab = value.find('\t');
            std::uint64_t type = 0;
            if (tab == std::string::npos || !Number(value.substr(0, tab), &type) || type > 0xFFFFFFFFu) {
                return Fail(error, where + " is not \"family TYPE FACE\"");
            }
            if (r.families.size() >= 100000) return Fail(error, where + ": too many font families");
            r.families.emplace_back(value.substr(tab + 1), static_cast<std::uint32_t>(type));
        } else {
            return Fail(error, where + " is of an unknown kind");
        }
    }
    *out = r;
    return true;
}

namespace {

bool Plain(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '%' && c != '='; }

std::string Escaped(const std::string& field) {
    std::string out;
    for (unsigned char c : field) {
        if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescaped(const std::string& text, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size()) return false;
            const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0) return false;
            *out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c < 0x20 || c >= 0x7f || c == '=') {
            return false;
        } else {
            *out += static_cast<char>(c);
        }
    }
    return true;
}

}  // namespace

std::string AnswerBook::Key(const Fields& call) {
    std::string key;
    for (const std::string& f : call) key += Escaped(f) + "\t";
    return key;
}

void AnswerBook::Put(const Fields& call, const Fields& answer) {
    const std::string key = Key(call);
    platform::CriticalSectionGuard guard(*lock_);
    if (answers_.emplace(key, answer).second) order_.push_back(key);
}

const AnswerBook::Fields* AnswerBook::Get(const Fields& call) const {
    const std::string key = Key(call);
    platform::CriticalSectionGuard guard(*lock_);
    auto it = answers_.find(key);
    return it == answers_.end() ? nullptr : &it->second;
}

std::string AnswerBook::Text() const {
    platform::CriticalSectionGuard guard(*lock_);
    std::string out;
    for (const std::string& key : order_) {
        out += key + "=";
        for (const std::string& f : answers_.at(key)) out += "\t" + Escaped(f);
        out += "\n";
    }
    return out;
}

bool AnswerBook::Parse(const std::string& text, std::string* error) {
    int n = 0;
    for (const std::string& line : Lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t pos = 0;
        while (true) {
            const std::size_t tab = line.find('\t', pos);
            fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
            if (tab == std::string::npos) break;
            pos = tab + 1;
        }
        Fields call, answer;
        bool inAnswer = false;
        for (const std::string& f : fields) {
            if (f == "=" && !inAnswer) {
                inAnswer = true;
                continue;
            }
            std::string value;
            if (!Unescaped(f, &value)) {
                return Fail(error, "answer line " + std::to_string(n) + " has a field that is not escaped text");
            }
            (inAnswer ? answer : call).push_back(value);
        }
        if (!inAnswer || call.empty()) {
            return Fail(error, "answer line " + std::to_string(n) + " is not a call, \"=\" and its answer");
        }
        if (Get(call)) return Fail(error, "answer line " + std::to_string(n) + " answers a call a second time");
        Put(call, answer);
    }
    return true;
}

std::string HandleNames::Answered(platform::Handle handle) {
    if (handle == 0) return "0";
    if (handle == platform::kInvalidHandleValue) return "-1";
    auto it = names_.find(handle);
    if (it != names_.end()) return it->second;
    const std::string name = "#" + std::to_string(++next_);
    names_.emplace(handle, name);
    return name;
}

std::string HandleNames::Of(platform::Handle handle) const {
    if (handle == 0) return "0";
    if (handle == platform::kInvalidHandleValue) return "-1";
    auto it = names_.find(handle);
    return it == names_.end() ? std::string("?") : it->second;
}

platform::Handle HandleNames::Make(const std::string& name) {
    if (name == "-1") return platform::kInvalidHandleValue;
    std::uint64_t n = 0;
    if (name.size() < 2 || name[0] != '#' || !Number(name.substr(1), &n) || n == 0 || n > 0xFFFFFF) return 0;
    // Far from the handles the simulated machine makes of its own.
    const platform::Handle handle = static_cast<platform::Handle>(0x7E000000u + n * 4);
    names_[handle] = name;
    return handle;
}

std::string Num(std::uint64_t value) { return std::to_string(value); }
std::string SNum(std::int64_t value) { return std::to_string(value); }

bool FieldNumber(const std::string& field, std::uint64_t* out) {
    if (field.empty() || field.size() > 20 || field.find_first_not_of("0123456789") != std::string::npos) return false;
    return Number(field, out);
}

bool FieldSigned(const std::string& field, std::int64_t* out) {
    const bool negative = !field.empty() && field[0] == '-';
    std::uint64_t n = 0;
    if (!FieldNumber(negative ? field.substr(1) : field, &n)) return false;
    if (n > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return false;
    *out = negative ? static_cast<std::int64_t>(0 - n) : static_cast<std::int64_t>(n);
    return true;
}

std::string Bytes(const void* data, std::size_t size) {
    return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

std::string TextIn(const char* text, std::size_t size) {
    if (!text) return std::string();
    std::size_t n = 0;
    while (n < size && text[n]) ++n;
    return std::string(text, n);
}

}  // namespace fnd::sim
