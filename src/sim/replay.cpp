// The replay: the captured answers loaded into a simulated machine, with watchers that note
// what the gathering asked for beyond the capture.
#include "sim/replay.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <set>

#include "platform/aspi.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/graphics.h"
#include "platform/icmp.h"
#include "platform/mapi.h"
#include "platform/multimedia.h"
#include "platform/network.h"
#include "platform/pdh.h"
#include "platform/process_list.h"
#include "platform/process_threads.h"
#include "platform/resources.h"
#include "platform/setup_api.h"
#include "platform/shell_links.h"
#include "platform/storage.h"
#include "platform/sysres.h"
#include "platform/text.h"
#include "platform/timing.h"
#include "platform/top_windows.h"
#include "sim/capture_text.h"
#include "sim/machine_areas.h"
#include "sim/recorder.h"

namespace fnd::sim {
namespace {

// Notes each missing thing once, in the order asked.
class MissingList {
public:
    void Add(const std::string& what) {
        if (seen_.insert(what).second) order_.push_back(what);
    }
    const std::vector<std::string>& all() const { return order_; }

private:
    std::set<std::string> seen_;
    std::vector<std::string> order_;
};

std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

class WatchedRegistry : public platform::Registry {
public:
    WatchedRegistry(platform::Registry& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    RegistryFacts facts;
    bool captured = false;

    long RegOpenKeyExA(platform::Handle root, const char* subkey, std::uint32_t access, platform::Handle* key) override {
        const std::string path = paths_.Below(root, subkey);
        const long result = inner_.RegOpenKeyExA(root, subkey, access, key);
        if (result == platform::kErrorSuccess && !path.empty()) paths_.Opened(*key, path);
        if (result == platform::kErrorFileNotFound && !path.empty() && !KnownAbsent(path)) {
            missing_.Add("registry key " + path);
        }
        return result;
    }
    long RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override {
        const long result = inner_.RegQueryValueExA(key, name, type, data, size);
        if (result == platform::kErrorFileNotFound) {
            const std::string path = paths_.PathOf(key);
            const std::string upper = UpperPath(path);
            const std::string value = name ? name : "";
            if (!path.empty() && !facts.walkedValues.count(upper) &&
                !facts.absentValues.count({upper, UpperPath(value)})) {
                missing_.Add("registry value " + path + "\\" + (value.empty() ? "(default)" : value));
            }
        }
        return result;
    }
    long RegEnumKeyExA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* chars) override {
        const std::string path = paths_.PathOf(key);
        if (!path.empty() && !facts.walkedSubkeys.count(UpperPath(path))) missing_.Add("registry subkeys of " + path);
        return inner_.RegEnumKeyExA(key, index, name, chars);
    }
    long RegEnumValueA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) override {
        const std::string path = paths_.PathOf(key);
        if (!path.empty() && !facts.walkedValues.count(UpperPath(path))) missing_.Add("registry values of " + path);
        return inner_.RegEnumValueA(key, index, name, nameChars, type, data, dataSize);
    }
    long RegCloseKey(platform::Handle key) override {
        paths_.Closed(key);
        return inner_.RegCloseKey(key);
    }

private:
    // Absent in the capture too: recorded absent, or below a key whose subkeys were walked
    // whole (or below a key that was itself absent).
    bool KnownAbsent(const std::string& path) const {
        std::string upper = UpperPath(path);
        if (!captured) return false;
        for (std::string at = upper; !at.empty(); at = Parent(at)) {
            if (facts.absentKeys.count(at)) return true;
            const std::string parent = Parent(at);
            if (!parent.empty() && facts.walkedSubkeys.count(parent)) return true;
        }
        return false;
    }

    platform::Registry& inner_;
    MissingList& missing_;
    KeyPathTracker paths_;
};

class WatchedProcessor : public platform::Processor {
public:
    WatchedProcessor(fake::FakeProcessor& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    bool captured = false;  // the capture says whether the instruction is there
    bool CpuidAvailable() override {
        if (!captured) missing_.Add("whether the processor has CPUID");
        return inner_.CpuidAvailable();
    }
    platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
        if (!inner_.leaves.count(leaf)) {
            char text[48];
            std::snprintf(text, sizeof text, "CPUID leaf 0x%08x", leaf);
            missing_.Add(text);
        }
        return inner_.Cpuid(leaf);
    }
    platform::CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        if (subleaf == 0 ? !inner_.leaves.count(leaf) : !inner_.subleaves.count({leaf, subleaf})) {
            char text[64];
            std::snprintf(text, sizeof text, "CPUID leaf 0x%08x sub-leaf %u", leaf, subleaf);
            missing_.Add(text);
        }
        return inner_.CpuidCount(leaf, subleaf);
    }
    std::uint64_t ReadTimeStampCounter() override { return inner_.ReadTimeStampCounter(); }
    void DivideLoop(std::uint32_t passes) override { inner_.DivideLoop(passes); }

private:
    fake::FakeProcessor& inner_;
    MissingList& missing_;
};

