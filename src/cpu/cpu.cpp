/*
 * Answers questions about the processor by combining CPUID, the SMBIOS tables, the registry,
 * Windows and timed loops. The CpuProbe methods choose their source by what the firmware tells and
 * by whether DetectOs reports NT. CPUDesc has to run before the clock methods if the divide loop
 * is to work, because it stores the processor class; in the same way IntSpeed stores the time that
 * TestTime returns. CpuInfo decodes CPUID once into state shared through the machine.
 */
#include "cpu/cpu.h"

#include <cstring>
#include <vector>

#include "cpu/clock.h"
#include "cpu/cpu_facts.h"
#include "cpu/cpuid_record.h"
#include "cpu/dhrystone.h"
#include "cpu/identify.h"
#include "cpu/load.h"
#include "frame/registry.h"
#include "platform/libraries.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/system_info.h"
#include "platform/types.h"
#include "smbios/smbios.h"

namespace fnd::cpu {

namespace {

constexpr const char* kCentralProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr const char* kCentralProcessorPath = "HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr const char* kMhzValue = "~MHz";
constexpr int kMaxProcessorRecords = 999;

// Without a system interface the result is a default SystemInfo, so callers need no null check of
// their own.
platform::SystemInfo SystemInformation(platform::Machine& machine) {
    platform::SystemInfo info;
    if (machine.system) machine.system->GetSystemInfo(&info);
    return info;
}

// The DWORD "~MHz" of the first processor under HKEY_LOCAL_MACHINE, 0 when missing.
std::uint32_t RegistryMhz(platform::Machine& machine) {
    std::uint32_t value = 0;
    RegGetDword(machine, platform::kHkeyLocalMachine, kCentralProcessorKey, kMhzValue, &value, 0);
    return value;
}

// Cores per package as Windows counts them (GetLogicalProcessorInformation): what a hybrid
// processor's own leaves do not tell. 0 where the entry point is missing or says nothing.
int SystemCoresPerPackage(platform::Machine& machine) {
    if (!machine.libraries || !machine.system) return 0;
    platform::Libraries& libraries = *machine.libraries;
    const platform::Handle kernel32 = libraries.LoadLibraryA(platform::kKernel32Library);
    if (kernel32 == 0) return 0;
    // Looked up at run time because old Windows versions do not export this function; with a proc
    // of 0 both counts stay 0.
    const platform::ProcAddress proc =
        libraries.GetProcAddress(kernel32, platform::kGetLogicalProcessorInformationName);
    std::vector<platform::LogicalProcessorRecord> records;
    int cores = 0, packages = 0;
    if (proc != 0 && machine.system->GetLogicalProcessorInformation(proc, &records)) {
        for (const platform::LogicalProcessorRecord& record : records) {
            if (record.relationship == platform::kRelationProcessorCore) ++cores;
            if (record.relationship == platform::kRelationProcessorPackage) ++packages;
        }
    }
    libraries.FreeLibrary(kernel32);
    // An average over the packages: 16 core records and 2 package records give 8. Without a
    // package record the divisor is 1, and without a core record the result is 0.
    return cores / (packages > 0 ? packages : 1);
}

}  // namespace

// Without a lookup function every field reads as absent, and callers go on as if the firmware had
// said nothing.
std::string CpuProbe::Lookup(const char* structure, int instance, const char* field) {
    return smbios_ ? smbios_(kit_, structure, instance, field) : std::string();
}

std::string CpuProbe::CPUDesc() {
    platform::Machine& machine = kit_.machine();
    const platform::SystemInfo info = SystemInformation(machine);
    const ProcessorName name = DescribeProcessor(info.dwProcessorType, ReadCpuidSnapshot(machine.processor));
    // MeasureMhz needs the class for its divide loop; until this method has run it is 0, and that
    // loop gives 0.
    processorClass_ = name.processorClass;
    return name.name;
}

std::string CpuProbe::CPUID() { return CpuidText(ReadCpuidSnapshot(kit_.machine().processor)); }

std::int16_t CpuProbe::nCPUs() {
    if (!kit_.DetectOs()) {
        int count = 0;
        for (int instance = 1; instance <= kMaxProcessorRecords; ++instance) {
            const std::string status = Lookup("Processor", instance, "Status");
            if (status.empty()) break;
            // A record with another status is passed over without ending the scan, so an empty
            // socket between two processors does not hide the second one.
            if (status == "Populated, Enabled") ++count;
        }
        if (count > 0) return static_cast<std::int16_t>(count);
    }
    // Reached on NT, and elsewhere when the firmware lists no enabled processor.
    return static_cast<std::int16_t>(SystemInformation(kit_.machine()).dwNumberOfProcessors);
}

std::int16_t CpuProbe::ClockFrequency() {
    std::int32_t mhz = 0;
    // The firmware's figure comes first; the registry is asked only on NT, and only when this text
    // is empty.
    const std::string speed = Lookup("Processor", 1, "Current Speed (MHz)");
    if (!speed.empty())
        mhz = LeadingNumber(speed.c_str());
    else if (kit_.DetectOs())
        mhz = static_cast<std::int32_t>(RegistryMhz(kit_.machine()));
    // A value from 0 to 10 is no usable clock and includes the case that no source answered, so
    // the clock is measured instead.
    if (static_cast<std::uint32_t>(mhz) <= 10) mhz = MeasureMhz(kit_, processorClass_);
    return static_cast<std::int16_t>(mhz);
}

std::int16_t CpuProbe::TestClockFrequency() { return static_cast<std::int16_t>(MeasureMhz(kit_, processorClass_)); }

std::int16_t CpuProbe::ExternalClock() {
    const std::string clock = Lookup("Processor", 1, "External Clock (MHz)");
    return static_cast<std::int16_t>(clock.empty() ? 0 : LeadingNumber(clock.c_str()));
}

float CpuProbe::IntSpeed() {
    const IntSpeedResult result = intSpeedRoutine_ ? MeasureIntSpeed(kit_, intSpeedRoutine_, intSpeedContext_)
                                                   : MeasureIntSpeed(kit_);
    // TestTime returns this value: 0 before the first IntSpeed call, afterwards the time of the
    // latest one.
    testTime_ = result.testTime;
    return result.score;
}

std::int16_t CpuProbe::CpuLoad() {
    platform::Machine& machine = kit_.machine();
    return static_cast<std::int16_t>(kit_.DetectOs() ? CpuLoadNt(machine) : CpuLoad9x(machine));
}

std::int16_t CpuProbe::L1Cache() { return CacheSize(kit_, smbios_, 1); }
std::int16_t CpuProbe::L2Cache() { return CacheSize(kit_, smbios_, 2); }

std::string CpuProbe::CpuInfo(const char* item) {
    platform::Machine& machine = kit_.machine();
    // The item's name decides between two shared states, the decoded facts and the CPUID record.
    // Each has its own lock, so building one does not hold up callers of the other.
    if (IsCpuFactItem(item)) {
        CpuFactsState& facts = machine.Shared<CpuFactsState>();
        {
            // Built once, as the record below.
            platform::CriticalSectionGuard guard(machine.SharedLock<CpuFactsState>());
            if (!facts.built) {
                facts.facts = DecodeCpuFacts(ReadCpuidLeaves(machine.processor));
                // DecodeCpuFacts can leave the cores of a hybrid processor at 0, and Windows then
                // supplies them. This happens before built is set, so no caller gets the
                // unfinished count.
                if (facts.facts.hybrid && facts.facts.cores == 0) facts.facts.cores = SystemCoresPerPackage(machine);
                facts.built = true;
            }
        }
        // Read after the lock is released: passing through the guard has ensured that the build is
        // done, and the facts are not written again.
        return CpuFactItem(facts.facts, item);
    }
    CpuIdRecordState& state = machine.Shared<CpuIdRecordState>();
    {
        // Built once; callers that come meanwhile wait, and nothing changes it afterwards.
        platform::CriticalSectionGuard guard(machine.SharedLock<CpuIdRecordState>());
        if (!state.built) {
            state.record = BuildCpuIdRecord(machine.processor);
            state.built = true;
        }
    }
    return CpuInfoItem(state.record, machine.processor, item);
}

std::int16_t CacheSize(ProbeKit& kit, SmbiosLookup smbios, int instance) {
    if (!smbios) return 0;
    const std::string installed = smbios(kit, "Cache", instance, "Installed Size");
    if (installed.empty()) return 0;
    // 32-bit arithmetic that wraps, as the 16-bit result does.
    auto size = static_cast<std::uint32_t>(LeadingNumber(installed.c_str()));
    // The text carries its unit: for 2 MB LeadingNumber gives 2, and the factor makes it 2048 KB.
    if (installed.find("MB") != std::string::npos) size *= 1024u;
    const std::string configuration = smbios(kit, "Cache", instance, "Cache Configuration");
    // A missing configuration leaves the size positive. A text without Enabled negates it: 512
    // becomes 0xFFFFFE00, whose low 16 bits, 0xFE00, read as -512.
    if (!configuration.empty() && configuration.find("Enabled") == std::string::npos) size = 0u - size;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(size & 0xFFFFu));
}

bool IsFastProcessor(ProbeKit& kit, SmbiosLookup smbios) {
    std::int32_t mhz = 0;
    if (kit.DetectOs()) {
        std::uint32_t value = 0;
        kit.ReadRegPathLength(kCentralProcessorPath, kMhzValue, &value, sizeof value);
        mhz = static_cast<std::int32_t>(value);
    } else if (smbios) {
        const std::string speed = smbios(kit, "Processor", 1, "Current Speed (MHz)");
        if (!speed.empty()) mhz = LeadingNumber(speed.c_str());
    }
    // Strictly above, so 1000 itself does not count as fast, nor does a clock that stayed 0
    // because nothing reported it.
    return mhz > 1000;
}

SmbiosLookup DefaultSmbiosLookup() { return &SmbiosQuery; }

}  // namespace fnd::cpu
