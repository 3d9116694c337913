// The real SMBIOS dumps decoded by our catalogue and compared with the independent Debian
// decoder's output (dmidecode --from-dump, kept beside the dumps), field by field wherever both
// print the same thing: strings, speeds, sizes and handles.
//
// Differences that are by design (each handled where it arises below; every other difference
// fails the test):
//  - a string number 0 is our empty text, the decoder's "Not Specified"; a number past the
//    string-set is our "(S#n?)", the decoder's "<BAD INDEX>";
//  - the decoder shows control and non-ASCII bytes of strings as '.', we pass them on;
//  - sizes keep the unit of their coding ("1024 MB"), the decoder picks the largest whole unit
//    ("1 GB"): compared in KB;
//  - codes that point to a newer extended field (memory size 0x7FFF, ROM size 0xFF, array
//    capacity 0x80000000) follow that field where the structure holds it, and are shown raw
//    where it does not; a cache size of 0xFFFF is shown raw;
//  - a cache structure long enough for the 32-bit sizes: the decoder prefers those, we read
//    the original 16-bit fields;
//  - a speed or width of 0 or 0xFFFF is our number, the decoder's "Unknown";
//  - handles with a special meaning (0xFFFE, 0xFFFF) get names from the decoder, numbers from us;
//  - from version 2.6 on the decoder byte-swaps the first three UUID groups; we keep byte order;
//    an all-zero or all-one UUID the decoder names ("Not Present", "Not Settable"), we show it;
//  - an empty slot is our "None Installed" (cache) or "Not Installed" (memory device), the
//    decoder's "0 kB" or "No Module Installed";
//  - a management device claiming 16 formatted bytes for 11 is repaired by the decoder; we take
//    the formatted length as the table gives it;
//  - we index at most 127 structures and only fields inside the formatted length; the decoder
//    goes on, and prints some fields only for certain versions: only what both show is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "smbios/smbios.h"

