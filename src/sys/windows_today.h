// What Windows of today the machine runs, beside the version items of the version record:
// the product values of the registry, the true version as RtlGetVersion tells it (which no
// compatibility layer alters), the machine's architecture, and a name a person recognises
// ("Windows 11 Pro 23H2 (build 22631.3007)").
#pragma once

#include <string>

#include "platform/machine.h"

namespace fnd {

// True for "ProductName", "EditionID", "DisplayVersion", "CurrentBuild", "UBR", "TrueNumber",
// "Architecture" and "ModernName" (exact, case matters). "*" is not one of them: its list
// stays the version record's ten items.
bool IsWindowsTodayItem(const char* item);

// The text of one of those items, "" where the machine does not tell; at most 127 characters.
// Registry values and the entry points are read afresh at every call.
std::string WindowsTodayText(platform::Machine& machine, const char* item);

// What the sys class's WindowsVersion(item) answers: these items, or the version record's.
std::string WindowsVersionAnswer(platform::Machine& machine, const char* item);

// The name for a true version and product type (1 workstation, otherwise a server), without
// edition or build: "Windows 11", "Windows Server 2012 R2", ...; "" for versions before 6.0.
std::string ModernWindowsFamily(unsigned major, unsigned minor, unsigned build, unsigned productType);

}  // namespace fnd
