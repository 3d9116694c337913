/*
 * Estimates the processor clock in MHz by counting cycles over a known time. MeasureMhz prefers
 * the time-stamp counter and falls through to a timed run of DivideLoop when the counter is absent
 * or reads too low. DivideLoop takes only a context pointer, so its pass count travels through the
 * machine's shared state and must be stored before timing starts.
 */
#include "cpu/clock.h"

#include <iterator>

#include "platform/machine.h"
#include "platform/processor.h"
#include "platform/timing.h"

namespace fnd::cpu {

namespace {

constexpr std::uint32_t kTscFeature = 1u << 4;  // EDX bit 4 of leaf 1
constexpr std::uint32_t kTscSleepMs = 3000;
constexpr double kLowestCounterMhz = 100.0;

}  // namespace

void DivideLoop(void* context) {
    auto& machine = *static_cast<platform::Machine*>(context);
    const std::uint32_t passes = machine.Shared<DivideLoopState>().passes;
    if (machine.processor) machine.processor->DivideLoop(passes);
}

int MeasureMhz(ProbeKit& kit, std::int32_t processorClass) {
    platform::Machine& machine = kit.machine();
    platform::Processor* processor = machine.processor;
    if (processor && processor->CpuidAvailable() && (processor->Cpuid(1).edx & kTscFeature)) {
        // CPUID lets earlier instructions finish before the first counter reading.
        processor->Cpuid(0);  // serialise
        const std::uint64_t start = processor->ReadTimeStampCounter();
        machine.timing->Sleep(kTscSleepMs);
        const std::uint64_t end = processor->ReadTimeStampCounter();
        const std::uint64_t counts = end - start;
        // The sleep lasts three seconds, so a third of the count is Hz: 1,350,000,000 counts give
        // 450 MHz.
        const double hz = (static_cast<double>(static_cast<std::uint32_t>(counts >> 32)) * 4294967296.0 +
                           static_cast<double>(static_cast<std::uint32_t>(counts))) *
                          0.3333333333333333;
        double mhz = hz * 0.000001;
        // Zeroing a low reading makes the next test fail, which leads to the divide loop.
        if (mhz < kLowestCounterMhz) mhz = 0.0;
        if (mhz >= 1.0) return RoundMhz(mhz);
    }

    if (processorClass <= 0 || processorClass >= static_cast<std::int32_t>(std::size(kDivideLoopTable)))
        return RoundMhz(0.0);
    const DivideLoopRow row = kDivideLoopTable[processorClass];
    machine.Shared<DivideLoopState>().passes = row.passes;
    double best = 100000.0;
    // The shortest of three runs is kept, being the one least disturbed by other activity.
    for (int run = 0; run < 3; ++run) {
        machine.timing->Sleep(20);
        const double t = kit.TimeCallCritical(&DivideLoop, &machine);
        if (t < best) best = t;
    }
    // For class 1, 6000 * 14 * 38 = 3,192,000 cycles; a best time of 0.016 s gives 199.5 MHz,
    // which RoundMhz snaps to 200.
    const double mhz = row.cyclesPerDivision * static_cast<double>(kDivisionsPerPass) * row.passes / best * 0.000001;
    return RoundMhz(mhz);
}

}  // namespace fnd::cpu
