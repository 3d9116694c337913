// The recorder's areas and the capture it writes.
#include "sim/recorder.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/aspi.h"
#include "platform/computer_name.h"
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

// Wraps the areas of a platform::Machine in recorders that pass calls on to the real area, hand
// its answers back to the caller and keep what was answered. The Recorder constructor first copies
// the machine's slots and then replaces those it can record, so calls made through its own machine
// fill the records held in Areas. Some areas keep typed facts, others a table from call to answer.
// Areas that deal in handles share one HandleNames, so a later call can refer to a handle an
// earlier one gave out. Capture turns the records, as they stand at that moment, into named
// entries.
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

// Folds case so that names Windows treats as equal meet in one map entry; registry paths, value
// names, module names, file paths and profile keys all go through it. The cast to unsigned char is
// needed because toupper is undefined for a negative char, which a letter above 0x7f can be.
std::string UpperPath(const std::string& path) {
    std::string out = path;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Predefined roots are answered from RootName without ever having been opened; other handles must
// be in open_. An empty result means the path is not known, and the recording registry then passes
// the call on without keeping anything.
std::string KeyPathTracker::PathOf(platform::Handle key) const {
    const char* root = RootName(key);
    if (*root) return root;
    auto it = open_.find(key);
    return it == open_.end() ? std::string() : it->second;
}

// Gives the full path a subkey would have, without asking the registry. A null or empty subkey
// names the parent itself, as RegOpenKeyExA treats it, so the parent's path comes back. An empty
// result covers both an unknown parent and a subkey in a form that is refused.
std::string KeyPathTracker::Below(platform::Handle parent, const char* subkey) const {
    std::string path = PathOf(parent);
    if (path.empty() || !subkey || !*subkey) return path;
    // A subkey may not start with a backslash; the registry refuses it and so do we.
    if (subkey[0] == '\\') return std::string();
    // Trailing backslashes are dropped so that two spellings of one key share a record: below
    // HKEY_LOCAL_MACHINE, "Software\" and "Software" both give "HKEY_LOCAL_MACHINE\Software".
    std::string tail = subkey;
    while (!tail.empty() && tail.back() == '\\') tail.pop_back();
    if (tail.empty()) return path;
    // A doubled backslash inside the subkey would mean an empty path component. The path is given
    // up, so such an open is still passed on but leaves no record.
    if (tail.find("\\\\") != std::string::npos) return std::string();
    return path + "\\" + tail;
}

namespace {

// Bounds the index in both registry walks, so that a source which goes on answering without
// ERROR_NO_MORE_ITEMS cannot hold the recorder in the loop.
constexpr std::uint32_t kWalkLimit = 100000;

// Finds or creates the record of a key. The map is keyed by the upper-case path, while the record
// keeps the spelling it was first met with, and that spelling is what is written out later. The
// caller sets exists, absent or denied itself. The reference stays good while further keys are
// added, as std::map does not move its elements.
RecordedKey& KeyAt(std::map<std::string, RecordedKey>& keys, const std::string& path) {
    RecordedKey& key = keys[UpperPath(path)];
    if (key.path.empty()) key.path = path;
    return key;
}

// True when the value has been settled either way, read or found missing, so that the first
// finding stays. Names are compared without regard to case, as the registry does.
bool HasValue(const RecordedKey& key, const std::string& name) {
    for (const auto& v : key.values) {
        if (UpperPath(v.name) == UpperPath(name)) return true;
    }
    for (const auto& v : key.absentValues) {
        if (UpperPath(v) == UpperPath(name)) return true;
    }
    return false;
}

// Follows handles to paths, since the registry calls after an open carry a handle alone. Queries
// record single values as they are asked for; the first enumeration of a key makes the recorder
// read the whole list itself. A handle without a known path is served by the real registry and
// leaves no trace here.
class RecordingRegistry : public platform::Registry {
public:
    explicit RecordingRegistry(platform::Registry& inner) : inner_(inner) {}
    std::map<std::string, RecordedKey> keys;

    // Records three outcomes: opened, not found and access denied; other errors leave no record. A
    // success overrules an earlier miss, so a key that came into being during the run ends up as
    // existing.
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
            // A key once seen stays recorded as existing, even if a later open no longer finds it.
            if (!k.exists) k.absent = true;
        } else if (result == platform::kErrorAccessDenied) {
            // Kept beside exists instead of replacing it: the same key may be refused for one
            // access mask and opened with another.
            KeyAt(keys, path).denied = true;
        }
        return result;
    }

    // Passes the query on unchanged except for the type pointer, then decides what to keep. What
    // the caller read is stored as read; where it asked for the size alone or had too small a
    // buffer, Remember fetches the value in full. The caller's result, data and size come from its
    // own call, not from that second reading.
    long RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override {
        const std::string path = paths_.PathOf(key);
        std::uint32_t ownType = 0;
        // A caller may leave out the type, but the record needs it to write the value in the right
        // form, so a local takes its place.
        std::uint32_t* typeOut = type ? type : &ownType;
        const long result = inner_.RegQueryValueExA(key, name, typeOut, data, size);
        if (path.empty()) return result;
        const std::string valueName = name ? name : "";
        RecordedKey& k = KeyAt(keys, path);
        // The path is known because the handle was opened or is a root, so the key exists even
        // when the value asked for does not.
        k.exists = true;
        // The first answer for a name is the one kept. A value that changes during the run is
        // still answered live to the caller, but the record does not follow it.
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

    // The key is walked before the caller's own index is answered, so the record holds the full
    // list even if the caller stops after the first subkey. If the walk fails, subkeysWalked stays
    // unset and the next call tries again; the caller gets the real answer either way.
    long RegEnumKeyExA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* chars) override {
        const std::string path = paths_.PathOf(key);
        if (!path.empty() && !KeyAt(keys, path).subkeysWalked) WalkSubkeys(key, path);
        return inner_.RegEnumKeyExA(key, index, name, chars);
    }

    // Works like RegEnumKeyExA: one complete walk at the first call, then the caller's index is
    // answered by the real registry with the caller's own buffers.
    long RegEnumValueA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) override {
        const std::string path = paths_.PathOf(key);
        if (!path.empty() && !KeyAt(keys, path).valuesWalked) WalkValues(key, path);
        return inner_.RegEnumValueA(key, index, name, nameChars, type, data, dataSize);
    }

    // The tracker is told of the close whatever the result was. Windows may give the same handle
    // value to another key later, and a path left behind would put that key's values under the
    // wrong name.
    long RegCloseKey(platform::Handle key) override {
        const long result = inner_.RegCloseKey(key);
        paths_.Closed(key);
        return result;
    }

private:
    // rfind with start position 0 can match at the very beginning alone, which makes this a prefix
    // test: "HKEY_DYN_DATA\PerfStats\StatData" passes once upper-cased, while
    // "HKEY_DYN_DATA\Config Manager" does not.
    static bool IsStatistic(const std::string& path) { return UpperPath(path).rfind("HKEY_DYN_DATA\\PERFSTATS", 0) == 0; }

    // Reads the whole value once, with buffers of the recorder's own.
    void Remember(platform::Handle key, const std::string& path, const std::string& name) {
        RecordedKey& k = KeyAt(keys, path);
        // The default value has an empty name in the records and is asked for with a null pointer.
        const char* asked = name.empty() ? nullptr : name.c_str();
        std::uint32_t type = 0, size = 0;
        // With no data pointer this call answers the type and size alone. The second call below
        // then reads into a buffer of that size.
        long result = inner_.RegQueryValueExA(key, asked, &type, nullptr, &size);
        if (result == platform::kErrorFileNotFound) {
            k.absentValues.push_back(name);
            return;
        }
        // A value that cannot be sized, or is larger than one capture entry may be, stays
        // unrecorded. It is not noted as absent, since it is there.
        if (result != platform::kErrorSuccess || size > capture::kMaxEntryBytes) return;
        // At least one byte is allocated even for an empty value: data() of an empty vector may be
        // null, and a null pointer would turn the read into another size query.
        std::vector<std::uint8_t> bytes(size ? size : 1);
        std::uint32_t got = size;
        result = inner_.RegQueryValueExA(key, asked, &type, bytes.data(), &got);
        // If the value grew between the two calls, the second one answers ERROR_MORE_DATA and the
        // value is dropped, so no half-read value gets into the record.
        if (result != platform::kErrorSuccess || got > bytes.size()) return;
        // The value may also have shrunk in the meantime; the record gets the length of the second
        // reading.
        bytes.resize(got);
        k.values.push_back({name, type, std::move(bytes)});
    }

    // Collects the names first and touches the records after the loop, so a walk broken off by an
    // error leaves no partial list of children behind.
    void WalkSubkeys(platform::Handle key, const std::string& path) {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < kWalkLimit; ++i) {
            std::vector<char> buffer(1024);
            std::uint32_t chars = static_cast<std::uint32_t>(buffer.size());
            long result = inner_.RegEnumKeyExA(key, i, buffer.data(), &chars);
            // The same index is asked again with a larger buffer. chars has to be set anew,
            // because the call uses it for both the room offered and the length answered.
            if (result == platform::kErrorMoreData) {
                buffer.assign(32768, 0);
                chars = static_cast<std::uint32_t>(buffer.size());
                result = inner_.RegEnumKeyExA(key, i, buffer.data(), &chars);
            }
            if (result == platform::kErrorNoMoreItems) break;
            // The length answered leaves out the terminating zero, so a name that fits is shorter
            // than the buffer. A length equal to the buffer size or above it cannot be taken as a
            // proper answer.
            if (result != platform::kErrorSuccess || chars >= buffer.size()) return;  // not walked whole
            names.emplace_back(buffer.data(), chars);
        }
        for (const std::string& n : names) {
            // A child gets a record although nobody has opened it, so its name is written out as a
            // key even if it stays without values. An earlier "not found" for the same path is
            // withdrawn.
            RecordedKey& child = KeyAt(keys, path + "\\" + n);
            child.exists = true;
            child.absent = false;
        }
        // Set after the children are in place. The early return above skips it, and this is how an
        // incomplete list is told from a complete one.
        KeyAt(keys, path).subkeysWalked = true;
    }

    // Gathers the values in a local list and merges them at the end, so an error halfway leaves
    // the key as it was and valuesWalked unset.
    void WalkValues(platform::Handle key, const std::string& path) {
        std::vector<RecordedKey::Value> values;
        for (std::uint32_t i = 0; i < kWalkLimit; ++i) {
            std::vector<char> name(16384);
            std::vector<std::uint8_t> data(65536);
            long result = 0;
            std::uint32_t nameChars = 0, type = 0, dataSize = 0;
            // Two things can be too small, the name buffer and the data buffer, and
            // ERROR_MORE_DATA does not say which. Three attempts allow one enlargement of each and
            // a final read.
            for (int attempt = 0; attempt < 3; ++attempt) {
                // Both lengths are reset for each attempt, since RegEnumValueA overwrites them
                // with what it found or needs.
                nameChars = static_cast<std::uint32_t>(name.size());
                dataSize = static_cast<std::uint32_t>(data.size());
                result = inner_.RegEnumValueA(key, i, name.data(), &nameChars, &type, data.data(), &dataSize);
                if (result != platform::kErrorMoreData) break;
                // A reported size above the buffer points to the data. A value of 100000 bytes
                // fails against the first 65536, the buffer grows to 100000 if
                // capture::kMaxEntryBytes allows it, and the second attempt fits. Otherwise the
                // name buffer is taken to be the short one.
                if (dataSize > data.size() && dataSize <= capture::kMaxEntryBytes) {
                    data.resize(dataSize);
                } else {
                    name.resize(32768);
                }
            }
            if (result == platform::kErrorNoMoreItems) break;
            // Stops the walk without recording anything if a value still does not fit after the
            // attempts or another error came up.
            if (result != platform::kErrorSuccess || nameChars >= name.size() || dataSize > data.size()) return;
            data.resize(dataSize);
            values.push_back({std::string(name.data(), nameChars), type, std::move(data)});
        }
        RecordedKey& k = KeyAt(keys, path);
        k.exists = true;
        for (auto& v : values) {
            bool known = false;
            // Values the caller has already queried keep their first reading; the walk adds the
            // names not yet there. Without this test a queried value would be written twice.
            for (auto& mine : k.values) {
                if (UpperPath(mine.name) == UpperPath(v.name)) known = true;
            }
            if (!known) k.values.push_back(std::move(v));
        }
        k.valuesWalked = true;
    }

    // Borrowed, like inner_ in the other recorders that have one: the recorded machine's areas
    // have to outlive the recorder.
    platform::Registry& inner_;
    // Knows the path of the handles opened through this recorder; it lives as long as the
    // recorder, so keys may be opened and used in any nesting.
    KeyPathTracker paths_;
};

