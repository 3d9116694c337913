// The processor class's core: the state of one cpu object and its thirteen members, over the
// object's ProbeKit. The COM object converts the results and answers S_OK.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"

namespace fnd::cpu {

// A firmware-table lookup (structure name, instance, field name) → text, empty when absent.
using SmbiosLookup = std::string (*)(ProbeKit& kit, const char* structure, int instance, const char* field);

// The lookup the component uses: the process's SMBIOS tables.
SmbiosLookup DefaultSmbiosLookup();

class CpuProbe {
public:
    explicit CpuProbe(ProbeKit& kit, SmbiosLookup smbios = DefaultSmbiosLookup()) : kit_(kit), smbios_(smbios) {}

    std::string CPUDesc();   // also records processorClass
    std::string CPUID();
    std::int16_t nCPUs();
    std::int16_t ClockFrequency();
    float IntSpeed();
    std::int32_t BadTsc() const { return badTsc_; }
    std::int16_t CpuLoad();
    std::int16_t L1Cache();
    std::int16_t L2Cache();
    std::int16_t ExternalClock();
    std::int16_t TestClockFrequency();
    double TestTime() const { return testTime_; }
    std::string CpuInfo(const char* item);

    std::int32_t processorClass() const { return processorClass_; }

    // The routine IntSpeed times; the Dhrystone run unless a test replaces it.
    void SetIntSpeedRoutine(TestRoutine routine, void* context) {
        intSpeedRoutine_ = routine;
        intSpeedContext_ = context;
    }

private:
    std::string Lookup(const char* structure, int instance, const char* field);

    ProbeKit& kit_;
    SmbiosLookup smbios_;
    std::int32_t processorClass_ = 0;
    std::int32_t badTsc_ = 0;
    double testTime_ = 0.0;
    TestRoutine intSpeedRoutine_ = nullptr;
    void* intSpeedContext_ = nullptr;
};

// Size in KB of the cache record `instance` (1 or 2): negative when the cache is not
// enabled, 0 when unknown.
std::int16_t CacheSize(ProbeKit& kit, SmbiosLookup smbios, int instance);

// True when the clock Windows (NT) or the firmware (95/98/Me) reports is above 1000 MHz.
bool IsFastProcessor(ProbeKit& kit, SmbiosLookup smbios = DefaultSmbiosLookup());

}  // namespace fnd::cpu
