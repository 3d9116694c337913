// The recorder's areas and the capture it writes.
#include "sim/recorder.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/computer_name.h"
#include "platform/fonts.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/libraries.h"
#include "platform/low_memory.h"
#include "platform/memory.h"
#include "platform/processes.h"
#include "platform/temp_files.h"
#include "platform/processor.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/version.h"
#include "sim/capture_text.h"
#include "sim/machine_areas.h"

namespace fnd::sim {

const char* RootName(platform::Handle root) {
    switch (root) {
        case platform::kHkeyClassesRoot: return "HKEY_CLASSES_ROOT";
        case platform::kHkeyCurrentUser: return "HKEY_CURRENT_USER";
        case platform::kHkeyLocalMachine: return "HKEY_LOCAL_MACHINE";
        case platform::kHkeyUsers: return "HKEY_USERS";
        case platform::kHkeyCurrentConfig: return "HKEY_CURRENT_CONFIG";
        case platform::kHkeyDynData: return "HKEY_DYN_DATA";
        default: return "";
    }
}

std::string UpperPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string KeyPathTracker::PathOf(platform::Handle key) const {
    const char* root = RootName(key);
    if (*root) return root;
    auto it = open_.find(key);
    return it == open_.end() ? std::string() : it->second;
}

std::string KeyPathTracker::Below(platform::Handle parent, const char* subkey) const {
    std::string path = PathOf(parent);
    if (path.empty() || !subkey || !*subkey) return path;
    // A subkey may not start with a backslash; the registry refuses it and so do we.
    if (subkey[0] == '\\') return std::string();
    std::string tail = subkey;
    while (!tail.empty() && tail.back() == '\\') tail.pop_back();
    if (tail.empty()) return path;
    if (tail.find("\\\\") != std::string::npos) return std::string();
    return path + "\\" + tail;
}

namespace {

constexpr std::uint32_t kWalkLimit = 100000;

RecordedKey& KeyAt(std::map<std::string, RecordedKey>& keys, const std::string& path) {
    RecordedKey& key = keys[UpperPath(path)];
    if (key.path.empty()) key.path = path;
    return key;
}

bool HasValue(const RecordedKey& key, const std::string& name) {
    for (const auto& v : key.values) {
        if (UpperPath(v.name) == UpperPath(name)) return true;
    }
    for (const auto& v : key.absentValues) {
        if (UpperPath(v) == UpperPath(name)) return true;
    }
    return false;
}

class RecordingRegistry : public platform::Registry {
public:
    explicit RecordingRegistry(platform::Registry& inner) : inner_(inner) {}
    std::map<std::string, RecordedKey> keys;

    long RegOpenKeyExA(platform::Handle root, const char* subkey, std::uint32_t access, platform::Handle* key) override {
        const std::string path = paths_.Below(root, subkey);
        const long result = inner_.RegOpenKeyExA(root, subkey, access, key);
        if (path.empty()) return result;
        if (result == platform::kErrorSuccess) {
            paths_.Opened(*key, path);
            RecordedKey& k = KeyAt(keys, path);
            k.exists = true;
            k.absent = false;
        } else if (result == platform::kErrorFileNotFound) {
            RecordedKey& k = KeyAt(keys, path);
            if (!k.exists) k.absent = true;
        } else if (result == platform::kErrorAccessDenied) {
            KeyAt(keys, path).denied = true;
        }
        return result;
    }

    long RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override {
        const std::string path = paths_.PathOf(key);
        std::uint32_t ownType = 0;
        std::uint32_t* typeOut = type ? type : &ownType;
        const long result = inner_.RegQueryValueExA(key, name, typeOut, data, size);
        if (path.empty()) return result;
        const std::string valueName = name ? name : "";
        RecordedKey& k = KeyAt(keys, path);
        k.exists = true;
        if (HasValue(k, valueName)) return result;
        if (result == platform::kErrorFileNotFound) {
            k.absentValues.push_back(valueName);
        } else if (result == platform::kErrorSuccess && data && size) {
            // What the caller itself read.
            k.values.push_back({valueName, *typeOut, std::vector<std::uint8_t>(data, data + *size)});
        } else if (result == platform::kErrorSuccess && !data && !IsStatistic(path)) {
            // Only the size was asked (a test that the value is there): the value is kept whole,
            // so the replay finds it too. The statistics of 95/98/Me move on with every read and
            // are not read a second time.
            Remember(key, path, valueName);
        } else if (result == platform::kErrorMoreData && !IsStatistic(path)) {
            // Longer than the caller's buffer (a 256-byte EDID read into its 128-byte block):
            // kept whole, so that the replay answers the same ERROR_MORE_DATA.
            Remember(key, path, valueName);
        }
        return result;
    }

