// One SmbiosQuery on a full table (127 indexed structures) once the table is acquired: the
// first structure's field, a field of the last structure, and a name that matches nothing.
// Target: well under 10 microseconds a query.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/fake_firmware.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "smbios/smbios.h"

namespace {

// The raw bytes of a firmware table. Each add appends one structure: type, length and a 16-bit
// handle with its low byte first, zero padding up to length, then the structure's strings, each
// ended by a zero.
std::vector<std::uint8_t> FullTable() {
    std::vector<std::uint8_t> t;
    auto add = [&](std::uint8_t type, std::uint16_t handle, std::uint8_t length, std::vector<std::string> strings) {
        std::vector<std::uint8_t> s(length, 0);
        s[0] = type;
        s[1] = length;
        s[2] = static_cast<std::uint8_t>(handle);
        s[3] = static_cast<std::uint8_t>(handle >> 8);
        // String numbers start at 1 because 0 stands for "no string"; four strings put 1 to 4 at
        // offsets 4 to 7.
        for (std::size_t i = 0; i < strings.size() && 4 + i < length; ++i) s[4 + i] = static_cast<std::uint8_t>(i + 1);
        t.insert(t.end(), s.begin(), s.end());
        for (const std::string& x : strings) {
            t.insert(t.end(), x.begin(), x.end());
            t.push_back(0);
        }
        // An extra zero closes the string area, so a structure without strings still ends in two
        // zeros.
        if (strings.empty()) t.push_back(0);
        t.push_back(0);
    };
    add(0, 0, 0x18, {"Vendor Inc.", "1.2.3", "01/02/2003"});
    add(1, 1, 0x1B, {"Maker", "Model", "Version", "Serial"});
    // Handles run from 0x100 to 0x17C, and the last of these is instance 125 in the queries below.
    for (int i = 0; i < 125; ++i) add(17, static_cast<std::uint16_t>(0x100 + i), 0x28, {"DIMM", "BANK", "Maker", "SN", "Tag", "Part"});
    add(127, 0xFEFF, 4, {});
    return t;
}

// One fake reader serves as both process runner and temporary file store. The kit is built from
// machine, so machine must stay declared before it.
struct Bench {
    Bench() {
        machine.processes = &reader;
        machine.tempFiles = &reader;
        const std::vector<std::uint8_t> table = FullTable();
        reader.outcomes["RAW"].output.assign(table.begin(), table.end());
        fnd::GetSmbiosIndex(kit);  // acquired once, as in a process
    }
    fnd::fake::FakeMachine machine;
    fnd::fake::FakeBiosReader reader;
    fnd::ProbeKit kit{machine};
};

// The fixture is built outside the timed loop, so building and acquiring the table don't count
// towards a query's time.
void Query(benchmark::State& state, const char* structure, int instance, const char* field) {
    Bench b;
    for (auto _ : state) benchmark::DoNotOptimize(fnd::SmbiosQuery(b.kit, structure, instance, field));
}

BENCHMARK_CAPTURE(Query, first_structure, "BIOS", 1, "Vendor");
BENCHMARK_CAPTURE(Query, last_structure, "Memory Device", 125, "Part Number");
BENCHMARK_CAPTURE(Query, case_ignored, "memory device", 125, "part number");
BENCHMARK_CAPTURE(Query, no_such_instance, "Memory Device", 200, "Size");

}  // namespace

BENCHMARK_MAIN();
