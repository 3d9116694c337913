// Index building and every catalogue query on arbitrary table bytes. A dump with an entry
// point at its start (the real dumps used as seeds) is read from its table at offset 0x20.
// fuzz-sources: src/smbios/*.cpp src/frame/helper_processes.cpp src/sim/fake_critical_section.cpp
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
    bool typePresent[fnd::smbios::kCatalogueSize] = {};
    for (int i = 0; i < index.count; ++i) {
        const std::uint8_t* s = index.entries[i];
        for (int n = 0; n <= 4; ++n) {
            if (const char* text = fnd::SmbiosStringByNumber(s, n)) total += std::strlen(text);
        }
        if (s[0] >= fnd::smbios::kCatalogueSize) continue;
        typePresent[s[0]] = true;
        const fnd::smbios::StructureDescriptor& d = fnd::smbios::kSmbiosCatalogue[s[0]];
        // Every field where it lies, with the structure's strings read once (a lookup by name
        // for each field would cost the square of the field count); the lookup by name itself
        // for the first and the last field.
        fnd::BuildStringTable(s, &strings);
        std::uint32_t at = 4;
        for (std::uint16_t f = 0; f < d.fieldCount; ++f) {
            if (at < s[1]) total += fnd::smbios::FormatField(d.fields[f], s + at, strings).size();
            at += d.fields[f].width;
        }
        if (d.fieldCount > 0) {
            total += fnd::FormatSmbiosField(s, d.fields[0].name, &strings).size();
            total += fnd::FormatSmbiosField(s, d.fields[d.fieldCount - 1].name, &strings).size();
        }
    }
    // Queries by name and instance, as script asks them: every instance up to the third of the
    // structures the table holds, and the first of one it does not hold.
    bool askedAbsent = false;
    for (const fnd::smbios::StructureDescriptor& d : fnd::smbios::kSmbiosCatalogue) {
        const bool present = d.type < fnd::smbios::kCatalogueSize && typePresent[d.type];
        if (!present && askedAbsent) continue;
        askedAbsent = askedAbsent || !present;
        for (int instance = 0; instance <= (present ? 2 : 0); ++instance) {
            total += fnd::QuerySmbiosIndex(index, d.name, instance, d.fields[d.fieldCount - 1].name, &strings).size();
        }
    }
    std::string id;
    fnd::ParseBiosIdArea(data, size, &id);
    return total == static_cast<std::size_t>(-1);
}