// Keeps CPUID answers by leaf and, above sub-leaf 0, by leaf and sub-leaf. A leaf that was not
// asked for is not in the record, so the dump shows what the gathering looked at and not the full
// range of the processor.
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
        // emplace leaves an existing entry alone, so the first answer for a leaf stays even if a
        // later one differs, as leaves that report the current core can.
        leaves.emplace(leaf, r);
        return r;
    }
    platform::CpuidRegisters CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) override {
        const platform::CpuidRegisters r = inner_.CpuidCount(leaf, subleaf);
        // Sub-leaf 0 goes to the plain leaves, so Cpuid(4) and CpuidCount(4, 0) share one entry,
        // while CpuidCount(4, 1) is stored under the pair (4, 1).
        if (subleaf == 0) {
            leaves.emplace(leaf, r);
        } else {
            subleaves.emplace(std::make_pair(leaf, subleaf), r);
        }
        return r;
    }
    // The counter differs at each reading and the loop is run for the time it takes, so neither
    // has an answer worth keeping.
    std::uint64_t ReadTimeStampCounter() override { return inner_.ReadTimeStampCounter(); }
    void DivideLoop(std::uint32_t passes) override { inner_.DivideLoop(passes); }

private:
    platform::Processor& inner_;
};

// Records four ways of asking for the Windows version side by side, because they can disagree on
// one machine. For GetVersion and GetVersionExA the latest call counts; for the two calls that go
// through a looked-up entry point the first one with a real address does.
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
    // A call with proc 0 says that the entry point was not found, not what it would answer, so it
    // is passed on without being recorded. The first call with an address settles both the outcome
    // and the record; later ones do not change it.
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
            // The two machine types are taken over after success alone; after a failure the
            // caller's variables may hold anything.
            if (ok) {
                extras.processMachine = *processMachine;
                extras.nativeMachine = *nativeMachine;
            }
        }
        return ok;
    }
    // Keeps one record for both forms and lets the extended one win, because it carries more
    // fields. If the extended form is refused and the caller falls back to the plain one, extended
    // is 0, plain is 1 and info comes from the plain answer.
    bool GetVersionExA(platform::OsVersionInfo* out, bool ext) override {
        const bool ok = inner_.GetVersionExA(out, ext);
        if (ext) {
            extended = ok ? 1 : 0;
            if (ok) info = *out;
        } else {
            plain = ok ? 1 : 0;
            // Once the extended form has answered, a plain call no longer overwrites info, which
            // would lose the extra fields.
            if (ok && extended != 1) {
                // The plain form does not fill the extended fields, so what stands there in the
                // caller's record is left over from before. Copying the five plain fields into a
                // fresh record keeps those leftovers out of the capture.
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

// Holds the answer of GetSystemInfo, where the latest call counts, and the first answer of two
// calls that older Windows versions lack. Those two are tracked by a number below 0 until they
// have been asked with a real entry point, then 0 for refused and 1 for answered.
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
            // The architecture is the one field kept from the native answer; the rest of the
            // record is not written to the capture.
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
        // Read before the call, because GetComputerNameA overwrites *size with the length of the
        // name.
        const std::uint32_t room = *size;
        const bool ok = inner_.GetComputerNameA(buffer, size);
        asked = true;
        // The length answered leaves out the terminating zero, so it must be below the room
        // offered. asked is set even when this test fails, which separates a refused call from one
        // never made; Capture writes the name on answered alone.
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
    // One object serves both the process and the temporary-file slot, because a result is spread
    // over the two: the command line names the output file, and the file calls later read it.
    // Neither side could tie the text to the command word alone.
    RecordingReader(platform::Processes& processes, platform::TempFiles& files) : processes_(processes), files_(files) {}
    std::map<std::string, ReaderRecord> records;  // by command word

    bool CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t flags,
                        platform::ProcessInformation* info) override {
        // Copied before the call, since commandLine is a writable buffer and may look different
        // afterwards.
        const std::string line = commandLine ? commandLine : "";
        const bool ok = processes_.CreateProcessA(applicationName, commandLine, flags, info);
        const std::size_t redirect = line.rfind(" >");
        const std::size_t blank = line.find(' ');
        // The word lies between the first blank and the last " >". In "READER.EXE abc >C:\T\X.TMP"
        // the blank is at 10 and the redirect at 14, giving the word "abc" and the output file
        // "C:\T\X.TMP". In "READER.EXE >X.TMP" both positions are 10, so there is no word and the
        // process runs unrecorded.
        if (redirect != std::string::npos && blank != std::string::npos && blank < redirect) {
            const std::string word = line.substr(blank + 1, redirect - blank - 1);
            if (!ok) {
                // A failed start is noted if the word has no record yet, so it cannot undo an
                // earlier start that worked.
                if (!records.count(word)) records[word].started = false;
                return ok;
            }
            records[word].started = true;
            // Two links are left for later calls: the process handle leads to the word for the
            // exit code, and the output path, in upper case, for the reading of the file.
            running_[info->hProcess] = word;
            outputs_[UpperPath(line.substr(redirect + 2))] = word;
        }
        return ok;
    }
    std::uint32_t WaitForSingleObject(platform::Handle h, std::uint32_t ms) override {
        return processes_.WaitForSingleObject(h, ms);
    }
    // Looks the process up among those started with a recorded word; other processes pass without
    // a trace. A later call overwrites the code of an earlier one, so a caller that polls ends
    // with the last code it saw.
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
        // Removed before the real close, as the system may use the value again for another object.
        // Erasing a handle that is not listed, such as a thread's, does nothing.
        running_.erase(h);
        return processes_.CloseHandle(h);
    }
    std::uint32_t GetStdHandleFileType(std::uint32_t which) override { return processes_.GetStdHandleFileType(which); }

    // An open counts as reading a reader's output when its name equals, apart from case, the path
    // that stood behind the redirect. The comparison is of text alone, so the file must be opened
    // by the same path as in the command line. Both forms of a failed handle, 0 and
    // INVALID_HANDLE_VALUE, are left out.
    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                                 std::uint32_t disposition, long* error) override {
        const platform::Handle h = files_.CreateFileA(name, access, share, disposition, error);
        auto it = outputs_.find(UpperPath(name ? name : ""));
        if (h != 0 && h != platform::kInvalidHandleValue && it != outputs_.end()) reading_[h] = it->second;
        return h;
    }
    // Appends each piece, so a file read in several portions ends up whole. A successful read of 0
    // bytes still sets read, which tells an output file that was empty from one that was never
    // looked at.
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
        // The handle is dropped first, so a later file that gets the same value is not taken for
        // the reader's output.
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

    // Keeps blocks by their start address and failures by page. Blocks that overlap but start at
    // different addresses are stored separately, each as it was read.
    bool ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) override {
        const bool ok = inner_.ReadLowMemory(address, buffer, size);
        if (ok && size != 0 && size <= capture::kMaxEntryBytes) {
            std::string& block = blocks[address];
            // The longest read at an address wins: 16 bytes and then 64 from the same place leave
            // the 64. A shorter read later on changes nothing.
            if (block.size() < size) block.assign(static_cast<const char*>(buffer), size);
        } else if (!ok && size != 0 && (address >> 12) == ((address + size - 1) >> 12)) {
            // Reached when the failed range lies within one 4096-byte page, which is then known to
            // be the unreadable one: 0xF0ABC is noted as 0xF0000. A read of 4 bytes at 0xF0FFE
            // ends at 0xF1001 in the next page, so it would not be clear which page failed, and
            // nothing is noted.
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

    // Remembers which name a module handle belongs to, for GetProcAddress, and whether the load
    // worked. Names are folded for the lookup, and the first spelling is kept. A failed load is
    // not noted as an absence once the same module has been loaded.
    platform::Handle LoadLibraryA(const char* name) override {
        const platform::Handle h = inner_.LoadLibraryA(name);
        const std::string n = name ? name : "";
        if (n.empty()) return h;
        if (h != 0) {
            // Overwrites an older entry, so a handle value used again after FreeLibrary leads to
            // the module loaded last.
            loaded_[h] = n;
            record.modules.emplace(UpperPath(n), n);
        } else if (!record.modules.count(UpperPath(n))) {
            record.absentModules.emplace(UpperPath(n), n);
        }
        return h;
    }
    // Files the entry point under its module as present or absent. Modules not loaded through this
    // recorder have no name here, so their lookups are answered but not recorded.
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
    // Keeps the first answer of both calls. The free amounts change all the time, so one early
    // reading is taken as the state of the machine instead of a mix of several.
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
        // As with the other looked-up entry points, a call with proc 0 does not settle anything,
        // and the first real call decides.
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
        // The real call stands as an argument and so is finished before Keep runs; by then the
        // buffer holds the folder.
        return Keep("windows-directory", inner_.GetWindowsDirectoryA(buffer, size), buffer, size);
    }
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
        return Keep("system-directory", inner_.GetSystemDirectoryA(buffer, size), buffer, size);
    }
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override {
        return Keep("temp-path", inner_.GetTempPathA(size, buffer), buffer, size);
    }

private:
    // Stores a folder if the answer fitted. These calls return the length without the terminating
    // zero on success, but the size needed when the buffer is too small. "C:\WINDOWS" gives 10,
    // which is below a buffer of 260 and is kept; with a buffer of 5 the result is 11 and nothing
    // is stored. The first answer under a name stays, and the caller gets n unchanged.
    std::uint32_t Keep(const char* what, std::uint32_t n, const char* buffer, std::uint32_t size) {
        if (n > 0 && n < size) record.folders.emplace(what, std::string(buffer, n));
        return n;
    }
    platform::Paths& inner_;
};

// One text key for a profile entry, with tabs between the parts so that "ab" and "c" do not run
// together into the same key as "a" and "bc". All three pointers must be non-null; both callers
// test that first. Upper case is used because Windows compares file, section and key names without
// regard to case.
std::string ProfileKey(const char* file, const char* section, const char* key) {
    return UpperPath(std::string(file) + "\t" + section + "\t" + key);
}

class RecordingProfile : public platform::Profile {
public:
    explicit RecordingProfile(platform::Profile& inner) : inner_(inner) {}
    ProfileRecord record;
    // The call does not say whether an entry is missing, so it is judged by the answer: if it
    // equals the caller's default, the entry is taken as absent. A value that happens to equal the
    // default looks the same, and so does its replay with that default. A different answer,
    // perhaps to another default, moves the key from absent to values.
    std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                                           std::uint32_t size, const char* fileName) override {
        const std::uint32_t n = inner_.GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
        // A null section or key asks for a list of names and not for one value, and is not
        // recorded.
        if (section && key && fileName && size > 0 && n < size) {
            const std::string k = ProfileKey(fileName, section, key);
            const std::string answer(buffer, n);
            if (answer == (defaultText ? defaultText : "")) {
                // An entry already known to have a value stays known, even when another caller's
                // default matches the answer.
                if (!record.values.count(k)) record.absent.insert(k);
            } else if (n + 1 < size) {  // not cut short
                // The API answers size - 1 when it had to cut the text. With size 8 an answer of 6
                // characters is kept, while one of 7 may be cut and leaves no record. emplace
                // keeps the first value stored.
                record.values.emplace(k, answer);
                record.absent.erase(k);
            }
        }
        return n;
    }
    // Works by the same comparison with the default as the string form and shares its records. The
    // default is signed and the result unsigned, so -1 is compared as 4294967295. A number is
    // stored as decimal text, and if the string form has already stored the entry, that text
    // stays.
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

// Records whether a device context could be had and the list of font families, each from one call.
// The list needs a callback of the recorder's own between Windows and the caller.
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
    // Records the first walk over all families that runs to its end. A request for one named
    // family, or a walk after the list is complete, goes straight through with the caller's own
    // callback.
    int EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                          std::intptr_t context) override {
        if (family || record.enumerated) return inner_.EnumFontFamiliesA(dc, family, proc, context);
        // The callback receives a single number as context, so a pointer to this structure is
        // passed there and carries the caller's callback and context along with the record. It can
        // live on the stack because the enumeration has finished when the call returns.
        struct Relay {
            platform::FontFamilyProc proc;
            std::intptr_t context;
            FontsRecord* record;
            bool stopped = false;
        } relay{proc, context, &record};
        // Has no captures, as only then does a lambda convert to a plain function pointer. The
        // family is noted before the caller's callback is asked whether to go on, so the callback
        // sees the same sequence as without the recorder.
        auto trampoline = [](const char* face, std::uint32_t type, std::intptr_t c) -> int {
            Relay* r = reinterpret_cast<Relay*>(c);
            r->record->families.emplace_back(face ? face : "", type);
            // Without a callback of the caller's the walk goes on, and the list is still complete.
            const int more = r->proc ? r->proc(face, type, r->context) : 1;
            if (!more) r->stopped = true;
            return more;
        };
        const int result = inner_.EnumFontFamiliesA(dc, family, trampoline, reinterpret_cast<std::intptr_t>(&relay));
        // A walk the caller stopped early holds only part of the families.
        record.enumerated = !relay.stopped;
        // Cleared so that a later full walk does not append to the part gathered here.
        if (relay.stopped) record.families.clear();
        return result;
    }

private:
    platform::Fonts& inner_;
};

// The areas recorded as tables of answers (sim/capture_text.h): each call the gathering made
// and what it answered. Operations that act rather than tell (drawing, writing files, threads,
// playing sounds) pass through unrecorded; operations that would send something (connecting,
// uploading, echo requests, mail) are not performed while capturing and answer as a machine
// without a network or a mail system: InternetConnectA 0, IcmpSendEcho no reply, MAPISendMail
// MAPI_E_FAILURE, gethostbyname of any name but the computer's own or "localhost" not found.

using Fields = AnswerBook::Fields;

