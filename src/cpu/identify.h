// Processor identification by CPUID: the readable name with its processor class, and the raw
// signature text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/processor.h"

namespace fnd::cpu {

// What the name decision tree reads from the processor.
struct CpuidSnapshot {
    bool available = false;        // EFLAGS bit 21 toggles
    std::uint32_t maxLeaf = 0;     // EAX of leaf 0
    char vendor[13] = {};          // EBX, EDX, ECX of leaf 0
    std::uint32_t signature = 0xBAD;  // EAX of leaf 1 (0xBAD without leaf 1)
    std::uint32_t brand = 0xAD;       // EBX of leaf 1 AND 0xFF (0xAD without leaf 1)
    std::uint32_t features = 0;       // EDX of leaf 1
    std::uint32_t descriptors[4] = {};  // EAX, EBX, ECX, EDX of leaf 2 when the max leaf is 2 or more
};

// Reads the snapshot: leaf 0, leaf 1 when the max leaf is 1 or more, leaf 2 once when it is 2
// or more. A null processor is one without CPUID.
CpuidSnapshot ReadCpuidSnapshot(platform::Processor* processor);

// The 12 vendor characters of leaf 0 (EBX, EDX, ECX) with a terminator.
void VendorText(const platform::CpuidRegisters& leaf0, char out[13]);

struct ProcessorName {
    std::string name;               // at most 79 characters
    std::int32_t processorClass = 0;  // 1 to 11, the row of the divide-loop table
};

// The name decision tree. `systemProcessorType` is GetSystemInfo's dwProcessorType.
ProcessorName DescribeProcessor(std::uint32_t systemProcessorType, const CpuidSnapshot& cpu);

// "0x%04X 0x%04X" with the signature and the features, or the empty text without leaf 1.
std::string CpuidText(const CpuidSnapshot& cpu);

}  // namespace fnd::cpu
