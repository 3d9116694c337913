// The gathering of a replay, natively: the members of the classes whose Windows operations a
// capture holds, read from the core over a machine (a replayed one) in the report's order,
// each with its automation type and value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace fndreplay {

struct Value {
    std::string member;   // as script writes it: CPUDesc, CpuInfo("FullName")
    std::string type;     // BSTR, short, long, DATE
    bool text = false;
    std::string string;   // BSTR
    double number = 0.0;  // short, long, DATE
};

struct ClassValues {
    std::string name;  // cpu
    std::vector<Value> members;
};

// The classes gathered natively, and those that are not (yet): their operations are not in a
// capture, so a replay would only show the simulated machine's defaults.
std::vector<ClassValues> GatherNative(fnd::platform::Machine& machine);
const std::vector<std::string>& ClassesNotGathered();

// Whether the replayed answer `replayed` agrees with `captured`, the answer of the report made
// when the capture was. Members that depend on the moment are compared without that part:
// CpuInfo("Cpuid1") without the initial APIC ID (bits 24-31 of EBX of leaf 1, the number of
// the processor that happened to run the instruction). `how` names the rule used.
bool SameAnswer(const std::string& className, const Value& replayed, const std::string& capturedText,
                double capturedNumber, bool capturedIsText, std::string* how);

}  // namespace fndreplay