class WatchedVersion : public platform::Version {
public:
    WatchedVersion(fake::FakeVersion& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    VersionFacts facts;
    bool captured = false;
    std::uint32_t GetVersion() override {
        if (!facts.haveVersion) missing_.Add("GetVersion");
        return inner_.GetVersion();
    }
    bool GetVersionExA(platform::OsVersionInfo* out, bool extended) override {
        if ((extended ? facts.extended : facts.plain) < 0 && !(extended ? false : facts.extended == 1)) {
            missing_.Add(extended ? "GetVersionExA (extended)" : "GetVersionExA");
        }
        return inner_.GetVersionExA(out, extended);
    }
    VersionExtras extras;
    bool RtlGetVersion(platform::ProcAddress proc, platform::OsVersionInfo* out) override {
        if (proc != 0 && extras.rtl < 0) missing_.Add("RtlGetVersion");
        if (proc != 0 && extras.rtl == 0) return false;
        return inner_.RtlGetVersion(proc, out);
    }
    bool IsWow64Process2(platform::ProcAddress proc, std::uint16_t* processMachine, std::uint16_t* nativeMachine) override {
        if (proc != 0 && extras.wow64 < 0) missing_.Add("IsWow64Process2");
        if (proc != 0 && extras.wow64 == 0) return false;
        return inner_.IsWow64Process2(proc, processMachine, nativeMachine);
    }

private:
    fake::FakeVersion& inner_;
    MissingList& missing_;
};

class WatchedSystem : public platform::System {
public:
    WatchedSystem(platform::System& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    bool captured = false;
    void GetSystemInfo(platform::SystemInfo* out) override {
        if (!captured) missing_.Add("GetSystemInfo");
        inner_.GetSystemInfo(out);
    }
    SystemExtras extras;
    bool GetNativeSystemInfo(platform::ProcAddress proc, platform::SystemInfo* out) override {
        if (proc != 0 && extras.native < 0) missing_.Add("GetNativeSystemInfo");
        if (proc != 0 && extras.native == 0) return false;
        return inner_.GetNativeSystemInfo(proc, out);
    }
    bool GetLogicalProcessorInformation(platform::ProcAddress proc,
                                        std::vector<platform::LogicalProcessorRecord>* records) override {
        if (proc != 0 && extras.logical < 0) missing_.Add("GetLogicalProcessorInformation");
        if (proc != 0 && extras.logical == 0) return false;
        return inner_.GetLogicalProcessorInformation(proc, records);
    }

private:
    platform::System& inner_;
    MissingList& missing_;
};

class WatchedComputerName : public platform::ComputerName {
public:
    WatchedComputerName(platform::ComputerName& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    bool captured = false;
    bool GetComputerNameA(char* buffer, std::uint32_t* size) override {
        if (!captured) missing_.Add("the computer's name");
        return inner_.GetComputerNameA(buffer, size);
    }

private:
    platform::ComputerName& inner_;
    MissingList& missing_;
};

// The firmware reader: a command word the capture has no output for is missing (the reader
// then fails to start, as where the program is not there).
class WatchedReader : public platform::Processes {
public:
    WatchedReader(fake::FakeBiosReader& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    std::set<std::string> notStarted;  // words the captured machine's reader did not start for
    bool CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t flags,
                        platform::ProcessInformation* info) override {
        const std::string line = commandLine ? commandLine : "";
        const std::size_t redirect = line.rfind(" >");
        const std::size_t blank = line.find(' ');
        if (redirect != std::string::npos && blank != std::string::npos && blank < redirect) {
            const std::string word = line.substr(blank + 1, redirect - blank - 1);
            if (!inner_.outcomes.count(word) && !notStarted.count(word)) missing_.Add("firmware reader output " + word);
        }
        return inner_.CreateProcessA(applicationName, commandLine, flags, info);
    }
    std::uint32_t WaitForSingleObject(platform::Handle h, std::uint32_t ms) override {
        return inner_.WaitForSingleObject(h, ms);
    }
    bool GetExitCodeProcess(platform::Handle p, std::uint32_t* code) override { return inner_.GetExitCodeProcess(p, code); }
    bool TerminateProcess(platform::Handle p, std::uint32_t code) override { return inner_.TerminateProcess(p, code); }
    bool CloseHandle(platform::Handle h) override { return inner_.CloseHandle(h); }
    std::uint32_t GetStdHandleFileType(std::uint32_t which) override { return inner_.GetStdHandleFileType(which); }

private:
    fake::FakeBiosReader& inner_;
    MissingList& missing_;
};

// The first megabyte: a read of bytes the capture does not hold is missing (they read as
// zeros, as memory with nothing in it).
class WatchedLowMemory : public platform::LowMemory {
public:
    static constexpr std::uint32_t kSize = 0x100000;
    WatchedLowMemory(platform::LowMemory& inner, MissingList& missing)
        : inner_(inner), missing_(missing), known_(kSize, false) {}
    void Know(std::uint32_t address, std::size_t size) {
        for (std::size_t i = 0; i < size && address + i < kSize; ++i) known_[address + i] = true;
    }
    bool ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) override {
        const bool ok = inner_.ReadLowMemory(address, buffer, size);
        if (ok) {
            for (std::uint32_t i = 0; i < size; ++i) {
                if (!known_[address + i]) {
                    char text[64];
                    std::snprintf(text, sizeof text, "low memory 0x%05x-0x%05x", address, address + size - 1);
                    missing_.Add(text);
                    break;
                }
            }
        }
        return ok;
    }

private:
    platform::LowMemory& inner_;
    MissingList& missing_;
    std::vector<bool> known_;
};

class WatchedLibraries : public platform::Libraries {
public:
    WatchedLibraries(fake::FakeLibraries& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    LibraryRecord record;
    bool captured = false;
    platform::Handle LoadLibraryA(const char* name) override {
        const platform::Handle h = inner_.LoadLibraryA(name);
        const std::string n = name ? name : "";
        if (h != 0) {
            loaded_[h] = UpperPath(n);
        } else if (!record.absentModules.count(UpperPath(n))) {
            missing_.Add("library " + n);
        }
        return h;
    }
    platform::ProcAddress GetProcAddress(platform::Handle module, const char* name) override {
        const platform::ProcAddress a = inner_.GetProcAddress(module, name);
        auto it = loaded_.find(module);
        if (a == 0 && it != loaded_.end() && name) {
            bool known = false;
            for (const auto& e : record.absentExports) {
                if (UpperPath(e.first) == it->second && e.second == name) known = true;
            }
            if (!known) missing_.Add("entry point " + it->second + "!" + name);
        }
        return a;
    }
    bool FreeLibrary(platform::Handle module) override { return inner_.FreeLibrary(module); }

private:
    fake::FakeLibraries& inner_;
    MissingList& missing_;
    std::map<platform::Handle, std::string> loaded_;
};

class WatchedMemory : public platform::Memory {
public:
    WatchedMemory(fake::FakeMemory& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    MemoryRecord record;
    void GlobalMemoryStatus(platform::MemoryStatus* status) override {
        if (!record.haveStatus) missing_.Add("GlobalMemoryStatus");
        inner_.GlobalMemoryStatus(status);
    }
    bool GlobalMemoryStatusEx(platform::ProcAddress proc, platform::MemoryStatusEx* status) override {
        if (proc != 0 && record.statusEx < 0) missing_.Add("GlobalMemoryStatusEx");
        return inner_.GlobalMemoryStatusEx(proc, status);
    }
    platform::Handle GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) override { return inner_.GlobalAlloc(flags, bytes); }
    platform::Handle GlobalFree(platform::Handle block) override { return inner_.GlobalFree(block); }

private:
    fake::FakeMemory& inner_;
    MissingList& missing_;
};

class WatchedPaths : public platform::Paths {
public:
    WatchedPaths(platform::Paths& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    PathsRecord record;
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override {
        Note("windows-directory", "the Windows folder");
        return inner_.GetWindowsDirectoryA(buffer, size);
    }
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
        Note("system-directory", "the system folder");
        return inner_.GetSystemDirectoryA(buffer, size);
    }
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override {
        Note("temp-path", "the temporary folder");
        return inner_.GetTempPathA(size, buffer);
    }

private:
    void Note(const char* key, const char* what) {
        if (!record.folders.count(key)) missing_.Add(std::string(what) + " (the simulated machine's is used)");
    }
    platform::Paths& inner_;
    MissingList& missing_;
};

class WatchedProfile : public platform::Profile {
public:
    WatchedProfile(platform::Profile& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    ProfileRecord record;
    std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                                           std::uint32_t size, const char* fileName) override {
        Note(fileName, section, key);
        return inner_.GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
    }
    std::uint32_t GetPrivateProfileIntA(const char* section, const char* key, std::int32_t defaultValue,
                                        const char* fileName) override {
        Note(fileName, section, key);
        return inner_.GetPrivateProfileIntA(section, key, defaultValue, fileName);
    }

private:
    void Note(const char* file, const char* section, const char* key) {
        if (!file || !section || !key) {
            missing_.Add("a profile section or key list");
            return;
        }
        const std::string k = UpperPath(std::string(file) + "\t" + section + "\t" + key);
        if (!record.values.count(k) && !record.absent.count(k)) {
            missing_.Add(std::string("profile value ") + file + " [" + section + "] " + key);
        }
    }
    platform::Profile& inner_;
    MissingList& missing_;
};

class WatchedFonts : public platform::Fonts {
public:
    WatchedFonts(platform::Fonts& inner, MissingList& missing) : inner_(inner), missing_(missing) {}
    FontsRecord record;
    bool captured = false;
    platform::Handle GetDC(platform::Handle window) override { return inner_.GetDC(window); }
    bool ReleaseDC(platform::Handle window, platform::Handle dc) override { return inner_.ReleaseDC(window, dc); }
    int EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                          std::intptr_t context) override {
        if (family || !record.enumerated) missing_.Add(family ? std::string("the faces of font family ") + family
                                                              : std::string("the font families"));
        return inner_.EnumFontFamiliesA(dc, family, proc, context);
    }

private:
    platform::Fonts& inner_;
    MissingList& missing_;
};

// The areas captured as tables of answers (sim/capture_text.h). A call the table answers is
// answered so; one it does not is missing and answers as a machine without the thing asked
// for (no such file, drive, device or value). Operations that act rather than tell pass on to
// the simulated machine, as when recording they passed on to the real one.
using Fields = AnswerBook::Fields;

std::string GuidText(const platform::Guid& g) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

bool ParseGuid(const std::string& text, platform::Guid* g) {
    unsigned a = 0, b = 0, c = 0, d[8] = {};
    if (text.size() != 36 || std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &a, &b, &c, &d[0], &d[1],
                                         &d[2], &d[3], &d[4], &d[5], &d[6], &d[7]) != 11) {
        return false;
    }
    g->Data1 = a;
    g->Data2 = static_cast<std::uint16_t>(b);
    g->Data3 = static_cast<std::uint16_t>(c);
    for (int i = 0; i < 8; ++i) g->Data4[i] = static_cast<std::uint8_t>(d[i]);
    return true;
}

std::string Str(const char* text) { return text ? std::string(text) : std::string("%null"); }

class Counter {
public:
    std::string Next(const std::string& name) { return Num(++counts_[name]); }

private:
    std::map<std::string, std::uint64_t> counts_;
};

// One area's table with what reading it needs.
struct Table {
    Table(std::string area, HandleNames& handles, MissingList& missing)
        : area(std::move(area)), handles(handles), missing(missing) {}
    std::string area;
    AnswerBook book;
    HandleNames& handles;
    MissingList& missing;