    long RegEnumKeyExA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* chars) override {
        const std::string path = paths_.PathOf(key);
        if (!path.empty() && !KeyAt(keys, path).subkeysWalked) WalkSubkeys(key, path);
        return inner_.RegEnumKeyExA(key, index, name, chars);
    }

    long RegEnumValueA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) override {
        const std::string path = paths_.PathOf(key);
        if (!path.empty() && !KeyAt(keys, path).valuesWalked) WalkValues(key, path);
        return inner_.RegEnumValueA(key, index, name, nameChars, type, data, dataSize);
    }

    long RegCloseKey(platform::Handle key) override {
        const long result = inner_.RegCloseKey(key);
        paths_.Closed(key);
        return result;
    }

private:
    static bool IsStatistic(const std::string& path) { return UpperPath(path).rfind("HKEY_DYN_DATA\\PERFSTATS", 0) == 0; }

    // Reads the whole value once, with buffers of the recorder's own.
    void Remember(platform::Handle key, const std::string& path, const std::string& name) {
        RecordedKey& k = KeyAt(keys, path);
        const char* asked = name.empty() ? nullptr : name.c_str();
        std::uint32_t type = 0, size = 0;
        long result = inner_.RegQueryValueExA(key, asked, &type, nullptr, &size);
        if (result == platform::kErrorFileNotFound) {
            k.absentValues.push_back(name);
            return;
        }
        if (result != platform::kErrorSuccess || size > capture::kMaxEntryBytes) return;
        std::vector<std::uint8_t> bytes(size ? size : 1);
        std::uint32_t got = size;
        result = inner_.RegQueryValueExA(key, asked, &type, bytes.data(), &got);
        if (result != platform::kErrorSuccess || got > bytes.size()) return;
        bytes.resize(got);
        k.values.push_back({name, type, std::move(bytes)});
    }

    void WalkSubkeys(platform::Handle key, const std::string& path) {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < kWalkLimit; ++i) {
            std::vector<char> buffer(1024);
            std::uint32_t chars = static_cast<std::uint32_t>(buffer.size());
            long result = inner_.RegEnumKeyExA(key, i, buffer.data(), &chars);
            if (result == platform::kErrorMoreData) {
                buffer.assign(32768, 0);
                chars = static_cast<std::uint32_t>(buffer.size());
                result = inner_.RegEnumKeyExA(key, i, buffer.data(), &chars);
            }
            if (result == platform::kErrorNoMoreItems) break;
            if (result != platform::kErrorSuccess || chars >= buffer.size()) return;  // not walked whole
            names.emplace_back(buffer.data(), chars);
        }
        for (const std::string& n : names) {
            RecordedKey& child = KeyAt(keys, path + "\\" + n);
            child.exists = true;
            child.absent = false;
        }
        KeyAt(keys, path).subkeysWalked = true;
    }

    void WalkValues(platform::Handle key, const std::string& path) {
        std::vector<RecordedKey::Value> values;
        for (std::uint32_t i = 0; i < kWalkLimit; ++i) {
            std::vector<char> name(16384);
            std::vector<std::uint8_t> data(65536);
            long result = 0;
            std::uint32_t nameChars = 0, type = 0, dataSize = 0;
            for (int attempt = 0; attempt < 3; ++attempt) {
                nameChars = static_cast<std::uint32_t>(name.size());
                dataSize = static_cast<std::uint32_t>(data.size());
                result = inner_.RegEnumValueA(key, i, name.data(), &nameChars, &type, data.data(), &dataSize);
                if (result != platform::kErrorMoreData) break;
                if (dataSize > data.size() && dataSize <= capture::kMaxEntryBytes) {
                    data.resize(dataSize);
                } else {
                    name.resize(32768);
                }
            }
            if (result == platform::kErrorNoMoreItems) break;
            if (result != platform::kErrorSuccess || nameChars >= name.size() || dataSize > data.size()) return;
            data.resize(dataSize);
            values.push_back({std::string(name.data(), nameChars), type, std::move(data)});
        }
        RecordedKey& k = KeyAt(keys, path);
        k.exists = true;
        for (auto& v : values) {
            bool known = false;
            for (auto& mine : k.values) {
                if (UpperPath(mine.name) == UpperPath(v.name)) known = true;
            }
            if (!known) k.values.push_back(std::move(v));
        }
        k.valuesWalked = true;
    }

    platform::Registry& inner_;
    KeyPathTracker paths_;
};

