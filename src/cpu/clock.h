// Clock measurement: the time-stamp counter over three seconds, or the timed divide loop whose
// cost per division is known for each processor class; both snapped to a bus step.
#pragma once

#include <cstdint>

#include "frame/probe_kit.h"

namespace fnd::cpu {

// Passes of the divide loop and processor cycles of one 32-bit DIV, per processor class 0-11.
struct DivideLoopRow {
    std::uint32_t passes;
    std::uint32_t cyclesPerDivision;
};
inline constexpr DivideLoopRow kDivideLoopTable[12] = {
    {0, 0},     {6000, 38}, {6000, 40}, {6000, 38}, {8000, 41},  {8000, 38},
    {8000, 13}, {8000, 17}, {8000, 36}, {8000, 20}, {12000, 20}, {12000, 38},
};
inline constexpr int kDivisionsPerPass = 14;

// Bus steps in MHz that a measured clock is snapped to.
inline constexpr double kBusSteps[7] = {25.0, 33.3333333, 60.0, 50.0, 66.6666666, 100.0, 133.3333333};

// The process-wide pass count of the divide loop, set right before it is timed.
struct DivideLoopState {
    std::uint32_t passes = 0;
};

// Snaps a measured clock to a multiple of a bus step within 1 % and rounds it to whole MHz.
int RoundMhz(double mhz);

// The test routine timed by MeasureMhz; `context` is the platform::Machine.
void DivideLoop(void* context);

// Measures the clock: the time-stamp counter when the processor has one and it gives at least
// 100 MHz, otherwise the divide loop of `processorClass` (0 gives 0).
int MeasureMhz(ProbeKit& kit, std::int32_t processorClass);

// The leading decimal number of a text, as the C atoi reads it (saturating when too long).
int LeadingNumber(const char* text);

}  // namespace fnd::cpu