    // The answer, or null with the call noted as missing.
    const Fields* Ask(const Fields& call) {
        const Fields* answer = book.Get(call);
        if (!answer) {
            std::string what = area + " " + call[0];
            for (std::size_t i = 1; i < call.size() && i < 4; ++i) {
                std::string shown;
                for (unsigned char c : call[i].substr(0, 60)) shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
                what += " " + shown;
            }
            missing.Add(what);
        }
        return answer;
    }
};

std::uint64_t N(const Fields* f, std::size_t i) {
    std::uint64_t n = 0;
    return f && i < f->size() && FieldNumber((*f)[i], &n) ? n : 0;
}
std::int64_t S(const Fields* f, std::size_t i) {
    std::int64_t n = 0;
    return f && i < f->size() && FieldSigned((*f)[i], &n) ? n : 0;
}
const std::string& T(const Fields* f, std::size_t i) {
    static const std::string none;
    return f && i < f->size() ? (*f)[i] : none;
}
bool Yes(const Fields* f) { return N(f, 0) == 1; }

// Text into a caller's buffer of `size` characters, cut short and terminated.
void PutText(char* buffer, std::size_t size, const std::string& text) {
    if (!buffer || size == 0) return;
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}
// Bytes into a caller's buffer of `size` bytes; how many were put.
std::size_t PutBytes(void* buffer, std::size_t size, const std::string& bytes) {
    if (!buffer) return 0;
    const std::size_t n = bytes.size() < size ? bytes.size() : size;
    if (n) std::memcpy(buffer, bytes.data(), n);
    return n;
}

class ReplayedStorage : public platform::Storage {
public:
    ReplayedStorage(platform::Storage& sim, Table& table) : sim_(sim), t_(table) {}
    bool GetDiskFreeSpaceA(const char* root, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                           std::uint32_t* d) override {
        const Fields* f = t_.Ask({"GetDiskFreeSpaceA", Str(root)});
        if (a) *a = static_cast<std::uint32_t>(N(f, 1));
        if (b) *b = static_cast<std::uint32_t>(N(f, 2));
        if (c) *c = static_cast<std::uint32_t>(N(f, 3));
        if (d) *d = static_cast<std::uint32_t>(N(f, 4));
        return Yes(f);
    }
    bool GetDiskFreeSpaceExA(platform::ProcAddress proc, const char* root, std::uint64_t* a, std::uint64_t* total,
                             std::uint64_t* free) override {
        if (proc == 0) return sim_.GetDiskFreeSpaceExA(proc, root, a, total, free);
        const Fields* f = t_.Ask({"GetDiskFreeSpaceExA", Str(root)});
        if (a) *a = N(f, 1);
        if (total) *total = N(f, 2);
        if (free) *free = N(f, 3);
        return Yes(f);
    }
    bool GetVolumeInformationA(const char* root, char* name, std::uint32_t nameSize, std::uint32_t* serial,
                               std::uint32_t* maxComponent, std::uint32_t* flags, char* fs,
                               std::uint32_t fsSize) override {
        const Fields* f = t_.Ask({"GetVolumeInformationA", Str(root), Num(name ? nameSize : 0), Num(fs ? fsSize : 0)});
        if (!Yes(f)) return false;
        PutText(name, nameSize, T(f, 1));
        if (serial) *serial = static_cast<std::uint32_t>(N(f, 2));
        if (maxComponent) *maxComponent = static_cast<std::uint32_t>(N(f, 3));
        if (flags) *flags = static_cast<std::uint32_t>(N(f, 4));
        PutText(fs, fsSize, T(f, 5));
        return true;
    }
    std::uint32_t GetDriveTypeA(const char* root) override {
        const Fields* f = t_.Ask({"GetDriveTypeA", Str(root)});
        return f ? static_cast<std::uint32_t>(N(f, 0)) : platform::kDriveNoRootDir;
    }
    std::uint32_t GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique, char* name) override {
        const std::uint32_t n = sim_.GetTempFileNameA(folder, prefix, unique, name);
        if (n && name) made_.insert(UpperPath(TextIn(name, 260)));
        return n;
    }
    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                                 std::uint32_t flags) override {
        if (!Told(name, access, disposition)) {
            if (name) made_.insert(UpperPath(name));
            return sim_.CreateFileA(name, access, share, disposition, flags);
        }
        const Fields* f =
            t_.Ask({"CreateFileA", Str(name), Num(access), Num(share), Num(disposition), Num(flags), counter_.Next(name)});
        const platform::Handle h = t_.handles.Make(T(f, 0));
        if (h) told_.insert(h);
        return h;
    }
    bool ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) override {
        if (!told_.count(file)) return sim_.ReadFile(file, buffer, size, done);
        const std::string h = t_.handles.Of(file);
        const Fields* f = t_.Ask({"ReadFile", h, counter_.Next(h), Num(size)});
        const std::size_t n = PutBytes(buffer, size, T(f, 2));
        if (done) *done = static_cast<std::uint32_t>(n);
        return Yes(f);
    }
    bool WriteFile(platform::Handle file, const void* buffer, std::uint32_t size, std::uint32_t* done) override {
        if (told_.count(file)) {
            if (done) *done = 0;
            return false;
        }
        return sim_.WriteFile(file, buffer, size, done);
    }
    std::uint32_t SetFilePointer(platform::Handle file, std::int32_t distance, std::uint32_t origin) override {
        if (!told_.count(file)) return sim_.SetFilePointer(file, distance, origin);
        const std::string h = t_.handles.Of(file);
        const Fields* f = t_.Ask({"SetFilePointer", h, counter_.Next(h), SNum(distance), Num(origin)});
        return f ? static_cast<std::uint32_t>(N(f, 0)) : platform::kInvalidSetFilePointer;
    }
    bool GetFileTime(platform::Handle file, platform::FileTime* c, platform::FileTime* a, platform::FileTime* w) override {
        if (!told_.count(file)) return sim_.GetFileTime(file, c, a, w);
        const Fields* f = t_.Ask({"GetFileTime", t_.handles.Of(file)});
        platform::FileTime* out[3] = {c, a, w};
        for (int i = 0; i < 3; ++i) {
            if (!out[i]) continue;
            out[i]->dwLowDateTime = static_cast<std::uint32_t>(N(f, 1 + 2 * i));
            out[i]->dwHighDateTime = static_cast<std::uint32_t>(N(f, 2 + 2 * i));
        }
        return Yes(f);
    }
    std::uint32_t GetFileSize(platform::Handle file, std::uint32_t* high) override {
        if (!told_.count(file)) return sim_.GetFileSize(file, high);
        const Fields* f = t_.Ask({"GetFileSize", t_.handles.Of(file)});
        if (high) *high = static_cast<std::uint32_t>(N(f, 1));
        return f ? static_cast<std::uint32_t>(N(f, 0)) : 0xFFFFFFFFu;
    }
    bool CloseHandle(platform::Handle handle) override {
        if (!told_.erase(handle)) return sim_.CloseHandle(handle);
        t_.handles.Forget(handle);
        return true;
    }
    bool DeleteFileA(const char* name) override { return sim_.DeleteFileA(name); }
    platform::Handle FindFirstFileA(const char* pattern, platform::FindData* data) override {
        const Fields* f = t_.Ask({"FindFirstFileA", Str(pattern), counter_.Next(Str(pattern))});
        const platform::Handle h = f ? t_.handles.Make(T(f, 0)) : 0;
        if (!h) return 0;
        told_.insert(h);
        Found(f, data);
        return h;
    }
    bool FindNextFileA(platform::Handle search, platform::FindData* data) override {
        if (!told_.count(search)) return sim_.FindNextFileA(search, data);
        const std::string h = t_.handles.Of(search);
        const Fields* f = t_.Ask({"FindNextFileA", h, counter_.Next(h)});
        if (!Yes(f)) return false;
        Found(f, data);
        return true;
    }
    bool FindClose(platform::Handle search) override {
        if (!told_.erase(search)) return sim_.FindClose(search);
        t_.handles.Forget(search);
        return true;
    }
    bool DeviceIoControl(platform::Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* returned) override {
        if (!told_.count(device)) return sim_.DeviceIoControl(device, code, in, inSize, out, outSize, returned);
        const Fields* f =
            t_.Ask({"DeviceIoControl", t_.handles.Of(device), Num(code), Bytes(in, inSize), Num(out ? outSize : 0)});
        if (returned) *returned = static_cast<std::uint32_t>(N(f, 1) <= outSize ? N(f, 1) : outSize);
        if (Yes(f)) PutBytes(out, outSize, T(f, 2));
        return Yes(f);
    }
    bool DeviceIoControlDioc(platform::Handle device, std::uint32_t code, platform::DiocRegisters* registers,
                             const void* edxBuffer, void* ediBuffer) override {
        return sim_.DeviceIoControlDioc(device, code, registers, edxBuffer, ediBuffer);
    }
    std::uint32_t QueryDosDeviceA(const char* name, char* target, std::uint32_t size) override {
        const Fields* f = t_.Ask({"QueryDosDeviceA", Str(name), Num(size)});
        PutBytes(target, size, T(f, 1));
        return f ? static_cast<std::uint32_t>(N(f, 0) <= size ? N(f, 0) : 0) : 0;
    }
    bool CopyFileA(const char* from, const char* to, bool failIfExists) override {
        if (to) made_.insert(UpperPath(to));
        return sim_.CopyFileA(from, to, failIfExists);
    }
    std::uint32_t SetErrorMode(std::uint32_t mode) override { return sim_.SetErrorMode(mode); }
    std::uint32_t GetShortPathNameA(const char* longPath, char* shortPath, std::uint32_t size) override {
        const Fields* f = t_.Ask({"GetShortPathNameA", Str(longPath), Num(size)});
        const std::uint32_t n = static_cast<std::uint32_t>(N(f, 0));
        if (n && n < size) PutText(shortPath, size, T(f, 1));
        return n;
    }

private:
    bool Told(const char* name, std::uint32_t access, std::uint32_t disposition) const {
        if (!name || disposition != platform::kFileOpenExisting || (access & platform::kFileGenericWrite)) return false;
        const std::string upper = UpperPath(name);
        return !made_.count(upper) && upper.find("VWIN32") == std::string::npos;
    }
    static void Found(const Fields* f, platform::FindData* d) {
        if (!d) return;
        *d = platform::FindData();
        d->dwFileAttributes = static_cast<std::uint32_t>(N(f, 1));
        d->nFileSizeHigh = static_cast<std::uint32_t>(N(f, 2));
        d->nFileSizeLow = static_cast<std::uint32_t>(N(f, 3));
        PutText(d->cFileName, sizeof d->cFileName, T(f, 4));
    }
    platform::Storage& sim_;
    Table& t_;
    Counter counter_;
    std::set<platform::Handle> told_;
    std::set<std::string> made_;
};

class ReplayedSetupApi : public platform::SetupApi {
public:
    explicit ReplayedSetupApi(Table& table) : t_(table) {}
    platform::Handle SetupDiGetClassDevsA(platform::ProcAddress, const platform::Guid* classGuid, const char* enumerator,
                                          platform::Handle parent, std::uint32_t flags, long* error) override {
        const Fields* f = t_.Ask({"SetupDiGetClassDevsA", classGuid ? GuidText(*classGuid) : "", Str(enumerator),
                                  t_.handles.Of(parent), Num(flags), counter_.Next("sets")});
        if (error) *error = f ? static_cast<long>(S(f, 1)) : platform::kErrorInvalidParameter;
        const platform::Handle set = f ? t_.handles.Make(T(f, 0)) : 0;
        return set ? set : platform::kInvalidDeviceList;
    }
    bool SetupDiEnumDeviceInfo(platform::ProcAddress, platform::Handle set, std::uint32_t index, platform::SpDevinfoData* data,
                               long* error) override {
        const Fields* f = t_.Ask({"SetupDiEnumDeviceInfo", t_.handles.Of(set), Num(index)});
        if (!Yes(f) || !data) {
            if (error) *error = f ? static_cast<long>(S(f, 1)) : platform::kErrorNoMoreItems;
            return false;
        }
        ParseGuid(T(f, 1), &data->ClassGuid);
        data->DevInst = static_cast<std::uint32_t>(N(f, 2));
        return true;
    }
    bool SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress, platform::Handle set, const platform::SpDevinfoData& data,
                                           std::uint32_t property, std::uint32_t* type, std::uint8_t* buffer,
                                           std::uint32_t size, std::uint32_t* required, long* error) override {
        const Fields* f = t_.Ask({"SetupDiGetDeviceRegistryPropertyA", t_.handles.Of(set), Num(data.DevInst),
                                  Num(property), Num(buffer ? size : 0)});
        if (type) *type = static_cast<std::uint32_t>(N(f, 1));
        if (required) *required = static_cast<std::uint32_t>(N(f, 2));
        if (error) *error = f ? static_cast<long>(S(f, 3)) : platform::kErrorInvalidData;
        if (!Yes(f)) return false;
        PutBytes(buffer, size, T(f, 4));
        return true;
    }
    bool SetupDiEnumDeviceInterfaces(platform::ProcAddress, platform::Handle set, const platform::Guid& guid,
                                     std::uint32_t index, platform::DeviceInterfaceData* data, long* error) override {
        const Fields* f = t_.Ask({"SetupDiEnumDeviceInterfaces", t_.handles.Of(set), GuidText(guid), Num(index)});
        if (!Yes(f) || !data) {
            if (error) *error = f ? static_cast<long>(S(f, 1)) : platform::kErrorNoMoreItems;
            return false;
        }
        ParseGuid(T(f, 1), &data->InterfaceClassGuid);
        data->Flags = static_cast<std::uint32_t>(N(f, 2));
        data->Reserved = index + 1;
        return true;
    }
    bool SetupDiGetDeviceInterfaceDetailA(platform::ProcAddress, platform::Handle set, platform::DeviceInterfaceData* data,
                                          void* detail, std::uint32_t size, std::uint32_t* required,
                                          long* error) override {
        const std::string index = data && data->Reserved ? Num(data->Reserved - 1) : "?";
        const Fields* f = t_.Ask({"SetupDiGetDeviceInterfaceDetailA", t_.handles.Of(set), index, Num(detail ? size : 0)});
        if (required) *required = static_cast<std::uint32_t>(N(f, 1));
        if (error) *error = f ? static_cast<long>(S(f, 2)) : platform::kErrorNoMoreItems;
        if (!Yes(f)) return false;
        if (detail && size > platform::kInterfaceDetailPathOffset) {
            PutText(static_cast<char*>(detail) + platform::kInterfaceDetailPathOffset,
                    size - platform::kInterfaceDetailPathOffset, T(f, 3));
        }
        return true;
    }
    bool SetupDiDestroyDeviceInfoList(platform::ProcAddress, platform::Handle set) override {
        t_.handles.Forget(set);
        return true;
    }
    std::uint32_t CM_Get_DevNode_Status(platform::ProcAddress, std::uint32_t* status, std::uint32_t* problem,
                                        std::uint32_t devInst, std::uint32_t flags) override {
        const Fields* f = t_.Ask({"CM_Get_DevNode_Status", Num(devInst), Num(flags)});
        if (status) *status = static_cast<std::uint32_t>(N(f, 1));
        if (problem) *problem = static_cast<std::uint32_t>(N(f, 2));
        return f ? static_cast<std::uint32_t>(N(f, 0)) : 0x0D;  // CR_NO_SUCH_DEVNODE
    }