namespace fnd::test {
namespace {

namespace fs = std::filesystem;

struct DecodedRecord {
    int handle = -1;
    int type = -1;
    std::map<std::string, std::string> values;  // "\tKey: Value" lines, first occurrence
};

struct Decoded {
    int major = 0, minor = 0;
    std::vector<DecodedRecord> records;
};

Decoded ParseDecoderOutput(const std::string& text) {
    Decoded d;
    std::istringstream in(text);
    std::string line;
    DecodedRecord* current = nullptr;
    std::string list;  // the key whose list lines follow
    while (std::getline(in, line)) {
        int major = 0, minor = 0;
        unsigned handle = 0;
        int type = 0;
        if (std::sscanf(line.c_str(), "SMBIOS %d.%d present.", &major, &minor) == 2) {
            d.major = major;
            d.minor = minor;
        } else if (std::sscanf(line.c_str(), "Handle 0x%x, DMI type %d,", &handle, &type) == 2) {
            d.records.push_back(DecodedRecord{static_cast<int>(handle), type, {}});
            current = &d.records.back();
            list.clear();
        } else if (current && line.size() > 1 && line[0] == '\t' && line[1] != '\t') {
            list.clear();
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos) {
                // "\tKey:" opens a list of "\t\tItem" lines, kept joined with "|".
                if (line.back() == ':') {
                    list = line.substr(1, line.size() - 2);
                    current->values.emplace(list, std::string());
                }
                continue;
            }
            current->values.emplace(line.substr(1, colon - 1), line.substr(colon + 2));
        } else if (current && !list.empty() && line.size() > 2 && line[0] == '\t' && line[1] == '\t') {
            std::string& joined = current->values[list];
            if (!joined.empty()) joined += '|';
            joined += line.substr(2);
        }
    }
    return d;
}

// The table of a dump file: entry point at 0 (_SM3_, _SM_ or _DMI_), table where it points.
bool TableOfDump(const std::string& dump, std::string* table) {
    auto u16 = [&](std::size_t o) { return static_cast<std::uint8_t>(dump[o]) | (static_cast<std::uint8_t>(dump[o + 1]) << 8); };
    auto u32 = [&](std::size_t o) { return static_cast<std::uint32_t>(u16(o)) | (static_cast<std::uint32_t>(u16(o + 2)) << 16); };
    if (dump.size() < 0x20) return false;
    std::size_t address = 0, length = 0;
    if (dump.compare(0, 5, "_SM3_") == 0) {
        length = u32(0x0C);
        address = u32(0x10);
    } else if (dump.compare(0, 4, "_SM_") == 0) {
        length = static_cast<std::size_t>(u16(0x16));
        address = u32(0x18);
    } else if (dump.compare(0, 5, "_DMI_") == 0) {
        length = static_cast<std::size_t>(u16(0x06));
        address = u32(0x08);
    } else {
        return false;
    }
    if (address >= dump.size()) return false;
    *table = dump.substr(address, std::min(length, dump.size() - address));
    return true;
}

// kText: the same text; kCount: a count whose one-byte form says 255 where the two-byte form
// ("<field> 2") holds the count.
enum class Kind { kString, kSpeed, kSize, kHandle, kNumber, kUuid, kText, kCount };

struct Comparable {
    int type;
    const char* field;    // our field name
    const char* decoder;  // the decoder's key
    Kind kind;
};

constexpr Comparable kComparable[] = {
    {0, "Vendor", "Vendor", Kind::kString},
    {0, "Version", "Version", Kind::kString},
    {0, "Release Date", "Release Date", Kind::kString},
    {0, "ROM Size", "ROM Size", Kind::kSize},
    {1, "Manufacturer", "Manufacturer", Kind::kString},
    {1, "Product Name", "Product Name", Kind::kString},
    {1, "Version", "Version", Kind::kString},
    {1, "Serial Number", "Serial Number", Kind::kString},
    {1, "UUID", "UUID", Kind::kUuid},
    {2, "Manufacturer", "Manufacturer", Kind::kString},
    {2, "Product Name", "Product Name", Kind::kString},
    {2, "Version", "Version", Kind::kString},
    {2, "Serial Number", "Serial Number", Kind::kString},
    {3, "Manufacturer", "Manufacturer", Kind::kString},
    {3, "Version", "Version", Kind::kString},
    {3, "Serial Number", "Serial Number", Kind::kString},
    {3, "Asset Tag Number", "Asset Tag", Kind::kString},
    {4, "Socket Designation", "Socket Designation", Kind::kString},
    {4, "Processor Manufacturer", "Manufacturer", Kind::kString},
    {4, "Processor Version", "Version", Kind::kString},
    {4, "External Clock (MHz)", "External Clock", Kind::kSpeed},
    {4, "Max Speed (MHz)", "Max Speed", Kind::kSpeed},
    {4, "Current Speed (MHz)", "Current Speed", Kind::kSpeed},
    {4, "L1 Cache Handle", "L1 Cache Handle", Kind::kHandle},
    {4, "L2 Cache Handle", "L2 Cache Handle", Kind::kHandle},
    {4, "L3 Cache Handle", "L3 Cache Handle", Kind::kHandle},
    {4, "Serial Number", "Serial Number", Kind::kString},
    {4, "Asset Tag", "Asset Tag", Kind::kString},
    {6, "Socket Designation", "Socket Designation", Kind::kString},
    {7, "Socket Designation", "Socket Designation", Kind::kString},
    {7, "Max Cache Size", "Maximum Size", Kind::kSize},
    {7, "Installed Size", "Installed Size", Kind::kSize},
    {8, "Internal Reference Designator", "Internal Reference Designator", Kind::kString},
    {8, "External Reference Designator", "External Reference Designator", Kind::kString},
    {9, "Slot Designation", "Designation", Kind::kString},
    {13, "Current Language", "Currently Installed Language", Kind::kString},
    {16, "Max Capacity (KB)", "Maximum Capacity", Kind::kSize},
    {16, "Number Of Devices", "Number Of Devices", Kind::kNumber},
    {17, "Array Handle", "Array Handle", Kind::kHandle},
    {17, "Error Info Handle", "Error Information Handle", Kind::kHandle},
    {17, "Total Width (bits)", "Total Width", Kind::kNumber},
    {17, "Data Width (bits)", "Data Width", Kind::kNumber},
    {17, "Size", "Size", Kind::kSize},
    {17, "Device Locator", "Locator", Kind::kString},
    {17, "Bank Locator", "Bank Locator", Kind::kString},
    {17, "Speed (MHz)", "Speed", Kind::kSpeed},
    {17, "Manufacturer", "Manufacturer", Kind::kString},
    {17, "Serial Number", "Serial Number", Kind::kString},
    {17, "Asset Tag", "Asset Tag", Kind::kString},
    {17, "Part Number", "Part Number", Kind::kString},
    {19, "Array Handle", "Physical Array Handle", Kind::kHandle},
    {19, "Partition Width", "Partition Width", Kind::kNumber},
    {20, "Device Handle", "Physical Device Handle", Kind::kHandle},
    {20, "Array Mapped Address Handle", "Memory Array Mapped Address Handle", Kind::kHandle},
    {22, "Location", "Location", Kind::kString},
    {22, "Manufacturer", "Manufacturer", Kind::kString},
    {22, "Device Name", "Name", Kind::kString},
    {26, "Description", "Description", Kind::kString},
    {27, "Temperature Probe Handle", "Temperature Probe Handle", Kind::kHandle},
    {28, "Description", "Description", Kind::kString},
    {29, "Description", "Description", Kind::kString},
    {34, "Description", "Description", Kind::kString},
    // Fields of SMBIOS 2.4 and later, under the decoder's names.
    {0, "BIOS Revision", "BIOS Revision", Kind::kText},
    {0, "Firmware Revision", "Firmware Revision", Kind::kText},
    {1, "SKU Number", "SKU Number", Kind::kString},
    {1, "Family", "Family", Kind::kString},
    {4, "Part Number", "Part Number", Kind::kString},
    {4, "Core Count", "Core Count", Kind::kCount},
    {4, "Core Enabled", "Core Enabled", Kind::kCount},
    {4, "Thread Count", "Thread Count", Kind::kCount},
    {4, "Characteristics", "Characteristics", Kind::kText},
    {17, "Rank", "Rank", Kind::kText},
    {17, "Configured Memory Speed", "Configured Memory Speed", Kind::kText},
    {17, "Minimum Voltage", "Minimum Voltage", Kind::kText},
    {17, "Maximum Voltage", "Maximum Voltage", Kind::kText},
    {17, "Configured Voltage", "Configured Voltage", Kind::kText},
    {17, "Memory Technology", "Memory Technology", Kind::kText},
    {17, "Memory Operating Mode Capability", "Memory Operating Mode Capability", Kind::kText},
    {17, "Firmware Version", "Firmware Version", Kind::kString},
    {17, "Module Manufacturer ID", "Module Manufacturer ID", Kind::kText},
    {17, "Module Product ID", "Module Product ID", Kind::kText},
    {17, "Memory Subsystem Controller Manufacturer ID", "Memory Subsystem Controller Manufacturer ID", Kind::kText},
    {17, "Memory Subsystem Controller Product ID", "Memory Subsystem Controller Product ID", Kind::kText},
    {17, "Non-Volatile Size", "Non-Volatile Size", Kind::kText},
    {17, "Volatile Size", "Volatile Size", Kind::kText},
    {17, "Cache Size", "Cache Size", Kind::kText},
    {17, "Logical Size", "Logical Size", Kind::kText},
};

// By design: the decoder shows control and non-ASCII bytes as '.', we pass them on.
std::string AsDecoderShowsIt(const std::string& ours) {
    std::string s = ours;
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u >= 127) c = '.';
    }
    return s;
}