// Gives the usual 8-4-4-4-12 form without braces, 36 characters, so the buffer has room to spare.
// The text is part of the keys and answers of the device tables.
std::string GuidText(const platform::Guid& g) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

// Keeps a null pointer apart from an empty text, since many of these calls treat the two
// differently and the key has to show which one was passed.
std::string Str(const char* text) { return text ? std::string(text) : std::string("%null"); }

// Calls on one handle counted, so that the n-th read of a file finds the n-th answer.
class Counter {
public:
    // Numbers start at 1 and run separately for each name: two calls with "a" give 1 and 2, and a
    // first call with "b" gives 1 again. The number becomes part of the key, which keeps repeated
    // identical calls apart.
    std::string Next(const std::string& name) { return Num(++counts_[name]); }

private:
    std::map<std::string, std::uint64_t> counts_;
};

// Records what the machine's disks, files and devices answer, but not the run's own working files.
// told_ holds the handles whose calls are recorded, and made_ the upper-case names of files this
// run creates or writes. Calls on a handle outside told_ pass straight through.
class RecordingStorage : public platform::Storage {
public:
    RecordingStorage(platform::Storage& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;

    bool GetDiskFreeSpaceA(const char* root, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c,
                           std::uint32_t* d) override {
        // The recorder asks with variables of its own, because the caller may pass null for parts
        // it does not need while the record wants them all. The same pattern recurs in the calls
        // below.
        std::uint32_t v[4] = {};
        const bool ok = inner_.GetDiskFreeSpaceA(root, &v[0], &v[1], &v[2], &v[3]);
        book.Put({"GetDiskFreeSpaceA", Str(root)}, ok ? Fields{"1", Num(v[0]), Num(v[1]), Num(v[2]), Num(v[3])} : Fields{"0"});
        if (a) *a = v[0];
        if (b) *b = v[1];
        if (c) *c = v[2];
        if (d) *d = v[3];
        return ok;
    }
    bool GetDiskFreeSpaceExA(platform::ProcAddress proc, const char* root, std::uint64_t* a, std::uint64_t* t,
                             std::uint64_t* f) override {
        std::uint64_t v[3] = {};
        const bool ok = inner_.GetDiskFreeSpaceExA(proc, root, &v[0], &v[1], &v[2]);
        if (proc != 0) {
            book.Put({"GetDiskFreeSpaceExA", Str(root)}, ok ? Fields{"1", Num(v[0]), Num(v[1]), Num(v[2])} : Fields{"0"});
        }
        if (a) *a = v[0];
        if (t) *t = v[1];
        if (f) *f = v[2];
        return ok;
    }
    // The sizes of the two text buffers belong to the key, with 0 for a missing buffer, because
    // they decide which texts are filled in and whether they fit.
    bool GetVolumeInformationA(const char* root, char* name, std::uint32_t nameSize, std::uint32_t* serial,
                               std::uint32_t* maxComponent, std::uint32_t* flags, char* fs,
                               std::uint32_t fsSize) override {
        std::uint32_t v[3] = {};
        const bool ok = inner_.GetVolumeInformationA(root, name, nameSize, &v[0], &v[1], &v[2], fs, fsSize);
        book.Put({"GetVolumeInformationA", Str(root), Num(name ? nameSize : 0), Num(fs ? fsSize : 0)},
                 ok ? Fields{"1", name ? TextIn(name, nameSize) : "", Num(v[0]), Num(v[1]), Num(v[2]),
                             fs ? TextIn(fs, fsSize) : ""}
                    : Fields{"0"});
        if (serial) *serial = v[0];
        if (maxComponent) *maxComponent = v[1];
        if (flags) *flags = v[2];
        return ok;
    }
    std::uint32_t GetDriveTypeA(const char* root) override {
        const std::uint32_t n = inner_.GetDriveTypeA(root);
        book.Put({"GetDriveTypeA", Str(root)}, {Num(n)});
        return n;
    }
    std::uint32_t GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique, char* name) override {
        const std::uint32_t n = inner_.GetTempFileNameA(folder, prefix, unique, name);
        // The call creates the file, so its name is noted as the run's own and later reads of it
        // stay out of the capture.
        if (n && name) made_.insert(UpperPath(TextIn(name, 260)));
        return n;
    }
    // Sorts the open into told or made. A name opened for writing or creation goes to made_, and
    // from then on even a plain read of it is not recorded. For a told file the result is stored
    // whether or not it worked, so a missing file is on record too.
    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                                 std::uint32_t flags) override {
        const platform::Handle h = inner_.CreateFileA(name, access, share, disposition, flags);
        if (!Told(name, access, disposition)) {
            if (name) made_.insert(UpperPath(name));
            return h;
        }
        // A name from handles_ stands for the real handle, whose value would mean nothing in
        // another run. The same name is used in the keys of the calls that take the handle.
        const std::string handle = h ? handles_.Answered(h) : "0";
        if (h) told_.insert(h);
        book.Put({"CreateFileA", Str(name), Num(access), Num(share), Num(disposition), Num(flags), counter_.Next(name)},
                 {handle});
        return h;
    }
    // Stores the answer under the file's name, a running number and the size asked for, so that
    // successive reads of one file stay apart. Failed reads are stored as well. If the count
    // exceeds the buffer, no bytes are taken, since reading them would go beyond it.
    bool ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) override {
        std::uint32_t got = 0;
        const bool ok = inner_.ReadFile(file, buffer, size, &got);
        if (done) *done = got;
        if (told_.count(file)) {
            const std::string h = handles_.Of(file);
            book.Put({"ReadFile", h, counter_.Next(h), Num(size)},
                     {ok ? "1" : "0", Num(got), Bytes(buffer, got <= size ? got : 0)});
        }
        return ok;
    }
    bool WriteFile(platform::Handle file, const void* buffer, std::uint32_t size, std::uint32_t* done) override {
        return inner_.WriteFile(file, buffer, size, done);
    }
    // Uses the same counter and the same name as ReadFile, so the numbers follow the order of both
    // kinds of call together: read, seek, read gives 1, 2 and 3. The stored position therefore
    // belongs to one place in the sequence.
    std::uint32_t SetFilePointer(platform::Handle file, std::int32_t distance, std::uint32_t origin) override {
        const std::uint32_t n = inner_.SetFilePointer(file, distance, origin);
        if (told_.count(file)) {
            const std::string h = handles_.Of(file);
            book.Put({"SetFilePointer", h, counter_.Next(h), SNum(distance), Num(origin)}, {Num(n)});
        }
        return n;
    }
    bool GetFileTime(platform::Handle file, platform::FileTime* c, platform::FileTime* a, platform::FileTime* w) override {
        platform::FileTime t[3];
        const bool ok = inner_.GetFileTime(file, &t[0], &t[1], &t[2]);
        if (told_.count(file)) {
            // The answer holds seven fields: the outcome and then the low and high halves of the
            // creation, access and write times, in that order.
            Fields answer{ok ? "1" : "0"};
            for (const auto& x : t) {
                answer.push_back(Num(x.dwLowDateTime));
                answer.push_back(Num(x.dwHighDateTime));
            }
            book.Put({"GetFileTime", handles_.Of(file)}, answer);
        }
        if (c) *c = t[0];
        if (a) *a = t[1];
        if (w) *w = t[2];
        return ok;
    }
    std::uint32_t GetFileSize(platform::Handle file, std::uint32_t* high) override {
        std::uint32_t h = 0;
        const std::uint32_t n = inner_.GetFileSize(file, &h);
        if (told_.count(file)) book.Put({"GetFileSize", handles_.Of(file)}, {Num(n), Num(h)});
        if (high) *high = h;
        return n;
    }
    bool CloseHandle(platform::Handle handle) override {
        // The name is given up before the real close. erase tells whether the handle was a
        // recorded one, so handles of the run's own files do not reach handles_.
        if (told_.erase(handle)) handles_.Forget(handle);
        return inner_.CloseHandle(handle);
    }
    bool DeleteFileA(const char* name) override { return inner_.DeleteFileA(name); }
    // A search is recorded like an open file: its handle is named and joins told_. A pattern
    // without a match is stored as "0". The pattern is counted, since the same search may be
    // repeated with another outcome.
    platform::Handle FindFirstFileA(const char* pattern, platform::FindData* data) override {
        const platform::Handle h = inner_.FindFirstFileA(pattern, data);
        const std::string handle = h ? handles_.Answered(h) : "0";
        if (h) told_.insert(h);
        book.Put({"FindFirstFileA", Str(pattern), counter_.Next(Str(pattern))}, Found(handle, h != 0, *data));
        return h;
    }
    bool FindNextFileA(platform::Handle search, platform::FindData* data) override {
        const bool ok = inner_.FindNextFileA(search, data);
        if (told_.count(search)) {
            const std::string h = handles_.Of(search);
            // Takes its number from a counter under the search's own name, so the second file of a
            // search is number 1 here; the first one came from FindFirstFileA.
            book.Put({"FindNextFileA", h, counter_.Next(h)}, Found("", ok, *data));
        }
        return ok;
    }
    bool FindClose(platform::Handle search) override {
        if (told_.erase(search)) handles_.Forget(search);
        return inner_.FindClose(search);
    }
    bool DeviceIoControl(platform::Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* returned) override {
        const std::string input = Bytes(in, inSize);  // before the call: in and out may be one buffer
        std::uint32_t got = 0;
        const bool ok = inner_.DeviceIoControl(device, code, in, inSize, out, outSize, &got);
        if (returned) *returned = got;
        if (told_.count(device)) {
            // The key contains the whole input, because the same control code with another input
            // is another question. The output is stored at the full size of the buffer and not at
            // the count returned, which is kept next to it.
            book.Put({"DeviceIoControl", handles_.Of(device), Num(code), input, Num(out ? outSize : 0)},
                     {ok ? "1" : "0", Num(got), ok ? Bytes(out, out ? outSize : 0) : ""});
        }
        return ok;
    }
    bool DeviceIoControlDioc(platform::Handle device, std::uint32_t code, platform::DiocRegisters* registers,
                             const void* edxBuffer, void* ediBuffer) override {
        return inner_.DeviceIoControlDioc(device, code, registers, edxBuffer, ediBuffer);
    }
    std::uint32_t QueryDosDeviceA(const char* name, char* target, std::uint32_t size) override {
        const std::uint32_t n = inner_.QueryDosDeviceA(name, target, size);
        // Stored as bytes and not as text: the answer can be a list of several names with zeros
        // between them, and text reading would stop at the first.
        book.Put({"QueryDosDeviceA", Str(name), Num(size)}, {Num(n), Bytes(target, n <= size ? n : 0)});
        return n;
    }
    bool CopyFileA(const char* from, const char* to, bool failIfExists) override {
        // Noted before copying and whatever the result, so the copy is treated as the run's own
        // file when it is opened later.
        if (to) made_.insert(UpperPath(to));
        return inner_.CopyFileA(from, to, failIfExists);
    }
    std::uint32_t SetErrorMode(std::uint32_t mode) override { return inner_.SetErrorMode(mode); }
    std::uint32_t GetShortPathNameA(const char* longPath, char* shortPath, std::uint32_t size) override {
        const std::uint32_t n = inner_.GetShortPathNameA(longPath, shortPath, size);
        // The call answers the length if the path fitted, and the size needed otherwise. n below
        // size therefore means there is a path to store; else the number alone is kept.
        book.Put({"GetShortPathNameA", Str(longPath), Num(size)}, {Num(n), n < size && shortPath ? TextIn(shortPath, size) : ""});
        return n;
    }

private:
    // A file or device read as it was: not one this run made or writes, nor the 95/98 system
    // device (whose answers go through buffers of unknown size).
    bool Told(const char* name, std::uint32_t access, std::uint32_t disposition) const {
        // Opening an existing file without generic write access is what counts as reading, and an
        // access of 0, used to query a device without reading it, passes as well.
        if (!name || disposition != platform::kFileOpenExisting || (access & platform::kFileGenericWrite)) return false;
        const std::string upper = UpperPath(name);
        return !made_.count(upper) && upper.find("VWIN32") == std::string::npos;
    }
    // Serves both search calls. FindFirstFileA passes the handle's name, which becomes the first
    // field; FindNextFileA passes an empty text, and "1" or "0" takes its place. The find data are
    // looked at on success alone, as they may be unset otherwise. Attributes, size and name are
    // kept, the file times are not.
    static Fields Found(const std::string& handle, bool ok, const platform::FindData& d) {
        if (!ok) return {handle.empty() ? "0" : handle};
        Fields f;
        f.push_back(handle.empty() ? "1" : handle);
        f.push_back(Num(d.dwFileAttributes));
        f.push_back(Num(d.nFileSizeHigh));
        f.push_back(Num(d.nFileSizeLow));
        f.push_back(TextIn(d.cFileName, sizeof d.cFileName));
        return f;
    }
    platform::Storage& inner_;
    HandleNames& handles_;
    Counter counter_;
    std::set<platform::Handle> told_;
    std::set<std::string> made_;
};