private:
    Table& t_;
    Counter counter_;
};

class ReplayedFileVersion : public platform::FileVersionInfo {
public:
    ReplayedFileVersion(platform::FileVersionInfo& sim, Table& table) : sim_(sim), t_(table) {}
    std::uint32_t GetFileVersionInfoSizeA(const char* fileName) override {
        return static_cast<std::uint32_t>(N(t_.Ask({"GetFileVersionInfoSizeA", Str(fileName)}), 0));
    }
    bool GetFileVersionInfoA(const char* fileName, std::uint32_t size, void* block) override {
        const Fields* f = t_.Ask({"GetFileVersionInfoA", Str(fileName), Num(size)});
        if (!Yes(f) || !block) return false;
        std::memset(block, 0, size);
        PutBytes(block, size, T(f, 1));
        return true;
    }
    // The block is read again by the simulated machine's reader of version blocks.
    bool VerQueryValueA(void* block, const char* subBlock, void** value, std::uint32_t* length) override {
        return sim_.VerQueryValueA(block, subBlock, value, length);
    }
    std::uint16_t GetUserDefaultLangID() override {
        const Fields* f = t_.Ask({"GetUserDefaultLangID"});
        return f ? static_cast<std::uint16_t>(N(f, 0)) : sim_.GetUserDefaultLangID();
    }

private:
    platform::FileVersionInfo& sim_;
    Table& t_;
};

// The screen's facts from the table; windows and drawing on the simulated screen.
class ReplayedGraphics : public platform::Graphics {
public:
    ReplayedGraphics(platform::Graphics& sim, Table& table) : s_(sim), t_(table) {}
    platform::Handle GetDC(platform::Handle window) override {
        const platform::Handle dc = s_.GetDC(window);
        if (window == 0 && dc) screen_.insert(dc);
        return dc;
    }
    int ReleaseDC(platform::Handle window, platform::Handle dc) override {
        screen_.erase(dc);
        return s_.ReleaseDC(window, dc);
    }
    std::int32_t GetDeviceCaps(platform::Handle dc, int index) override {
        if (!screen_.count(dc)) return s_.GetDeviceCaps(dc, index);
        const Fields* f = t_.Ask({"GetDeviceCaps", "screen", SNum(index)});
        return f ? static_cast<std::int32_t>(S(f, 0)) : s_.GetDeviceCaps(dc, index);
    }
    bool GetWorkArea(platform::Rect* rect) override {
        const Fields* f = t_.Ask({"GetWorkArea"});
        if (!f) return s_.GetWorkArea(rect);
        if (!Yes(f)) return false;
        rect->left = static_cast<std::int32_t>(S(f, 1));
        rect->top = static_cast<std::int32_t>(S(f, 2));
        rect->right = static_cast<std::int32_t>(S(f, 3));
        rect->bottom = static_cast<std::int32_t>(S(f, 4));
        return true;
    }
    std::uint16_t RegisterClassExA(const platform::WindowClass& c) override { return s_.RegisterClassExA(c); }
    platform::Handle CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                                     int x, int y, int width, int height) override {
        return s_.CreateWindowExA(exStyle, className, title, style, x, y, width, height);
    }
    bool DestroyWindow(platform::Handle w) override { return s_.DestroyWindow(w); }
    bool IsWindow(platform::Handle w) override { return s_.IsWindow(w); }
    platform::Handle SetFocus(platform::Handle w) override { return s_.SetFocus(w); }
    bool GetClientRect(platform::Handle w, platform::Rect* r) override { return s_.GetClientRect(w, r); }
    bool PatBlt(platform::Handle dc, int x, int y, int w, int h, std::uint32_t rop) override { return s_.PatBlt(dc, x, y, w, h, rop); }
    bool BitBlt(platform::Handle dc, int x, int y, int w, int h, platform::Handle s, int sx, int sy, std::uint32_t rop) override {
        return s_.BitBlt(dc, x, y, w, h, s, sx, sy, rop);
    }
    int DrawTextA(platform::Handle dc, const char* t, int n, platform::Rect* r, std::uint32_t f) override { return s_.DrawTextA(dc, t, n, r, f); }
    bool TextOutA(platform::Handle dc, int x, int y, const char* t, int n) override { return s_.TextOutA(dc, x, y, t, n); }
    bool ScrollDC(platform::Handle dc, int dx, int dy, const platform::Rect* s) override { return s_.ScrollDC(dc, dx, dy, s); }
    int FrameRect(platform::Handle dc, const platform::Rect* r, platform::Handle b) override { return s_.FrameRect(dc, r, b); }
    bool MoveToEx(platform::Handle dc, int x, int y) override { return s_.MoveToEx(dc, x, y); }
    bool LineTo(platform::Handle dc, int x, int y) override { return s_.LineTo(dc, x, y); }
    bool Arc(platform::Handle dc, int l, int t, int r, int b, int sx, int sy, int ex, int ey) override {
        return s_.Arc(dc, l, t, r, b, sx, sy, ex, ey);
    }
    platform::Handle CreatePen(int s, int w, std::uint32_t c) override { return s_.CreatePen(s, w, c); }
    platform::Handle CreateSolidBrush(std::uint32_t c) override { return s_.CreateSolidBrush(c); }
    platform::Handle CreateFontA(const platform::FontSpec& f) override { return s_.CreateFontA(f); }
    platform::Handle CreateFontIndirectA(const platform::LogFont& f) override { return s_.CreateFontIndirectA(f); }
    int GetObjectA(platform::Handle o, int s, void* b) override { return s_.GetObjectA(o, s, b); }
    bool GetTextMetricsA(platform::Handle dc, platform::TextMetrics* m) override { return s_.GetTextMetricsA(dc, m); }
    platform::Handle SelectObject(platform::Handle dc, platform::Handle o) override { return s_.SelectObject(dc, o); }
    bool DeleteObject(platform::Handle o) override { return s_.DeleteObject(o); }
    platform::Handle GetStockObject(int i) override { return s_.GetStockObject(i); }
    std::uint32_t SetTextColor(platform::Handle dc, std::uint32_t c) override { return s_.SetTextColor(dc, c); }
    int SetBkMode(platform::Handle dc, int m) override { return s_.SetBkMode(dc, m); }
    platform::Handle CreateCompatibleDC(platform::Handle dc) override { return s_.CreateCompatibleDC(dc); }
    bool DeleteDC(platform::Handle dc) override { return s_.DeleteDC(dc); }
    platform::Handle CreateDIBSection(platform::Handle dc, const void* i, std::uint32_t u, void** b) override {
        return s_.CreateDIBSection(dc, i, u, b);
    }
    platform::Handle CreateHalftonePalette(platform::Handle dc) override { return s_.CreateHalftonePalette(dc); }
    platform::Handle SelectPalette(platform::Handle dc, platform::Handle p, bool f) override { return s_.SelectPalette(dc, p, f); }
    std::uint32_t RealizePalette(platform::Handle dc) override { return s_.RealizePalette(dc); }
    std::uint32_t GetPaletteEntries(platform::Handle p, std::uint32_t s, std::uint32_t c, platform::PaletteEntry* e) override {
        return s_.GetPaletteEntries(p, s, c, e);
    }
    std::uint32_t GetSystemPaletteEntries(platform::Handle dc, std::uint32_t s, std::uint32_t c, platform::PaletteEntry* e) override {
        return s_.GetSystemPaletteEntries(dc, s, c, e);
    }
    void OutputDebugStringA(const char* t) override { s_.OutputDebugStringA(t); }

private:
    platform::Graphics& s_;
    Table& t_;
    std::set<platform::Handle> screen_;
};