class RecordingProcessor : public platform::Processor {
public:
    explicit RecordingProcessor(platform::Processor& inner) : inner_(inner) {}
    int available = -1;  // -1: never asked
    std::map<std::uint32_t, platform::CpuidRegisters> leaves;

    bool CpuidAvailable() override {
        const bool yes = inner_.CpuidAvailable();
        available = yes ? 1 : 0;
        return yes;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, platform::CpuidRegisters> subleaves;  // sub-leaf above 0
    platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
        const platform::CpuidRegisters r = inner_.Cpuid(leaf);
        leaves.emplace(leaf, r);
        return r;
    }
    platform::CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        const platform::CpuidRegisters r = inner_.CpuidCount(leaf, subleaf);
        if (subleaf == 0) {
            leaves.emplace(leaf, r);
        } else {
            subleaves.emplace(std::make_pair(leaf, subleaf), r);
        }
        return r;
    }
    std::uint64_t ReadTimeStampCounter() override { return inner_.ReadTimeStampCounter(); }
    void DivideLoop(std::uint32_t passes) override { inner_.DivideLoop(passes); }

private:
    platform::Processor& inner_;
};

class RecordingVersion : public platform::Version {
public:
    explicit RecordingVersion(platform::Version& inner) : inner_(inner) {}
    bool haveVersion = false;
    std::uint32_t version = 0;
    int plain = -1, extended = -1;  // -1 never asked, 0 refused, 1 answered
    platform::OsVersionInfo info;

    std::uint32_t GetVersion() override {
        version = inner_.GetVersion();
        haveVersion = true;
        return version;
    }
    VersionExtras extras;
    bool RtlGetVersion(platform::ProcAddress proc, platform::OsVersionInfo* out) override {
        const bool ok = inner_.RtlGetVersion(proc, out);
        if (proc != 0 && extras.rtl < 0) {
            extras.rtl = ok ? 1 : 0;
            if (ok) extras.trueInfo = *out;
        }
        return ok;
    }
    bool IsWow64Process2(platform::ProcAddress proc, std::uint16_t* processMachine, std::uint16_t* nativeMachine) override {
        const bool ok = inner_.IsWow64Process2(proc, processMachine, nativeMachine);
        if (proc != 0 && extras.wow64 < 0) {
            extras.wow64 = ok ? 1 : 0;
            if (ok) {
                extras.processMachine = *processMachine;
                extras.nativeMachine = *nativeMachine;
            }
        }
        return ok;
    }
    bool GetVersionExA(platform::OsVersionInfo* out, bool ext) override {
        const bool ok = inner_.GetVersionExA(out, ext);
        if (ext) {
            extended = ok ? 1 : 0;
            if (ok) info = *out;
        } else {
            plain = ok ? 1 : 0;
            if (ok && extended != 1) {
                platform::OsVersionInfo copy;
                copy.dwMajorVersion = out->dwMajorVersion;
                copy.dwMinorVersion = out->dwMinorVersion;
                copy.dwBuildNumber = out->dwBuildNumber;
                copy.dwPlatformId = out->dwPlatformId;
                std::memcpy(copy.szCSDVersion, out->szCSDVersion, sizeof copy.szCSDVersion);
                info = copy;
            }
        }
        return ok;
    }

private:
    platform::Version& inner_;
};

