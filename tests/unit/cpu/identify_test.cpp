// The two processor decoders over one table of processors: the name decision tree with its
// processor class, and the table-driven record behind CpuInfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cpu/cpuid_record.h"
#include "cpu/identify.h"
#include "sim/fake_processor.h"

namespace fnd::cpu {
namespace {

using platform::CpuidRegisters;

// One CPUID answer: the leaf number and the four registers in the order EAX, EBX, ECX, EDX. It
// stays an aggregate so that the helpers below and the table rows can build it with braces.
struct Leaf {
    std::uint32_t leaf;
    CpuidRegisters regs;
};

// One row of the table. The members up to more are input for the simulated processor and the rest
// are expected results. Rows are filled by position, so a member added or moved here shifts the
// meaning of every row below it.
struct ProcessorCase {
    const char* label;
    // Goes straight to DescribeProcessor and never into the simulated processor, so the record
    // cannot depend on it. That shows in the 386 row without CPUID, where cpuDesc is "386" but
    // fullName is still " 486".
    std::uint32_t systemType;  // GetSystemInfo's dwProcessorType
    // When false, Build stops before it loads anything, and the vendor, leaf and signature columns
    // of the row have no effect.
    bool cpuid;
    // Twelve characters, as leaf 0 returns them in three registers. Padding counts, which is why
    // the UMC text ends with a space.
    const char* vendor;
    // Also decides what Build loads: below 1 the signature and brand byte are left out, below 2
    // the leaf 2 words are.
    std::uint32_t maxLeaf;
    // EAX of leaf 1: stepping in bits 0-3, model in bits 4-7, family in bits 8-11, type in bits
    // 12-13. So 0x1532 is type 1, family 5, model 3, stepping 2, and the type is what turns "Intel
    // Pentium" into "Intel Pentium OD".
    std::uint32_t signature;
    // The same brand value can name different processors, depending on the signature: brand 3 is a
    // Pentium III Xeon with 0x681 but a Celeron with 0x6B1, and brand 11 is a Xeon MP with 0xF12
    // but a Xeon with 0xF24 in cpuDesc.
    std::uint32_t ebx;  // of leaf 1: the brand byte
    // EAX, EBX, ECX and EDX of leaf 2, one descriptor per byte. The low byte of EAX is no
    // descriptor but the number of times the leaf has to be read, 1 in the rows that fill it.
    std::array<std::uint32_t, 4> leaf2;
    std::vector<Leaf> more;  // extended leaves
    const char* cpuDesc;
    // Follows its own rules beside the name: signatures 0x562 and 0x570 share one cpuDesc but give
    // 9 and 10. For a vendor outside the tables it follows systemType, 1 for a 386 and 2 for a
    // 586.
    int processorClass;
    // Comes from the record and may disagree with cpuDesc, as for 0x633, "Intel Pentium II with
    // MMX" against "Intel Pentium". When no model row matches, the text is the vendor, a # and the
    // signature in lower-case hex without padding, such as "Intel #6d8".
    const char* fullName;
    // In the three cache texts an empty string means that no size was decoded. This differs from
    // "0KB unified", which the descriptor byte 0x40 produces.
    const char* l1;
    const char* l2;
    const char* l3;
};

// Second-level cache descriptors (EDX of leaf 2): 16 KB code and data, and one more byte.
constexpr std::array<std::uint32_t, 4> Descriptors(std::uint8_t last) {
    // The low byte of the constant is zero, so the OR places last there unchanged:
    // Descriptors(0x43) gives EDX 0x0C040843, which the rows expect to read as 512 KB. Bytes 0x41
    // to 0x45 stand for 128, 256, 512, 1024 and 2048 KB.
    return {0x03020101, 0, 0, 0x0C040800u | last};
}
// Mostly a filler for rows whose max leaf is below 2, where Build ignores it. Only the Intel model
// 13 row really loads the zeros, and its three cache texts are empty.
constexpr std::array<std::uint32_t, 4> kNoLeaf2 = {0, 0, 0, 0};
// A Pentium 4: 8 KB data (0x66), 256 KB second level (0x7A) and the no-cache byte 0x40.
constexpr std::array<std::uint32_t, 4> kP4Leaf2 = {0x665B5001, 0, 0, 0x007A7040};

// EAX of leaf 0x80000000 names the highest extended leaf. The Athlon row reports 0x80000004 and
// still expects the sizes from leaves 0x80000005 and 0x80000006, so the record does not hold those
// two back by this limit.
Leaf MaxExtended(std::uint32_t max) { return {0x80000000u, {max, 0, 0, 0}}; }
// The size in KB is the top byte of ECX for data and of EDX for code, so 64 gives 0x40020140 and
// values above 255 do not fit. The arguments put data first, while the L1 text puts code first.
Leaf AmdL1(std::uint32_t dataKb, std::uint32_t codeKb) { return {0x80000005u, {0, 0, dataKb << 24 | 0x20140, codeKb << 24 | 0x20140}}; }
// The size in KB is the upper half of ECX: 512 gives 0x02008140. A value of 1 gives 0x00018140,
// which the record reports as 64 KB for signature 0x630.
Leaf AmdL2(std::uint32_t kb) { return {0x80000006u, {0, 0, kb << 16 | 0x8140, 0}}; }
// The number is in EBX. 0x42C and 0x12C differ only in the top digit, and with it the name changes
// from "AMD Opteron 244" to "AMD Opteron ?44": the last two digits are still decoded when the
// series is not known.
Leaf AmdBrandNumber(std::uint32_t number) { return {0x80000001u, {0, number, 0, 0}}; }
// Decides the trailing M of fullName: the rows with 0x6 and 0x2 get it, the row with 0x1 does not.
// The name from DescribeProcessor stays the same, as the two rows with signature 0x662 show.
Leaf AmdPower(std::uint32_t edx) { return {0x80000007u, {0, 0, 0, edx}}; }

const char* const kL1_16_16 = "16KB code, 16KB data";
const char* const kL1_64_64 = "64KB code, 64KB data";
// The Pentium 4 descriptors give a data size but no code size. One known size is enough for a
// text, and the unknown one prints as 0KB.
const char* const kP4L1 = "0KB code, 8KB data";

// Neighbouring rows often change a single input, so a failing row points at one branch. With
// signature 0x652, for instance, the second-level byte alone moves cpuDesc from Celeron (0x40) to
// Pentium II (0x43) and Pentium II Xeon (0x44). The row with both 0x40 and 0x44 pins the mix:
// cpuDesc says Celeron, while the record puts 1024 KB in L2 and 0 KB in L3.
const std::vector<ProcessorCase> kProcessors = {
    // label, type, cpuid, vendor, max leaf, signature, ebx, leaf 2, more,
    //   CPUDesc, class, FullName, L1, L2, L3
    {"no CPUID", 486, false, "", 0, 0, 0, kNoLeaf2, {}, "486", 2, " 486", "", "", ""},
    {"no CPUID on a 386", 386, false, "", 0, 0, 0, kNoLeaf2, {}, "386", 1, " 486", "", "", ""},
    {"max leaf 0", 586, true, "GenuineIntel", 0, 0, 0, kNoLeaf2, {}, "Intel F0bM0aS0dBad", 2, "Intel #0", "", "", ""},
    {"Intel 486 DX2", 486, true, "GenuineIntel", 1, 0x430, 0, kNoLeaf2, {}, "Intel 486DX2", 2, "Intel 486", "", "", ""},
    {"Intel 486 DX4", 486, true, "GenuineIntel", 1, 0x480, 0, kNoLeaf2, {}, "Intel 486DX4", 2, "Intel 486", "", "", ""},
    {"Intel 486 model 9", 486, true, "GenuineIntel", 1, 0x490, 0, kNoLeaf2, {}, "Intel 486", 2, "Intel 486", "", "", ""},
    {"Intel Pentium", 586, true, "GenuineIntel", 1, 0x52C, 0, kNoLeaf2, {}, "Intel Pentium", 4, "Intel Pentium", "", "", ""},
    {"Intel Pentium OverDrive", 586, true, "GenuineIntel", 1, 0x1532, 0, kNoLeaf2, {}, "Intel Pentium OD", 4, "Intel Pentium OD", "", "", ""},
    {"Intel Pentium model 4", 586, true, "GenuineIntel", 1, 0x543, 0, kNoLeaf2, {}, "Intel Pentium OD", 4, "Intel Pentium", "", "", ""},
    {"Intel Pentium Pro", 586, true, "GenuineIntel", 2, 0x619, 0, {0x03020101, 0, 0, 0x06040A42}, {},
     "Intel Pentium Pro", 5, "Intel Pentium Pro", "8KB code, 8KB data", "256KB unified", ""},
    {"Intel Pentium II model 3", 586, true, "GenuineIntel", 2, 0x633, 0, Descriptors(0x43), {},
     "Intel Pentium II with MMX", 5, "Intel Pentium", kL1_16_16, "512KB unified", ""},
    {"Intel Pentium II model 5", 586, true, "GenuineIntel", 2, 0x652, 0, Descriptors(0x43), {},
     "Intel Pentium II with MMX", 5, "Intel Pentium II", kL1_16_16, "512KB unified", ""},
    {"Intel Celeron without second-level cache", 586, true, "GenuineIntel", 2, 0x652, 0, Descriptors(0x40), {},
     "Intel Celeron", 5, "Intel Celeron", kL1_16_16, "0KB unified", ""},
    {"Intel Pentium II Xeon", 586, true, "GenuineIntel", 2, 0x652, 0, Descriptors(0x44), {},
     "Intel Pentium II Xeon", 5, "Intel Pentium II", kL1_16_16, "1024KB unified", ""},
    {"Intel Celeron A", 586, true, "GenuineIntel", 2, 0x660, 0, Descriptors(0x41), {},
     "Intel Celeron A", 5, "Intel Celeron", kL1_16_16, "128KB unified", ""},
    {"Intel mobile Pentium II", 586, true, "GenuineIntel", 2, 0x66A, 0, Descriptors(0x42), {},
     "Mobile Intel Pentium II or Celeron", 5, "Intel Celeron", kL1_16_16, "256KB unified", ""},
    {"Intel Pentium III model 7", 586, true, "GenuineIntel", 2, 0x673, 0, Descriptors(0x43), {},
     "Intel Pentium III", 11, "Intel Pentium III", kL1_16_16, "512KB unified", ""},
    {"Intel Pentium III Xeon model 7", 586, true, "GenuineIntel", 2, 0x673, 0, Descriptors(0x45), {},
     "Intel Pentium III Xeon", 11, "Intel Pentium III", kL1_16_16, "2048KB unified", ""},
    {"Intel model 7 with 0x40 and 0x44", 586, true, "GenuineIntel", 2, 0x673, 0, {0x03020101, 0x40, 0, 0x0C040844}, {},
     "Intel Celeron", 11, "Intel Pentium III", kL1_16_16, "1024KB unified", "0KB unified"},
    {"Intel model 8 brand 2", 586, true, "GenuineIntel", 2, 0x686, 2, {0x03020101, 0, 0, 0x0C040843}, {},
     "Intel Pentium III", 11, "Intel Pentium III", kL1_16_16, "512KB unified", ""},
    {"Intel model 8 brand 1", 586, true, "GenuineIntel", 2, 0x686, 1, Descriptors(0x82), {},
     "Intel Celeron", 11, "Intel Celeron", kL1_16_16, "256KB unified", ""},
    {"Intel model 8 brand 3", 586, true, "GenuineIntel", 2, 0x681, 3, Descriptors(0x82), {},
     "Intel Pentium III Xeon", 11, "Intel Pentium III Xeon", kL1_16_16, "256KB unified", ""},
    {"Intel model 11 brand 3 stepping 1", 586, true, "GenuineIntel", 2, 0x6B1, 3, Descriptors(0x82), {},
     "Intel Celeron", 11, "Intel Celeron", kL1_16_16, "256KB unified", ""},
    {"Intel model 11 brand 6", 586, true, "GenuineIntel", 2, 0x6B4, 6, Descriptors(0x83), {},
     "Mobile Intel Pentium III", 11, "Intel Pentium III-M", kL1_16_16, "512KB unified", ""},
    {"Intel model 8 brand 7", 586, true, "GenuineIntel", 2, 0x68A, 7, Descriptors(0x82), {},
     "Mobile Intel Celeron", 11, "Intel Celeron M", kL1_16_16, "256KB unified", ""},
    {"Intel model 10", 586, true, "GenuineIntel", 2, 0x6A2, 0, Descriptors(0x44), {},
     "Intel Pentium III Family 6 Model a Step 2 Brand 0", 5, "Intel Pentium Xeon", kL1_16_16, "1024KB unified", ""},
    {"Intel Pentium M without known descriptors", 586, true, "GenuineIntel", 2, 0x695, 0,
     {0x02B3B001, 0xF0, 0, 0x2C04307D}, {}, "Intel Pentium III Family 6 Model 9 Step 5 Brand 0", 5, "Intel Pentium M",
     "", "", ""},
    {"Intel model 13, no model row", 586, true, "GenuineIntel", 2, 0x6D8, 0, kNoLeaf2, {},
     "Intel Pentium III Family 6 Model d Step 8 Brand 0", 5, "Intel #6d8", "", "", ""},
    {"Intel Pentium 4 brand 8", 586, true, "GenuineIntel", 2, 0xF12, 8, kP4Leaf2, {},
     "Intel Pentium 4", 11, "Intel Pentium 4", kP4L1, "256KB unified", "0KB unified"},
    {"Intel Pentium 4 brand 10", 586, true, "GenuineIntel", 2, 0xF24, 10, kP4Leaf2, {},
     "Intel Celeron", 11, "Intel Celeron", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 11 early", 586, true, "GenuineIntel", 2, 0xF12, 11, kP4Leaf2, {},
     "Intel Xeon MP", 11, "Intel Xeon", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 11 later", 586, true, "GenuineIntel", 2, 0xF24, 11, kP4Leaf2, {},
     "Intel Xeon", 11, "Intel Xeon", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 12", 586, true, "GenuineIntel", 2, 0xF24, 12, kP4Leaf2, {},
     "Intel Xeon MP", 11, "Intel Xeon MP", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 14 early", 586, true, "GenuineIntel", 2, 0xF12, 14, kP4Leaf2, {},
     "Intel Xeon", 11, "Intel Xeon", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 14 later", 586, true, "GenuineIntel", 2, 0xF24, 14, kP4Leaf2, {},
     "Mobile Intel Pentium 4", 11, "Intel Pentium 4-M", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 15", 586, true, "GenuineIntel", 2, 0xF24, 15, kP4Leaf2, {},
     "Mobile Intel Celeron", 11, "Intel Celeron M", kP4L1, "256KB unified", "0KB unified"},
    {"Intel brand 22", 586, true, "GenuineIntel", 2, 0xF24, 22, kP4Leaf2, {},
     "Intel Pentium-M", 11, "Intel Pentium-M", kP4L1, "256KB unified", "0KB unified"},
    {"Intel family 3", 586, true, "GenuineIntel", 1, 0x305, 0, kNoLeaf2, {}, "Intel F03M00S05B0", 2, "Intel #305", "", "", ""},
    {"AMD 486 DX4WB", 486, true, "AuthenticAMD", 1, 0x494, 0, kNoLeaf2, {}, "AMD 486DX4WB", 2, "AMD 486", "", "", ""},
    {"AMD 5x86", 486, true, "AuthenticAMD", 1, 0x4F4, 0, kNoLeaf2, {}, "AMD 486", 2, "AMD 586", "", "", ""},
    {"AMD K5", 586, true, "AuthenticAMD", 1, 0x501, 0, kNoLeaf2, {}, "AMD K5-0", 8, "AMD K5", "", "", ""},
    {"AMD K6 model 6", 586, true, "AuthenticAMD", 1, 0x562, 0, kNoLeaf2, {},
     "AMD K6 with MultiMedia Extensions", 9, "AMD K6", "", "", ""},
    {"AMD K6 model 7", 586, true, "AuthenticAMD", 1, 0x570, 0, kNoLeaf2, {},
     "AMD K6 with MultiMedia Extensions", 10, "AMD K6", "", "", ""},
    {"AMD K6-2", 586, true, "AuthenticAMD", 1, 0x58C, 0, kNoLeaf2, {}, "AMD K6-2 with MultiMedia Extensions", 10, "AMD K6-2", "", "", ""},
    {"AMD K6-III", 586, true, "AuthenticAMD", 1, 0x591, 0, kNoLeaf2, {}, "AMD K6-III", 10, "AMD K6-III", "", "", ""},
    {"AMD K6-III+", 586, true, "AuthenticAMD", 1, 0x5D0, 0, kNoLeaf2, {}, "AMD K6-III+", 10, "AMD #5d0", "", "", ""},
    {"AMD family 5 model 12", 586, true, "AuthenticAMD", 1, 0x5C0, 0, kNoLeaf2, {}, "AMD 12", 10, "AMD #5c0", "", "", ""},
    {"AMD Athlon", 586, true, "AuthenticAMD", 1, 0x612, 0, kNoLeaf2, {MaxExtended(0x80000004u), AmdL1(64, 64), AmdL2(512)},
     "AMD Athlon", 10, "AMD K7", kL1_64_64, "512KB unified", ""},
    {"AMD Duron with a 1 KB report", 586, true, "AuthenticAMD", 1, 0x630, 0, kNoLeaf2,
     {MaxExtended(0x80000006u), AmdL1(64, 64), AmdL2(1)}, "AMD Duron", 10, "AMD Duron", kL1_64_64, "64KB unified", ""},
    {"AMD Athlon model 6", 586, true, "AuthenticAMD", 1, 0x662, 0, kNoLeaf2,
     {MaxExtended(0x80000006u), AmdL1(64, 64), AmdL2(256)}, "AMD Athlon or Duron Model 6", 10, "AMD Athlon", kL1_64_64,
     "256KB unified", ""},
    {"AMD mobile Athlon model 6", 586, true, "AuthenticAMD", 1, 0x662, 0, kNoLeaf2,
     {MaxExtended(0x80000007u), AmdL1(64, 64), AmdL2(256), AmdPower(0x6)}, "AMD Athlon or Duron Model 6", 10,
     "AMD Athlon M", kL1_64_64, "256KB unified", ""},
    {"AMD Duron model 7", 586, true, "AuthenticAMD", 1, 0x671, 0, kNoLeaf2,
     {MaxExtended(0x80000006u), AmdL1(64, 64), AmdL2(64)}, "AMD Duron", 10, "AMD Duron", kL1_64_64, "64KB unified", ""},
    {"AMD model 8 with a small cache", 586, true, "AuthenticAMD", 1, 0x681, 0, kNoLeaf2,
     {MaxExtended(0x80000008u), AmdL1(64, 64), AmdL2(64), AmdPower(0x1)}, "AMD Athlon", 10, "AMD Duron", kL1_64_64,
     "64KB unified", ""},
    {"AMD mobile Athlon XP", 586, true, "AuthenticAMD", 1, 0x6A0, 0, kNoLeaf2,
     {MaxExtended(0x80000007u), AmdL1(64, 64), AmdL2(512), AmdPower(0x2)}, "AMD Athlon", 10, "AMD Athlon XP M",
     kL1_64_64, "512KB unified", ""},
    {"AMD Opteron by brand number", 586, true, "AuthenticAMD", 1, 0xF51, 0, kNoLeaf2,
     {MaxExtended(0x80000018u), AmdL1(64, 64), AmdL2(1024), AmdBrandNumber(0x42C)}, "AMD 1586", 2, "AMD Opteron 244",
     kL1_64_64, "1024KB unified", ""},
    {"AMD Opteron by brand byte", 586, true, "AuthenticAMD", 1, 0xF58, 0x8C, kNoLeaf2,
     {MaxExtended(0x80000018u), AmdL1(64, 64), AmdL2(1024)}, "AMD 1586", 2, "AMD Opteron 212", kL1_64_64,
     "1024KB unified", ""},
    {"AMD brand number of another series", 586, true, "AuthenticAMD", 1, 0xF48, 0, kNoLeaf2,
     {MaxExtended(0x80000018u), AmdL1(64, 64), AmdL2(512), AmdBrandNumber(0x12C)}, "AMD 1586", 2, "AMD Opteron ?44",
     kL1_64_64, "512KB unified", ""},
    {"AMD family 15 with power management", 586, true, "AuthenticAMD", 1, 0xF48, 0, kNoLeaf2,
     {MaxExtended(0x80000018u), AmdL1(64, 64), AmdL2(512), AmdPower(0x6)}, "AMD 1586", 2, "AMD Opteron M", kL1_64_64,
     "512KB unified", ""},
    {"Cyrix 6x86", 586, true, "CyrixInstead", 1, 0x520, 0, kNoLeaf2, {}, "Cyrix 586", 6, "VIA/Cyrix 6x86", "", "", ""},
    {"Cyrix MediaGX", 486, true, "CyrixInstead", 1, 0x440, 0, kNoLeaf2, {}, "Cyrix 486", 3, "VIA/Cyrix MediaGX", "", "", ""},
    {"Cyrix III", 586, true, "CyrixInstead", 1, 0x652, 0, kNoLeaf2, {}, "Cyrix III", 7, "VIA/Cyrix M2", "", "", ""},
    {"Cyrix 6x86MX", 586, true, "CyrixInstead", 1, 0x600, 0, kNoLeaf2, {}, "Cyrix 686", 6, "VIA/Cyrix 6x86", "", "", ""},
    {"NexGen", 586, true, "NexGenDriven", 1, 0x520, 0, kNoLeaf2, {}, "NexGen Nx586", 4, "NexGen Nx586", "", "", ""},
    {"UMC", 486, true, "UMC UMC UMC ", 1, 0x410, 0, kNoLeaf2, {}, "UMC 486", 4, "UMC U5D", "", "", ""},
    {"IDT WinChip", 586, true, "CentaurHauls", 1, 0x541, 0, kNoLeaf2, {}, "IDT WinChip", 4, "IDT C6 WinChip", "", "", ""},
    {"IDT C3", 586, true, "CentaurHauls", 1, 0x591, 0, kNoLeaf2, {}, "IDT WinChip", 4, "IDT C3", "", "", ""},
    {"IDT family 6", 586, true, "CentaurHauls", 1, 0x698, 0, kNoLeaf2, {}, "IDT WinChip", 4, "IDT Cyrix III Samuel", "",
     "", ""},
    {"Transmeta", 586, true, "GenuineTMx86", 1, 0x543, 0, kNoLeaf2, {}, "GenuineTMx86 5", 2, "Transmeta Crusoe TM5x00", "", "", ""},
    {"Rise", 586, true, "RiseRiseRise", 1, 0x500, 0, kNoLeaf2, {}, "RiseRiseRise 5", 2, "Rise mP6", "", "", ""},
    {"NSC Geode", 586, true, "Geode by NSC", 1, 0x540, 0, kNoLeaf2, {}, "Geode by NSC 5", 2, "NSC 6x86", "", "", ""},
    {"vendor not in the tables", 586, true, "ExoticVendor", 1, 0x540, 0, kNoLeaf2, {}, "ExoticVendor 5", 2,
     "ExoticVendor #540", "", "", ""},
    {"vendor not in the tables on a 386", 386, true, "ExoticVendor", 1, 0x340, 0, kNoLeaf2, {}, "ExoticVendor 3", 1,
     "ExoticVendor #340", "", "", ""},
};

// Turns the input half of a row into a simulated processor. A leaf is loaded only when the row's
// max leaf covers it, so the simulation does not offer standard leaves that such a processor would
// lack.
fake::FakeProcessor Build(const ProcessorCase& c) {
    fake::FakeProcessor p;
    p.hasCpuid = c.cpuid;
    // hasCpuid has to be set before this return, because it is the only thing a row without CPUID
    // tells the decoders.
    if (!c.cpuid) return p;
    p.Vendor(c.vendor, c.maxLeaf);
    // The feature word is the same in every row, so no difference between two expected names can
    // come from feature bits.
    if (c.maxLeaf >= 1) p.Signature(c.signature, c.ebx, 0x0183F9FF);
    if (c.maxLeaf >= 2) p.Leaf(2, c.leaf2[0], c.leaf2[1], c.leaf2[2], c.leaf2[3]);
    // Comes after the standard leaves and assigns by leaf number, so an entry in more would
    // replace a leaf loaded above.
    for (const Leaf& leaf : c.more) p.leaves[leaf.leaf] = leaf.regs;
    return p;
}

// Runs each row through both decoders and checks all six expected values. EXPECT is used
// throughout, so one wrong text does not hide the others or the rows that follow.
TEST(ProcessorDecoders, NameClassAndRecordOfEveryProcessor) {
    for (const ProcessorCase& c : kProcessors) {
        SCOPED_TRACE(c.label);
        // A new processor per row keeps leaves of one row from leaking into the next.
        fake::FakeProcessor p = Build(c);
        // The name decoder works on a snapshot taken once, while the record below reads the
        // processor itself. Both start from the same leaves, so a difference between the two names
        // comes from the decoders.
        const ProcessorName name = DescribeProcessor(c.systemType, ReadCpuidSnapshot(&p));
        EXPECT_EQ(name.name, c.cpuDesc);
        EXPECT_EQ(name.processorClass, c.processorClass);

        // The processor is handed over again with each item, so p has to live as long as the
        // record is queried.
        const CpuIdRecord record = BuildCpuIdRecord(&p);
        EXPECT_EQ(CpuInfoItem(record, &p, "FullName"), c.fullName);
        EXPECT_EQ(CpuInfoItem(record, &p, "L1Cache"), c.l1);
        EXPECT_EQ(CpuInfoItem(record, &p, "L2Cache"), c.l2);
        EXPECT_EQ(CpuInfoItem(record, &p, "L3Cache"), c.l3);
    }
}

// Guards the limit that leaf 0 sets: leaf 2 may be executed only when the max leaf reaches it, and
// then exactly once.
TEST(ProcessorDecoders, LeafTwoIsReadOnceAndOnlyFromMaxLeafTwo) {
    for (std::uint32_t maxLeaf : {1u, 2u}) {
        fake::FakeProcessor p;
        // Leaf 2 is loaded even when the max leaf is 1. A decoder that ignored the limit would
        // find the byte 0x40 and answer "Intel Celeron", so both the call count and the name would
        // give it away.
        p.Vendor("GenuineIntel", maxLeaf).Signature(0x652, 0, 0).Leaf(2, 0x03020101, 0, 0, 0x0C040840);
        const ProcessorName name = DescribeProcessor(586, ReadCpuidSnapshot(&p));
        // cpuidCalls holds the leaf numbers in the order of execution. Comparing with exactly 1
        // also catches a second read of leaf 2.
        EXPECT_EQ(std::count(p.cpuidCalls.begin(), p.cpuidCalls.end(), 2u), maxLeaf == 2 ? 1 : 0);
        // Without leaf 2 the descriptors are zero: no 0x40, so no Celeron.
        EXPECT_EQ(name.name, maxLeaf == 2 ? "Intel Celeron" : "Intel Pentium II with MMX");
    }
}

// The text is the signature and the feature word in upper-case hex. Four digits are a minimum:
// 0x6B1 becomes 0x06B1 and 0x1BF becomes 0x01BF, while 0xA10F11 keeps all six. Without leaf 1 the
// text is empty, not a pair of zeros.
TEST(ProcessorDecoders, CpuidText) {
    struct Case {
        const char* label;
        bool cpuid;
        std::uint32_t maxLeaf, signature, features;
        const char* text;
    } cases[] = {
        {"words padded to four digits, never cut", true, 2, 0x6B1, 0x383F9FF, "0x06B1 0x383F9FF"},
        {"short words", true, 1, 0x52C, 0x1BF, "0x052C 0x01BF"},
        {"a recent processor", true, 16, 0x00A10F11, 0x178BFBFD, "0xA10F11 0x178BFBFD"},
        {"max leaf 0", true, 0, 0x6B1, 0x383F9FF, ""},
        {"no CPUID", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeProcessor p;
        p.hasCpuid = c.cpuid;
        // Leaf 1 is loaded in every case, even with max leaf 0. The empty text there must come
        // from the max leaf check, since a signature of 0x6B1 is there to be read.
        p.Vendor("GenuineIntel", c.maxLeaf).Signature(c.signature, 0, c.features);
        EXPECT_EQ(CpuidText(ReadCpuidSnapshot(&p)), c.text);
    }
}

// The item is the vendor followed by EAX, EBX, ECX and EDX of leaf 1, each padded to eight digits.
// For AMD the last word is replaced by EDX of leaf 0x80000001, provided the processor reports
// extended leaves.
TEST(ProcessorDecoders, Cpuid1Item) {
    struct Case {
        const char* label;
        const char* vendor;
        std::uint32_t maxLeaf;
        CpuidRegisters leaf1;
        // extendedEdx differs from EDX of leaf 1 in the first four cases, so a replacement made
        // for the wrong vendor or without extended leaves changes the text.
        std::uint32_t maxExtended, extendedEdx;
        const char* text;
    } cases[] = {
        {"Intel", "GenuineIntel", 2, {0x686, 0x2, 0, 0x0383F9FF}, 0x80000004u, 0xFFFFFFFF,
         "GenuineIntel 00000686 00000002 00000000 0383F9FF"},
        {"AMD takes EDX of leaf 0x80000001", "AuthenticAMD", 1, {0x612, 0, 0, 0x0183F9FF}, 0x80000004u, 0xC1C3F9FF,
         "AuthenticAMD 00000612 00000000 00000000 C1C3F9FF"},
        {"AMD without extended leaves", "AuthenticAMD", 1, {0x562, 0, 0, 0x008001BF}, 0, 0xC1C3F9FF,
         "AuthenticAMD 00000562 00000000 00000000 008001BF"},
        {"vendor not in the tables", "ExoticVendor", 1, {0x540, 0x12345678, 0xABCDEF01, 0x1}, 0x80000004u, 0x2,
         "ExoticVendor 00000540 12345678 ABCDEF01 00000001"},
        {"max leaf 0", "GenuineIntel", 0, {0x686, 0, 0, 0}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::FakeProcessor p;
        p.Vendor(c.vendor, c.maxLeaf);
        // Assigned directly because Signature takes only three words, and these cases also need a
        // value in ECX, such as 0xABCDEF01.
        p.leaves[1] = c.leaf1;
        // Leaf 0x80000001 is filled even when the maximum is 0. The AMD case without extended
        // leaves therefore fails if the decoder reads it unasked.
        p.Leaf(0x80000000u, c.maxExtended, 0, 0, 0).Leaf(0x80000001u, 0, 0, 0, c.extendedEdx);
        EXPECT_EQ(CpuInfoItem(BuildCpuIdRecord(&p), &p, "Cpuid1"), c.text);
    }
    // The cases above all have CPUID, so the processor without it is checked separately. It gives
    // an empty text, without even a vendor.
    fake::FakeProcessor none;
    none.hasCpuid = false;
    EXPECT_EQ(CpuInfoItem(BuildCpuIdRecord(&none), &none, "Cpuid1"), "");
}

// Item names match exactly: wrong case, a trailing space or a mere beginning such as "Cpuid" for
// "Cpuid1" are unknown. The processor has a name and cache sizes to report, so an empty answer can
// only come from the item name.
TEST(ProcessorDecoders, UnknownItemsAnswerTheEmptyText) {
    fake::FakeProcessor p;
    p.Vendor("GenuineIntel", 2).Signature(0x686, 2, 0).Leaf(2, 0x03020101, 0, 0, 0x0C040843);
    const CpuIdRecord record = BuildCpuIdRecord(&p);
    for (const char* item : {"", "fullname", "L4Cache", "Cpuid", "FullName "})
        EXPECT_EQ(CpuInfoItem(record, &p, item), "") << item;
    // A null item name has to be answered like an unknown one, not compared as a string.
    EXPECT_EQ(CpuInfoItem(record, &p, nullptr), "");
}

}  // namespace
}  // namespace fnd::cpu
