// The cpu members that read the firmware tables, through the real SMBIOS query over crafted
// tables on both families.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "sim/fake_processor.h"
#include "unit/cpu/cpu_machine.h"
#include "unit/smbios/smbios_support.h"

namespace fnd::test {
namespace {

// A processor record: external clock, current speed, status byte.
Bytes Processor(std::uint16_t handle, std::uint16_t externalMhz, std::uint16_t currentMhz, std::uint8_t status) {
    // Both speeds are stored low byte first: 1400 MHz is 0x0578, so 0x78 goes to offset 0x16 and
    // 0x05 to 0x17. The casts drop the high bits on purpose.
    return Structure(4, handle,
                     Formatted(0x20, {{0x04, 1}, {0x12, static_cast<std::uint8_t>(externalMhz)},
                                      {0x13, static_cast<std::uint8_t>(externalMhz >> 8)},
                                      {0x16, static_cast<std::uint8_t>(currentMhz)},
                                      {0x17, static_cast<std::uint8_t>(currentMhz >> 8)}, {0x18, status}}),
                     {"CPU " + std::to_string(handle)});
}

// A cache record: configuration word and installed size word.
Bytes Cache(std::uint16_t handle, std::uint16_t configuration, std::uint16_t installed) {
    return Structure(7, handle,
                     Formatted(0x13, {{0x04, 1}, {0x05, static_cast<std::uint8_t>(configuration)},
                                      {0x06, static_cast<std::uint8_t>(configuration >> 8)},
                                      {0x09, static_cast<std::uint8_t>(installed)},
                                      {0x0A, static_cast<std::uint8_t>(installed >> 8)}}),
                     {"Cache " + std::to_string(handle)});
}

// Bit 6 marks the socket as populated and the low three bits hold the state, so the two values
// differ only there: 1 for enabled, 2 for disabled by the user.
constexpr std::uint8_t kPopulatedEnabled = 0x41;
constexpr std::uint8_t kPopulatedDisabledByUser = 0x42;
// The low three bits hold the level minus one, bits 5 and 6 the location, bit 7 the enabled state
// and bits 8 and 9 the write mode. Thus 0x0121 has level bits 1 (level 2) and bit 7 clear.
constexpr std::uint16_t kL1Enabled = 0x0180;   // level 1, internal, write-back, enabled
constexpr std::uint16_t kL2Disabled = 0x0121;  // level 2, external, write-back, disabled

struct Machine {
    explicit Machine(std::uint32_t version) : f(version) {
        f.machine.processor = &cpu.processor;
        f.machine.system = &cpu.system;
        f.machine.timing = &cpu.time;
        f.machine.threads = &cpu.threads;
        f.machine.ui = &cpu.ui;
        f.machine.registry = &cpu.registry;
        // Differs from the number of processor records in each test, so the expected count shows
        // which source answered.
        cpu.system.info.dwNumberOfProcessors = 4;
        // 9,000,000,000 counts over three seconds make 3000 MHz, a clock no record here claims, so
        // a measured result can't pass for a firmware one.
        cpu.GiveTsc(9000000000ull);
    }
    // Must stay declared before f, whose machine holds pointers into it: members are built in this
    // order and destroyed in reverse.
    cpu::test::CpuMachine cpu;
    FirmwareMachine f;
};

TEST(CpuFirmwareFields, Windows98) {
    Machine m(kWindows98);
    m.f.FirmwareHolds(Concat({Processor(0x10, 133, 1400, kPopulatedEnabled),
                              Processor(0x11, 133, 1400, kPopulatedDisabledByUser), Cache(0x20, kL1Enabled, 32),
                              Cache(0x21, kL2Disabled, 512), EndOfTable()}));
    cpu::CpuProbe probe(m.f.kit);
    EXPECT_EQ(probe.nCPUs(), 1);
    EXPECT_EQ(probe.ClockFrequency(), 1400);
    EXPECT_EQ(m.cpu.processor.tscReads, 0) << "the firmware's clock is taken without measuring";
    EXPECT_EQ(probe.ExternalClock(), 133);
    EXPECT_EQ(probe.L1Cache(), 32);
    // The negative sign marks a cache that is installed but disabled; its size is kept.
    EXPECT_EQ(probe.L2Cache(), -512);
    EXPECT_TRUE(cpu::IsFastProcessor(m.f.kit));
}

TEST(CpuFirmwareFields, WithoutProcessorRecordsTheCountIsGetSystemInfos) {
    Machine m(kWindows98);
    m.f.FirmwareHolds(Concat({Cache(0x20, kL1Enabled, 0), EndOfTable()}));
    cpu::CpuProbe probe(m.f.kit);
    EXPECT_EQ(probe.nCPUs(), 4);
    EXPECT_EQ(probe.L1Cache(), 0);  // "None Installed"
    EXPECT_EQ(probe.L2Cache(), 0);  // no second record
    EXPECT_EQ(probe.ClockFrequency(), 3000);  // measured
}

TEST(CpuFirmwareFields, WindowsXp) {
    Machine m(kWindowsXp);
    // In 0x8010 bit 15 selects units of 64 KB instead of 1 KB, and the remaining bits give the
    // count, 0x10.
    m.f.FirmwareHolds(Concat({Processor(0x10, 100, 2400, kPopulatedEnabled),
                              Processor(0x11, 100, 2400, kPopulatedEnabled), Cache(0x20, kL1Enabled, 0x8010),
                              EndOfTable()}));
    cpu::CpuProbe probe(m.f.kit);
    EXPECT_EQ(probe.nCPUs(), 4);  // NT: GetSystemInfo
    EXPECT_EQ(probe.ClockFrequency(), 2400);
    EXPECT_EQ(probe.ExternalClock(), 100);
    EXPECT_EQ(probe.L1Cache(), 1024);  // 16 units of 64 KB
}

}  // namespace
}  // namespace fnd::test
