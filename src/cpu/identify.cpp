/*
 * Turns a processor's CPUID answers into a readable name, a class number and a short signature
 * text. ReadCpuidSnapshot is the only step that queries the processor; DescribeProcessor and
 * CpuidText then work purely on the snapshot, so a filled-in snapshot gives the same result on any
 * machine. DescribeProcessor starts with a name and class from the system's processor type, splits
 * the signature into family, model and stepping, and branches on the vendor text. Branches that
 * set no class keep the starting one.
 */
#include "cpu/identify.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace fnd::cpu {

namespace {

// Room for 79 characters and the terminator; snprintf cuts longer names.
constexpr std::size_t kNameBuffer = 80;

// Suffixes of the 486 models, by model number.
constexpr const char* kIntel486Suffix[16] = {"DX", "DX", "SX", "DX2", "SL", "SX2", "", "DX2WB",
                                            "DX4", "", "", "", "", "", "", ""};
// The suffix tables and the family 5 table have 16 entries because the model is a four-bit field,
// so any model is a valid index. An empty suffix leaves just "AMD 486".
constexpr const char* kAmd486Suffix[16] = {"DX", "DX", "", "DX2", "", "", "", "DX2WB",
                                          "DX4", "DX4WB", "", "", "", "", "", ""};
constexpr const char* kAmdFamily5Text[16] = {"K5-0", "K5-1", "K5-2", "K5-3", "4", "5",
                                            "K6 with MultiMedia Extensions",
                                            "K6 with MultiMedia Extensions",
                                            "K6-2 with MultiMedia Extensions", "K6-III", "10", "11",
                                            "12", "K6-III+", "14", "15"};

struct BrandName {
    std::uint32_t brand;
    const char* name;
};
// Intel family 15 by brand; brands 11 and 14 also depend on the signature (see below).
constexpr BrandName kIntelFamily15[] = {
    {10, "Intel Celeron"}, {12, "Intel Xeon MP"}, {15, "Mobile Intel Celeron"}, {22, "Intel Pentium-M"}};
// Intel family 6 models 8 and 11 by brand; brand 3 also depends on stepping and model.
constexpr BrandName kIntelFamily6Brand[] = {
    {1, "Intel Celeron"}, {6, "Mobile Intel Pentium III"}, {7, "Mobile Intel Celeron"}};

// Linear search by exact brand number; `other` is the name for a brand that has no row.
const char* FindBrand(const BrandName* table, std::size_t count, std::uint32_t brand, const char* other) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].brand == brand) return table[i].name;
    return other;
}