class ReplayedMultimedia : public platform::Multimedia {
public:
    ReplayedMultimedia(platform::Multimedia& sim, Table& table) : s_(sim), t_(table) {}
    std::uint32_t waveOutGetNumDevs() override { return static_cast<std::uint32_t>(N(t_.Ask({"waveOutGetNumDevs"}), 0)); }
    std::uint32_t midiOutGetNumDevs() override { return static_cast<std::uint32_t>(N(t_.Ask({"midiOutGetNumDevs"}), 0)); }
    std::uint32_t mixerGetNumDevs() override { return static_cast<std::uint32_t>(N(t_.Ask({"mixerGetNumDevs"}), 0)); }
    std::uint32_t mciSendStringA(const char* command, char* buffer, std::uint32_t size, platform::Handle) override {
        const Fields* f = t_.Ask({"mciSendStringA", Str(command), Num(buffer ? size : 0), counter_.Next(Str(command))});
        if (buffer && size) PutText(buffer, size, T(f, 1));
        return f ? static_cast<std::uint32_t>(N(f, 0)) : platform::kMcierrUnrecognizedCommand;
    }
    std::uint32_t mixerOpen(platform::Handle* mixer, std::uint32_t device, std::uintptr_t, std::uintptr_t,
                            std::uint32_t flags) override {
        const Fields* f = t_.Ask({"mixerOpen", Num(device), Num(flags), counter_.Next("mixerOpen")});
        if (mixer) *mixer = f ? t_.handles.Make(T(f, 1)) : 0;
        return f ? static_cast<std::uint32_t>(N(f, 0)) : platform::kMmsyserrBadDeviceId;
    }
    std::uint32_t mixerGetLineInfoA(platform::Handle mixer, platform::MixerLine* line, std::uint32_t flags) override {
        const Fields* f = t_.Ask({"mixerGetLineInfoA", t_.handles.Of(mixer), Num(flags), Num(line->cbStruct),
                                  Num(line->dwDestination), Num(line->dwSource), Num(line->dwLineID),
                                  Num(line->dwComponentType), Num(line->Target.dwType)});
        if (!f) return platform::kMixerrInvalLine;
        if (N(f, 0) != platform::kMmsyserrNoError) return static_cast<std::uint32_t>(N(f, 0));
        line->dwDestination = static_cast<std::uint32_t>(N(f, 1));
        line->dwSource = static_cast<std::uint32_t>(N(f, 2));
        line->dwLineID = static_cast<std::uint32_t>(N(f, 3));
        line->fdwLine = static_cast<std::uint32_t>(N(f, 4));
        line->dwUser = static_cast<std::uintptr_t>(N(f, 5));
        line->dwComponentType = static_cast<std::uint32_t>(N(f, 6));
        line->cChannels = static_cast<std::uint32_t>(N(f, 7));
        line->cConnections = static_cast<std::uint32_t>(N(f, 8));
        line->cControls = static_cast<std::uint32_t>(N(f, 9));
        PutText(line->szShortName, sizeof line->szShortName, T(f, 10));
        PutText(line->szName, sizeof line->szName, T(f, 11));
        line->Target.dwType = static_cast<std::uint32_t>(N(f, 12));
        line->Target.dwDeviceID = static_cast<std::uint32_t>(N(f, 13));
        line->Target.wMid = static_cast<std::uint16_t>(N(f, 14));
        line->Target.wPid = static_cast<std::uint16_t>(N(f, 15));
        line->Target.vDriverVersion = static_cast<std::uint32_t>(N(f, 16));
        PutText(line->Target.szPname, sizeof line->Target.szPname, T(f, 17));
        return platform::kMmsyserrNoError;
    }
    std::uint32_t mixerGetLineControlsA(platform::Handle mixer, platform::MixerLineControls* c, std::uint32_t flags) override {
        const Fields* f = t_.Ask({"mixerGetLineControlsA", t_.handles.Of(mixer), Num(flags), Num(c->cbStruct),
                                  Num(c->dwLineID), Num(c->dwControlID), Num(c->cControls), Num(c->cbmxctrl)});
        if (!f) return platform::kMixerrInvalLine;
        if (N(f, 0) == platform::kMmsyserrNoError && c->pamxctrl && c->cbmxctrl == sizeof(platform::MixerControl)) {
            PutBytes(c->pamxctrl, std::size_t(c->cControls) * sizeof(platform::MixerControl), T(f, 1));
        }
        return static_cast<std::uint32_t>(N(f, 0));
    }
    std::uint32_t mixerGetControlDetailsA(platform::Handle mixer, platform::MixerControlDetails* d,
                                          std::uint32_t flags) override {
        const Fields* f = t_.Ask({"mixerGetControlDetailsA", t_.handles.Of(mixer), Num(flags), Num(d->cbStruct),
                                  Num(d->dwControlID), Num(d->cChannels), Num(d->cMultipleItems), Num(d->cbDetails)});
        if (!f) return platform::kMixerrInvalControl;
        const std::size_t items = d->cMultipleItems ? d->cMultipleItems : 1;
        if (N(f, 0) == platform::kMmsyserrNoError) PutBytes(d->paDetails, std::size_t(d->cChannels) * items * d->cbDetails, T(f, 1));
        return static_cast<std::uint32_t>(N(f, 0));
    }
    std::uint32_t mixerClose(platform::Handle mixer) override {
        t_.handles.Forget(mixer);
        return platform::kMmsyserrNoError;
    }
    bool sndPlaySoundA(const char* name, std::uint32_t flags) override { return s_.sndPlaySoundA(name, flags); }

private:
    platform::Multimedia& s_;
    Table& t_;
    Counter counter_;
};

class ReplayedProcessList : public platform::ProcessList {
public:
    explicit ReplayedProcessList(Table& table) : t_(table) {}
    bool EnumProcesses(platform::ProcAddress, std::uint32_t* ids, std::uint32_t bytes, std::uint32_t* returned) override {
        const Fields* f = t_.Ask({"EnumProcesses", Num(bytes), counter_.Next("EnumProcesses")});
        const std::size_t n = Yes(f) ? PutBytes(ids, bytes, T(f, 2)) : 0;
        if (returned) *returned = static_cast<std::uint32_t>(n);
        return Yes(f);
    }
    bool EnumProcessModules(platform::ProcAddress, platform::Handle process, platform::Handle* modules, std::uint32_t bytes,
                            std::uint32_t* needed) override {
        // The caller's bytes count 32-bit module handles, as the component's own process has
        // them (and as the simulated process list takes them).
        const std::uint32_t slots = bytes / 4;
        const Fields* f = t_.Ask({"EnumProcessModules", t_.handles.Of(process), Num(bytes)});
        if (!Yes(f)) return false;
        const std::size_t listed = f->size() - 2;
        if (needed) *needed = static_cast<std::uint32_t>((N(f, 1) > listed ? N(f, 1) : listed) * sizeof(platform::Handle));
        for (std::size_t i = 0; i < listed && i < slots && modules; ++i) modules[i] = t_.handles.Make(T(f, 2 + i));
        return true;
    }
    std::uint32_t GetModuleFileNameExA(platform::ProcAddress, platform::Handle process, platform::Handle module, char* name,
                                       std::uint32_t size) override {
        const Fields* f = t_.Ask({"GetModuleFileNameExA", t_.handles.Of(process), t_.handles.Of(module), Num(size)});
        const std::uint32_t n = static_cast<std::uint32_t>(N(f, 0));
        if (!n || !name || !size) return 0;
        PutText(name, size, T(f, 1));
        return n < size ? n : size - 1;
    }
    platform::Handle CreateToolhelp32Snapshot(platform::ProcAddress, std::uint32_t flags, std::uint32_t id) override {
        const Fields* f = t_.Ask({"CreateToolhelp32Snapshot", Num(flags), Num(id), counter_.Next("snapshot")});
        return f ? t_.handles.Make(T(f, 0)) : platform::kInvalidHandleValue;
    }
    bool Process32First(platform::ProcAddress, platform::Handle snapshot, platform::ProcessEntry* e) override {
        return Entry("Process32First", snapshot, e);
    }
    bool Process32Next(platform::ProcAddress, platform::Handle snapshot, platform::ProcessEntry* e) override {
        return Entry("Process32Next", snapshot, e);
    }
    platform::Handle OpenProcess(std::uint32_t access, std::uint32_t id) override {
        const Fields* f = t_.Ask({"OpenProcess", Num(access), Num(id), counter_.Next("open " + Num(id))});
        return f ? t_.handles.Make(T(f, 0)) : 0;
    }
    bool CloseHandle(platform::Handle handle) override {
        t_.handles.Forget(handle);
        return true;
    }

private:
    bool Entry(const char* op, platform::Handle snapshot, platform::ProcessEntry* e) {
        const std::string h = t_.handles.Of(snapshot);
        const Fields* f = t_.Ask({op, h, counter_.Next(h)});
        if (!Yes(f) || !e) return false;
        e->th32ProcessID = static_cast<std::uint32_t>(N(f, 1));
        PutText(e->szExeFile, sizeof e->szExeFile, T(f, 2));
        return true;
    }
    Table& t_;
    Counter counter_;
};

class ReplayedTopWindows : public platform::TopWindows {
public:
    explicit ReplayedTopWindows(Table& table) : t_(table) {}
    bool EnumWindows(platform::TopWindowProc proc, std::intptr_t context) override {
        const Fields* f = t_.Ask({"EnumWindows", counter_.Next("EnumWindows")});
        if (!f) return true;
        for (std::size_t i = 1; i < f->size(); ++i) {
            if (proc && !proc(t_.handles.Make(T(f, i)), context)) return false;
        }
        return Yes(f);
    }
    int GetWindowTextA(platform::Handle window, char* buffer, int size) override {
        const Fields* f = t_.Ask({"GetWindowTextA", t_.handles.Of(window), SNum(size)});
        const int n = static_cast<int>(S(f, 0));
        if (buffer && size > 0) PutText(buffer, static_cast<std::size_t>(size), n > 0 ? T(f, 1) : "");
        return n > 0 && n < size ? n : 0;
    }

private:
    Table& t_;
    Counter counter_;
};