class RecordingSystem : public platform::System {
public:
    explicit RecordingSystem(platform::System& inner) : inner_(inner) {}
    bool asked = false;
    platform::SystemInfo info;
    SystemExtras extras;
    void GetSystemInfo(platform::SystemInfo* out) override {
        inner_.GetSystemInfo(out);
        info = *out;
        asked = true;
    }
    bool GetNativeSystemInfo(platform::ProcAddress proc, platform::SystemInfo* out) override {
        const bool ok = inner_.GetNativeSystemInfo(proc, out);
        if (proc != 0 && extras.native < 0) {
            extras.native = ok ? 1 : 0;
            if (ok) extras.nativeArchitecture = out->wProcessorArchitecture;
        }
        return ok;
    }
    bool GetLogicalProcessorInformation(platform::ProcAddress proc,
                                        std::vector<platform::LogicalProcessorRecord>* records) override {
        const bool ok = inner_.GetLogicalProcessorInformation(proc, records);
        if (proc != 0 && extras.logical < 0) {
            extras.logical = ok ? 1 : 0;
            if (ok) extras.logicalProcessors = *records;
        }
        return ok;
    }

private:
    platform::System& inner_;
};

class RecordingComputerName : public platform::ComputerName {
public:
    explicit RecordingComputerName(platform::ComputerName& inner) : inner_(inner) {}
    bool asked = false;
    bool answered = false;
    std::string name;
    bool GetComputerNameA(char* buffer, std::uint32_t* size) override {
        const std::uint32_t room = *size;
        const bool ok = inner_.GetComputerNameA(buffer, size);
        asked = true;
        if (ok && *size < room) {
            answered = true;
            name.assign(buffer, *size);
        }
        return ok;
    }

private:
    platform::ComputerName& inner_;
};

// The firmware reader program of the NT family: what each command word wrote into its output
// file and the exit code it ended with. The processes and temporary files pass through.
class RecordingReader : public platform::Processes, public platform::TempFiles {
public:
    RecordingReader(platform::Processes& processes, platform::TempFiles& files) : processes_(processes), files_(files) {}
    std::map<std::string, ReaderRecord> records;  // by command word

    bool CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t flags,
                        platform::ProcessInformation* info) override {
        const std::string line = commandLine ? commandLine : "";
        const bool ok = processes_.CreateProcessA(applicationName, commandLine, flags, info);
        const std::size_t redirect = line.rfind(" >");
        const std::size_t blank = line.find(' ');
        if (redirect != std::string::npos && blank != std::string::npos && blank < redirect) {
            const std::string word = line.substr(blank + 1, redirect - blank - 1);
            if (!ok) {
                if (!records.count(word)) records[word].started = false;
                return ok;
            }
            records[word].started = true;
            running_[info->hProcess] = word;
            outputs_[UpperPath(line.substr(redirect + 2))] = word;
        }
        return ok;
    }
    std::uint32_t WaitForSingleObject(platform::Handle h, std::uint32_t ms) override {
        return processes_.WaitForSingleObject(h, ms);
    }
    bool GetExitCodeProcess(platform::Handle process, std::uint32_t* code) override {
        const bool ok = processes_.GetExitCodeProcess(process, code);
        auto it = running_.find(process);
        if (ok && it != running_.end()) {
            records[it->second].exitCode = *code;
            records[it->second].exited = true;
        }
        return ok;
    }
    bool TerminateProcess(platform::Handle process, std::uint32_t code) override {
        return processes_.TerminateProcess(process, code);
    }
    bool CloseHandle(platform::Handle h) override {
        running_.erase(h);
        return processes_.CloseHandle(h);
    }
    std::uint32_t GetStdHandleFileType(std::uint32_t which) override { return processes_.GetStdHandleFileType(which); }

    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                                 std::uint32_t disposition, long* error) override {
        const platform::Handle h = files_.CreateFileA(name, access, share, disposition, error);
        auto it = outputs_.find(UpperPath(name ? name : ""));
        if (h != 0 && h != platform::kInvalidHandleValue && it != outputs_.end()) reading_[h] = it->second;
        return h;
    }
    bool ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) override {
        const bool ok = files_.ReadFile(file, buffer, size, read);
        auto it = reading_.find(file);
        if (ok && it != reading_.end() && *read <= size) {
            ReaderRecord& r = records[it->second];
            r.read = true;
            r.output.append(static_cast<const char*>(buffer), *read);
        }
        return ok;
    }
    bool CloseFile(platform::Handle file) override {
        reading_.erase(file);
        return files_.CloseFile(file);
    }
    bool DeleteFileA(const char* name) override { return files_.DeleteFileA(name); }
    bool RtlGenRandom(void* buffer, std::uint32_t size) override { return files_.RtlGenRandom(buffer, size); }

