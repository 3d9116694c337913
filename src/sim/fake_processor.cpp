/*
 * Answers processor queries from tables and records what was asked. Vendor, Signature and Leaf
 * overwrite table entries and return the object so calls can be chained, while LoadDump only fills
 * entries that are still absent. Cpuid and CpuidCount then read those tables, with zeros for an
 * unknown leaf or sub-leaf.
 */
#include "sim/fake_processor.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace fnd::fake {

namespace {

std::uint32_t Word(const char* text) {
    std::uint32_t value = 0;
    // The first character goes into the lowest byte, so "Genu" becomes 0x756E6547. Text that ends
    // early leaves the upper bytes zero.
    for (int i = 0; i < 4 && text[i]; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return value;
}

}  // namespace

FakeProcessor& FakeProcessor::Vendor(const char* vendor12, std::uint32_t maxLeaf) {
    char v[13] = {};
    std::strncpy(v, vendor12, 12);
    platform::CpuidRegisters& leaf0 = leaves[0];
    leaf0.eax = maxLeaf;
    // CPUID spreads the vendor text over EBX, EDX and ECX, in that order. The zeroed buffer makes
    // a short text read as zeros.
    leaf0.ebx = Word(v);
    leaf0.edx = Word(v + 4);
    leaf0.ecx = Word(v + 8);
    return *this;
}

FakeProcessor& FakeProcessor::Signature(std::uint32_t signature, std::uint32_t ebx, std::uint32_t features) {
    leaves[1] = platform::CpuidRegisters{signature, ebx, 0, features};
    return *this;
}

FakeProcessor& FakeProcessor::Leaf(std::uint32_t leaf, std::uint32_t eax, std::uint32_t ebx, std::uint32_t ecx,
                                   std::uint32_t edx) {
    leaves[leaf] = platform::CpuidRegisters{eax, ebx, ecx, edx};
    return *this;
}

bool FakeProcessor::LoadDump(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool any = false, inFirst = true;
    while (std::getline(in, line)) {
        if (line.rfind("CPU ", 0) == 0) {
            inFirst = line.rfind("CPU 0:", 0) == 0;
            continue;
        }
        if (!inFirst) continue;
        unsigned leaf = 0, sub = 0, a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(line.c_str(), " 0x%x 0x%x: eax=0x%x ebx=0x%x ecx=0x%x edx=0x%x", &leaf, &sub, &a, &b, &c,
                        &d) == 6) {
            if (sub != 0) {
                subleaves.emplace(std::make_pair(leaf, sub), platform::CpuidRegisters{a, b, c, d});
                continue;
            }
            // The first line for a leaf wins. A leaf set before the dump is kept and does not
            // count as read.
            if (leaves.count(leaf)) continue;
            leaves[leaf] = platform::CpuidRegisters{a, b, c, d};
            any = true;
        }
    }
    return any;
}

platform::CpuidRegisters FakeProcessor::Cpuid(std::uint32_t leaf) {
    cpuidCalls.push_back(leaf);
    auto it = leaves.find(leaf);
    return it == leaves.end() ? platform::CpuidRegisters{} : it->second;
}

platform::CpuidRegisters FakeProcessor::CpuidCount(std::uint32_t leaf, std::uint32_t subleaf) {
    if (subleaf == 0) return Cpuid(leaf);
    cpuidCalls.push_back(leaf);
    auto it = subleaves.find({leaf, subleaf});
    return it == subleaves.end() ? platform::CpuidRegisters{} : it->second;
}

std::uint64_t FakeProcessor::ReadTimeStampCounter() {
    const int index = tscReads++;
    if (tscReadings.empty()) return 0;
    // The index is clamped to the last entry: with two readings, the third read has index 2 and
    // gets entry 1.
    return tscReadings[static_cast<std::size_t>(index) < tscReadings.size() ? index : tscReadings.size() - 1];
}

void FakeProcessor::DivideLoop(std::uint32_t passes) {
    divideLoops.push_back(passes);
    if (onDivideLoop) onDivideLoop(passes);
}

}  // namespace fnd::fake
