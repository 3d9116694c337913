// Processor load sampled over about two seconds: through the Performance Data Helper library
// on NT, through the dynamic-data performance statistics on Windows 95/98/Me.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace fnd::cpu {

// Sentinels of the NT path.
inline constexpr std::int16_t kLoadOpenQueryFailed = -1;
inline constexpr std::int16_t kLoadAddCounterFailed = -2;
inline constexpr std::int16_t kLoadNoValue = -3;
inline constexpr std::int16_t kLoadNoLibrary = -4;
inline constexpr std::int16_t kLoadNoEntryPoint = -5;

inline constexpr const char* kProcessorTimeCounter = "\\Processor(_Total)\\% Processor Time";

// NT: the "% Processor Time" of all processors over two one-second intervals, or a sentinel.
// The library is released on every path.
std::int32_t CpuLoadNt(platform::Machine& machine);

// Windows 95/98/Me: the second "KERNEL\CPUUsage" sample of the statistics server, 0 when a
// step fails.
std::int32_t CpuLoad9x(platform::Machine& machine);

}  // namespace fnd::cpu
