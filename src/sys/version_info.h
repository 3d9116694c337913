// Files' version information: one named string of a version block ("FileVersion",
// "CompanyName", ...) and the reading of a file's block. The sys class's file members, the
// application inventory and the browser settings all read versions through here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace fnd {

// The room the component gives a version string (255 characters and the terminator).
constexpr std::uint32_t kVersionStringSize = 256;

// The string `name` of a version block (as GetFileVersionInfoA returned it) into `out` of
// `size` bytes. The tables are tried in the order of the block's translation table; an entry
// whose language is 0 is changed in the block to the user's default language and tried again;
// then the US English table of code page 1252 ("040904E4"). A value of length 0 counts as none.
// The value is cut to size - 1 bytes. True when a value was found; `out` is always terminated
// and is empty when false (also without a block or without a translation table).
bool GetVersionString(platform::Machine& machine, void* block, const char* name, char* out, std::uint32_t size);

// What reading a file's version block gave.
enum class VersionBlockRead {
    kNone,    // GetFileVersionInfoSizeA answered 0: no such file, or no version information
    kFailed,  // GetFileVersionInfoA failed
    kRead,
};

// The version block of `fileName` into `block` (cleared first).
VersionBlockRead ReadVersionBlock(platform::Machine& machine, const char* fileName, std::vector<std::uint8_t>* block);

}  // namespace fnd