// Records device lists, their members and properties. The errors of these calls arrive through a
// parameter, so each method gives the real area a variable of its own and stores the code with the
// answer, even when the caller did not ask for it.
class RecordingSetupApi : public platform::SetupApi {
public:
    RecordingSetupApi(platform::SetupApi& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;

    platform::Handle SetupDiGetClassDevsA(platform::ProcAddress proc, const platform::Guid* classGuid,
                                          const char* enumerator, platform::Handle parent, std::uint32_t flags,
                                          long* error) override {
        long e = 0;
        const platform::Handle set = inner_.SetupDiGetClassDevsA(proc, classGuid, enumerator, parent, flags, &e);
        if (error) *error = e;
        // An invalid list is written as "-1" instead of receiving a handle name. The counter in
        // the key runs over all calls of this method together, whatever their arguments.
        const std::string name = set == platform::kInvalidDeviceList ? "-1" : handles_.Answered(set);
        book.Put({"SetupDiGetClassDevsA", classGuid ? GuidText(*classGuid) : "", Str(enumerator), handles_.Of(parent),
                  Num(flags), counter_.Next("sets")},
                 {name, SNum(e)});
        return set;
    }
    bool SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle set, std::uint32_t index,
                               platform::SpDevinfoData* data, long* error) override {
        long e = 0;
        const bool ok = inner_.SetupDiEnumDeviceInfo(proc, set, index, data, &e);
        if (error) *error = e;
        // A success stores the class and the device instance number, and that number is what the
        // property and status calls are keyed by. A failure stores the error, so the end of the
        // enumeration is part of the table.
        book.Put({"SetupDiEnumDeviceInfo", handles_.Of(set), Num(index)},
                 ok ? Fields{"1", GuidText(data->ClassGuid), Num(data->DevInst)} : Fields{"0", SNum(e)});
        return ok;
    }
    bool SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle set,
                                           const platform::SpDevinfoData& data, std::uint32_t property,
                                           std::uint32_t* type, std::uint8_t* buffer, std::uint32_t size,
                                           std::uint32_t* required, long* error) override {
        long e = 0;
        std::uint32_t t = 0, need = 0;
        const bool ok =
            inner_.SetupDiGetDeviceRegistryPropertyA(proc, set, data, property, &t, buffer, size, &need, &e);
        if (error) *error = e;
        if (type) *type = t;
        if (required) *required = need;
        // Type, required size and error are stored for failures too, because callers usually ask
        // with no buffer first to learn the size. The buffer size in the key keeps that question
        // apart from the real read. At most size bytes are taken from the buffer, even if more are
        // required.
        book.Put({"SetupDiGetDeviceRegistryPropertyA", handles_.Of(set), Num(data.DevInst), Num(property),
                  Num(buffer ? size : 0)},
                 {ok ? "1" : "0", Num(t), Num(need), SNum(e), ok && buffer ? Bytes(buffer, need <= size ? need : size) : ""});
        return ok;
    }
    bool SetupDiEnumDeviceInterfaces(platform::ProcAddress proc, platform::Handle set, const platform::Guid& guid,
                                     std::uint32_t index, platform::DeviceInterfaceData* data, long* error) override {
        long e = 0;
        const bool ok = inner_.SetupDiEnumDeviceInterfaces(proc, set, guid, index, data, &e);
        if (error) *error = e;
        // The Reserved field is a value of the system's own that differs between runs. It is tied
        // to the index of the interface here, so the detail call can be recorded under something
        // that stays the same.
        if (ok) interfaces_[data->Reserved] = Num(index);
        book.Put({"SetupDiEnumDeviceInterfaces", handles_.Of(set), GuidText(guid), Num(index)},
                 ok ? Fields{"1", GuidText(data->InterfaceClassGuid), Num(data->Flags)} : Fields{"0", SNum(e)});
        return ok;
    }
    bool SetupDiGetDeviceInterfaceDetailA(platform::ProcAddress proc, platform::Handle set,
                                          platform::DeviceInterfaceData* data, void* detail, std::uint32_t size,
                                          std::uint32_t* required, long* error) override {
        long e = 0;
        std::uint32_t need = 0;
        const bool ok = inner_.SetupDiGetDeviceInterfaceDetailA(proc, set, data, detail, size, &need, &e);
        if (error) *error = e;
        if (required) *required = need;
        auto it = data ? interfaces_.find(data->Reserved) : interfaces_.end();
        // The path sits behind a fixed offset in the detail buffer. The size must exceed that
        // offset, else the unsigned subtraction below would wrap to a huge length.
        const std::string path = ok && detail && size > platform::kInterfaceDetailPathOffset
                                     ? TextIn(static_cast<const char*>(detail) + platform::kInterfaceDetailPathOffset,
                                              size - platform::kInterfaceDetailPathOffset)
                                     : "";
        // An interface that did not come from the enumeration above is keyed as "?".
        book.Put({"SetupDiGetDeviceInterfaceDetailA", handles_.Of(set), it == interfaces_.end() ? "?" : it->second,
                  Num(detail ? size : 0)},
                 {ok ? "1" : "0", Num(need), SNum(e), path});
        return ok;
    }
    bool SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle set) override {
        const bool ok = inner_.SetupDiDestroyDeviceInfoList(proc, set);
        // Forgotten after the call, whatever its result, so the name does not stay with a handle
        // value that may be given out again.
        handles_.Forget(set);
        return ok;
    }
    std::uint32_t CM_Get_DevNode_Status(platform::ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                        std::uint32_t devInst, std::uint32_t flags) override {
        std::uint32_t s = 0, p = 0;
        const std::uint32_t r = inner_.CM_Get_DevNode_Status(proc, &s, &p, devInst, flags);
        if (status) *status = s;
        if (problem) *problem = p;
        // Keyed by the device instance number, which SetupDiEnumDeviceInfo has put on record, so
        // no handle is involved.
        book.Put({"CM_Get_DevNode_Status", Num(devInst), Num(flags)}, {Num(r), Num(s), Num(p)});
        return r;
    }

private:
    platform::SetupApi& inner_;
    HandleNames& handles_;
    Counter counter_;
    std::map<std::uintptr_t, std::string> interfaces_;  // by the Reserved field: the interface's index
};

// Version blocks as the files hold them (the layout the simulated machine reads); their
// values are found in the block again when replayed.
class RecordingFileVersion : public platform::FileVersionInfo {
public:
    explicit RecordingFileVersion(platform::FileVersionInfo& inner) : inner_(inner) {}
    AnswerBook book;
    std::uint32_t GetFileVersionInfoSizeA(const char* fileName) override {
        const std::uint32_t n = inner_.GetFileVersionInfoSizeA(fileName);
        book.Put({"GetFileVersionInfoSizeA", Str(fileName)}, {Num(n)});
        return n;
    }
    bool GetFileVersionInfoA(const char* fileName, std::uint32_t size, void* block) override {
        const bool ok = inner_.GetFileVersionInfoA(fileName, size, block);
        std::size_t used = 0;
        // A version block begins with its own length as a 16-bit little-endian number: the bytes
        // 0x34 0x03 give 0x0334, or 820. That many bytes are stored, so unused space behind the
        // block stays out. The length is capped at the buffer size, and after a failure it remains
        // 0.
        if (ok && block && size >= 2) {
            const auto* b = static_cast<const std::uint8_t*>(block);
            used = static_cast<std::size_t>(b[0] | (b[1] << 8));
            if (used > size) used = size;
        }
        book.Put({"GetFileVersionInfoA", Str(fileName), Num(size)}, {ok ? "1" : "0", Bytes(block, used)});
        return ok;
    }
    bool VerQueryValueA(void* block, const char* subBlock, void** value, std::uint32_t* length) override {
        // Answers pointers into the caller's block, which would be useless in a table, so it is
        // passed through.
        return inner_.VerQueryValueA(block, subBlock, value, length);
    }
    std::uint16_t GetUserDefaultLangID() override {
        const std::uint16_t n = inner_.GetUserDefaultLangID();
        book.Put({"GetUserDefaultLangID"}, {Num(n)});
        return n;
    }

private:
    platform::FileVersionInfo& inner_;
};

// The screen's facts: the capabilities of screen device contexts and the work area. Drawing
// passes through.
class RecordingGraphics : public platform::Graphics {
public:
    explicit RecordingGraphics(platform::Graphics& inner) : inner_(inner) {}
    AnswerBook book;
    platform::Handle GetDC(platform::Handle window) override {
        const platform::Handle dc = inner_.GetDC(window);
        // A null window asks for the screen's device context, and these contexts are remembered.
        // GetDeviceCaps uses the set to tell them from contexts of windows or memory bitmaps.
        if (window == 0 && dc) screen_.insert(dc);
        return dc;
    }
    int ReleaseDC(platform::Handle window, platform::Handle dc) override {
        // Removed before the release, since the same value may come back for a window's context,
        // whose answers do not belong to the screen.
        screen_.erase(dc);
        return inner_.ReleaseDC(window, dc);
    }
    std::int32_t GetDeviceCaps(platform::Handle dc, int index) override {
        const std::int32_t n = inner_.GetDeviceCaps(dc, index);
        // The word "screen" replaces the handle in the key, so the screen contexts obtained during
        // a run share one answer for an index.
        if (screen_.count(dc)) book.Put({"GetDeviceCaps", "screen", SNum(index)}, {SNum(n)});
        return n;
    }
    bool GetWorkArea(platform::Rect* rect) override {
        const bool ok = inner_.GetWorkArea(rect);
        book.Put({"GetWorkArea"}, ok ? Fields{"1", SNum(rect->left), SNum(rect->top), SNum(rect->right), SNum(rect->bottom)}
                                     : Fields{"0"});
        return ok;
    }
    std::uint16_t RegisterClassExA(const platform::WindowClass& c) override { return inner_.RegisterClassExA(c); }
    platform::Handle CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                                     int x, int y, int width, int height) override {
        return inner_.CreateWindowExA(exStyle, className, title, style, x, y, width, height);
    }
    bool DestroyWindow(platform::Handle w) override { return inner_.DestroyWindow(w); }
    bool IsWindow(platform::Handle w) override { return inner_.IsWindow(w); }
    platform::Handle SetFocus(platform::Handle w) override { return inner_.SetFocus(w); }
    bool GetClientRect(platform::Handle w, platform::Rect* r) override { return inner_.GetClientRect(w, r); }
    bool PatBlt(platform::Handle dc, int x, int y, int w, int h, std::uint32_t rop) override { return inner_.PatBlt(dc, x, y, w, h, rop); }
    bool BitBlt(platform::Handle dc, int x, int y, int w, int h, platform::Handle s, int sx, int sy, std::uint32_t rop) override {
        return inner_.BitBlt(dc, x, y, w, h, s, sx, sy, rop);
    }
    int DrawTextA(platform::Handle dc, const char* t, int n, platform::Rect* r, std::uint32_t f) override { return inner_.DrawTextA(dc, t, n, r, f); }
    bool TextOutA(platform::Handle dc, int x, int y, const char* t, int n) override { return inner_.TextOutA(dc, x, y, t, n); }
    bool ScrollDC(platform::Handle dc, int dx, int dy, const platform::Rect* s) override { return inner_.ScrollDC(dc, dx, dy, s); }
    int FrameRect(platform::Handle dc, const platform::Rect* r, platform::Handle b) override { return inner_.FrameRect(dc, r, b); }
    bool MoveToEx(platform::Handle dc, int x, int y) override { return inner_.MoveToEx(dc, x, y); }
    bool LineTo(platform::Handle dc, int x, int y) override { return inner_.LineTo(dc, x, y); }
    bool Arc(platform::Handle dc, int l, int t, int r, int b, int sx, int sy, int ex, int ey) override {
        return inner_.Arc(dc, l, t, r, b, sx, sy, ex, ey);
    }
    platform::Handle CreatePen(int s, int w, std::uint32_t c) override { return inner_.CreatePen(s, w, c); }
    platform::Handle CreateSolidBrush(std::uint32_t c) override { return inner_.CreateSolidBrush(c); }
    platform::Handle CreateFontA(const platform::FontSpec& f) override { return inner_.CreateFontA(f); }
    platform::Handle CreateFontIndirectA(const platform::LogFont& f) override { return inner_.CreateFontIndirectA(f); }
    int GetObjectA(platform::Handle o, int s, void* b) override { return inner_.GetObjectA(o, s, b); }
    bool GetTextMetricsA(platform::Handle dc, platform::TextMetrics* m) override { return inner_.GetTextMetricsA(dc, m); }
    platform::Handle SelectObject(platform::Handle dc, platform::Handle o) override { return inner_.SelectObject(dc, o); }
    bool DeleteObject(platform::Handle o) override { return inner_.DeleteObject(o); }
    platform::Handle GetStockObject(int i) override { return inner_.GetStockObject(i); }
    std::uint32_t SetTextColor(platform::Handle dc, std::uint32_t c) override { return inner_.SetTextColor(dc, c); }
    int SetBkMode(platform::Handle dc, int m) override { return inner_.SetBkMode(dc, m); }
    platform::Handle CreateCompatibleDC(platform::Handle dc) override { return inner_.CreateCompatibleDC(dc); }
    bool DeleteDC(platform::Handle dc) override { return inner_.DeleteDC(dc); }
    platform::Handle CreateDIBSection(platform::Handle dc, const void* i, std::uint32_t u, void** b) override {
        return inner_.CreateDIBSection(dc, i, u, b);
    }
    platform::Handle CreateHalftonePalette(platform::Handle dc) override { return inner_.CreateHalftonePalette(dc); }
    platform::Handle SelectPalette(platform::Handle dc, platform::Handle p, bool f) override { return inner_.SelectPalette(dc, p, f); }
    std::uint32_t RealizePalette(platform::Handle dc) override { return inner_.RealizePalette(dc); }
    std::uint32_t GetPaletteEntries(platform::Handle p, std::uint32_t s, std::uint32_t c, platform::PaletteEntry* e) override {
        return inner_.GetPaletteEntries(p, s, c, e);
    }
    std::uint32_t GetSystemPaletteEntries(platform::Handle dc, std::uint32_t s, std::uint32_t c, platform::PaletteEntry* e) override {
        return inner_.GetSystemPaletteEntries(dc, s, c, e);
    }
    void OutputDebugStringA(const char* t) override { inner_.OutputDebugStringA(t); }