// The arguments go through C varargs, so they must be plain numbers or char pointers that match
// the format; a std::string has to be passed as c_str().
template <class... Args>
std::string Format(const char* format, Args... args) {
    char buffer[kNameBuffer];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The descriptor bytes of leaf 2 that the family 6 models 5 and 7 rule looks at: bytes 1 to 3
// of EAX (byte 0 is the repeat count) and every byte of EBX, ECX and EDX.
bool HasDescriptor(const std::uint32_t descriptors[4], std::uint8_t wanted) {
    // Without leaf 2 the four words are zero and no non-zero descriptor is found. For example, EAX
    // 0x03020101 offers 0x01, 0x02 and 0x03 from bytes 1 to 3, while its lowest byte is passed
    // over.
    for (int reg = 0; reg < 4; ++reg)
        for (int byte = reg == 0 ? 1 : 0; byte < 4; ++byte)
            if (((descriptors[reg] >> (8 * byte)) & 0xFF) == wanted) return true;
    return false;
}

// Takes the result by value with the starting name and class already in it. Family 4, 5, 6 and 15
// set their own class; the default branch changes only the name.
ProcessorName Intel(ProcessorName result, const CpuidSnapshot& cpu, std::uint32_t family, std::uint32_t model,
                    std::uint32_t stepping) {
    switch (family) {
    case 4:
        result.processorClass = 2;
        result.name = Format("Intel 486%s", kIntel486Suffix[model]);
        return result;
    case 5:
        result.processorClass = 4;
        result.name = Format("Intel Pentium%s", model >= 3 && model <= 6 ? " OD" : "");
        return result;
    case 6:
        // Models 7, 8 and 11 share class 11 with family 15; the rest of family 6 gets 5, whatever
        // name the switch below picks.
        result.processorClass = (model == 7 || model == 8 || model == 11) ? 11 : 5;
        switch (model) {
        case 1: result.name = "Intel Pentium Pro"; break;
        case 3: result.name = "Intel Pentium II with MMX"; break;
        case 5:
        case 7:
            // 0x40 is tested first and decides alone, even if 0x44 or 0x45 is present too. With
            // none of the three, including a processor without leaf 2, the plain Pentium II or III
            // name is used.
            if (HasDescriptor(cpu.descriptors, 0x40))
                result.name = "Intel Celeron";
            else if (HasDescriptor(cpu.descriptors, 0x44) || HasDescriptor(cpu.descriptors, 0x45))
                result.name = model == 5 ? "Intel Pentium II Xeon" : "Intel Pentium III Xeon";
            else
                result.name = model == 5 ? "Intel Pentium II with MMX" : "Intel Pentium III";
            break;
        case 6:
            result.name = (stepping == 0 || stepping == 5) ? "Intel Celeron A" : "Mobile Intel Pentium II or Celeron";
            break;
        case 8:
        case 11:
            // Brand 3 needs the signature as well: 0x6B1 (model 11, stepping 1) is a Celeron,
            // while 0x686 with the same brand is a Pentium III Xeon.
            if (cpu.brand == 3)
                result.name = (stepping == 1 && model == 11) ? "Intel Celeron" : "Intel Pentium III Xeon";
            else
                result.name = FindBrand(kIntelFamily6Brand, std::size(kIntelFamily6Brand), cpu.brand,
                                        "Intel Pentium III");
            break;
        default:
            result.name = Format("Intel Pentium III Family %x Model %x Step %x Brand %x", 6u, model, stepping,
                                 cpu.brand);
            break;
        }
        return result;
    case 15:
        result.processorClass = 11;
        // The limit is compared with the whole signature, not just the model: 0xF12 falls below it
        // and 0xF13 does not. Any bit set above bit 11 also puts the value past the limit.
        if (cpu.brand == 11)
            result.name = cpu.signature < 0xF13 ? "Intel Xeon MP" : "Intel Xeon";
        else if (cpu.brand == 14)
            result.name = cpu.signature < 0xF13 ? "Intel Xeon" : "Mobile Intel Pentium 4";
        else
            result.name = FindBrand(kIntelFamily15, std::size(kIntelFamily15), cpu.brand, "Intel Pentium 4");
        return result;
    default:
        // Also reached without leaf 1: the default signature 0xBAD splits into family 0xb, model
        // 0xa and stepping 0xd, which with brand 0xAD gives "Intel F0bM0aS0dBad".
        result.name = Format("Intel F%02xM%02xS%02xB%x", family, model, stepping, cpu.brand);
        return result;
    }
}

// Decides by family and model alone. Families 4 and those in the default branch keep the starting
// class; family 5 gets 8 below model 6, 9 for model 6 and 10 above it.
ProcessorName Amd(ProcessorName result, std::uint32_t family, std::uint32_t model) {
    switch (family) {
    case 4:
        result.name = Format("AMD 486%s", kAmd486Suffix[model]);
        return result;
    case 5:
        result.processorClass = model < 6 ? 8 : model == 6 ? 9 : 10;
        result.name = Format("AMD %s", kAmdFamily5Text[model]);
        return result;
    case 6:
        result.processorClass = 10;
        result.name = (model == 3 || model == 7) ? "AMD Duron"
                      : model == 6               ? "AMD Athlon or Duron Model 6"
                                                 : "AMD Athlon";
        return result;
    default:
        result.name = Format("AMD %d86", static_cast<int>(family));
        return result;
    }
}

}  // namespace

void VendorText(const platform::CpuidRegisters& leaf0, char out[13]) {
    // The text runs EBX, EDX, ECX, lowest byte first. For "GenuineIntel", EBX is 0x756E6547, whose
    // bytes from the low end are 'G', 'e', 'n', 'u'.
    const std::uint32_t words[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b) out[w * 4 + b] = static_cast<char>((words[w] >> (8 * b)) & 0xFF);
    out[12] = '\0';
}

