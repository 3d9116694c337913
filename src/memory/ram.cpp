#include "memory/ram.h"

#include "platform/libraries.h"
#include "platform/machine.h"

namespace fnd::memory {

namespace {
constexpr double kRoundUpBytes = 1047552.0;  // 1 MB less 1 KB
constexpr double kBytesPerMegabyte = 1048576.0;
constexpr std::int16_t kLargestAnswer = 32767;
}  // namespace

std::int16_t MegabytesFromTotal(double totalBytes) {
    // The cast below drops the fraction, so 1 MB plus 1024 bytes reaches exactly 2.0 and gives 2,
    // while 1 MB plus 1023 bytes gives 1.
    const double megabytes = (totalBytes + kRoundUpBytes) / kBytesPerMegabyte;
    // A 16-bit answer: saturate instead of wrapping to a small or negative number.
    if (!(megabytes < static_cast<double>(kLargestAnswer) + 1.0)) return kLargestAnswer;
    if (megabytes < 0.0) return 0;
    return static_cast<std::int16_t>(megabytes);
}

std::int16_t InstalledRam(ProbeKit& kit) {
    platform::Machine& machine = kit.machine();
    platform::MemoryStatus& snapshot = machine.Shared<RamState>().snapshot;
    std::int16_t ram = 0;
    {
        // Taken once; callers that come meanwhile wait for it.
        platform::CriticalSectionGuard guard(machine.SharedLock<RamState>());
        if (snapshot.dwLength == 0) {
            snapshot.dwLength = platform::kMemoryStatusSize;
            machine.memory->GlobalMemoryStatus(&snapshot);
        }
        ram = MegabytesFromTotal(static_cast<double>(snapshot.dwTotalPhys));
    }

    if (kit.DetectOs() && !kit.preWin2000) {
        platform::Libraries& libraries = *machine.libraries;
        const platform::Handle kernel32 = libraries.LoadLibraryA(platform::kKernel32Library);
        if (kernel32 != 0) {
            const platform::ProcAddress statusEx =
                libraries.GetProcAddress(kernel32, platform::kGlobalMemoryStatusExName);
            if (statusEx != 0) {
                platform::MemoryStatusEx status{};
                status.dwLength = platform::kMemoryStatusExSize;
                machine.memory->GlobalMemoryStatusEx(statusEx, &status);
                if (status.ullTotalPhys != 0) ram = MegabytesFromTotal(static_cast<double>(status.ullTotalPhys));
            }
            libraries.FreeLibrary(kernel32);
        }
    }
    return ram;
}

}  // namespace fnd::memory