private:
    platform::Processes& processes_;
    platform::TempFiles& files_;
    std::map<platform::Handle, std::string> running_;
    std::map<std::string, std::string> outputs_;  // upper-case output path -> word
    std::map<platform::Handle, std::string> reading_;
};

// The first megabyte of 95/98/Me: every block read, and the pages that could not be.
class RecordingLowMemory : public platform::LowMemory {
public:
    explicit RecordingLowMemory(platform::LowMemory& inner) : inner_(inner) {}
    std::map<std::uint32_t, std::string> blocks;  // by address
    std::set<std::uint32_t> unreadablePages;      // page addresses

    bool ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) override {
        const bool ok = inner_.ReadLowMemory(address, buffer, size);
        if (ok && size != 0 && size <= capture::kMaxEntryBytes) {
            std::string& block = blocks[address];
            if (block.size() < size) block.assign(static_cast<const char*>(buffer), size);
        } else if (!ok && size != 0 && (address >> 12) == ((address + size - 1) >> 12)) {
            unreadablePages.insert(address & ~0xFFFu);
        }
        return ok;
    }

private:
    platform::LowMemory& inner_;
};

// Optional libraries: which could be loaded, and which of their entry points were there.
class RecordingLibraries : public platform::Libraries {
public:
    explicit RecordingLibraries(platform::Libraries& inner) : inner_(inner) {}
    LibraryRecord record;

    platform::Handle LoadLibraryA(const char* name) override {
        const platform::Handle h = inner_.LoadLibraryA(name);
        const std::string n = name ? name : "";
        if (n.empty()) return h;
        if (h != 0) {
            loaded_[h] = n;
            record.modules.emplace(UpperPath(n), n);
        } else if (!record.modules.count(UpperPath(n))) {
            record.absentModules.emplace(UpperPath(n), n);
        }
        return h;
    }
    platform::ProcAddress GetProcAddress(platform::Handle module, const char* name) override {
        const platform::ProcAddress a = inner_.GetProcAddress(module, name);
        auto it = loaded_.find(module);
        if (it != loaded_.end() && name) {
            (a != 0 ? record.exports : record.absentExports).emplace(it->second, name);
        }
        return a;
    }
    bool FreeLibrary(platform::Handle module) override { return inner_.FreeLibrary(module); }

private:
    platform::Libraries& inner_;
    std::map<platform::Handle, std::string> loaded_;
};

// Memory status, as GlobalMemoryStatus and GlobalMemoryStatusEx answered it first.
class RecordingMemory : public platform::Memory {
public:
    explicit RecordingMemory(platform::Memory& inner) : inner_(inner) {}
    MemoryRecord record;

    void GlobalMemoryStatus(platform::MemoryStatus* status) override {
        inner_.GlobalMemoryStatus(status);
        if (!record.haveStatus) {
            record.haveStatus = true;
            record.status = *status;
        }
    }
    bool GlobalMemoryStatusEx(platform::ProcAddress proc, platform::MemoryStatusEx* status) override {
        const bool ok = inner_.GlobalMemoryStatusEx(proc, status);
        if (proc != 0 && record.statusEx < 0) {
            record.statusEx = ok ? 1 : 0;
            if (ok) record.ex = *status;
        }
        return ok;
    }
    platform::Handle GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) override { return inner_.GlobalAlloc(flags, bytes); }
    platform::Handle GlobalFree(platform::Handle block) override { return inner_.GlobalFree(block); }

private:
    platform::Memory& inner_;
};

class RecordingPaths : public platform::Paths {
public:
    explicit RecordingPaths(platform::Paths& inner) : inner_(inner) {}
    PathsRecord record;
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override {
        return Keep("windows-directory", inner_.GetWindowsDirectoryA(buffer, size), buffer, size);
    }
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
        return Keep("system-directory", inner_.GetSystemDirectoryA(buffer, size), buffer, size);
    }
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override {
        return Keep("temp-path", inner_.GetTempPathA(size, buffer), buffer, size);
    }

private:
    std::uint32_t Keep(const char* what, std::uint32_t n, const char* buffer, std::uint32_t size) {
        if (n > 0 && n < size) record.folders.emplace(what, std::string(buffer, n));
        return n;
    }
    platform::Paths& inner_;
};

