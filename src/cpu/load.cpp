/*
 * Measures the current processor load in one of two ways: through the PDH library, loaded on
 * demand, or through the performance data that Windows 9x publishes in the registry. Both block
 * the caller for about two seconds, since the load is measured over an interval. The PDH path
 * reports failures as distinct kLoad codes, while the registry path answers 0, which looks the
 * same as an idle processor.
 */
#include "cpu/load.h"

#include "platform/libraries.h"
#include "platform/pdh.h"
#include "platform/registry.h"
#include "platform/timing.h"
#include "platform/types.h"

namespace fnd::cpu {

namespace {

// Addresses inside the loaded library, usable only until CpuLoadNt frees it.
struct PdhEntryPoints {
    platform::ProcAddress openQuery = 0;
    platform::ProcAddress addCounter = 0;
    platform::ProcAddress closeQuery = 0;
    platform::ProcAddress collectQueryData = 0;
    platform::ProcAddress getFormattedCounterValue = 0;
};

// Needs machine.pdh, machine.timing and all five addresses to be set; CpuLoadNt checks the first
// and the last.
std::int32_t SampleLoad(platform::Machine& machine, const PdhEntryPoints& pdh) {
    platform::Pdh& calls = *machine.pdh;
    platform::Handle query = 0;
    if (calls.PdhOpenQueryA(pdh.openQuery, nullptr, 0, &query) != platform::kErrorSuccess)
        return kLoadOpenQueryFailed;
    platform::Handle counter = 0;
    if (calls.PdhAddCounterA(pdh.addCounter, query, kProcessorTimeCounter, 0, &counter) != platform::kErrorSuccess) {
        calls.PdhCloseQuery(pdh.closeQuery, query);
        return kLoadAddCounterFailed;
    }
    // A load percentage is worked out from two collections, so the first only sets a starting
    // point. The value formatted below comes from the latest two and covers roughly the last
    // second.
    calls.PdhCollectQueryData(pdh.collectQueryData, query);
    machine.timing->Sleep(1000);
    calls.PdhCollectQueryData(pdh.collectQueryData, query);
    machine.timing->Sleep(1000);
    calls.PdhCollectQueryData(pdh.collectQueryData, query);
    platform::PdhFmtCounterValue value;
    std::int32_t result = kLoadNoValue;
    if (calls.PdhGetFormattedCounterValue(pdh.getFormattedCounterValue, counter, platform::kPdhFmtLong, nullptr,
                                          &value) == platform::kErrorSuccess)
        result = value.longValue;
    // Closing the query also releases its counter, so the counter needs no call of its own.
    calls.PdhCloseQuery(pdh.closeQuery, query);
    return result;
}

// Reads a value of at most four bytes into `out` (left as it is when the read fails).
bool ReadSmallValue(platform::Registry& registry, platform::Handle key, const char* name, std::uint32_t* out) {
    // In: the room available, so a longer value makes the read fail instead of overrunning `out`.
    // Out: the bytes stored.
    std::uint32_t size = sizeof *out;
    return registry.RegQueryValueExA(key, name, nullptr, reinterpret_cast<std::uint8_t*>(out), &size) ==
           platform::kErrorSuccess;
}

// The key is zero after any failure, which lets CpuLoad9x use a non-zero handle as the sign that a
// key must be closed.
bool Open(platform::Registry& registry, const char* subkey, platform::Handle* key) {
    *key = 0;
    if (registry.RegOpenKeyExA(platform::kHkeyDynData, subkey, platform::kKeyRead, key) == platform::kErrorSuccess)
        return true;
    *key = 0;
    return false;
}

}  // namespace

std::int32_t CpuLoadNt(platform::Machine& machine) {
    platform::Libraries* libraries = machine.libraries;
    if (!libraries) return kLoadNoLibrary;
    const platform::Handle module = libraries->LoadLibraryA(platform::kPdhLibrary);
    if (!module) return kLoadNoLibrary;
    PdhEntryPoints pdh;
    pdh.openQuery = libraries->GetProcAddress(module, "PdhOpenQueryA");
    pdh.addCounter = libraries->GetProcAddress(module, "PdhAddCounterA");
    pdh.closeQuery = libraries->GetProcAddress(module, "PdhCloseQuery");
    pdh.collectQueryData = libraries->GetProcAddress(module, "PdhCollectQueryData");
    pdh.getFormattedCounterValue = libraries->GetProcAddress(module, "PdhGetFormattedCounterValue");
    std::int32_t result = kLoadNoEntryPoint;
    // Everything is checked before the first PDH call; if anything is absent, the result stays
    // kLoadNoEntryPoint and the library is still freed.
    if (pdh.openQuery && pdh.addCounter && pdh.closeQuery && pdh.collectQueryData && pdh.getFormattedCounterValue &&
        machine.pdh)
        result = SampleLoad(machine, pdh);
    libraries->FreeLibrary(module);
    return result;
}

std::int32_t CpuLoad9x(platform::Machine& machine) {
    std::uint32_t result = 0;
    if (!machine.registry) return 0;
    platform::Registry& registry = *machine.registry;
    platform::Handle statData = 0, startSrv = 0, stopSrv = 0, startStat = 0;
    const bool haveStatData = Open(registry, "PerfStats\\StatData", &statData);
    const bool haveStartSrv = Open(registry, "PerfStats\\StartSrv", &startSrv);
    const bool haveStopSrv = Open(registry, "PerfStats\\StopSrv", &stopSrv);
    // The stop key must be open before anything is started, so that the data server can be stopped
    // again.
    if (haveStatData && haveStartSrv && haveStopSrv) {
        std::uint32_t scratch = 0;
        // On Windows 9x, reading a value under the start keys is what switches the server and then
        // the counter on; the value itself goes to scratch. The && chain keeps that order and ends
        // at the first failure.
        if (ReadSmallValue(registry, startSrv, "KERNEL", &scratch) &&
            Open(registry, "PerfStats\\StartStat", &startStat) &&
            ReadSmallValue(registry, startStat, "KERNEL\\CPUUsage", &scratch)) {
            machine.timing->Sleep(1000);
            // This first reading is normally replaced by the one 1.2 seconds later, but stays as
            // the answer if that later read fails.
            ReadSmallValue(registry, statData, "KERNEL\\CPUUsage", &result);
            machine.timing->Sleep(1200);
            ReadSmallValue(registry, statData, "KERNEL\\CPUUsage", &result);
        }
    }
    if (statData) registry.RegCloseKey(statData);
    if (startSrv) registry.RegCloseKey(startSrv);
    if (startStat) registry.RegCloseKey(startStat);
    // Reading under StopSrv is the stop request, so it has to come before the key is closed. It is
    // made whenever the key opened, even if starting failed.
    if (stopSrv) {
        std::uint32_t scratch = 0;
        ReadSmallValue(registry, stopSrv, "KERNEL", &scratch);
        registry.RegCloseKey(stopSrv);
    }
    return static_cast<std::int32_t>(result);
}

}  // namespace fnd::cpu