class ReplayedNetwork : public platform::Network {
public:
    ReplayedNetwork(platform::Network& sim, Table& table) : s_(sim), t_(table) {}
    int WSAStartup(std::uint16_t version) override {
        const Fields* f = Ask({"WSAStartup", Num(version)});
        return f ? static_cast<int>(S(f, 0)) : platform::kWsaNotInitialised;
    }
    int WSACleanup() override { return 0; }
    int gethostname(char* buffer, int size) override {
        const Fields* f = Ask({"gethostname", SNum(size)});
        if (!f || S(f, 0) != 0) return platform::kSocketError;
        PutText(buffer, size > 0 ? static_cast<std::size_t>(size) : 0, T(f, 1));
        return 0;
    }
    bool gethostbyname(const char* name, platform::HostEntry* host) override {
        const std::string n = name ? UpperPath(name) : std::string();
        const Fields* f = Ask({"gethostbyname", Str(name), counter_.Next("gethostbyname " + n)});
        if (!Yes(f) || !host) return false;
        host->h_addrtype = static_cast<int>(S(f, 1));
        host->h_length = static_cast<int>(S(f, 2));
        host->addressCount = static_cast<int>(S(f, 3));
        std::memset(host->address, 0, sizeof host->address);
        PutBytes(host->address, sizeof host->address, T(f, 4));
        return true;
    }
    int WSAGetLastError() override {
        const Fields* f = t_.Ask({"WSAGetLastError", "after", last_});
        return f ? static_cast<int>(S(f, 0)) : platform::kWsaHostNotFound;
    }
    std::uint32_t inet_addr(const char* text) override { return s_.inet_addr(text); }
    void inet_ntoa(std::uint32_t address, char* buffer, std::uint32_t size) override { s_.inet_ntoa(address, buffer, size); }
    platform::Handle InternetOpenA(const char* agent, std::uint32_t accessType, const char* proxy, const char* bypass,
                                   std::uint32_t flags) override {
        const Fields* f = Ask({"InternetOpenA", Str(agent), Num(accessType), Str(proxy), Str(bypass), Num(flags)});
        return f ? t_.handles.Make(T(f, 0)) : 0;
    }
    platform::Handle InternetConnectA(platform::Handle, const char* server, std::uint16_t port, const char* user,
                                      const char*, std::uint32_t, std::uint32_t, std::uintptr_t) override {
        Ask({"InternetConnectA", Str(server), Num(port), Str(user)});
        return 0;
    }
    bool FtpSetCurrentDirectoryA(platform::Handle, const char*) override { return false; }
    platform::Handle FtpOpenFileA(platform::Handle, const char*, std::uint32_t, std::uint32_t, std::uintptr_t) override {
        return 0;
    }
    bool InternetWriteFile(platform::Handle, const void*, std::uint32_t, std::uint32_t* written) override {
        if (written) *written = 0;
        return false;
    }
    bool FtpDeleteFileA(platform::Handle, const char*) override { return false; }
    bool InternetCloseHandle(platform::Handle handle) override {
        if (!t_.handles.Known(handle)) return false;
        t_.handles.Forget(handle);
        return true;
    }

private:
    const Fields* Ask(const Fields& call) {
        last_.clear();
        for (const std::string& field : call) last_ += field + " ";
        return t_.Ask(call);
    }
    platform::Network& s_;
    Table& t_;
    Counter counter_;
    std::string last_;
};

class ReplayedIcmp : public platform::Icmp {
public:
    explicit ReplayedIcmp(Table& table) : t_(table) {}
    platform::Handle IcmpCreateFile(platform::ProcAddress) override {
        const Fields* f = t_.Ask({"IcmpCreateFile"});
        return Yes(f) ? static_cast<platform::Handle>(0x7D000004u) : platform::kInvalidHandleValue;
    }
    std::uint32_t IcmpSendEcho(platform::ProcAddress, platform::Handle, std::uint32_t destination, const void*,
                               std::uint16_t, const platform::IpOptionInformation*, void*, std::uint32_t,
                               std::uint32_t) override {
        t_.Ask({"IcmpSendEcho", Num(destination)});
        return 0;
    }
    bool IcmpCloseHandle(platform::ProcAddress, platform::Handle) override { return true; }

private:
    Table& t_;
};

class ReplayedEnvironment : public platform::Environment {
public:
    explicit ReplayedEnvironment(Table& table) : t_(table) {}
    std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination, std::uint32_t size) override {
        const Fields* f = t_.Ask({"ExpandEnvironmentStringsA", Str(source), Num(destination ? size : 0)});
        const std::uint32_t n = static_cast<std::uint32_t>(N(f, 0));
        if (n && n <= size) PutText(destination, size, T(f, 1));
        return n;
    }

private:
    Table& t_;
};

class ReplayedResources : public platform::Resources {
public:
    explicit ReplayedResources(Table& table) : t_(table) {}
    int LoadStringA(std::uint32_t id, char* buffer, int size) override {
        const Fields* f = t_.Ask({"LoadStringA", Num(id), SNum(size)});
        const int n = static_cast<int>(S(f, 0));
        if (buffer && size > 0) PutText(buffer, static_cast<std::size_t>(size), n > 0 ? T(f, 1) : "");
        return n > 0 && n < size ? n : 0;
    }

private:
    Table& t_;
};

class ReplayedText : public platform::Text {
public:
    ReplayedText(platform::Text& sim, Table& table) : s_(sim), t_(table) {}
    std::u16string AnsiToWide(const char* text) override { return s_.AnsiToWide(text); }
    std::string WideToAnsi(const std::u16string& text) override { return s_.WideToAnsi(text); }
    bool IsDBCSLeadByte(unsigned char byte) override { return Yes(t_.Ask({"IsDBCSLeadByte", Num(byte)})); }
    void CharUpperA(char* text) override { s_.CharUpperA(text); }

private:
    platform::Text& s_;
    Table& t_;
};

// Local time from the table; the clocks are the simulated machine's (whose counter's
// frequency is the captured one).
class ReplayedTiming : public platform::Timing {
public:
    ReplayedTiming(platform::Timing& sim, Table& table) : s_(sim), t_(table) {}
    bool QueryPerformanceFrequency(std::uint64_t* frequency) override {
        t_.Ask({"QueryPerformanceFrequency"});
        return s_.QueryPerformanceFrequency(frequency);
    }
    bool QueryPerformanceCounter(std::uint64_t* count) override { return s_.QueryPerformanceCounter(count); }
    long Clock() override { return s_.Clock(); }
    std::uint32_t GetTickCount() override { return s_.GetTickCount(); }
    void Sleep(std::uint32_t ms) override { s_.Sleep(ms); }
    bool FileTimeToLocalFileTime(const platform::FileTime& utc, platform::FileTime* local) override {
        const Fields* f = t_.Ask({"FileTimeToLocalFileTime", Num(utc.dwLowDateTime), Num(utc.dwHighDateTime)});
        if (!f) return s_.FileTimeToLocalFileTime(utc, local);
        if (local) {
            local->dwLowDateTime = static_cast<std::uint32_t>(N(f, 1));
            local->dwHighDateTime = static_cast<std::uint32_t>(N(f, 2));
        }
        return Yes(f);
    }
    bool FileTimeToSystemTime(const platform::FileTime& time, platform::SystemTime* out) override {
        return s_.FileTimeToSystemTime(time, out);
    }

private:
    platform::Timing& s_;
    Table& t_;
};

class ReplayedSysRes : public platform::SysRes {
public:
    explicit ReplayedSysRes(Table& table) : t_(table) {}
    void GetFreeSystemResources32(platform::ProcAddress, std::int32_t kind, std::uint16_t* result) override {
        const Fields* f = t_.Ask({"GetFreeSystemResources32", SNum(kind)});
        if (result) *result = static_cast<std::uint16_t>(N(f, 0));
    }

private:
    Table& t_;
};

class ReplayedPdh : public platform::Pdh {
public:
    explicit ReplayedPdh(Table& table) : t_(table) {}
    long PdhOpenQueryA(platform::ProcAddress, const char* source, std::uintptr_t, platform::Handle* query) override {
        const Fields* f = t_.Ask({"PdhOpenQueryA", Str(source), counter_.Next("query")});
        if (query) *query = f ? t_.handles.Make(T(f, 1)) : 0;
        return f ? static_cast<long>(S(f, 0)) : platform::kPdhInvalidData;
    }
    long PdhAddCounterA(platform::ProcAddress, platform::Handle query, const char* path, std::uintptr_t,
                        platform::Handle* counter) override {
        const Fields* f = t_.Ask({"PdhAddCounterA", t_.handles.Of(query), Str(path)});
        if (counter) *counter = f ? t_.handles.Make(T(f, 1)) : 0;
        return f ? static_cast<long>(S(f, 0)) : platform::kPdhCstatusNoCounter;
    }
    long PdhCollectQueryData(platform::ProcAddress, platform::Handle query) override {
        const std::string h = t_.handles.Of(query);
        const Fields* f = t_.Ask({"PdhCollectQueryData", h, counter_.Next("collect " + h)});
        return f ? static_cast<long>(S(f, 0)) : platform::kPdhNoData;
    }
    long PdhGetFormattedCounterValue(platform::ProcAddress, platform::Handle counter, std::uint32_t format,
                                     std::uint32_t* type, platform::PdhFmtCounterValue* value) override {
        const std::string h = t_.handles.Of(counter);
        const Fields* f = t_.Ask({"PdhGetFormattedCounterValue", h, Num(format), counter_.Next("value " + h)});
        if (type) *type = static_cast<std::uint32_t>(N(f, 1));
        if (value) {
            value->CStatus = static_cast<std::uint32_t>(N(f, 2));
            value->longValue = static_cast<std::int32_t>(S(f, 3));
            value->doubleValue = f ? std::strtod(T(f, 4).c_str(), nullptr) : 0.0;
        }
        return f ? static_cast<long>(S(f, 0)) : platform::kPdhInvalidData;
    }
    long PdhCloseQuery(platform::ProcAddress, platform::Handle query) override {
        t_.handles.Forget(query);
        return 0;
    }

private:
    Table& t_;
    Counter counter_;
};

