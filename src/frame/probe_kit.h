// ProbeKit: the helper every component object owns. It knows the Windows family, reads the
// registry by textual path, converts dates and times test routines with the precision counter.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/types.h"

namespace fnd {

// A routine whose duration a benchmark measures. Parameters travel through `context`.
using TestRoutine = void (*)(void* context);

class ProbeKit {
public:
    explicit ProbeKit(platform::Machine& machine) : machine_(machine) {}
    virtual ~ProbeKit() = default;
    ProbeKit(const ProbeKit&) = delete;
    ProbeKit& operator=(const ProbeKit&) = delete;

    platform::Machine& machine() const { return machine_; }

    // True on the NT platform; sets one of the family flags below (never clears them).
    bool DetectOs();

    // Registry value by textual path ("HKLM\\Software\\..."). See the helpers in registry.h.
    bool ReadRegPath(const char* path, const char* name, void* buffer, std::uint32_t size);
    std::uint32_t ReadRegPathLength(const char* path, const char* name, void* buffer, std::uint32_t size);

    // Automation dates (days since 30 December 1899). Invalid parts give 1.0 and false.
    static bool DateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                              std::uint16_t minute, std::uint16_t second, double* out);
    double FileTimeToDate(const platform::FileTime& utc);
    static double SystemTimeToDate(const platform::SystemTime& time);

    // Precision timing of one call of `routine`, in seconds.
    void CalibrateTimer();
    double TimeCall(TestRoutine routine, void* context = nullptr);
    double TimeCallCritical(TestRoutine routine, void* context = nullptr);

    // Family flags, set by DetectOs.
    std::int32_t winXP = 0;
    std::int32_t win2000 = 0;
    std::int32_t preWin2000 = 0;

    // Timer state: mode 0 not calibrated, 1 precision counter, 2 coarse clock.
    std::int32_t timerMode = 0;
    std::uint64_t timerFrequency = 0;
    std::int32_t timerShift = 0;
    std::int32_t timerOverhead = 0;

private:
    double Time(TestRoutine routine, void* context, bool critical);

    platform::Machine& machine_;
};

}  // namespace fnd
