// The small text forms of a capture's entries (sim/recorder.h writes them, sim/replay.h reads
// them). Every reader takes hostile text: a line it cannot read gives false and names it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <memory>

#include "platform/critical_section.h"
#include "platform/processor.h"
#include "platform/system_info.h"
#include "platform/types.h"
#include "sim/recorder.h"

namespace fnd::sim {

// "computerName" → "computer-name": an area's name as the index writes it.
std::string AreaKind(const char* area);

std::string RegistryFactsText(const std::map<std::string, RecordedKey>& keys, const std::vector<std::string>& skipped);
struct RegistryFacts {
    std::set<std::string> absentKeys;                              // upper-case paths
    std::set<std::pair<std::string, std::string>> absentValues;    // upper-case path and name
    std::vector<std::string> denied;                               // as written
    std::set<std::string> walkedSubkeys, walkedValues;             // upper-case paths
};
bool ParseRegistryFacts(const std::string& text, RegistryFacts* out, std::string* error);

// The leaves as "CPU 0:" and "   0xLEAF 0x00: eax=0x... ebx=0x... ecx=0x... edx=0x..." lines.
// Sub-leaves above 0 follow their leaf with their own number.
std::string CpuidDumpText(const std::map<std::uint32_t, platform::CpuidRegisters>& leaves,
                          const std::map<std::pair<std::uint32_t, std::uint32_t>, platform::CpuidRegisters>& subleaves = {});

struct VersionFacts {
    bool haveVersion = false;
    std::uint32_t version = 0;
    int plain = -1, extended = -1;  // -1 not asked, 0 refused, 1 answered
    platform::OsVersionInfo info;
};
std::string VersionText(bool haveVersion, std::uint32_t version, int plain, int extended,
                        const platform::OsVersionInfo& info);
bool ParseVersionText(const std::string& text, VersionFacts* out, std::string* error);
// "rtl yes|no" with "rtl-major" ... "rtl-product", and "wow64 yes|no" with "wow64-process" and
// "wow64-native" (image file machine numbers), in the same entry.
std::string VersionExtrasText(const VersionExtras& extras);
bool ParseVersionExtras(const std::string& text, VersionExtras* out, std::string* error);

std::string SystemInfoText(const platform::SystemInfo& info, bool asked = true);
// "native yes|no" with "native-architecture", "logical yes|no" with lines
// "logical-processor MASK RELATIONSHIP", in the same entry.
std::string SystemExtrasText(const SystemExtras& extras);
bool ParseSystemExtras(const std::string& text, SystemExtras* out, std::string* error);
bool ParseSystemInfoText(const std::string& text, platform::SystemInfo* out, std::string* error);

// Lines "module NAME", "absent-module NAME", "export MODULE<TAB>ENTRY", "absent-export
// MODULE<TAB>ENTRY".
std::string LibrariesText(const LibraryRecord& record);
bool ParseLibrariesText(const std::string& text, LibraryRecord* out, std::string* error);

// Lines "KEY VALUE" of MEMORYSTATUS ("total-phys", ...) and, after "status-ex yes", of
// MEMORYSTATUSEX ("ex-total-phys", ...).
std::string MemoryText(const MemoryRecord& record);
bool ParseMemoryText(const std::string& text, MemoryRecord* out, std::string* error);

// Lines "windows-directory PATH", "system-directory PATH", "temp-path PATH".
std::string PathsText(const PathsRecord& record);
bool ParsePathsText(const std::string& text, PathsRecord* out, std::string* error);

// Lines "value FILE<TAB>SECTION<TAB>KEY<TAB>VALUE" and "absent FILE<TAB>SECTION<TAB>KEY".
std::string ProfileText(const ProfileRecord& record);
bool ParseProfileText(const std::string& text, ProfileRecord* out, std::string* error);

// Lines "screen-dc yes|no", "enumerated yes|no" and "family TYPE<TAB>FACE" (TYPE in hexadecimal).
std::string FontsText(const FontsRecord& record);
bool ParseFontsText(const std::string& text, FontsRecord* out, std::string* error);

// The answers of one area of operations, as a table: each call the gathering made, by its
// operation and arguments, and what it answered (its result and what it wrote for the caller),
// the first answer of each call. One line a call: its fields, then a field "=", then the
// answer's fields, separated by TABs; a byte that is '%', '=', a TAB, a line end or not
// printable is written "%XX". Handles are named by the order they were first answered ("#1",
// "#2", ...), "0" and "-1" for none and INVALID_HANDLE_VALUE, "?" for one the table did not
// answer; numbers are decimal, texts and blocks of bytes as they were.
class AnswerBook {
public:
    using Fields = std::vector<std::string>;
    // Keeps the first answer to a call.
    void Put(const Fields& call, const Fields& answer);
    // The answer to a call, or null.
    const Fields* Get(const Fields& call) const;
    bool empty() const { return answers_.empty(); }
    std::size_t size() const { return answers_.size(); }
    std::string Text() const;
    // Reads the text form; false with `error` naming the line at fault.
    bool Parse(const std::string& text, std::string* error);

private:
    static std::string Key(const Fields& call);
    // Calls may come from the threads a benchmark makes.
    std::unique_ptr<platform::CriticalSection> lock_ = std::make_unique<platform::CriticalSection>();
    std::map<std::string, Fields> answers_;
    std::vector<std::string> order_;
};

// Handles named by the order they were first answered. A recorder names the handles it was
// given; a replay makes handles of its own for the names and knows them again.
class HandleNames {
public:
    // The name of a handle the machine answered (given one when new).
    std::string Answered(platform::Handle handle);
    // The name of a handle handed in ("?" when never answered).
    std::string Of(platform::Handle handle) const;
    // A replay's handle for a name ("#N"); 0 for "0", INVALID_HANDLE_VALUE for "-1", and 0 for
    // what is not a name.
    platform::Handle Make(const std::string& name);
    bool Known(platform::Handle handle) const { return names_.count(handle) != 0; }
    void Forget(platform::Handle handle) { names_.erase(handle); }

private:
    std::map<platform::Handle, std::string> names_;
    unsigned next_ = 0;
};

// Field helpers of answer tables.
std::string Num(std::uint64_t value);
std::string SNum(std::int64_t value);
// A field as a number (false when it is not one that fits in 64 bits).
bool FieldNumber(const std::string& field, std::uint64_t* out);
bool FieldSigned(const std::string& field, std::int64_t* out);
std::string Bytes(const void* data, std::size_t size);
// A terminated text of at most `size` characters.
std::string TextIn(const char* text, std::size_t size);

}  // namespace fnd::sim
