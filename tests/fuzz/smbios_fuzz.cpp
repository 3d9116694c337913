// Index building and every catalogue query on arbitrary table bytes. A dump with an entry
// point at its start (the real dumps used as seeds) is read from its table at offset 0x20.
// fuzz-sources: src/smbios/*.cpp src/sim/fake_critical_section.cpp
// fuzz-seeds: tests/data/smbios
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "smbios/catalogue.h"
#include "smbios/smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x20 && (std::memcmp(data, "_SM", 3) == 0 || std::memcmp(data, "_DMI_", 5) == 0)) {
        data += 0x20;
        size -= 0x20;
    }
    // The index never reads outside the bytes it is given.
    std::vector<std::uint8_t> exact(data, data + size);
    fnd::SmbiosIndex raw;
    fnd::BuildSmbiosIndex(exact.data(), exact.size(), &raw);

    fnd::SmbiosTable table;
    table.Assign(data, size);
    const fnd::SmbiosIndex& index = table.index();
    if (index.count != raw.count) __builtin_trap();
    fnd::smbios::StringTable strings;
    std::size_t total = 0;
    for (int i = 0; i < index.count; ++i) {
        const std::uint8_t* s = index.entries[i];
        for (int n = 0; n <= 4; ++n) {
            if (const char* text = fnd::SmbiosStringByNumber(s, n)) total += std::strlen(text);
        }
        if (s[0] >= fnd::smbios::kCatalogueSize) continue;
        const fnd::smbios::StructureDescriptor& d = fnd::smbios::kSmbiosCatalogue[s[0]];
        for (std::uint16_t f = 0; f < d.fieldCount; ++f) total += fnd::FormatSmbiosField(s, d.fields[f].name, &strings).size();
    }
    // Queries by name and instance, as script asks them.
    for (const fnd::smbios::StructureDescriptor& d : fnd::smbios::kSmbiosCatalogue) {
        for (int instance = 0; instance <= 2; ++instance) {
            total += fnd::QuerySmbiosIndex(index, d.name, instance, d.fields[d.fieldCount - 1].name, &strings).size();
        }
    }
    std::string id;
    fnd::ParseBiosIdArea(data, size, &id);
    return total == static_cast<std::size_t>(-1);
}