private:
    platform::Graphics& inner_;
    std::set<platform::Handle> screen_;
};

// Appends the fields of a mixer line in a fixed order, with the two names and the product name
// read within the size of their arrays. The fields carry no labels, so the order is the format: a
// change here changes what stored answers mean.
void MixerLineFields(const platform::MixerLine& l, Fields* f) {
    f->push_back(Num(l.dwDestination));
    f->push_back(Num(l.dwSource));
    f->push_back(Num(l.dwLineID));
    f->push_back(Num(l.fdwLine));
    f->push_back(Num(l.dwUser));
    f->push_back(Num(l.dwComponentType));
    f->push_back(Num(l.cChannels));
    f->push_back(Num(l.cConnections));
    f->push_back(Num(l.cControls));
    f->push_back(TextIn(l.szShortName, sizeof l.szShortName));
    f->push_back(TextIn(l.szName, sizeof l.szName));
    f->push_back(Num(l.Target.dwType));
    f->push_back(Num(l.Target.dwDeviceID));
    f->push_back(Num(l.Target.wMid));
    f->push_back(Num(l.Target.wPid));
    f->push_back(Num(l.Target.vDriverVersion));
    f->push_back(TextIn(l.Target.szPname, sizeof l.Target.szPname));
}

class RecordingMultimedia : public platform::Multimedia {
public:
    RecordingMultimedia(platform::Multimedia& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;
    // The real call is made as the argument; Count stores the number under the call's name and
    // returns it.
    std::uint32_t waveOutGetNumDevs() override { return Count("waveOutGetNumDevs", inner_.waveOutGetNumDevs()); }
    std::uint32_t midiOutGetNumDevs() override { return Count("midiOutGetNumDevs", inner_.midiOutGetNumDevs()); }
    std::uint32_t mixerGetNumDevs() override { return Count("mixerGetNumDevs", inner_.mixerGetNumDevs()); }
    std::uint32_t mciSendStringA(const char* command, char* buffer, std::uint32_t size, platform::Handle callback) override {
        const std::uint32_t r = inner_.mciSendStringA(command, buffer, size, callback);
        // The command text is both key and counter name, so repeating a status query gives a
        // sequence of answers instead of a single one.
        book.Put({"mciSendStringA", Str(command), Num(buffer ? size : 0), counter_.Next(Str(command))},
                 {Num(r), buffer && size ? TextIn(buffer, size) : ""});
        return r;
    }
    std::uint32_t mixerOpen(platform::Handle* mixer, std::uint32_t device, std::uintptr_t callback, std::uintptr_t instance,
                            std::uint32_t flags) override {
        platform::Handle h = 0;
        const std::uint32_t r = inner_.mixerOpen(&h, device, callback, instance, flags);
        if (mixer) *mixer = h;
        // The handle is named after a success alone; a refused open stores its error and "0".
        book.Put({"mixerOpen", Num(device), Num(flags), counter_.Next("mixerOpen")},
                 {Num(r), r == platform::kMmsyserrNoError ? handles_.Answered(h) : "0"});
        return r;
    }
    std::uint32_t mixerGetLineInfoA(platform::Handle mixer, platform::MixerLine* line, std::uint32_t flags) override {
        // The key is built before the call because the structure is both question and answer: the
        // fields that select the line are overwritten by the result.
        Fields call{"mixerGetLineInfoA", handles_.Of(mixer), Num(flags), Num(line->cbStruct), Num(line->dwDestination),
                    Num(line->dwSource), Num(line->dwLineID), Num(line->dwComponentType), Num(line->Target.dwType)};
        const std::uint32_t r = inner_.mixerGetLineInfoA(mixer, line, flags);
        Fields answer{Num(r)};
        if (r == platform::kMmsyserrNoError) MixerLineFields(*line, &answer);
        book.Put(call, answer);
        return r;
    }
    std::uint32_t mixerGetLineControlsA(platform::Handle mixer, platform::MixerLineControls* c, std::uint32_t flags) override {
        // Taken before the call for the same reason; cControls, for one, can come back changed.
        Fields call{"mixerGetLineControlsA", handles_.Of(mixer), Num(flags), Num(c->cbStruct), Num(c->dwLineID),
                    Num(c->dwControlID), Num(c->cControls), Num(c->cbmxctrl)};
        const std::uint32_t r = inner_.mixerGetLineControlsA(mixer, c, flags);
        Fields answer{Num(r)};
        // The controls are stored as raw bytes, which makes sense if the caller's element size is
        // the one this structure has. With another size the result code alone is kept.
        if (r == platform::kMmsyserrNoError && c->pamxctrl && c->cbmxctrl == sizeof(platform::MixerControl)) {
            answer.push_back(Bytes(c->pamxctrl, std::size_t(c->cControls) * sizeof(platform::MixerControl)));
        }
        book.Put(call, answer);
        return r;
    }
    std::uint32_t mixerGetControlDetailsA(platform::Handle mixer, platform::MixerControlDetails* d,
                                          std::uint32_t flags) override {
        Fields call{"mixerGetControlDetailsA", handles_.Of(mixer), Num(flags), Num(d->cbStruct), Num(d->dwControlID),
                    Num(d->cChannels), Num(d->cMultipleItems), Num(d->cbDetails)};
        const std::uint32_t r = inner_.mixerGetControlDetailsA(mixer, d, flags);
        // A control without multiple items has a count of 0 but still one value per channel. Two
        // channels, 0 items and 4 bytes of details make 2 * 1 * 4 = 8 bytes; without this step the
        // product would be 0 and nothing would be stored.
        const std::size_t items = d->cMultipleItems ? d->cMultipleItems : 1;
        const std::size_t bytes = std::size_t(d->cChannels) * items * d->cbDetails;
        book.Put(call, {Num(r), r == platform::kMmsyserrNoError && bytes <= capture::kMaxEntryBytes ? Bytes(d->paDetails, bytes) : ""});
        return r;
    }
    std::uint32_t mixerClose(platform::Handle mixer) override {
        handles_.Forget(mixer);
        return inner_.mixerClose(mixer);
    }
    bool sndPlaySoundA(const char* name, std::uint32_t flags) override { return inner_.sndPlaySoundA(name, flags); }

private:
    std::uint32_t Count(const char* op, std::uint32_t n) {
        book.Put({op}, {Num(n)});
        return n;
    }
    platform::Multimedia& inner_;
    HandleNames& handles_;
    Counter counter_;
};

// Records both ways of listing processes, the EnumProcesses family and the toolhelp snapshots.
// Processes, modules and snapshots appear in the table under names from handles_, while process
// ids are kept as they are.
class RecordingProcessList : public platform::ProcessList {
public:
    RecordingProcessList(platform::ProcessList& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;
    bool EnumProcesses(platform::ProcAddress proc, std::uint32_t* ids, std::uint32_t bytes, std::uint32_t* returned) override {
        std::uint32_t got = 0;
        const bool ok = inner_.EnumProcesses(proc, ids, bytes, &got);
        if (returned) *returned = got;
        // The ids are stored as one block of bytes. Processes come and go, so repeated calls are
        // numbered.
        book.Put({"EnumProcesses", Num(bytes), counter_.Next("EnumProcesses")},
                 {ok ? "1" : "0", Num(got), ok ? Bytes(ids, got <= bytes ? got : 0) : ""});
        return ok;
    }
    bool EnumProcessModules(platform::ProcAddress proc, platform::Handle process, platform::Handle* modules,
                            std::uint32_t bytes, std::uint32_t* needed) override {
        std::uint32_t need = 0;
        const bool ok = inner_.EnumProcessModules(proc, process, modules, bytes, &need);
        if (needed) *needed = need;
        Fields answer{ok ? "1" : "0", Num(need / sizeof(platform::Handle))};  // in modules: handles differ in size
        if (ok && modules) {
            // The size needed may exceed the buffer, and then just the handles that fit were
            // written. With 8-byte handles, 40 bytes needed and room for 16, the answer says 5
            // modules and names 2.
            const std::uint32_t n = (need < bytes ? need : bytes) / sizeof(platform::Handle);
            for (std::uint32_t i = 0; i < n; ++i) answer.push_back(handles_.Answered(modules[i]));
        }
        // Keyed by the caller's bytes as given: a handle's size differs between the builds and
        // the host, the caller's byte count does not.
        book.Put({"EnumProcessModules", handles_.Of(process), Num(bytes)}, answer);
        return ok;
    }
    std::uint32_t GetModuleFileNameExA(platform::ProcAddress proc, platform::Handle process, platform::Handle module,
                                       char* name, std::uint32_t size) override {
        const std::uint32_t n = inner_.GetModuleFileNameExA(proc, process, module, name, size);
        // Both handles were named by earlier calls, OpenProcess and EnumProcessModules, so the key
        // shows which module of which process was asked for.
        book.Put({"GetModuleFileNameExA", handles_.Of(process), handles_.Of(module), Num(size)},
                 {Num(n), name && n <= size ? std::string(name, n) : ""});
        return n;
    }
    platform::Handle CreateToolhelp32Snapshot(platform::ProcAddress proc, std::uint32_t flags, std::uint32_t id) override {
        const platform::Handle h = inner_.CreateToolhelp32Snapshot(proc, flags, id);
        book.Put({"CreateToolhelp32Snapshot", Num(flags), Num(id), counter_.Next("snapshot")}, {handles_.Answered(h)});
        return h;
    }
    bool Process32First(platform::ProcAddress proc, platform::Handle snapshot, platform::ProcessEntry* e) override {
        // The entry is passed by reference, so Entry reads it after the call standing next to it
        // in the argument list has filled it.
        return Entry("Process32First", inner_.Process32First(proc, snapshot, e), snapshot, *e);
    }
    bool Process32Next(platform::ProcAddress proc, platform::Handle snapshot, platform::ProcessEntry* e) override {
        return Entry("Process32Next", inner_.Process32Next(proc, snapshot, e), snapshot, *e);
    }
    platform::Handle OpenProcess(std::uint32_t access, std::uint32_t id) override {
        const platform::Handle h = inner_.OpenProcess(access, id);
        // Counted per process id. The prefix "open " keeps these counts apart from those kept
        // under handle names.
        book.Put({"OpenProcess", Num(access), Num(id), counter_.Next("open " + Num(id))}, {handles_.Answered(h)});
        return h;
    }
    bool CloseHandle(platform::Handle handle) override {
        // Serves process and snapshot handles alike, as both are closed through this call.
        handles_.Forget(handle);
        return inner_.CloseHandle(handle);
    }

private:
    // Common end of the first and next calls. They share one counter under the snapshot's name:
    // the first process is number 1, the next ones 2, 3 and so on. The entry's contents are used
    // on success alone; the end of the list is stored as "0".
    bool Entry(const char* op, bool ok, platform::Handle snapshot, const platform::ProcessEntry& e) {
        const std::string h = handles_.Of(snapshot);
        book.Put({op, h, counter_.Next(h)},
                 ok ? Fields{"1", Num(e.th32ProcessID), TextIn(e.szExeFile, sizeof e.szExeFile)} : Fields{"0"});
        return ok;
    }
    platform::ProcessList& inner_;
    HandleNames& handles_;
    Counter counter_;
};

class RecordingTopWindows : public platform::TopWindows {
public:
    RecordingTopWindows(platform::TopWindows& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;
    // Records the windows in the order they were visited. If the caller's callback stops the walk,
    // the list ends with the window it stopped at. The context number carries a pointer to the
    // relay on the stack, which is still there because the walk is over when the call returns.
    bool EnumWindows(platform::TopWindowProc proc, std::intptr_t context) override {
        struct Relay {
            platform::TopWindowProc proc;
            std::intptr_t context;
            RecordingTopWindows* self;
            Fields windows;
        } relay{proc, context, this, {}};
        auto trampoline = [](platform::Handle window, std::intptr_t c) -> int {
            Relay* r = reinterpret_cast<Relay*>(c);
            // The window gets its name before the caller's callback runs, as that callback may ask
            // for the window's title at once and GetWindowTextA needs the name for its key.
            r->windows.push_back(r->self->handles_.Answered(window));
            return r->proc ? r->proc(window, r->context) : 1;
        };
        const bool ok = inner_.EnumWindows(trampoline, reinterpret_cast<std::intptr_t>(&relay));
        Fields answer{ok ? "1" : "0"};
        // The outcome comes first, followed by one field for each window visited.
        answer.insert(answer.end(), relay.windows.begin(), relay.windows.end());
        book.Put({"EnumWindows", counter_.Next("EnumWindows")}, answer);
        return ok;
    }
    int GetWindowTextA(platform::Handle window, char* buffer, int size) override {
        const int n = inner_.GetWindowTextA(window, buffer, size);
        book.Put({"GetWindowTextA", handles_.Of(window), SNum(size)},
                 {SNum(n), buffer && n > 0 && n < size ? std::string(buffer, static_cast<std::size_t>(n)) : ""});
        return n;
    }

private:
    platform::TopWindows& inner_;
    HandleNames& handles_;
    Counter counter_;
};

// Lets through what stays on the computer and answers the rest itself. Two pieces of state link
// the calls: last_, the most recent recorded call, under which a following error code is filed,
// and notPerformed_, which says that the last lookup was withheld and its error must be made up.
class RecordingNetwork : public platform::Network {
public:
    RecordingNetwork(platform::Network& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;
    int WSAStartup(std::uint16_t version) override {
        const int r = inner_.WSAStartup(version);
        Put({"WSAStartup", Num(version)}, {SNum(r)});
        return r;
    }
    int WSACleanup() override { return inner_.WSACleanup(); }
    int gethostname(char* buffer, int size) override {
        const int r = inner_.gethostname(buffer, size);
        // The computer's own name is learned here. A lookup of it is performed only after this
        // call has succeeded; before that own_ is empty and the name counts as a foreign one.
        if (r == 0 && buffer && size > 0) own_ = UpperPath(TextIn(buffer, static_cast<std::size_t>(size)));
        Put({"gethostname", SNum(size)}, {SNum(r), r == 0 && buffer && size > 0 ? TextIn(buffer, static_cast<std::size_t>(size)) : ""});
        return r;
    }
    bool gethostbyname(const char* name, platform::HostEntry* host) override {
        const std::string n = name ? UpperPath(name) : std::string();
        bool ok = false;
        // An empty or null name is excluded first; it would otherwise equal own_ while that is
        // still empty.
        if (!n.empty() && (n == own_ || n == "LOCALHOST")) {
            ok = inner_.gethostbyname(name, host);
            notPerformed_ = false;
        } else {
            // Not looked up: a name server would be asked.
            notPerformed_ = true;
        }
        Fields answer{ok ? "1" : "0"};
        if (ok) {
            answer.push_back(SNum(host->h_addrtype));
            answer.push_back(SNum(host->h_length));
            answer.push_back(SNum(host->addressCount));
            answer.push_back(Bytes(host->address, sizeof host->address));
        }
        // Counted by the folded name, so lookups of one host in different spellings share a
        // sequence, while the key keeps the spelling used. An unperformed lookup is stored as "0"
        // like a failed one.
        Put({"gethostbyname", Str(name), counter_.Next("gethostbyname " + n)}, answer);
        return ok;
    }
    int WSAGetLastError() override {
        // After a withheld lookup the real last error belongs to some earlier call, so "host not
        // found" is given to match the failure the caller has just seen.
        const int e = notPerformed_ ? platform::kWsaHostNotFound : inner_.WSAGetLastError();
        // Goes to the book directly and not through Put, which would make this call the last one.
        // Asking twice for the error therefore files both under the same preceding call.
        book.Put({"WSAGetLastError", "after", last_}, {SNum(e)});
        return e;
    }
    std::uint32_t inet_addr(const char* text) override { return inner_.inet_addr(text); }
    void inet_ntoa(std::uint32_t address, char* buffer, std::uint32_t size) override { inner_.inet_ntoa(address, buffer, size); }
    platform::Handle InternetOpenA(const char* agent, std::uint32_t accessType, const char* proxy, const char* bypass,
                                   std::uint32_t flags) override {
        const platform::Handle h = inner_.InternetOpenA(agent, accessType, proxy, bypass, flags);
        Put({"InternetOpenA", Str(agent), Num(accessType), Str(proxy), Str(bypass), Num(flags)}, {handles_.Answered(h)});
        return h;
    }
    // Not performed: connecting sends.
    platform::Handle InternetConnectA(platform::Handle, const char* server, std::uint16_t port, const char* user,
                                      const char*, std::uint32_t, std::uint32_t, std::uintptr_t) override {
        // The server, port and user name are stored; the password parameter has no name here and
        // does not enter the capture.
        Put({"InternetConnectA", Str(server), Num(port), Str(user)}, {"0"});
        notPerformed_ = false;
        return 0;
    }
    // These FTP calls need a connection, and InternetConnectA gives out none, so they fail without
    // reaching the real area.
    bool FtpSetCurrentDirectoryA(platform::Handle, const char*) override { return false; }
    platform::Handle FtpOpenFileA(platform::Handle, const char*, std::uint32_t, std::uint32_t, std::uintptr_t) override {
        return 0;
    }
    bool InternetWriteFile(platform::Handle, const void*, std::uint32_t, std::uint32_t* written) override {
        // The count is set although the call fails, so the caller does not read an unset variable.
        if (written) *written = 0;
        return false;
    }
    bool FtpDeleteFileA(platform::Handle, const char*) override { return false; }
    bool InternetCloseHandle(platform::Handle handle) override {
        // A handle that handles_ does not know is refused instead of being passed to the real
        // area.
        if (!handles_.Known(handle)) return false;
        handles_.Forget(handle);
        return inner_.InternetCloseHandle(handle);
    }

private:
    // Stores the call and makes it the last one: last_ becomes its fields, each followed by a
    // blank. The flag for a withheld lookup is cleared by all calls but gethostbyname, which has
    // just set it itself; clearing it there would lose the made-up error.
    void Put(const Fields& call, const Fields& answer) {
        book.Put(call, answer);
        last_.clear();
        for (const std::string& field : call) last_ += field + " ";
        if (call[0] != "gethostbyname") notPerformed_ = false;
    }
    platform::Network& inner_;
    HandleNames& handles_;
    Counter counter_;
    std::string own_;
    std::string last_;
    bool notPerformed_ = false;
};

// Echo requests are not sent: every one answers no reply.
class RecordingIcmp : public platform::Icmp {
public:
    explicit RecordingIcmp(platform::Icmp& inner) : inner_(inner) {}
    AnswerBook book;
    platform::Handle IcmpCreateFile(platform::ProcAddress proc) override {
        const platform::Handle h = inner_.IcmpCreateFile(proc);
        // The handle's value is reduced to invalid, usable or null, because the later echo
        // requests are keyed by destination and do not refer to it.
        book.Put({"IcmpCreateFile"}, {h == platform::kInvalidHandleValue ? "-1" : h ? "1" : "0"});
        return h;
    }
    std::uint32_t IcmpSendEcho(platform::ProcAddress, platform::Handle, std::uint32_t destination, const void*,
                               std::uint16_t, const platform::IpOptionInformation*, void*, std::uint32_t,
                               std::uint32_t) override {
        // The real handle from IcmpCreateFile is still opened and closed, but a request ends here
        // with 0 replies and the reply buffer is left untouched.
        book.Put({"IcmpSendEcho", Num(destination)}, {"0"});
        return 0;
    }
    bool IcmpCloseHandle(platform::ProcAddress proc, platform::Handle icmp) override { return inner_.IcmpCloseHandle(proc, icmp); }

private:
    platform::Icmp& inner_;
};

class RecordingEnvironment : public platform::Environment {
public:
    explicit RecordingEnvironment(platform::Environment& inner) : inner_(inner) {}
    AnswerBook book;
    std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination, std::uint32_t size) override {
        const std::uint32_t n = inner_.ExpandEnvironmentStringsA(source, destination, size);
        book.Put({"ExpandEnvironmentStringsA", Str(source), Num(destination ? size : 0)},
                 {Num(n), destination && n <= size && n > 0 ? TextIn(destination, size) : ""});
        return n;
    }

private:
    platform::Environment& inner_;
};

class RecordingResources : public platform::Resources {
public:
    explicit RecordingResources(platform::Resources& inner) : inner_(inner) {}
    AnswerBook book;
    int LoadStringA(std::uint32_t id, char* buffer, int size) override {
        const int n = inner_.LoadStringA(id, buffer, size);
        book.Put({"LoadStringA", Num(id), SNum(size)},
                 {SNum(n), buffer && n > 0 && n < size ? std::string(buffer, static_cast<std::size_t>(n)) : ""});
        return n;
    }

private:
    platform::Resources& inner_;
};

// The code page's lead bytes; the conversions pass through.
class RecordingText : public platform::Text {
public:
    explicit RecordingText(platform::Text& inner) : inner_(inner) {}
    AnswerBook book;
    std::u16string AnsiToWide(const char* text) override { return inner_.AnsiToWide(text); }
    std::string WideToAnsi(const std::u16string& text) override { return inner_.WideToAnsi(text); }
    bool IsDBCSLeadByte(unsigned char byte) override {
        const bool yes = inner_.IsDBCSLeadByte(byte);
        // Stored byte by byte as asked, so the table covers the bytes that occurred in the texts
        // handled and not the whole code page.
        book.Put({"IsDBCSLeadByte", Num(byte)}, {yes ? "1" : "0"});
        return yes;
    }
    void CharUpperA(char* text) override { inner_.CharUpperA(text); }

private:
    platform::Text& inner_;
};

// The counter's frequency and local time; the clocks themselves move on and pass through.
class RecordingTiming : public platform::Timing {
public:
    explicit RecordingTiming(platform::Timing& inner) : inner_(inner) {}
    AnswerBook book;
    bool QueryPerformanceFrequency(std::uint64_t* frequency) override {
        std::uint64_t f = 0;
        const bool ok = inner_.QueryPerformanceFrequency(&f);
        if (frequency) *frequency = f;
        // The frequency is fixed while the system runs, so a single answer without a counter is
        // enough.
        book.Put({"QueryPerformanceFrequency"}, {ok ? "1" : "0", Num(f)});
        return ok;
    }
    bool QueryPerformanceCounter(std::uint64_t* count) override { return inner_.QueryPerformanceCounter(count); }
    long Clock() override { return inner_.Clock(); }
    std::uint32_t GetTickCount() override { return inner_.GetTickCount(); }
    void Sleep(std::uint32_t ms) override { inner_.Sleep(ms); }
    bool FileTimeToLocalFileTime(const platform::FileTime& utc, platform::FileTime* local) override {
        platform::FileTime t;
        const bool ok = inner_.FileTimeToLocalFileTime(utc, &t);
        if (local) *local = t;
        // The result depends on the machine's time zone and daylight-saving rules, so each time
        // converted is stored with its answer. FileTimeToSystemTime below is plain calendar
        // arithmetic and gives the same anywhere.
        book.Put({"FileTimeToLocalFileTime", Num(utc.dwLowDateTime), Num(utc.dwHighDateTime)},
                 {ok ? "1" : "0", Num(t.dwLowDateTime), Num(t.dwHighDateTime)});
        return ok;
    }
    bool FileTimeToSystemTime(const platform::FileTime& time, platform::SystemTime* out) override {
        return inner_.FileTimeToSystemTime(time, out);
    }

private:
    platform::Timing& inner_;
};

class RecordingSysRes : public platform::SysRes {
public:
    explicit RecordingSysRes(platform::SysRes& inner) : inner_(inner) {}
    AnswerBook book;
    void GetFreeSystemResources32(platform::ProcAddress proc, std::int32_t kind, std::uint16_t* result) override {
        // The call has no result of its own, so a variable set to 0 beforehand defines what is
        // stored if nothing is written to it.
        std::uint16_t n = 0;
        inner_.GetFreeSystemResources32(proc, kind, &n);
        if (result) *result = n;
        book.Put({"GetFreeSystemResources32", SNum(kind)}, {Num(n)});
    }

private:
    platform::SysRes& inner_;
};

// Records a performance query from opening to closing. The query and its counters are separate
// handles with names of their own, and collected samples and formatted values are numbered per
// handle.
class RecordingPdh : public platform::Pdh {
public:
    RecordingPdh(platform::Pdh& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;
    long PdhOpenQueryA(platform::ProcAddress proc, const char* source, std::uintptr_t user, platform::Handle* query) override {
        platform::Handle h = 0;
        const long r = inner_.PdhOpenQueryA(proc, source, user, &h);
        if (query) *query = h;
        // A result of 0 is success, and the handle is named then alone. The counter in the key
        // tells one opened query from the next.
        book.Put({"PdhOpenQueryA", Str(source), counter_.Next("query")}, {SNum(r), r == 0 ? handles_.Answered(h) : "0"});
        return r;
    }
    long PdhAddCounterA(platform::ProcAddress proc, platform::Handle query, const char* path, std::uintptr_t user,
                        platform::Handle* counter) override {
        platform::Handle h = 0;
        const long r = inner_.PdhAddCounterA(proc, query, path, user, &h);
        if (counter) *counter = h;
        book.Put({"PdhAddCounterA", handles_.Of(query), Str(path)}, {SNum(r), r == 0 ? handles_.Answered(h) : "0"});
        return r;
    }
    long PdhCollectQueryData(platform::ProcAddress proc, platform::Handle query) override {
        const long r = inner_.PdhCollectQueryData(proc, query);
        const std::string h = handles_.Of(query);
        // The prefixes "collect " here and "value " in the formatted read give each kind of call
        // its own sequence, so the third collection is number 3 however many values were read in
        // between.
        book.Put({"PdhCollectQueryData", h, counter_.Next("collect " + h)}, {SNum(r)});
        return r;
    }
    long PdhGetFormattedCounterValue(platform::ProcAddress proc, platform::Handle counter, std::uint32_t format,
                                     std::uint32_t* type, platform::PdhFmtCounterValue* value) override {
        std::uint32_t t = 0;
        platform::PdhFmtCounterValue v;
        const long r = inner_.PdhGetFormattedCounterValue(proc, counter, format, &t, &v);
        if (type) *type = t;
        if (value) *value = v;
        char number[40];
        // 17 significant digits are enough to get the same double back from the text; fewer could
        // change the last bits.
        std::snprintf(number, sizeof number, "%.17g", v.doubleValue);
        const std::string h = handles_.Of(counter);
        // Both the whole number and the floating-point member are stored along with the status, so
        // the line has the same shape for whatever format was asked.
        book.Put({"PdhGetFormattedCounterValue", h, Num(format), counter_.Next("value " + h)},
                 {SNum(r), Num(t), Num(v.CStatus), SNum(v.longValue), number});
        return r;
    }
    long PdhCloseQuery(platform::ProcAddress proc, platform::Handle query) override {
        handles_.Forget(query);
        return inner_.PdhCloseQuery(proc, query);
    }

private:
    platform::Pdh& inner_;
    HandleNames& handles_;
    Counter counter_;
};

// Records the reading of shortcuts as a chain of objects: a link, the file interface obtained from
// it, the load and the path read back. Link and file interface are two handles, each named when it
// is given out and forgotten when released.
class RecordingShellLinks : public platform::ShellLinks {
public:
    RecordingShellLinks(platform::ShellLinks& inner, HandleNames& handles) : inner_(inner), handles_(handles) {}
    AnswerBook book;
    std::int32_t CoInitialize() override {
        const std::int32_t r = inner_.CoInitialize();
        // Counted, because COM answers a repeated initialisation on the same thread with another
        // success code than the first.
        book.Put({"CoInitialize", counter_.Next("CoInitialize")}, {SNum(r)});
        return r;
    }
    void CoUninitialize() override { inner_.CoUninitialize(); }
    std::int32_t CreateShellLink(platform::Handle* link) override {
        platform::Handle h = 0;
        const std::int32_t r = inner_.CreateShellLink(&h);
        if (link) *link = h;
        book.Put({"CreateShellLink", counter_.Next("CreateShellLink")}, {SNum(r), r == 0 ? handles_.Answered(h) : "0"});
        return r;
    }
    std::int32_t QueryPersistFile(platform::Handle link, platform::Handle* persist) override {
        platform::Handle h = 0;
        const std::int32_t r = inner_.QueryPersistFile(link, &h);
        if (persist) *persist = h;
        book.Put({"QueryPersistFile", handles_.Of(link)}, {SNum(r), r == 0 ? handles_.Answered(h) : "0"});
        return r;
    }
    std::int32_t Load(platform::Handle persist, const std::u16string& fileName, std::uint32_t mode) override {
        const std::int32_t r = inner_.Load(persist, fileName, mode);
        // The name is UTF-16, so the byte count is twice the number of characters: "a.lnk" is
        // stored as 10 bytes. That avoids a conversion that could lose characters.
        book.Put({"Load", handles_.Of(persist), Bytes(fileName.data(), fileName.size() * 2), Num(mode)}, {SNum(r)});
        return r;
    }
    std::int32_t GetPath(platform::Handle link, char* target, int size, std::uint32_t flags) override {
        const std::int32_t r = inner_.GetPath(link, target, size, flags);
        // The buffer is stored whatever the result code says, since a call of this kind may
        // succeed without having a path to give.
        book.Put({"GetPath", handles_.Of(link), SNum(size), Num(flags)},
                 {SNum(r), target && size > 0 ? TextIn(target, static_cast<std::size_t>(size)) : ""});
        return r;
    }
    void Release(platform::Handle object) override {
        // The name goes first, since after the release the same address may belong to a new
        // object.
        handles_.Forget(object);
        inner_.Release(object);
    }

private:
    platform::ShellLinks& inner_;
    HandleNames& handles_;
    Counter counter_;
};

// An SRB as asked, without the address of the caller's data buffer (which differs with every
// run; the Windows layer puts it there, four bytes, ASPI being a 32-bit interface), and its size
// by its command.
std::size_t SrbSize(const std::uint8_t* block) { return block[0] == 0 ? platform::kSrbHaInquirySize : platform::kSrbExecScsiCmdSize; }
std::string SrbKey(const std::uint8_t* block) {
    std::string bytes = Bytes(block, SrbSize(block));
    // The host adapter inquiry, command 0, has no data buffer, so its block stays as it is. For
    // other commands four bytes are zeroed; with the address left in, the same request would get a
    // different key in each run.
    if (block[0] != 0) {
        for (std::size_t i = 0; i < 4 && platform::kSrbBufPointerOffset + i < bytes.size(); ++i) {
            bytes[platform::kSrbBufPointerOffset + i] = 0;
        }
    }
    return bytes;
}
// Reads the data length from bytes 12 to 15, lowest byte first: 00 08 00 00 is 0x0800, or 2048.
// The top byte is cast before shifting, as shifting it as an int could run into the sign bit. An
// inquiry carries no data and gives 0.
std::uint32_t SrbDataLength(const std::uint8_t* block) {
    if (block[0] == 0) return 0;
    return block[12] | (block[13] << 8) | (block[14] << 16) | (static_cast<std::uint32_t>(block[15]) << 24);
}

class RecordingAspi : public platform::Aspi {
public:
    explicit RecordingAspi(platform::Aspi& inner) : inner_(inner) {}
    AnswerBook book;
    std::uint32_t GetASPI32SupportInfo(platform::ProcAddress proc) override {
        const std::uint32_t n = inner_.GetASPI32SupportInfo(proc);
        book.Put({"GetASPI32SupportInfo"}, {Num(n)});
        return n;
    }
    bool SendASPI32Command(platform::ProcAddress proc, std::uint8_t* block, std::uint8_t* data) override {
        // Without a block there is nothing to form a key from, so the call is passed on
        // unrecorded.
        if (!block) return inner_.SendASPI32Command(proc, block, data);
        // Taken before the call, since the driver writes its status into the same block. The
        // answer holds the block as it is afterwards, with the buffer address blanked by the same
        // function.
        const std::string key = SrbKey(block);
        const bool ok = inner_.SendASPI32Command(proc, block, data);
        const std::uint32_t length = SrbDataLength(block);
        // The whole request serves as the counter name, so sending an identical command again gets
        // its own answer. Data are stored if a buffer was given and the length fits into one
        // entry.
        book.Put({"SendASPI32Command", key, counter_.Next(key)},
                 {ok ? "1" : "0", SrbKey(block), data && length <= capture::kMaxEntryBytes ? Bytes(data, length) : ""});
        return ok;
    }

private:
    platform::Aspi& inner_;
    Counter counter_;
};

class RecordingProcessThreads : public platform::ProcessThreads {
public:
    explicit RecordingProcessThreads(platform::ProcessThreads& inner) : inner_(inner) {}
    AnswerBook book;
    std::uint32_t GetCurrentProcessId() override {
        const std::uint32_t n = inner_.GetCurrentProcessId();
        // The process id is recorded so that it can be matched with the ids in the process list;
        // the thread calls act on the running program and pass through.
        book.Put({"GetCurrentProcessId"}, {Num(n)});
        return n;
    }
    platform::Handle CreateThread(platform::ThreadRoutine routine, void* parameter) override {
        return inner_.CreateThread(routine, parameter);
    }
    std::uint32_t WaitForSingleObject(platform::Handle h, std::uint32_t ms) override { return inner_.WaitForSingleObject(h, ms); }
    bool GetExitCodeThread(platform::Handle t, std::uint32_t* code) override { return inner_.GetExitCodeThread(t, code); }
    bool CloseHandle(platform::Handle h) override { return inner_.CloseHandle(h); }

private:
    platform::ProcessThreads& inner_;
};

class RecordingDiagnostics : public platform::Diagnostics {
public:
    explicit RecordingDiagnostics(platform::Diagnostics& inner) : inner_(inner) {}
    AnswerBook book;
    void OutputDebugStringA(const char* text) override { inner_.OutputDebugStringA(text); }
    long GetLastError() override {
        const long e = inner_.GetLastError();
        // The value depends on whatever call came before, which this area does not see. The calls
        // are numbered in sequence, so an answer is found by its position alone.
        book.Put({"GetLastError", counter_.Next("GetLastError")}, {SNum(e)});
        return e;
    }

private:
    platform::Diagnostics& inner_;
    Counter counter_;
};

// No mail is sent while capturing: every message answers MAPI_E_FAILURE.
class RecordingMapi : public platform::Mapi {
public:
    // Has no inner area at all, so there is no path by which a message could reach the mail
    // system.
    AnswerBook book;
    std::uint32_t MAPISendMail(platform::ProcAddress, std::uintptr_t, std::uintptr_t, const platform::MapiMessage&,
                               std::uint32_t flags, std::uint32_t) override {
        // The text stored and the number returned must agree, so the replay gives the caller the
        // same code. Recipients and message text do not enter the capture; the flags alone form
        // the key.
        book.Put({"MAPISendMail", Num(flags)}, {"2"});
        return 2;
    }
};

}  // namespace

// Owns the recorders of one run. A pointer stays null where the machine lacks the area, so users
// test it before reading a record. Capture reads the typed records through these pointers and the
// tables through Books.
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
    std::unique_ptr<RecordingStorage> storage;
    std::unique_ptr<RecordingSetupApi> setupApi;
    std::unique_ptr<RecordingFileVersion> fileVersionInfo;
    std::unique_ptr<RecordingGraphics> graphics;
    std::unique_ptr<RecordingMultimedia> multimedia;
    std::unique_ptr<RecordingProcessList> processList;
    std::unique_ptr<RecordingTopWindows> topWindows;
    std::unique_ptr<RecordingNetwork> network;
    std::unique_ptr<RecordingIcmp> icmp;
    std::unique_ptr<RecordingEnvironment> environment;
    std::unique_ptr<RecordingResources> resources;
    std::unique_ptr<RecordingText> text;
    std::unique_ptr<RecordingTiming> timing;
    std::unique_ptr<RecordingSysRes> sysRes;
    std::unique_ptr<RecordingPdh> pdh;
    std::unique_ptr<RecordingShellLinks> shellLinks;
    std::unique_ptr<RecordingAspi> aspi;
    std::unique_ptr<RecordingProcessThreads> processThreads;
    std::unique_ptr<RecordingDiagnostics> diagnostics;
    std::unique_ptr<RecordingMapi> mapi;
    // Shared by reference among the recorders that deal in handles. Areas is allocated once and
    // not moved, so those references stay good as long as the recorders.
    HandleNames handles;

