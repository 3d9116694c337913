// The memory inventory over real SMBIOS dumps, checked against what the independent decoder
// (dmidecode 3.4, its outputs stored beside the dumps) lists for the same memory structures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "memory/inventory.h"
#include "smbios/smbios.h"

namespace fnd::memory {
namespace {

namespace fs = std::filesystem;

// Runs the inventory over stored firmware dumps and compares its counts with those derived from
// the decoder's text for the same structures. On one side TableOf cuts the structure table out of
// a dump, SmbiosTable indexes it and VisitMemoryStructure folds the entries into an
// InventoryState. On the other side ParseDecoder reads the text into blocks and FromDecoder
// reduces them to an Expected. Both sides must see the structures in table order, because a
// controller or array decides how the modules or devices after it are counted.
fs::path DumpFolder() { return fs::path(FND_TESTDATA_DIR) / "smbios"; }

// A file that cannot be opened gives an empty vector, which TableOf turns into an empty table that
// the test rejects.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads from the highest byte down, so the bytes 34 12 give 0x1234. at() throws when the field
// reaches past the end of the dump; four bytes are the most that fit the result.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

// The structure table of a dump: the entry point at offset 0 says where it is and how long.
std::vector<std::uint8_t> TableOf(const std::vector<std::uint8_t>& dump) {
    // With no known anchor both stay 0, and the result is an empty table.
    std::size_t address = 0, length = 0;
    if (dump.size() >= 0x20 && std::equal(dump.begin(), dump.begin() + 5, "_SM3_")) {
        length = Le(dump, 0x0C, 4);
        address = Le(dump, 0x10, 4);
    } else if (dump.size() >= 0x20 && std::equal(dump.begin(), dump.begin() + 4, "_SM_")) {
        length = Le(dump, 0x16, 2);
        address = Le(dump, 0x18, 4);
    } else if (dump.size() >= 0x10 && std::equal(dump.begin(), dump.begin() + 5, "_DMI_")) {
        length = Le(dump, 0x06, 2);
        address = Le(dump, 0x08, 4);
    }
    // The stated length is cut to what the dump holds; for the _SM3_ form it is only a maximum, so
    // it may well reach past the end.
    if (address >= dump.size()) return {};
    length = std::min(length, dump.size() - address);
    return std::vector<std::uint8_t>(dump.begin() + address, dump.begin() + address + length);
}

// One structure as dmidecode prints it: its handle, type, the "Name: value" lines of the first
// level and the lines listed under "Associated Memory Slots".
struct Decoded {
    std::uint16_t handle = 0;
    int type = -1;
    std::map<std::string, std::string> values;
    std::vector<std::uint16_t> slotHandles;
    // Set once a block has been paired with an indexed structure, so that a repeated handle takes
    // the next block instead of the same one.
    bool used = false;
};

// Each "Handle" line opens a new block and the indented lines after it fill the last one. For
// example "Associated Memory Slots: 4" one tab deep stores the value "4", and the lines two tabs
// deep below it add their handles to slotHandles.
std::vector<Decoded> ParseDecoder(const fs::path& path) {
    std::ifstream in(path);
    std::vector<Decoded> all;
    std::string line, listing;
    while (std::getline(in, line)) {
        unsigned handle = 0;
        int type = 0;
        if (std::sscanf(line.c_str(), "Handle 0x%x, DMI type %d,", &handle, &type) == 2) {
            all.push_back(Decoded{static_cast<std::uint16_t>(handle), type, {}, {}, false});
            // Otherwise a deeper line of the new structure could be taken for part of the previous
            // structure's list.
            listing.clear();
            continue;
        }
        if (all.empty()) continue;
        // Tested before the single tab, which these lines also start with.
        if (line.rfind("\t\t", 0) == 0) {
            unsigned h = 0;
            if (listing == "Associated Memory Slots" && std::sscanf(line.c_str() + 2, "0x%x", &h) == 1)
                all.back().slotHandles.push_back(static_cast<std::uint16_t>(h));
            continue;
        }
        if (line.rfind("\t", 0) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        listing = line.substr(1, colon - 1);
        // Skips the colon and the blank after it; a heading that ends at the colon gets an empty
        // value.
        all.back().values[listing] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    }
    return all;
}

// The size word of a memory device as dmidecode's text gives it back.
std::uint16_t DeviceSizeWord(const std::string& text) {
    if (text == "No Module Installed") return 0;
    if (text == "Unknown") return 0xFFFF;
    std::istringstream in(text);
    unsigned long amount = 0;
    std::string unit;
    in >> amount >> unit;
    // Bit 15 marks an amount in kilobytes: "512 kB" gives 0x8200.
    if (unit == "kB") return static_cast<std::uint16_t>(0x8000 | amount);
    unsigned long mb = unit == "GB" ? amount * 1024 : unit == "TB" ? amount * 1024 * 1024 : amount;
    // "16 GB" gives 16384, while "32 GB" would be 32768 and so becomes 0x7FFF.
    return mb >= 0x7FFF ? 0x7FFF : static_cast<std::uint16_t>(mb);  // larger sizes use the extended field
}

// What the inventory must count, worked out from dmidecode's decode of the same structures.
struct Expected {
    // The structure type the counts come from, 5 or 16, or 0 when neither was found.
    std::uint32_t source = 0;
    std::int16_t slots = 0;
    std::uint16_t freeSlots = 0;
    std::uint16_t installed = 0;
    std::uint16_t maxModuleSize = 0;
};

// Type 16 outranks type 5: once a system memory array has been seen, controllers and modules no
// longer change the counts. A later controller or array of the rank in force starts the counts
// again, so the last one wins.
Expected FromDecoder(const std::vector<const Decoded*>& structures) {
    Expected e;
    std::uint16_t array = 0;
    std::vector<std::uint16_t> handles;
    for (const Decoded* d : structures) {
        // A missing line reads as empty text, which the number conversions turn into 0.
        const auto value = [d](const char* name) {
            auto it = d->values.find(name);
            return it == d->values.end() ? std::string() : it->second;
        };
        switch (d->type) {
            case 5: {
                // Taken before the source is checked, so the controller's limit is kept even when
                // an array supplies the counts.
                e.maxModuleSize = static_cast<std::uint16_t>(std::strtoul(value("Maximum Memory Module Size").c_str(), nullptr, 10));
                if (e.source == 16) break;
                e.source = 5;
                e.slots = static_cast<std::int16_t>(std::atoi(value("Associated Memory Slots").c_str()));
                e.freeSlots = e.installed = 0;
                handles = d->slotHandles;
                break;
            }
            case 6: {
                if (e.source == 16 || e.slots < 1) break;
                bool listed = false;
                // The list ends at the slot count, at the last handle read or at the first zero
                // handle, whichever comes first.
                for (int i = 0; i < e.slots && i < static_cast<int>(handles.size()) && handles[i] != 0; ++i)
                    if (handles[i] == d->handle) listed = true;
                if (!listed) break;
                const std::string enabled = value("Enabled Size");
                // The number leads the text, so strtoul stops at the unit. A module that is
                // disabled or not determinable is neither free nor installed.
                if (enabled == "Not Installed") ++e.freeSlots;
                else if (enabled != "Not Determinable" && enabled != "Disabled")
                    e.installed = static_cast<std::uint16_t>(e.installed + std::strtoul(enabled.c_str(), nullptr, 10));
                break;
            }
            case 16: {
                if (value("Use") != "System Memory") break;
                e.source = 16;
                e.slots = 0;
                e.freeSlots = e.installed = 0;
                array = d->handle;
                break;
            }
            case 17: {
                // A device counts only after its array has been seen and only if it names that
                // array's handle.
                if (e.source != 16 || std::strtoul(value("Array Handle").c_str(), nullptr, 16) != array) break;
                ++e.slots;
                const std::uint16_t size = DeviceSizeWord(value("Size"));
                if (size == 0) ++e.freeSlots;
                // The size word is added as it stands and the sum wraps at 16 bits, like the field
                // it is compared with: two words of 0x7FFF make 65534.
                e.installed = static_cast<std::uint16_t>(e.installed + size);
                break;
            }
            default: break;
        }
    }
    return e;
}

TEST(MemoryInventoryRealTables, CountsAgreeWithTheIndependentDecoder) {
    ASSERT_TRUE(fs::is_directory(DumpFolder())) << "the SMBIOS dumps are missing: " << DumpFolder() << " (tests/data belongs to the checkout)";
    int compared = 0, withMemory = 0;
    for (const auto& entry : fs::directory_iterator(DumpFolder())) {
        if (entry.path().extension() != ".bin") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = TableOf(ReadFile(entry.path()));
        ASSERT_FALSE(bytes.empty());
        SmbiosTable table;
        table.Assign(bytes.data(), bytes.size());

        InventoryState state;
        for (int i = 0; i < table.index().count; ++i) VisitMemoryStructure(state, table.index().entries[i]);
        const std::string summary = MemoryTypeText(state);
        EXPECT_LE(summary.size(), kMemoryTypeLimit);

        const fs::path decoded = DumpFolder() / "expected" / (name + ".dmidecode.txt");
        // A dump without a decoder listing still has its walk and summary length checked.
        if (!fs::exists(decoded)) continue;
        std::vector<Decoded> blocks = ParseDecoder(decoded);
        // The decoder's view of the structures the index holds, in table order.
        std::vector<const Decoded*> indexed;
        for (int i = 0; i < table.index().count; ++i) {
            // Byte 0 of a structure is its type; bytes 2 and 3 are its handle, low byte first.
            const std::uint8_t* s = table.index().entries[i];
            const std::uint16_t handle = static_cast<std::uint16_t>(s[2] | (s[3] << 8));
            for (Decoded& d : blocks)
                if (!d.used && d.handle == handle && d.type == s[0]) {
                    d.used = true;
                    indexed.push_back(&d);
                    break;
                }
        }
        // A structure missing from the listing would also be missing from the expected counts, so
        // the pairing is checked first.
        EXPECT_EQ(indexed.size(), static_cast<std::size_t>(table.index().count)) << "structures the decoder lists";
        const Expected e = FromDecoder(indexed);
        EXPECT_EQ(state.source, e.source);
        EXPECT_EQ(state.slots, e.slots);
        EXPECT_EQ(state.freeSlots, e.freeSlots);
        EXPECT_EQ(state.installed, e.installed);
        EXPECT_EQ(state.maxModuleSize, e.maxModuleSize);
        if (state.source != kSourceNone) ++withMemory;
        // A summary that has reached the limit may not end in the source mark, so only shorter
        // ones are checked for it.
        if (state.source != kSourceNone && summary.size() < kMemoryTypeLimit) {
            EXPECT_EQ(summary.substr(summary.size() - (state.source == kSourceArray ? 4 : 3)),
                      state.source == kSourceArray ? ";T16" : ";T5");
        }
        ++compared;
    }
    // Without these two checks the test would pass on a folder with no listings, or with no memory
    // structures in them.
    EXPECT_GT(compared, 0);
    EXPECT_GT(withMemory, 0);
}

}  // namespace
}  // namespace fnd::memory