std::string ProfileKey(const char* file, const char* section, const char* key) {
    return UpperPath(std::string(file) + "\t" + section + "\t" + key);
}

class RecordingProfile : public platform::Profile {
public:
    explicit RecordingProfile(platform::Profile& inner) : inner_(inner) {}
    ProfileRecord record;
    std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                                           std::uint32_t size, const char* fileName) override {
        const std::uint32_t n = inner_.GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
        if (section && key && fileName && size > 0 && n < size) {
            const std::string k = ProfileKey(fileName, section, key);
            const std::string answer(buffer, n);
            if (answer == (defaultText ? defaultText : "")) {
                if (!record.values.count(k)) record.absent.insert(k);
            } else if (n + 1 < size) {  // not cut short
                record.values.emplace(k, answer);
                record.absent.erase(k);
            }
        }
        return n;
    }
    std::uint32_t GetPrivateProfileIntA(const char* section, const char* key, std::int32_t defaultValue,
                                        const char* fileName) override {
        const std::uint32_t n = inner_.GetPrivateProfileIntA(section, key, defaultValue, fileName);
        if (section && key && fileName) {
            const std::string k = ProfileKey(fileName, section, key);
            if (n == static_cast<std::uint32_t>(defaultValue)) {
                if (!record.values.count(k)) record.absent.insert(k);
            } else {
                record.values.emplace(k, std::to_string(n));
                record.absent.erase(k);
            }
        }
        return n;
    }

private:
    platform::Profile& inner_;
};

class RecordingFonts : public platform::Fonts {
public:
    explicit RecordingFonts(platform::Fonts& inner) : inner_(inner) {}
    FontsRecord record;
    platform::Handle GetDC(platform::Handle window) override {
        const platform::Handle dc = inner_.GetDC(window);
        if (record.dc < 0) record.dc = dc != 0 ? 1 : 0;
        return dc;
    }
    bool ReleaseDC(platform::Handle window, platform::Handle dc) override { return inner_.ReleaseDC(window, dc); }
    int EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                          std::intptr_t context) override {
        if (family || record.enumerated) return inner_.EnumFontFamiliesA(dc, family, proc, context);
        struct Relay {
            platform::FontFamilyProc proc;
            std::intptr_t context;
            FontsRecord* record;
            bool stopped = false;
        } relay{proc, context, &record};
        auto trampoline = [](const char* face, std::uint32_t type, std::intptr_t c) -> int {
            Relay* r = reinterpret_cast<Relay*>(c);
            r->record->families.emplace_back(face ? face : "", type);
            const int more = r->proc ? r->proc(face, type, r->context) : 1;
            if (!more) r->stopped = true;
            return more;
        };
        const int result = inner_.EnumFontFamiliesA(dc, family, trampoline, reinterpret_cast<std::intptr_t>(&relay));
        // A walk the caller stopped early holds only part of the families.
        record.enumerated = !relay.stopped;
        if (relay.stopped) record.families.clear();
        return result;
    }

private:
    platform::Fonts& inner_;
};

}  // namespace

struct Recorder::Areas {
    std::unique_ptr<RecordingRegistry> registry;
    std::unique_ptr<RecordingProcessor> processor;
    std::unique_ptr<RecordingVersion> version;
    std::unique_ptr<RecordingSystem> system;
    std::unique_ptr<RecordingComputerName> computerName;
    std::unique_ptr<RecordingReader> reader;
    std::unique_ptr<RecordingLowMemory> lowMemory;
    std::unique_ptr<RecordingLibraries> libraries;
    std::unique_ptr<RecordingMemory> memory;
    std::unique_ptr<RecordingPaths> paths;
    std::unique_ptr<RecordingProfile> profile;
    std::unique_ptr<RecordingFonts> fonts;
};