class ReplayedShellLinks : public platform::ShellLinks {
public:
    explicit ReplayedShellLinks(Table& table) : t_(table) {}
    std::int32_t CoInitialize() override {
        const Fields* f = t_.Ask({"CoInitialize", counter_.Next("CoInitialize")});
        return f ? static_cast<std::int32_t>(S(f, 0)) : 0;
    }
    void CoUninitialize() override {}
    std::int32_t CreateShellLink(platform::Handle* link) override {
        return Object(t_.Ask({"CreateShellLink", counter_.Next("CreateShellLink")}), link);
    }
    std::int32_t QueryPersistFile(platform::Handle link, platform::Handle* persist) override {
        return Object(t_.Ask({"QueryPersistFile", t_.handles.Of(link)}), persist);
    }
    std::int32_t Load(platform::Handle persist, const std::u16string& fileName, std::uint32_t mode) override {
        const Fields* f = t_.Ask({"Load", t_.handles.Of(persist), Bytes(fileName.data(), fileName.size() * 2), Num(mode)});
        return f ? static_cast<std::int32_t>(S(f, 0)) : kNotFound;
    }
    std::int32_t GetPath(platform::Handle link, char* target, int size, std::uint32_t flags) override {
        const Fields* f = t_.Ask({"GetPath", t_.handles.Of(link), SNum(size), Num(flags)});
        if (target && size > 0) PutText(target, static_cast<std::size_t>(size), T(f, 1));
        return f ? static_cast<std::int32_t>(S(f, 0)) : kNotFound;
    }
    void Release(platform::Handle object) override { t_.handles.Forget(object); }

private:
    static constexpr std::int32_t kNotFound = static_cast<std::int32_t>(0x80070002u);  // the file is not there
    std::int32_t Object(const Fields* f, platform::Handle* out) {
        if (out) *out = f && S(f, 0) == 0 ? t_.handles.Make(T(f, 1)) : 0;
        return f ? static_cast<std::int32_t>(S(f, 0)) : static_cast<std::int32_t>(0x80040154u);  // not registered
    }
    Table& t_;
    Counter counter_;
};

// An SRB as asked, without the address of the caller's data buffer (which differs with every
// run; the Windows layer puts it there, four bytes, ASPI being a 32-bit interface), and its size
// by its command.
std::size_t SrbSize(const std::uint8_t* block) { return block[0] == 0 ? platform::kSrbHaInquirySize : platform::kSrbExecScsiCmdSize; }
std::string SrbKey(const std::uint8_t* block) {
    std::string bytes = Bytes(block, SrbSize(block));
    if (block[0] != 0) {
        for (std::size_t i = 0; i < 4 && platform::kSrbBufPointerOffset + i < bytes.size(); ++i) {
            bytes[platform::kSrbBufPointerOffset + i] = 0;
        }
    }
    return bytes;
}
std::uint32_t SrbDataLength(const std::uint8_t* block) {
    if (block[0] == 0) return 0;
    return block[12] | (block[13] << 8) | (block[14] << 16) | (static_cast<std::uint32_t>(block[15]) << 24);
}

class ReplayedAspi : public platform::Aspi {
public:
    explicit ReplayedAspi(Table& table) : t_(table) {}
    std::uint32_t GetASPI32SupportInfo(platform::ProcAddress) override {
        const Fields* f = t_.Ask({"GetASPI32SupportInfo"});
        return f ? static_cast<std::uint32_t>(N(f, 0)) : 0x0000E800u;  // SS_NO_ASPI... no adapters
    }
    bool SendASPI32Command(platform::ProcAddress, std::uint8_t* block, std::uint8_t* data) override {
        if (!block) return false;
        const std::string key = SrbKey(block);
        const Fields* f = t_.Ask({"SendASPI32Command", key, counter_.Next(key)});
        if (!f) {
            block[1] = 0x04;  // SS_ERR
            return true;
        }
        // The block as answered, but for its command and the caller's own buffer (its length
        // and address), which stay as the caller made them.
        const std::string& answered = T(f, 1);
        const std::size_t size = SrbSize(block);
        const std::uint32_t length = SrbDataLength(block);
        const bool exec = block[0] != 0;
        for (std::size_t i = 1; i < answered.size() && i < size; ++i) {
            const bool buffer = exec && i >= 12 && i < platform::kSrbBufPointerOffset + 4;
            if (!buffer) block[i] = static_cast<std::uint8_t>(answered[i]);
        }
        if (data) PutBytes(data, length, T(f, 2));
        return Yes(f);
    }

private:
    Table& t_;
    Counter counter_;
};

class ReplayedProcessThreads : public platform::ProcessThreads {
public:
    ReplayedProcessThreads(platform::ProcessThreads& sim, Table& table) : s_(sim), t_(table) {}
    std::uint32_t GetCurrentProcessId() override {
        const Fields* f = t_.Ask({"GetCurrentProcessId"});
        return f ? static_cast<std::uint32_t>(N(f, 0)) : s_.GetCurrentProcessId();
    }
    platform::Handle CreateThread(platform::ThreadRoutine routine, void* parameter) override {
        return s_.CreateThread(routine, parameter);
    }
    std::uint32_t WaitForSingleObject(platform::Handle h, std::uint32_t ms) override { return s_.WaitForSingleObject(h, ms); }
    bool GetExitCodeThread(platform::Handle t, std::uint32_t* code) override { return s_.GetExitCodeThread(t, code); }
    bool CloseHandle(platform::Handle h) override { return s_.CloseHandle(h); }

private:
    platform::ProcessThreads& s_;
    Table& t_;
};

class ReplayedDiagnostics : public platform::Diagnostics {
public:
    ReplayedDiagnostics(platform::Diagnostics& sim, Table& table) : s_(sim), t_(table) {}
    void OutputDebugStringA(const char* text) override { s_.OutputDebugStringA(text); }
    long GetLastError() override {
        const Fields* f = t_.Ask({"GetLastError", counter_.Next("GetLastError")});
        return f ? static_cast<long>(S(f, 0)) : s_.GetLastError();
    }

private:
    platform::Diagnostics& s_;
    Table& t_;
    Counter counter_;
};

class ReplayedMapi : public platform::Mapi {
public:
    explicit ReplayedMapi(Table& table) : t_(table) {}
    std::uint32_t MAPISendMail(platform::ProcAddress, std::uintptr_t, std::uintptr_t, const platform::MapiMessage&,
                               std::uint32_t flags, std::uint32_t) override {
        const Fields* f = t_.Ask({"MAPISendMail", Num(flags)});
        return f ? static_cast<std::uint32_t>(N(f, 0)) : 2;
    }

private:
    Table& t_;
};

bool HexAddress(const std::string& text, std::uint32_t* out) {
    if (text.size() != 8) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    *out = v;
    return true;
}

}  // namespace

struct Replay::Watch {
    explicit Watch(fake::FakeMachine& sim)
        : registry(sim.fakeRegistry, missing),
          processor(sim.fakeProcessor, missing),
          version(sim.fakeVersion, missing),
          system(sim.fakeSystem, missing),
          computerName(sim.fakeComputerName, missing),
          reader(sim.fakeBiosReader, missing),
          lowMemory(sim.fakeLowMemory, missing),
          libraries(sim.fakeLibraries, missing),
          memory(sim.fakeMemory, missing),
          paths(sim.fakePaths, missing),
          profile(sim.fakeProfile, missing),
          fonts(sim.fakeFonts, missing) {}
    MissingList missing;
    WatchedRegistry registry;
    WatchedProcessor processor;
    WatchedVersion version;
    WatchedSystem system;
    WatchedComputerName computerName;
    WatchedReader reader;
    WatchedLowMemory lowMemory;
    WatchedLibraries libraries;
    WatchedMemory memory;
    WatchedPaths paths;
    WatchedProfile profile;
    WatchedFonts fonts;
    HandleNames handles;
    // The tables of answers and the areas that answer from them, by area.
    std::map<std::string, std::unique_ptr<Table>> tables;
    std::vector<std::shared_ptr<void>> areas;
    platform::Machine machine;
};

Replay::Replay() : watch_(std::make_unique<Watch>(sim_)) {}
Replay::~Replay() = default;

platform::Machine& Replay::machine() { return watch_->machine; }
fake::FakeMachine& Replay::simulated() { return sim_; }
std::vector<std::string> Replay::missing() const { return watch_->missing.all(); }