    // The tables of answers, by area.
    std::vector<std::pair<const char*, const AnswerBook*>> Books() const {
        // The names must be spelled like the slots in FND_MACHINE_AREAS: Capture compares them
        // with the slot names to find out what was not recorded, so a different spelling would
        // list a recorded area as missing. The pointers lead into the recorders and are good while
        // these live.
        std::vector<std::pair<const char*, const AnswerBook*>> books;
        if (storage) books.emplace_back("storage", &storage->book);
        if (setupApi) books.emplace_back("setupApi", &setupApi->book);
        if (fileVersionInfo) books.emplace_back("fileVersionInfo", &fileVersionInfo->book);
        if (graphics) books.emplace_back("graphics", &graphics->book);
        if (multimedia) books.emplace_back("multimedia", &multimedia->book);
        if (processList) books.emplace_back("processList", &processList->book);
        if (topWindows) books.emplace_back("topWindows", &topWindows->book);
        if (network) books.emplace_back("network", &network->book);
        if (icmp) books.emplace_back("icmp", &icmp->book);
        if (environment) books.emplace_back("environment", &environment->book);
        if (resources) books.emplace_back("resources", &resources->book);
        if (text) books.emplace_back("text", &text->book);
        if (timing) books.emplace_back("timing", &timing->book);
        if (sysRes) books.emplace_back("sysRes", &sysRes->book);
        if (pdh) books.emplace_back("pdh", &pdh->book);
        if (shellLinks) books.emplace_back("shellLinks", &shellLinks->book);
        if (aspi) books.emplace_back("aspi", &aspi->book);
        if (processThreads) books.emplace_back("processThreads", &processThreads->book);
        if (diagnostics) books.emplace_back("diagnostics", &diagnostics->book);
        if (mapi) books.emplace_back("mapi", &mapi->book);
        return books;
    }
};

// Builds a second machine that looks like the first. All slots are copied first and the recordable
// ones then pointed at recorders; the other order would put the originals back. threads, ui and
// internet have no recorder here and stay direct. A slot that is null stays null, so the gathering
// finds the same areas missing as without recording.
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
    // The reader needs both areas at once to connect a process with its output file. If either is
    // missing, the other keeps its direct slot.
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
    if (inner_.storage) {
        // The recorders given areas_->handles write handle names into their tables; those built
        // without it have answers in which no handle needs naming.
        areas_->storage = std::make_unique<RecordingStorage>(*inner_.storage, areas_->handles);
        machine_.storage = areas_->storage.get();
    }
    if (inner_.setupApi) {
        areas_->setupApi = std::make_unique<RecordingSetupApi>(*inner_.setupApi, areas_->handles);
        machine_.setupApi = areas_->setupApi.get();
    }
    if (inner_.fileVersionInfo) {
        areas_->fileVersionInfo = std::make_unique<RecordingFileVersion>(*inner_.fileVersionInfo);
        machine_.fileVersionInfo = areas_->fileVersionInfo.get();
    }
    if (inner_.graphics) {
        areas_->graphics = std::make_unique<RecordingGraphics>(*inner_.graphics);
        machine_.graphics = areas_->graphics.get();
    }
    if (inner_.multimedia) {
        areas_->multimedia = std::make_unique<RecordingMultimedia>(*inner_.multimedia, areas_->handles);
        machine_.multimedia = areas_->multimedia.get();
    }
    if (inner_.processList) {
        areas_->processList = std::make_unique<RecordingProcessList>(*inner_.processList, areas_->handles);
        machine_.processList = areas_->processList.get();
    }
    if (inner_.topWindows) {
        areas_->topWindows = std::make_unique<RecordingTopWindows>(*inner_.topWindows, areas_->handles);
        machine_.topWindows = areas_->topWindows.get();
    }
    if (inner_.network) {
        areas_->network = std::make_unique<RecordingNetwork>(*inner_.network, areas_->handles);
        machine_.network = areas_->network.get();
    }
    if (inner_.icmp) {
        areas_->icmp = std::make_unique<RecordingIcmp>(*inner_.icmp);
        machine_.icmp = areas_->icmp.get();
    }
    if (inner_.environment) {
        areas_->environment = std::make_unique<RecordingEnvironment>(*inner_.environment);
        machine_.environment = areas_->environment.get();
    }
    if (inner_.resources) {
        areas_->resources = std::make_unique<RecordingResources>(*inner_.resources);
        machine_.resources = areas_->resources.get();
    }
    if (inner_.text) {
        areas_->text = std::make_unique<RecordingText>(*inner_.text);
        machine_.text = areas_->text.get();
    }
    if (inner_.timing) {
        areas_->timing = std::make_unique<RecordingTiming>(*inner_.timing);
        machine_.timing = areas_->timing.get();
    }
    if (inner_.sysRes) {
        areas_->sysRes = std::make_unique<RecordingSysRes>(*inner_.sysRes);
        machine_.sysRes = areas_->sysRes.get();
    }
    if (inner_.pdh) {
        areas_->pdh = std::make_unique<RecordingPdh>(*inner_.pdh, areas_->handles);
        machine_.pdh = areas_->pdh.get();
    }
    if (inner_.shellLinks) {
        areas_->shellLinks = std::make_unique<RecordingShellLinks>(*inner_.shellLinks, areas_->handles);
        machine_.shellLinks = areas_->shellLinks.get();
    }
    if (inner_.aspi) {
        areas_->aspi = std::make_unique<RecordingAspi>(*inner_.aspi);
        machine_.aspi = areas_->aspi.get();
    }
    if (inner_.processThreads) {
        areas_->processThreads = std::make_unique<RecordingProcessThreads>(*inner_.processThreads);
        machine_.processThreads = areas_->processThreads.get();
    }
    if (inner_.diagnostics) {
        areas_->diagnostics = std::make_unique<RecordingDiagnostics>(*inner_.diagnostics);
        machine_.diagnostics = areas_->diagnostics.get();
    }
    if (inner_.mapi) {
        // Created because the machine has a mail area, but without a reference to it. A machine
        // without mail keeps a null slot instead of answering failures.
        areas_->mapi = std::make_unique<RecordingMapi>();
        machine_.mapi = areas_->mapi.get();
    }
}

// Defined here because Areas is complete only in this source; a unique_ptr cannot destroy a type
// the compiler has merely seen declared.
Recorder::~Recorder() = default;

// The function returns a reference, so a machine without a registry needs an empty map that
// outlives the call; the static one serves for that. The map returned is the live record and grows
// with further calls.
const std::map<std::string, RecordedKey>& Recorder::registryKeys() const {
    static const std::map<std::string, RecordedKey> none;
    return areas_->registry ? areas_->registry->keys : none;
}

namespace {

// Decides whether a string value can be written in quotes without loss. It must end in a zero and
// hold printable ASCII before it: "Ab" with its zero passes, without it does not. A zero in the
// middle fails as being below 0x20, and a lone zero passes as an empty string.
bool PrintableText(const std::vector<std::uint8_t>& data) {
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] < 0x20 || data[i] > 0x7e) return false;
    }
    return true;
}

