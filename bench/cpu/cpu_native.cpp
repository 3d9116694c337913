// The processor decoders and the integer benchmark, natively on this host.
//
//   fnd_cpu_native decode      the names, signature and record items from this processor
//   fnd_cpu_native tsc         the time-stamp counter frequency: the kernel's, and measured
//   fnd_cpu_native dhrystone   the integer benchmark score of the same Dhrystone code
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/cpu/host_processor.h"
#include "cpu/cpu_facts.h"
#include "cpu/cpuid_record.h"
#include "cpu/dhrystone.h"
#include "cpu/identify.h"

namespace {

using fnd::bench::HostProcessor;

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

int Decode(std::uint32_t systemType) {
    HostProcessor cpu;
    const auto snapshot = fnd::cpu::ReadCpuidSnapshot(&cpu);
    const auto name = fnd::cpu::DescribeProcessor(systemType, snapshot);
    std::printf("CPUDesc=%s\n", name.name.c_str());
    std::printf("CPUID=%s\n", fnd::cpu::CpuidText(snapshot).c_str());
    const fnd::cpu::CpuIdRecord record = fnd::cpu::BuildCpuIdRecord(&cpu);
    for (const char* item : {"FullName", "L1Cache", "L2Cache", "L3Cache", "Cpuid1"})
        std::printf("CpuInfo.%s=%s\n", item, fnd::cpu::CpuInfoItem(record, &cpu, item).c_str());
    const fnd::cpu::CpuFacts facts = fnd::cpu::DecodeCpuFacts(fnd::cpu::ReadCpuidLeaves(&cpu));
    for (const char* item : {"Brand", "Family", "Model", "Stepping", "Cores", "Threads", "CacheL1Data", "CacheL1Code",
                             "CacheL2", "CacheL3", "Hypervisor", "Features"})
        std::printf("CpuInfo.%s=%s\n", item, fnd::cpu::CpuFactItem(facts, item).c_str());
    return 0;
}

// The kernel's TSC calibration from its log ("tsc: Refined TSC clocksource calibration: X MHz"
// is preferred over "tsc: Detected X MHz"); 0 when the log cannot be read.
double KernelTscMhz() {
    FILE* log = popen("dmesg 2>/dev/null", "r");
    if (!log) return 0.0;
    char line[512];
    double detected = 0.0, refined = 0.0;
    while (std::fgets(line, sizeof line, log)) {
        const char* p = std::strstr(line, "tsc: Refined TSC clocksource calibration: ");
        if (p) std::sscanf(p + std::strlen("tsc: Refined TSC clocksource calibration: "), "%lf", &refined);
        p = std::strstr(line, "tsc: Detected ");
        if (p) std::sscanf(p + std::strlen("tsc: Detected "), "%lf", &detected);
    }
    pclose(log);
    return refined > 0.0 ? refined : detected;
}

int Tsc() {
    HostProcessor cpu;
    const double kernel = KernelTscMhz();
    if (kernel > 0.0) std::printf("tsc.kernel=%.3f\n", kernel);
    const double t0 = Now();
    const std::uint64_t c0 = cpu.ReadTimeStampCounter();
    timespec wait{1, 0};
    nanosleep(&wait, nullptr);
    const std::uint64_t c1 = cpu.ReadTimeStampCounter();
    const double t1 = Now();
    std::printf("tsc.measured=%.3f\n", (c1 - c0) / (t1 - t0) * 1e-6);
    return 0;
}

// The component's scoring: ten runs when a run is under a second, 2000 / seconds per run.
// Timed as the component times IntSpeed, each run after a yield of the time slice (as
// fnd_dhrystone32 does).
int Dhrystone() {
    double total = 0.0;
    int runs = 0;
    do {
        sched_yield();
        const double t0 = Now();
        fnd::cpu::DhrystoneRun(nullptr);
        total += Now() - t0;
        ++runs;
    } while (runs < 10 && total / runs < 1.0);
    std::printf("IntSpeed.native=%.1f\n", 2000.0 / (total / runs));
    std::printf("TestTime.native=%.6f\n", total);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "decode";
    if (mode == "decode") return Decode(argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 586);
    if (mode == "tsc") return Tsc();
    if (mode == "dhrystone") return Dhrystone();
    std::fprintf(stderr, "usage: %s decode [processor type] | tsc | dhrystone\n", argv[0]);
    return 2;
}