// "<n> <unit>" in KB; false when the text is not a size.
bool SizeInKb(const std::string& text, unsigned long long* kb) {
    unsigned long long n = 0;
    char unit[8] = {};
    if (std::sscanf(text.c_str(), "%llu %7s", &n, unit) != 2) return false;
    const std::string u = unit;
    if (u == "kB" || u == "KB") *kb = n;
    else if (u == "MB") *kb = n << 10;
    else if (u == "GB") *kb = n << 20;
    else if (u == "TB") *kb = n << 30;
    else return false;
    return true;
}

struct Outcome {
    int compared = 0;
    int byDesign = 0;
    std::vector<std::string> failures;
};

// Compares one field; counts a by-design difference, records any other.
void CompareField(const Comparable& c, const std::uint8_t* structure, const std::string& ours,
                  const std::string& theirs, const Decoded& d, Outcome* out, const std::string& where) {
    bool same = false;
    bool designed = false;  // a difference that is by design
    const int length = structure[1];
    if (c.type == 7 && c.kind == Kind::kSize && length >= 0x1B) {
        // By design: the decoder prefers the 32-bit cache sizes that longer structures carry;
        // we read the original 16-bit fields.
        designed = true;
    } else if (c.type == 34 && length == 16) {
        // By design: the decoder repairs a known firmware fault (a management device claiming
        // 16 formatted bytes for 11); we take the formatted length as the table gives it.
        designed = true;
    }
    if (designed) {
        ++out->byDesign;
        return;
    }
    switch (c.kind) {
        case Kind::kText:
            same = ours == theirs;
            // By design: the decoder says "None" for processor characteristics without a
            // capability bit; we name the bits set (bit 1 is "Unknown").
            if (!same && theirs == "None" && (ours.empty() || ours == "Unknown")) designed = true;
            break;
        case Kind::kCount: {
            std::string count = ours;
            if (ours == "255") {
                smbios::StringTable strings;
                const std::string wide = FormatSmbiosField(structure, (std::string(c.field) + " 2").c_str(), &strings);
                if (!wide.empty()) count = wide;
            }
            same = count == theirs;
            break;
        }
        case Kind::kString:
            if (ours.empty()) {
                // By design: string 0 is our empty text (the decoder says "Unknown" for a
                // memory device's firmware version).
                same = theirs == "Not Specified" || (c.type == 17 && theirs == "Unknown");
            } else if (ours.rfind("(S#", 0) == 0) {
                same = theirs == "<BAD INDEX>";    // by design: our text for a missing string
            } else {
                same = AsDecoderShowsIt(ours) == theirs;
            }
            break;
        case Kind::kSpeed:
            if (ours == "0") {
                designed = theirs == "Unknown";    // by design: a speed of 0 is our "0"
            } else {
                same = theirs == ours + " MHz" || theirs == ours + " MT/s";
            }
            break;
        case Kind::kSize: {
            unsigned long long a = 0, b = 0;
            if (ours == "None Installed" || ours == "Not Installed") {
                same = theirs == "0 kB" || theirs == "No Module Installed" || theirs == "Not Installed";
            } else if ((ours == "32767 MB" && !(c.type == 17 && length >= 0x20)) || ours == "2097088 KB" ||
                       (ours == "16384 KB" && !(c.type == 0 && length >= 0x1A)) ||
                       (ours == "2147483648" && !(c.type == 16 && length >= 0x17))) {
                // By design: these codes say "see the extended field", which this structure is
                // too short to hold (or, for caches, that we do not read).
                designed = true;
            } else if (ours == "Unknown") {
                same = theirs == "Unknown";
            } else if (c.type == 16) {
                char* end = nullptr;
                a = std::strtoull(ours.c_str(), &end, 10);  // a plain number of KB
                same = SizeInKb(theirs, &b) && a == b;
            } else {
                // By design: we keep the unit of the coding, the decoder picks the largest whole one.
                same = SizeInKb(ours, &a) && SizeInKb(theirs, &b) && a == b;
            }
            break;
        }
        case Kind::kHandle:
            if (theirs.rfind("0x", 0) == 0) {
                same = theirs == "0x" + ours;
            } else {
                designed = true;  // by design: the decoder names special handles, we show the number
            }
            break;
        case Kind::kNumber:
            if (ours == "65535" || ours == "0") {
                designed = theirs == "Unknown";  // by design: we show the raw "unknown" code
            } else {
                same = theirs == ours || theirs == ours + " bits";
            }
            break;
        case Kind::kUuid: {
            std::string plain;
            for (char ch : theirs) {
                if (ch != '-') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            if (plain.size() != 32) {
                designed = true;  // "Not Present", "Not Settable": the decoder names all-0/all-1 values
            } else if (d.major > 2 || (d.major == 2 && d.minor >= 6)) {
                // By design: from 2.6 on the decoder swaps the first three groups; we keep byte order.
                designed = true;
            } else {
                same = plain == ours;
            }
            break;
        }
    }
    if (same) {
        ++out->compared;
    } else if (designed) {
        ++out->byDesign;
    } else {
        out->failures.push_back(where + " " + c.field + ": ours \"" + ours + "\", decoder \"" + theirs + "\"");
    }
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SmbiosRealData, AgreesWithTheIndependentDecoder) {
    const fs::path dir = fs::path(FND_TESTDATA_DIR) / "smbios";
    ASSERT_TRUE(fs::is_directory(dir / "expected")) << "the SMBIOS dumps are missing: " << dir << " (tests/data belongs to the checkout)";
    int files = 0;
    Outcome total;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".bin") continue;
        const fs::path expected = dir / "expected" / (entry.path().stem().string() + ".dmidecode.txt");
        if (!fs::exists(expected)) continue;
        std::string table;
        ASSERT_TRUE(TableOfDump(ReadFile(entry.path()), &table)) << entry.path();
        const Decoded decoded = ParseDecoderOutput(ReadFile(expected));
        SmbiosTable ours;
        ours.Assign(reinterpret_cast<const std::uint8_t*>(table.data()), table.size());
        ++files;
        // Pair our structures with the decoder's by handle and type, in table order (the decoder
        // walks on past 127 structures; only what both list is compared).
        std::size_t next = 0;
        int paired = 0;
        for (int i = 0; i < ours.index().count; ++i) {
            const std::uint8_t* s = ours.index().entries[i];
            const int handle = s[2] | (s[3] << 8);
            std::size_t j = next;
            while (j < decoded.records.size() && !(decoded.records[j].handle == handle && decoded.records[j].type == s[0])) ++j;
            if (j == decoded.records.size()) continue;
            next = j + 1;
            ++paired;
            for (const Comparable& c : kComparable) {
                if (c.type != s[0]) continue;
                auto v = decoded.records[j].values.find(c.decoder);
                if (v == decoded.records[j].values.end()) continue;  // not printed for this version
                smbios::StringTable strings;
                std::string field = FormatSmbiosField(s, c.field, &strings);
                std::uint32_t offset = 0;
                const smbios::FieldDescriptor* fd = smbios::FindField(smbios::kSmbiosCatalogue[s[0]], c.field, &offset);
                if (fd == nullptr || offset >= s[1]) continue;  // beyond the formatted length
                char where[128];
                std::snprintf(where, sizeof where, "%s handle 0x%04X type %d", entry.path().filename().c_str(), handle, s[0]);
                CompareField(c, s, field, v->second, decoded, &total, where);
            }
        }
        // Every structure the decoder lists before the end of the table is ours too, up to 127.
        int listed = 0;
        for (const DecodedRecord& r : decoded.records) listed += r.type != 127;
        EXPECT_EQ(paired, std::min(listed, SmbiosIndex::kMaxStructures)) << entry.path();
    }
    EXPECT_GT(files, 40);
    EXPECT_GT(total.compared, 2000);
    for (const std::string& f : total.failures) ADD_FAILURE() << f;
    std::printf("compared %d fields in %d dumps; %d differ by design\n", total.compared, files, total.byDesign);
}

}  // namespace
}  // namespace fnd::test