Recorder::Recorder(platform::Machine& inner) : inner_(inner), areas_(std::make_unique<Areas>()) {
#define FND_PASS(area) machine_.area = inner_.area;
    FND_MACHINE_AREAS(FND_PASS)
#undef FND_PASS
    if (inner_.registry) {
        areas_->registry = std::make_unique<RecordingRegistry>(*inner_.registry);
        machine_.registry = areas_->registry.get();
    }
    if (inner_.processor) {
        areas_->processor = std::make_unique<RecordingProcessor>(*inner_.processor);
        machine_.processor = areas_->processor.get();
    }
    if (inner_.version) {
        areas_->version = std::make_unique<RecordingVersion>(*inner_.version);
        machine_.version = areas_->version.get();
    }
    if (inner_.system) {
        areas_->system = std::make_unique<RecordingSystem>(*inner_.system);
        machine_.system = areas_->system.get();
    }
    if (inner_.computerName) {
        areas_->computerName = std::make_unique<RecordingComputerName>(*inner_.computerName);
        machine_.computerName = areas_->computerName.get();
    }
    if (inner_.processes && inner_.tempFiles) {
        areas_->reader = std::make_unique<RecordingReader>(*inner_.processes, *inner_.tempFiles);
        machine_.processes = areas_->reader.get();
        machine_.tempFiles = areas_->reader.get();
    }
    if (inner_.lowMemory) {
        areas_->lowMemory = std::make_unique<RecordingLowMemory>(*inner_.lowMemory);
        machine_.lowMemory = areas_->lowMemory.get();
    }
    if (inner_.libraries) {
        areas_->libraries = std::make_unique<RecordingLibraries>(*inner_.libraries);
        machine_.libraries = areas_->libraries.get();
    }
    if (inner_.memory) {
        areas_->memory = std::make_unique<RecordingMemory>(*inner_.memory);
        machine_.memory = areas_->memory.get();
    }
    if (inner_.paths) {
        areas_->paths = std::make_unique<RecordingPaths>(*inner_.paths);
        machine_.paths = areas_->paths.get();
    }
    if (inner_.profile) {
        areas_->profile = std::make_unique<RecordingProfile>(*inner_.profile);
        machine_.profile = areas_->profile.get();
    }
    if (inner_.fonts) {
        areas_->fonts = std::make_unique<RecordingFonts>(*inner_.fonts);
        machine_.fonts = areas_->fonts.get();
    }
}

Recorder::~Recorder() = default;

const std::map<std::string, RecordedKey>& Recorder::registryKeys() const {
    static const std::map<std::string, RecordedKey> none;
    return areas_->registry ? areas_->registry->keys : none;
}

namespace {

bool PrintableText(const std::vector<std::uint8_t>& data) {
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] < 0x20 || data[i] > 0x7e) return false;
    }
    return true;
}

bool WritableName(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Hex2(unsigned v) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02x", v & 0xffu);
    return buffer;
}

}  // namespace

std::string RegistryText(const std::map<std::string, RecordedKey>& keys, std::vector<std::string>* skipped) {
    std::string out = "REGEDIT4\n";
    for (const auto& entry : keys) {
        const RecordedKey& key = entry.second;
        if (!key.exists) continue;
        if (!WritableName(key.path) || key.path.find(']') != std::string::npos) {
            if (skipped) skipped->push_back(key.path);
            continue;
        }
        out += "\n[" + key.path + "]\n";
        for (const auto& v : key.values) {
            if (!WritableName(v.name)) {
                if (skipped) skipped->push_back(key.path + "\\" + v.name);
                continue;
            }
            out += v.name.empty() ? std::string("@") : Quoted(v.name);
            out += "=";
            if (v.type == platform::kRegSz && PrintableText(v.data)) {
                out += Quoted(std::string(v.data.begin(), v.data.end() - 1));
            } else if (v.type == platform::kRegDword && v.data.size() == 4) {
                char buffer[16];
                const std::uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                        (static_cast<std::uint32_t>(v.data[3]) << 24);
                std::snprintf(buffer, sizeof buffer, "dword:%08x", n);
                out += buffer;
            } else {
                char buffer[24];
                if (v.type == platform::kRegBinary) {
                    std::snprintf(buffer, sizeof buffer, "hex:");
                } else {
                    std::snprintf(buffer, sizeof buffer, "hex(%x):", v.type);
                }
                out += buffer;
                for (std::size_t i = 0; i < v.data.size(); ++i) {
                    if (i) out += ",";
                    out += Hex2(v.data[i]);
                }
            }
            out += "\n";
        }
    }
    return out;
}

