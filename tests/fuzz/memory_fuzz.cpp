// The memory inventory's visitor over arbitrary table bytes: every structure of the index taken
// in, the summary built, the store within its bounds. A dump with an entry point at its start
// (the real dumps used as seeds) is read from its table at offset 0x20.
// fuzz-sources: src/smbios/*.cpp src/frame/helper_processes.cpp src/memory/inventory.cpp src/memory/memory_details.cpp src/sim/fake_critical_section.cpp
// fuzz-seeds: tests/data/smbios
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "memory/inventory.h"
#include "smbios/smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x20 && (std::memcmp(data, "_SM", 3) == 0 || std::memcmp(data, "_DMI_", 5) == 0)) {
        data += 0x20;
        size -= 0x20;
    }
    fnd::SmbiosTable table;
    table.Assign(data, size);
    fnd::memory::InventoryState state;
    for (int i = 0; i < table.index().count; ++i) fnd::memory::VisitMemoryStructure(state, table.index().entries[i]);
    const std::string summary = fnd::memory::MemoryTypeText(state);
    if (summary.size() > fnd::memory::kMemoryTypeLimit) __builtin_trap();
    if (state.details.size() > fnd::memory::MemoryDetails::kCapacity) __builtin_trap();
    if (state.source != fnd::memory::kSourceNone && state.source != fnd::memory::kSourceController &&
        state.source != fnd::memory::kSourceArray)
        __builtin_trap();
    std::int16_t mb = 0;
    if (fnd::memory::InstalledFromModules(state, &mb) && mb < 16) __builtin_trap();
    return 0;
}
