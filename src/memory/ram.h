// Installed physical memory as Windows reports it.
#pragma once

#include <cstdint>

#include "frame/probe_kit.h"
#include "platform/memory.h"

namespace fnd::memory {

// Process-wide: the memory status snapshot taken by the first RAM question of the process
// (dwLength stays 0 until then).
struct RamState {
    platform::MemoryStatus snapshot{};
};

// Total bytes to whole MB: an excess of 1024 bytes or more over a whole number of MB counts as
// the next MB, a smaller one is dropped. Above 32767 MB the answer stays 32767.
std::int16_t MegabytesFromTotal(double totalBytes);

// The `RAM` figure: GlobalMemoryStatus (once per process), replaced by GlobalMemoryStatusEx
// on Windows 2000 and later when that reports a total.
std::int16_t InstalledRam(ProbeKit& kit);

}  // namespace fnd::memory
