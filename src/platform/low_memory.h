// The first megabyte of physical memory, which the Windows 95/98/Me family maps into every
// process at the same linear addresses (the system ROM area at 0xF0000-0xFFFFF among it).
#pragma once

#include <cstdint>

namespace fnd::platform {

class LowMemory {
public:
    virtual ~LowMemory() = default;

    // Copies `size` bytes starting at physical address `address` (below 0x100000) into
    // `buffer`. False, with the buffer's contents undefined, when any byte of the range cannot
    // be read: the range leaves the first megabyte, or a page there is not mapped or faults
    // (always so on the NT family). A read never raises a fault in the caller.
    virtual bool ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) = 0;
};

}  // namespace fnd::platform
