// What Windows the machine runs: the process's version record and the named items decoded
// from it and from the registry ("ShortName" "XP", "Edition" "Pro", "ServicePack" "SP1", ...),
// and the date Windows was installed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "platform/types.h"

namespace fnd {

class ProbeKit;

// The names GetWindowsVersionItem knows, as the item "*" lists them.
constexpr const char* kWindowsVersionItems =
    "BuildType,Edition,FullName,InstallDate,OSVersion,ProductType,ServicePack,ShortName,Suite,Number";

// Sizes of the version record as GetVersionExA is given them.
constexpr std::uint32_t kVersionRecordExtended = 156;
constexpr std::uint32_t kVersionRecordBasic = 148;

// The room the sys members give an item's text.
constexpr std::uint32_t kWindowsVersionTextSize = 128;

// The process's copy of the platform's version record: `size` is the record size that
// GetVersionExA accepted (0 before the first fill). Filled once, never refreshed.
struct WindowsVersionRecord {
    std::uint32_t size = 0;
    platform::OsVersionInfo info;
};
const WindowsVersionRecord& FilledVersionRecord(platform::Machine& machine);

// The text of `item` into `out` of `size` bytes, cut to size - 1 characters; `out` is emptied
// first. False only for a name that is none of the ten items or "*" (compared exactly, case
// matters); for "*" the result says whether the whole list fitted. Registry values are read
// afresh at every call.
bool GetWindowsVersionItem(platform::Machine& machine, const char* item, char* out, std::uint32_t size);

// The item decoded into the sys members' 128 bytes; the empty text for an unknown name.
std::string WindowsVersionText(platform::Machine& machine, const char* item);

// The date Windows was installed as an automation date: on the NT family "InstallDate"
// (seconds since 1970, made local), on the 95 family "FirstInstallDateTime" (MS-DOS packed
// date and time); 1980-01-01 00:00:00 when the parts are no date.
double WindowsInstallDate(ProbeKit& kit);

}  // namespace fnd