// Names have no hexadecimal form in this text, so one with other characters cannot be written and
// is reported as skipped. An empty name passes; for a value it means the default one.
bool WritableName(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// Backslash and quote get a backslash in front, so C:\A becomes "C:\\A" and a quote inside cannot
// end the text early.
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
    // The mask keeps the number to two digits, which with the zero fit the buffer of four; 10
    // becomes "0a".
    std::snprintf(buffer, sizeof buffer, "%02x", v & 0xffu);
    return buffer;
}

}  // namespace

// Writes the recorded keys as a registry file. The map is sorted by upper-case path, so a key
// comes before the ones below it. Keys known to be absent or denied but never seen to exist are
// left out. Names that cannot be written go to skipped, if the caller passed a list.
std::string RegistryText(const std::map<std::string, RecordedKey>& keys, std::vector<std::string>* skipped) {
    std::string out = "REGEDIT4\n";
    for (const auto& entry : keys) {
        const RecordedKey& key = entry.second;
        if (!key.exists) continue;
        // A closing bracket inside the path would end the header line too early for a reader of
        // the text.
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
            // The default value is written as @ without quotes, which keeps it apart from a value
            // whose name is the character "@".
            out += v.name.empty() ? std::string("@") : Quoted(v.name);
            out += "=";
            // Types choose the readable form only when the data fit it exactly. A string with
            // other characters or without its zero falls through to hex(1) with its bytes as they
            // are.
            if (v.type == platform::kRegSz && PrintableText(v.data)) {
                out += Quoted(std::string(v.data.begin(), v.data.end() - 1));
            } else if (v.type == platform::kRegDword && v.data.size() == 4) {
                char buffer[16];
                // The four bytes are stored lowest first: 10 00 00 00 gives dword:00000010. A
                // REG_DWORD of another length would not survive this form and is written as hex(4)
                // bytes.
                const std::uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                        (static_cast<std::uint32_t>(v.data[3]) << 24);
                std::snprintf(buffer, sizeof buffer, "dword:%08x", n);
                out += buffer;
            } else {
                char buffer[24];
                if (v.type == platform::kRegBinary) {
                    std::snprintf(buffer, sizeof buffer, "hex:");
                } else {
                    // The type goes into the brackets in hexadecimal, so a REG_MULTI_SZ with the
                    // bytes 41 00 00 becomes hex(7):41,00,00. The bytes stay on one line, however
                    // many there are, and an empty value ends after the colon.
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

// Turns the records into entries without changing them, so it can be called again after more has
// been gathered. The caller's info lines come first, and facts found here are added behind them.
// Most areas are written if they were asked something; those left out are named in notCaptured.
capture::Capture Recorder::Capture(const std::vector<std::pair<std::string, std::string>>& info) const {
    capture::Capture c;
    c.info = info;
    std::vector<std::string> notCaptured;
    // The areas recorded here; every other area the machine has is named as not captured.
    static const std::set<std::string> recorded = {"registry",  "processor", "version",   "system",
                                                   "computerName", "processes", "tempFiles", "lowMemory",
                                                   "libraries", "memory",    "paths",     "profile",
                                                   "fonts"};
    const auto books = areas_->Books();
    std::set<std::string> tabled;
    for (const auto& b : books) tabled.insert(b.first);
// Compares the slot names of the machine with the two lists of recorded areas. An area such as
// threads or ui has a slot but is in neither, so it is named if the machine has it; an area the
// machine lacks is not mentioned.
#define FND_NOT_RECORDED(area) \
    if (inner_.area && !recorded.count(#area) && !tabled.count(#area)) notCaptured.push_back(AreaKind(#area));
    FND_MACHINE_AREAS(FND_NOT_RECORDED)
#undef FND_NOT_RECORDED
    if (areas_->registry) {
        std::vector<std::string> skipped;
        // Has to run before the facts are written, because it fills skipped, which
        // RegistryFactsText then takes.
        c.Add("registry.reg", "registry", RegistryText(areas_->registry->keys, &skipped));
        c.Add("registry-facts.txt", "registry-facts", RegistryFactsText(areas_->registry->keys, skipped));
    }
    // Below 0 the availability was never asked, and the capture stays silent about it. With "no"
    // the info line alone is added, since without the instruction there are no leaves to write.
    if (areas_->processor && areas_->processor->available >= 0) {
        c.info.emplace_back("cpuid-instruction", areas_->processor->available ? "yes" : "no");
        if (areas_->processor->available) {
            c.Add("cpuid.txt", "cpuid", CpuidDumpText(areas_->processor->leaves, areas_->processor->subleaves));
        }
    }
    // Any one of the five calls is enough to write the entry; the marks for the others show that
    // they were not asked.
    if (areas_->version && (areas_->version->haveVersion || areas_->version->plain >= 0 || areas_->version->extended >= 0 ||
                            areas_->version->extras.rtl >= 0 || areas_->version->extras.wow64 >= 0)) {
        const RecordingVersion& v = *areas_->version;
        c.Add("version.txt", "version", VersionText(v.haveVersion, v.version, v.plain, v.extended, v.info) + VersionExtrasText(v.extras));
    }
    if (areas_->system && (areas_->system->asked || areas_->system->extras.native >= 0 || areas_->system->extras.logical >= 0)) {
        c.Add("system.txt", "system", SystemInfoText(areas_->system->info, areas_->system->asked) +
                                          SystemExtrasText(areas_->system->extras));
    }
    // A name that was asked for but refused or did not fit leaves no entry.
    if (areas_->computerName && areas_->computerName->answered) {
        c.Add("computer-name.txt", "computer-name", areas_->computerName->name);
    }
    if (areas_->reader) {
        for (const auto& r : areas_->reader->records) {
            const std::string name = "firmware/" + r.first + ".out";
            // A command that could not be started has no output, so an info line takes the place
            // of an entry. The word becomes part of a line of text there, so one with blanks or
            // line breaks is not written.
            if (!r.second.started && r.first.find_first_of(" \r\n") == std::string::npos) {
                c.info.emplace_back("firmware-reader-not-started", r.first);
                continue;
            }
            // The word becomes part of an entry name and comes from a command line, so it is
            // checked: the name has to be valid and a slash would place the entry in another
            // folder. Output that was never read is left out, while output read as empty is kept.
            if (!r.second.read || !capture::ValidEntryName(name) || r.first.find('/') != std::string::npos) continue;
            c.Add(name, "firmware-reader", r.second.output);
            c.info.emplace_back("firmware-reader-exit-" + r.first, std::to_string(r.second.exitCode));
        }
    }
    if (areas_->lowMemory) {
        for (const auto& b : areas_->lowMemory->blocks) {
            char name[40];
            // The address is written with eight digits so that the names sort by address: a block
            // at 0xF0000 becomes low-memory/000f0000.bin.
            std::snprintf(name, sizeof name, "low-memory/%08x.bin", static_cast<unsigned>(b.first));
            c.Add(name, "low-memory", b.second);
        }
        std::string pages;
        for (std::uint32_t page : areas_->lowMemory->unreadablePages) {
            char line[16];
            std::snprintf(line, sizeof line, "%08x\n", static_cast<unsigned>(page));
            pages += line;
        }
        // Without a failed page the entry is omitted, so its presence already says that part of
        // the memory could not be read.
        if (!pages.empty()) c.Add("low-memory-unreadable.txt", "low-memory-unreadable", pages);
    }
    // Written even when no library was loaded, unlike the memory and path entries around it, which
    // need at least one answer. The profile entry below does the same.
    if (areas_->libraries) c.Add("libraries.txt", "libraries", LibrariesText(areas_->libraries->record));
    if (areas_->memory && (areas_->memory->record.haveStatus || areas_->memory->record.statusEx >= 0)) {
        c.Add("memory.txt", "memory", MemoryText(areas_->memory->record));
    }
    if (areas_->paths && !areas_->paths->record.folders.empty()) c.Add("paths.txt", "paths", PathsText(areas_->paths->record));
    if (areas_->profile) c.Add("profile.txt", "profile", ProfileText(areas_->profile->record));
    if (areas_->fonts && areas_->fonts->record.dc >= 0) c.Add("fonts.txt", "fonts", FontsText(areas_->fonts->record));
    // Each table becomes an entry of its own below "answers/". Tables are written even when empty,
    // so an area that was present but not asked can still be told from one the machine lacks.
    for (const auto& b : books) c.Add("answers/" + AreaKind(b.first) + ".txt", "answers", b.second->Text());
    c.notCaptured = notCaptured;
    return c;
}

}  // namespace fnd::sim
