// The processor facts' item texts through CpuInfo, beside the record's specified items, on a
// simulated virtual machine of today (a Zen 3 part under KVM).
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cpu_facts.h"
#include "cpu_machine.h"

namespace fnd::cpu::test {
namespace {

std::uint32_t Word(const char* four) {
    std::uint32_t w = 0;
    std::memcpy(&w, four, 4);
    return w;
}

struct Object {
    explicit Object(CpuMachine& m) : kit(m.machine), cpu(kit, &test::ScriptedLookup) {}
    ProbeKit kit;
    CpuProbe cpu;
};

// Leaves 0x80000002..4 holding a 48-byte brand text.
void Brand(fake::FakeProcessor& p, const char* text) {
    char brand[48] = {};
    std::strncpy(brand, text, sizeof brand);
    for (int i = 0; i < 3; ++i)
        p.Leaf(0x80000002u + i, Word(brand + 16 * i), Word(brand + 16 * i + 4), Word(brand + 16 * i + 8),
               Word(brand + 16 * i + 12));
}

struct Fixture {
    Fixture() {
        // Family 0x19 model 0x21 stepping 0, 8 cores and 16 threads, SSE..AVX2, a hypervisor.
        m.processor.Vendor("AuthenticAMD", 0x10)
            .Signature(0x00A20F10, 0x00100800, 0)
            .Leaf(0x80000000u, 0x80000021u, 0, 0, 0)
            .Leaf(0x80000001u, 0x00A20F10, 0, (1u << 22) | (1u << 2), (1u << 29) | (1u << 20))
            .Leaf(0x80000008u, 0, 0, 15, 0)
            .Leaf(0x8000001Eu, 0, 0x0100, 0, 0)
            .Leaf(0x40000000u, 0x40000001u, Word("KVMK"), Word("VMKV"), Word("M\0\0\0"));
        m.processor.leaves[1].ecx = (1u << 31) | (1u << 28) | (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20);
        m.processor.leaves[1].edx = (1u << 25) | (1u << 26);
        m.processor.Leaf(7, 0, (1u << 5) | (1u << 3), 0, 0);
        // 0x8000001D: 32 KB L1 data, 32 KB L1 code, 512 KB L2, 32 MB L3.
        m.processor.Leaf(0x8000001Du, 0x121, 0x01C0003F, 63, 0);
        m.processor.subleaves[{0x8000001Du, 1}] = {0x122, 0x01C0003F, 63, 0};
        m.processor.subleaves[{0x8000001Du, 2}] = {0x143, 0x01C0003F, 1023, 0};
        m.processor.subleaves[{0x8000001Du, 3}] = {0x163, 0x03C0003F, 32767, 0};
        Brand(m.processor, "  AMD EPYC 7763 64-Core Processor       ");
    }
    CpuMachine m;
};

TEST(CpuFacts, ItemsOfAVirtualMachineOfToday) {
    Fixture f;
    Object o(f.m);
    const struct {
        const char* item;
        const char* answer;
    } cases[] = {
        {"Brand", "AMD EPYC 7763 64-Core Processor"},
        {"Family", "25"},
        {"Model", "33"},
        {"Stepping", "0"},
        {"Cores", "8"},
        {"Threads", "16"},
        {"CacheL1Data", "32 KB"},
        {"CacheL1Code", "32 KB"},
        {"CacheL2", "512 KB"},
        {"CacheL3", "32768 KB"},
        {"Hypervisor", "KVMKVMKVM"},
        {"Features", "sse sse2 pni ssse3 sse4_1 sse4_2 avx avx2 bmi1 lm nx svm"},
        // The specified items answer as before, beside them; names are exact.
        {"FullName", "AMD #a20f10"},
        {"L1Cache", ""},
        {"brand", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(o.cpu.CpuInfo(c.item), c.answer) << c.item;
}

TEST(CpuFacts, WhatAnOldProcessorDoesNotTellIsEmpty) {
    CpuMachine m;  // an Intel family 6 processor of 1998: leaves 0 to 2 only
    Object o(m);
    for (const char* item : {"Brand", "CacheL1Data", "CacheL2", "CacheL3", "Hypervisor", "Features"})
        EXPECT_EQ(o.cpu.CpuInfo(item), "") << item;
    EXPECT_EQ(o.cpu.CpuInfo("Family"), "6");
    EXPECT_EQ(o.cpu.CpuInfo("Model"), "5");
    EXPECT_EQ(o.cpu.CpuInfo("Stepping"), "2");
    EXPECT_EQ(o.cpu.CpuInfo("Cores"), "1");
    EXPECT_EQ(o.cpu.CpuInfo("Threads"), "1");

    m.processor.hasCpuid = false;
    m.machine.ForgetProcessState();
    Object none(m);
    for (const char* item : {"Family", "Model", "Stepping", "Cores", "Threads"}) EXPECT_EQ(none.cpu.CpuInfo(item), "") << item;
}

TEST(CpuFacts, HypervisorBitWithoutSignatureAndHybridCores) {
    Fixture f;
    f.m.processor.leaves.erase(0x40000000u);
    Object o(f.m);
    EXPECT_EQ(o.cpu.CpuInfo("Hypervisor"), "unnamed");

    // A hybrid Intel part: the topology leaf counts 24 threads; one processor's leaves do not
    // tell how many cores of each type there are.
    CpuidLeaves leaves;
    leaves.Set(0, 0, {0x20, Word("Genu"), Word("ntel"), Word("ineI")});
    leaves.Set(1, 0, {0x00090672, 0x00800800, 0, 1u << 28});
    leaves.Set(7, 0, {0, 0, 0, 1u << 15});
    leaves.Set(0x1F, 0, {1, 2, 0x100, 0});
    leaves.Set(0x1F, 1, {7, 24, 0x201, 0});
    leaves.Set(0x1F, 2, {0, 0, 2, 0});
    const CpuFacts facts = DecodeCpuFacts(leaves);
    EXPECT_TRUE(facts.hybrid);
    EXPECT_EQ(CpuFactItem(facts, "Threads"), "24");
    EXPECT_EQ(CpuFactItem(facts, "Family"), "6");
    EXPECT_EQ(CpuFactItem(facts, "Model"), "151");
}

// A hybrid part (8 cores with two threads, 8 with one): its leaves count 24 threads; Windows
// counts the 16 cores.
TEST(CpuFacts, HybridCoresAsWindowsCountsThem) {
    CpuMachine m;
    m.processor.Vendor("GenuineIntel", 0x20).Signature(0x00090672, 0x00800800, 0);
    m.processor.leaves[1].edx = 1u << 28;
    m.processor.Leaf(7, 0, 0, 0, 1u << 15).Leaf(0x1F, 1, 2, 0x100, 0);
    m.processor.subleaves[{0x1F, 1}] = {7, 24, 0x201, 0};
    {
        Object o(m);
        EXPECT_EQ(o.cpu.CpuInfo("Threads"), "24");
        EXPECT_EQ(o.cpu.CpuInfo("Cores"), "") << "no kernel32 entry point: not told";
    }
    m.machine.ForgetProcessState();
    m.libraries.AddModule("kernel32.dll", {"GetLogicalProcessorInformation"});
    for (int core = 0; core < 16; ++core)
        m.system.logicalProcessors.push_back({core < 8 ? 3u << (2 * core) : 1u << (core + 8), 0});
    m.system.logicalProcessors.push_back({0xFFFFFF, 3});
    m.system.logicalProcessors.push_back({0xFFFFFF, 2});  // a cache record counts nothing
    Object o(m);
    EXPECT_EQ(o.cpu.CpuInfo("Cores"), "16");
    EXPECT_EQ(o.cpu.CpuInfo("Threads"), "24");
    EXPECT_EQ(m.libraries.OpenLoads(), 0);
}

}  // namespace
}  // namespace fnd::cpu::test
