// The replay: the captured answers loaded into a simulated machine, with watchers that note
// what the gathering asked for beyond the capture.
#include "sim/replay.h"

#include <cstdio>
#include <set>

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
    return true;
}

}  // namespace fnd::sim