capture::Capture Recorder::Capture(const std::vector<std::pair<std::string, std::string>>& info) const {
    capture::Capture c;
    c.info = info;
    std::vector<std::string> notCaptured;
    // The areas recorded here; every other area the machine has is named as not captured.
    static const std::set<std::string> recorded = {"registry",  "processor", "version",   "system",
                                                   "computerName", "processes", "tempFiles", "lowMemory",
                                                   "libraries", "memory",    "paths",     "profile",
                                                   "fonts"};
#define FND_NOT_RECORDED(area) \
    if (inner_.area && !recorded.count(#area)) notCaptured.push_back(AreaKind(#area));
    FND_MACHINE_AREAS(FND_NOT_RECORDED)
#undef FND_NOT_RECORDED
    if (areas_->registry) {
        std::vector<std::string> skipped;
        c.Add("registry.reg", "registry", RegistryText(areas_->registry->keys, &skipped));
        c.Add("registry-facts.txt", "registry-facts", RegistryFactsText(areas_->registry->keys, skipped));
    }
    if (areas_->processor && areas_->processor->available >= 0) {
        c.info.emplace_back("cpuid-instruction", areas_->processor->available ? "yes" : "no");
        if (areas_->processor->available) {
            c.Add("cpuid.txt", "cpuid", CpuidDumpText(areas_->processor->leaves, areas_->processor->subleaves));
        }
    }
    if (areas_->version && (areas_->version->haveVersion || areas_->version->plain >= 0 || areas_->version->extended >= 0 ||
                            areas_->version->extras.rtl >= 0 || areas_->version->extras.wow64 >= 0)) {
        const RecordingVersion& v = *areas_->version;
        c.Add("version.txt", "version", VersionText(v.haveVersion, v.version, v.plain, v.extended, v.info) + VersionExtrasText(v.extras));
    }
    if (areas_->system && (areas_->system->asked || areas_->system->extras.native >= 0 || areas_->system->extras.logical >= 0)) {
        c.Add("system.txt", "system", SystemInfoText(areas_->system->info, areas_->system->asked) +
                                          SystemExtrasText(areas_->system->extras));
    }
    if (areas_->computerName && areas_->computerName->answered) {
        c.Add("computer-name.txt", "computer-name", areas_->computerName->name);
    }
    if (areas_->reader) {
        for (const auto& r : areas_->reader->records) {
            const std::string name = "firmware/" + r.first + ".out";
            if (!r.second.started && r.first.find_first_of(" \r\n") == std::string::npos) {
                c.info.emplace_back("firmware-reader-not-started", r.first);
                continue;
            }
            if (!r.second.read || !capture::ValidEntryName(name) || r.first.find('/') != std::string::npos) continue;
            c.Add(name, "firmware-reader", r.second.output);
            c.info.emplace_back("firmware-reader-exit-" + r.first, std::to_string(r.second.exitCode));
        }
    }
    if (areas_->lowMemory) {
        for (const auto& b : areas_->lowMemory->blocks) {
            char name[40];
            std::snprintf(name, sizeof name, "low-memory/%08x.bin", static_cast<unsigned>(b.first));
            c.Add(name, "low-memory", b.second);
        }
        std::string pages;
        for (std::uint32_t page : areas_->lowMemory->unreadablePages) {
            char line[16];
            std::snprintf(line, sizeof line, "%08x\n", static_cast<unsigned>(page));
            pages += line;
        }
        if (!pages.empty()) c.Add("low-memory-unreadable.txt", "low-memory-unreadable", pages);
    }
    if (areas_->libraries) c.Add("libraries.txt", "libraries", LibrariesText(areas_->libraries->record));
    if (areas_->memory && (areas_->memory->record.haveStatus || areas_->memory->record.statusEx >= 0)) {
        c.Add("memory.txt", "memory", MemoryText(areas_->memory->record));
    }
    if (areas_->paths && !areas_->paths->record.folders.empty()) c.Add("paths.txt", "paths", PathsText(areas_->paths->record));
    if (areas_->profile) c.Add("profile.txt", "profile", ProfileText(areas_->profile->record));
    if (areas_->fonts && areas_->fonts->record.dc >= 0) c.Add("fonts.txt", "fonts", FontsText(areas_->fonts->record));
    c.notCaptured = notCaptured;
    return c;
}

}  // namespace fnd::sim