CpuidSnapshot ReadCpuidSnapshot(platform::Processor* processor) {
    CpuidSnapshot cpu;
    if (!processor || !processor->CpuidAvailable()) return cpu;
    cpu.available = true;
    const platform::CpuidRegisters leaf0 = processor->Cpuid(0);
    cpu.maxLeaf = leaf0.eax;
    VendorText(leaf0, cpu.vendor);
    // Each leaf is read only if the maximum covers it, because an unsupported leaf can answer with
    // unrelated data. A skipped leaf leaves the defaults of the snapshot in place.
    if (cpu.maxLeaf >= 1) {
        const platform::CpuidRegisters leaf1 = processor->Cpuid(1);
        cpu.signature = leaf1.eax;
        // Only the low byte is the brand; higher bits of EBX hold other data, including an APIC
        // number that differs between processors.
        cpu.brand = leaf1.ebx & 0xFF;
        cpu.features = leaf1.edx;
    }
    if (cpu.maxLeaf >= 2) {
        const platform::CpuidRegisters leaf2 = processor->Cpuid(2);
        cpu.descriptors[0] = leaf2.eax;
        cpu.descriptors[1] = leaf2.ebx;
        cpu.descriptors[2] = leaf2.ecx;
        cpu.descriptors[3] = leaf2.edx;
    }
    return cpu;
}

ProcessorName DescribeProcessor(std::uint32_t systemProcessorType, const CpuidSnapshot& cpu) {
    ProcessorName result;
    // These values are the whole answer without CPUID, for example "486" with class 2, and the
    // starting point for the vendor branches.
    result.processorClass = systemProcessorType == 386 ? 1 : 2;
    result.name = Format("%d", static_cast<int>(systemProcessorType));
    if (!cpu.available) return result;

    const std::uint32_t stepping = cpu.signature & 0xF;
    // Only the four-bit base fields are taken, so the extended family and model bits do not affect
    // these values. Signature 0x686 splits into family 6, model 8, stepping 6.
    const std::uint32_t model = (cpu.signature >> 4) & 0xF;
    const std::uint32_t family = (cpu.signature >> 8) & 0xF;
    const std::string vendor(cpu.vendor, strnlen(cpu.vendor, 12));

    if (vendor == "GenuineIntel") return Intel(result, cpu, family, model, stepping);
    if (vendor == "AuthenticAMD") return Amd(result, family, model);
    if (vendor == "CyrixInstead") {
        if (family == 6 && model == 5) {
            result.processorClass = 7;
            result.name = "Cyrix III";
        } else {
            // The family digit goes in front of "86", so family 5 reads "Cyrix 586" with class 6,
            // and family 4 reads "Cyrix 486" with class 3.
            result.processorClass = family <= 4 ? 3 : 6;
            result.name = Format("Cyrix %d86", static_cast<int>(family));
        }
        return result;
    }
    // Only the first six characters are compared; the other vendors must match in full, down to
    // the trailing space of the UMC text.
    if (vendor.compare(0, 6, "NexGen") == 0) {
        result.processorClass = 4;
        result.name = Format("NexGen Nx%d86", static_cast<int>(family));
        return result;
    }
    if (vendor == "UMC UMC UMC ") {
        result.processorClass = 4;
        result.name = Format("UMC %d86", static_cast<int>(family));
        return result;
    }
    if (vendor == "CentaurHauls") {
        result.processorClass = 4;
        result.name = "IDT WinChip";
        return result;
    }
    // An unlisted vendor is shown by its own text and family, and the starting class stays.
    result.name = Format("%s %d", vendor.c_str(), static_cast<int>(family));
    return result;
}

std::string CpuidText(const CpuidSnapshot& cpu) {
    if (!cpu.available || cpu.maxLeaf < 1) return std::string();
    // Four digits is a minimum, not a limit: signature 0x686 and features 0x383F9FF give "0x0686
    // 0x383F9FF".
    return Format("0x%04X 0x%04X", cpu.signature, cpu.features);
}

}  // namespace fnd::cpu