bool Replay::Load(const capture::Capture& capture, std::string* error) {
    Watch& w = *watch_;
    // A machine without the captured things: an empty registry (as the simulated one starts),
    // no CPUID leaves, no computer name.
    sim_.fakeProcessor.leaves.clear();
    sim_.fakeProcessor.subleaves.clear();
    sim_.fakeComputerName.fails = true;

    if (const capture::Entry* e = capture.Find("registry")) {
        std::string problem;
        if (!sim_.fakeRegistry.Import(e->data, &problem)) {
            if (error) *error = e->name + ": " + problem;
            return false;
        }
        w.registry.captured = true;
    }
    if (const capture::Entry* e = capture.Find("registry-facts")) {
        if (!ParseRegistryFacts(e->data, &w.registry.facts, error)) return false;
        for (const std::string& path : w.registry.facts.denied) sim_.fakeRegistry.Deny(path);
    }
    const std::string cpuid = capture.Info("cpuid-instruction");
    if (cpuid == "yes" || cpuid == "no") {
        sim_.fakeProcessor.hasCpuid = cpuid == "yes";
        w.processor.captured = true;
    } else if (!cpuid.empty()) {
        if (error) *error = "index: cpuid-instruction is yes or no";
        return false;
    }
    if (const capture::Entry* e = capture.Find("cpuid")) sim_.fakeProcessor.LoadDump(e->data);
    if (const capture::Entry* e = capture.Find("version")) {
        if (!ParseVersionText(e->data, &w.version.facts, error)) return false;
        w.version.captured = true;
        sim_.fakeVersion.version = w.version.facts.version;
        sim_.fakeVersion.info = w.version.facts.info;
        sim_.fakeVersion.acceptsExtended = w.version.facts.extended == 1;
        if (!ParseVersionExtras(e->data, &w.version.extras, error)) return false;
        sim_.fakeVersion.trueInfo = w.version.extras.trueInfo;
        sim_.fakeVersion.processMachine = w.version.extras.processMachine;
        sim_.fakeVersion.nativeMachine = w.version.extras.nativeMachine;
    }
    if (const capture::Entry* e = capture.Find("system")) {
        if (!ParseSystemInfoText(e->data, &sim_.fakeSystem.info, error)) return false;
        if (!ParseSystemExtras(e->data, &w.system.extras, error)) return false;
        sim_.fakeSystem.nativeArchitecture = w.system.extras.nativeArchitecture;
        sim_.fakeSystem.logicalProcessors = w.system.extras.logicalProcessors;
        w.system.captured = true;
    }
    if (const capture::Entry* e = capture.Find("computer-name")) {
        sim_.fakeComputerName.name = e->data;
        sim_.fakeComputerName.fails = false;
        w.computerName.captured = true;
    }
    sim_.fakeBiosReader.outcomes.clear();
    for (const auto& kv : capture.info) {
        if (kv.first == "firmware-reader-not-started") w.reader.notStarted.insert(kv.second);
    }
    for (const capture::Entry& e : capture.entries) {
        if (e.kind == "firmware-reader") {
            const std::string prefix = "firmware/", suffix = ".out";
            if (e.name.size() <= prefix.size() + suffix.size() || e.name.compare(0, prefix.size(), prefix) != 0 ||
                e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                if (error) *error = e.name + ": a firmware reader output is named firmware/WORD.out";
                return false;
            }
            const std::string word = e.name.substr(prefix.size(), e.name.size() - prefix.size() - suffix.size());
            fake::ReaderOutcome outcome;
            outcome.output = e.data;
            const std::string exit = capture.Info("firmware-reader-exit-" + word);
            if (!exit.empty()) {
                if (exit.size() > 10 || exit.find_first_not_of("0123456789") != std::string::npos ||
                    std::stoull(exit) > 0xFFFFFFFFull) {
                    if (error) *error = "index: the exit code of the firmware reader's " + word + " is not a number";
                    return false;
                }
                outcome.exitCode = static_cast<std::uint32_t>(std::stoull(exit));
            }
            sim_.fakeBiosReader.outcomes[word] = outcome;
        } else if (e.kind == "low-memory") {
            const std::string prefix = "low-memory/", suffix = ".bin";
            std::uint32_t address = 0;
            if (e.name.size() != prefix.size() + 8 + suffix.size() || e.name.compare(0, prefix.size(), prefix) != 0 ||
                !HexAddress(e.name.substr(prefix.size(), 8), &address) ||
                e.name.compare(prefix.size() + 8, suffix.size(), suffix) != 0) {
                if (error) *error = e.name + ": a block of low memory is named low-memory/AAAAAAAA.bin";
                return false;
            }
            if (address > WatchedLowMemory::kSize || e.data.size() > WatchedLowMemory::kSize - address) {
                if (error) *error = e.name + ": the block runs past the first megabyte";
                return false;
            }
            sim_.fakeLowMemory.Write(address, std::vector<std::uint8_t>(e.data.begin(), e.data.end()));
            w.lowMemory.Know(address, e.data.size());
        } else if (e.kind == "low-memory-unreadable") {
            std::size_t pos = 0;
            while (pos < e.data.size()) {
                std::size_t end = e.data.find('\n', pos);
                if (end == std::string::npos) end = e.data.size();
                std::uint32_t page = 0;
                if (!HexAddress(e.data.substr(pos, end - pos), &page) || page >= WatchedLowMemory::kSize) {
                    if (error) *error = e.name + ": a line is not the address of a page of the first megabyte";
                    return false;
                }
                sim_.fakeLowMemory.HidePage(page);
                w.lowMemory.Know(page & ~0xFFFu, 0x1000);
                pos = end + 1;
            }
        }
    }
    if (const capture::Entry* e = capture.Find("libraries")) {
        if (!ParseLibrariesText(e->data, &w.libraries.record, error)) return false;
        for (const auto& m : w.libraries.record.modules) {
            std::vector<std::string> exports;
            for (const auto& x : w.libraries.record.exports) {
                if (UpperPath(x.first) == m.first) exports.push_back(x.second);
            }
            sim_.fakeLibraries.AddModule(m.second, exports);
        }
    }
    if (const capture::Entry* e = capture.Find("memory")) {
        if (!ParseMemoryText(e->data, &w.memory.record, error)) return false;
        sim_.fakeMemory.status = w.memory.record.status;
        sim_.fakeMemory.statusEx = w.memory.record.ex;
        sim_.fakeMemory.statusExResult = w.memory.record.statusEx == 1;
    }
    if (const capture::Entry* e = capture.Find("paths")) {
        if (!ParsePathsText(e->data, &w.paths.record, error)) return false;
        for (const auto& f : w.paths.record.folders) {
            if (f.first == "windows-directory") sim_.fakePaths.windowsDirectory = f.second;
            if (f.first == "system-directory") sim_.fakePaths.systemDirectory = f.second;
            if (f.first == "temp-path") sim_.fakePaths.tempPath = f.second;
        }
    }
    if (const capture::Entry* e = capture.Find("profile")) {
        if (!ParseProfileText(e->data, &w.profile.record, error)) return false;
        for (const auto& v : w.profile.record.values) {
            const std::size_t a = v.first.find('\t'), b = v.first.find('\t', a + 1);
            sim_.fakeProfile.Set(v.first.substr(0, a), v.first.substr(a + 1, b - a - 1), v.first.substr(b + 1), v.second);
        }
    }
    if (const capture::Entry* e = capture.Find("fonts")) {
        if (!ParseFontsText(e->data, &w.fonts.record, error)) return false;
        sim_.fakeFonts.noDc = w.fonts.record.dc == 0;
        sim_.fakeFonts.families.clear();
        for (const auto& f : w.fonts.record.families) sim_.fakeFonts.families.push_back({f.first, f.second});
    }
    for (const capture::Entry& e : capture.entries) {
        if (e.kind != "answers") continue;
        const std::string prefix = "answers/", suffix = ".txt";
        if (e.name.size() <= prefix.size() + suffix.size() || e.name.compare(0, prefix.size(), prefix) != 0 ||
            e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            if (error) *error = e.name + ": a table of answers is named answers/AREA.txt";
            return false;
        }
        const std::string area = e.name.substr(prefix.size(), e.name.size() - prefix.size() - suffix.size());
        auto table = std::make_unique<Table>(area, w.handles, w.missing);
        std::string problem;
        if (!table->book.Parse(e.data, &problem)) {
            if (error) *error = e.name + ": " + problem;
            return false;
        }
        if (!w.tables.emplace(area, std::move(table)).second) {
            if (error) *error = e.name + ": the area's answers are given twice";
            return false;
        }
    }
    if (w.tables.count("timing")) {
        const AnswerBook::Fields* f = w.tables["timing"]->book.Get({"QueryPerformanceFrequency"});
        if (f && N(f, 0) == 1 && N(f, 1) > 0) sim_.fakeTiming.frequency = N(f, 1);
    }
    notCaptured_ = capture.notCaptured;

#define FND_FROM_SIM(area) w.machine.area = sim_.area;
    FND_MACHINE_AREAS(FND_FROM_SIM)
#undef FND_FROM_SIM
    w.machine.registry = &w.registry;
    w.machine.processor = &w.processor;
    w.machine.version = &w.version;
    w.machine.system = &w.system;
    w.machine.computerName = &w.computerName;
    w.machine.processes = &w.reader;
    w.machine.lowMemory = &w.lowMemory;
    w.machine.libraries = &w.libraries;
    w.machine.memory = &w.memory;
    w.machine.paths = &w.paths;
    w.machine.profile = &w.profile;
    w.machine.fonts = &w.fonts;
    // The areas the capture holds tables of answer from them; the others stay the simulated
    // machine's.
    auto table = [&w](const char* area) -> Table* {
        auto it = w.tables.find(AreaKind(area));
        return it == w.tables.end() ? nullptr : it->second.get();
    };
    if (Table* t = table("storage")) {
        auto area = std::make_shared<ReplayedStorage>(*sim_.storage, *t);
        w.machine.storage = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("setupApi")) {
        auto area = std::make_shared<ReplayedSetupApi>(*t);
        w.machine.setupApi = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("fileVersionInfo")) {
        auto area = std::make_shared<ReplayedFileVersion>(*sim_.fileVersionInfo, *t);
        w.machine.fileVersionInfo = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("graphics")) {
        auto area = std::make_shared<ReplayedGraphics>(*sim_.graphics, *t);
        w.machine.graphics = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("multimedia")) {
        auto area = std::make_shared<ReplayedMultimedia>(*sim_.multimedia, *t);
        w.machine.multimedia = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("processList")) {
        auto area = std::make_shared<ReplayedProcessList>(*t);
        w.machine.processList = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("topWindows")) {
        auto area = std::make_shared<ReplayedTopWindows>(*t);
        w.machine.topWindows = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("network")) {
        auto area = std::make_shared<ReplayedNetwork>(*sim_.network, *t);
        w.machine.network = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("icmp")) {
        auto area = std::make_shared<ReplayedIcmp>(*t);
        w.machine.icmp = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("environment")) {
        auto area = std::make_shared<ReplayedEnvironment>(*t);
        w.machine.environment = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("resources")) {
        auto area = std::make_shared<ReplayedResources>(*t);
        w.machine.resources = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("text")) {
        auto area = std::make_shared<ReplayedText>(*sim_.text, *t);
        w.machine.text = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("timing")) {
        auto area = std::make_shared<ReplayedTiming>(*sim_.timing, *t);
        w.machine.timing = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("sysRes")) {
        auto area = std::make_shared<ReplayedSysRes>(*t);
        w.machine.sysRes = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("pdh")) {
        auto area = std::make_shared<ReplayedPdh>(*t);
        w.machine.pdh = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("shellLinks")) {
        auto area = std::make_shared<ReplayedShellLinks>(*t);
        w.machine.shellLinks = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("aspi")) {
        auto area = std::make_shared<ReplayedAspi>(*t);
        w.machine.aspi = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("processThreads")) {
        auto area = std::make_shared<ReplayedProcessThreads>(*sim_.processThreads, *t);
        w.machine.processThreads = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("diagnostics")) {
        auto area = std::make_shared<ReplayedDiagnostics>(*sim_.diagnostics, *t);
        w.machine.diagnostics = area.get();
        w.areas.push_back(area);
    }
    if (Table* t = table("mapi")) {
        auto area = std::make_shared<ReplayedMapi>(*t);
        w.machine.mapi = area.get();
        w.areas.push_back(area);
    }
    return true;
}

}  // namespace fnd::sim
