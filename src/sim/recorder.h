// The recorder: a machine whose areas pass every operation on to another machine (the real
// one, or any) and keep what each answered, so that the gathering can be replayed later on a
// simulated machine built from the capture (sim/replay.h).
//
// Held, each in the form the simulated machine reads: the registry (every key opened or
// walked and every value read, as REGEDIT4 text, with the keys and values that were absent or
// denied), the CPUID leaves asked for, what GetVersion and GetVersionExA answered,
// GetSystemInfo, the computer's name, the optional libraries and their entry points, the
// memory status, the Windows folders, the profile (INI) values read, the screen's font
// families, and the firmware tables: what the firmware reader
// program of the NT family wrote for each command word, and the blocks of the first megabyte
// that 95/98/Me read. The other areas of the seam are held as tables of answers (capture_text.h:
// AnswerBook), each call the gathering made and what it answered; their operations that act
// (drawing, writing, threads, sounds) pass through unrecorded, and those that would send
// (connecting, echo requests, mail, looking up another machine's name) are not performed at
// all (capture/archive.h says how they answer). Areas with neither are named as not captured. Nothing is recorded that the gathering did not
// ask for, except that a walk of a key's subkeys or values is recorded whole, and a value
// whose size alone was asked is recorded with its data (but for the statistics of 95/98/Me
// under HKEY_DYN_DATA\PerfStats, which move on with every read and are never read twice).
// The recorder is not locked: the gathering it records runs on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/archive.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_info.h"
#include "platform/types.h"

namespace fnd::sim {

// The text of a registry root ("HKEY_LOCAL_MACHINE"), or "" for a handle that is not one.
const char* RootName(platform::Handle root);

// Registry keys named by their full paths ("HKEY_LOCAL_MACHINE\Software\X"), case-insensitive,
// for a registry that passes each call on to `inner`.
class KeyPathTracker {
public:
    // The path of an open handle or a root; "" when unknown.
    std::string PathOf(platform::Handle key) const;
    // The path `subkey` names below `parent` ("" when the parent is unknown).
    std::string Below(platform::Handle parent, const char* subkey) const;
    void Opened(platform::Handle key, const std::string& path) { open_[key] = path; }
    void Closed(platform::Handle key) { open_.erase(key); }

private:
    std::map<platform::Handle, std::string> open_;
};

std::string UpperPath(const std::string& path);

// What a recorded registry knows about one key.
struct RecordedKey {
    std::string path;  // as first seen
    bool exists = false;
    bool absent = false;
    bool denied = false;
    bool subkeysWalked = false;
    bool valuesWalked = false;
    struct Value {
        std::string name;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };
    std::vector<Value> values;            // in the order first read
    std::vector<std::string> absentValues;
};

// What the firmware reader program answered one command word.
struct ReaderRecord {
    bool started = true;
    bool exited = false;
    std::uint32_t exitCode = 0;
    bool read = false;
    std::string output;
};

// Libraries loaded or not, entry points found or not (upper-case key, name as asked).
struct LibraryRecord {
    std::map<std::string, std::string> modules, absentModules;
    std::set<std::pair<std::string, std::string>> exports, absentExports;  // module as loaded, entry
};

struct MemoryRecord {
    bool haveStatus = false;
    platform::MemoryStatus status;
    int statusEx = -1;  // -1 never called through an entry point, 0 failed, 1 answered
    platform::MemoryStatusEx ex;
};

struct PathsRecord {
    std::map<std::string, std::string> folders;  // windows-directory, system-directory, temp-path
};

// Profile (INI) answers by upper-case "FILE\tSECTION\tKEY": the value, or absent (the default).
struct ProfileRecord {
    std::map<std::string, std::string> values;
    std::set<std::string> absent;
};

struct FontsRecord {
    int dc = -1;  // -1 never asked, 0 GetDC failed, 1 a screen DC
    bool enumerated = false;
    std::vector<std::pair<std::string, std::uint32_t>> families;  // face name, font type
};

// RtlGetVersion and IsWow64Process2 as first answered (-1 never called through an entry point).
struct VersionExtras {
    int rtl = -1;
    platform::OsVersionInfo trueInfo;
    int wow64 = -1;
    std::uint16_t processMachine = 0;
    std::uint16_t nativeMachine = 0;
};

// GetNativeSystemInfo and GetLogicalProcessorInformation as first answered.
struct SystemExtras {
    int native = -1;
    std::uint16_t nativeArchitecture = 0;
    int logical = -1;
    std::vector<platform::LogicalProcessorRecord> logicalProcessors;
};

class Recorder {
public:
    // Wraps `inner`; `machine()` is the machine to gather on while recording.
    explicit Recorder(platform::Machine& inner);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    platform::Machine& machine() { return machine_; }

    // The capture of everything recorded so far. `info` lines go first into the index.
    capture::Capture Capture(const std::vector<std::pair<std::string, std::string>>& info = {}) const;

    // The registry as recorded, by upper-case path.
    const std::map<std::string, RecordedKey>& registryKeys() const;

    struct Areas;

private:
    platform::Machine& inner_;
    platform::Machine machine_;
    std::unique_ptr<Areas> areas_;
};

// REGEDIT4 text of recorded keys; values it cannot write in that form are named in `skipped`.
std::string RegistryText(const std::map<std::string, RecordedKey>& keys, std::vector<std::string>* skipped);

}  // namespace fnd::sim
