// The small text forms of a capture's entries (sim/recorder.h writes them, sim/replay.h reads
// them). Every reader takes hostile text: a line it cannot read gives false and names it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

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

}  // namespace fnd::sim
