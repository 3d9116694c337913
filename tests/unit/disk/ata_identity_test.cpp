// ATA IDENTIFY decoding: text cleaning, the capacity rules, and real dumps against the
// independent decoder's reading of the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disk/ata_identity.h"

namespace fnd::disk {
namespace {

// 512 bytes of IDENTIFY data built word by word.
struct Identify {
    // Starts as zeros, so a word that a test does not set reads as 0, which means no LBA, no
    // 48-bit count and empty texts.
    std::uint8_t bytes[kIdentifySize] = {};
    // Words are stored with the low byte first, whatever the byte order of the host. The index
    // must stay below 256, as it is not checked.
    void SetWord(int index, std::uint16_t value) {
        bytes[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[2 * index + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // An ATA string: first character of each pair in the high byte.
    void SetText(int word, std::size_t length, const char* text) {
        std::string padded(text);
        // Fills a short text with blanks and cuts a long one to the field. The length should be
        // even, because the loop writes two characters at a time.
        padded.resize(length, ' ');
        // "AB" becomes the word 0x4142 and lies in memory as B, A. The casts keep a character
        // above 127 from being widened as a negative number.
        for (std::size_t i = 0; i < length; i += 2)
            SetWord(word + static_cast<int>(i / 2), static_cast<std::uint16_t>(
                                                        (static_cast<std::uint8_t>(padded[i]) << 8) |
                                                        static_cast<std::uint8_t>(padded[i + 1])));
    }
};

// The raw bytes are written with each pair swapped, so {'B', 'A', 'C', 0, 'E', 'D'} reads as A, B,
// NUL, C, D, E, and cleaning stops after "AB". Blanks, NULs and high bytes go from the ends, while
// blanks between characters stay.
TEST(AtaText, Cleaning) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> raw;  // as the drive sends them
        std::string expected;
    } cases[] = {
        {"blanks at the start", {}, "WD-WMAES1234567890"},
        {"twenty characters without blanks stay whole", {}, "ABCDEFGHIJKLMNOPQRST"},
        {"trailing NULs and blanks", {'B', 'A', ' ', 'C', 0, 0, 0, 0}, "ABC"},
        {"high bytes dropped at the ends", {'X', 0xFF, 'Z', 'Y', 0x81, 0x80}, "XYZ"},
        {"stops at an inner NUL", {'B', 'A', 'C', 0, 'E', 'D'}, "AB"},
        {"all blanks", {' ', ' ', 0, 0}, ""},
        {"inner blanks kept", {'A', ' ', 'B', ' ', ' ', 'C'}, "A BC"},
    };
    Identify serial;
    serial.SetText(10, 20, "  WD-WMAES1234567890");
    // The first two rows get their bytes here, by position, so they have to stay at the top of the
    // table. Word 10 starts at byte 20, and the serial number takes 20 bytes.
    cases[0].raw.assign(serial.bytes + 20, serial.bytes + 40);
    Identify full;
    full.SetText(10, 20, "ABCDEFGHIJKLMNOPQRST");
    cases[1].raw.assign(full.bytes + 20, full.bytes + 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CleanAtaText(c.raw.data(), c.raw.size()), c.expected);
    }
}

// A megabyte is 2048 sectors, and the fraction is dropped: 16383 * 16 * 63 is 16514064 sectors,
// which gives 8063. The rows check the order of preference, from the 48-bit count through the LBA
// count down to the geometry.
TEST(AtaCapacity, ChsLbaAndTheFortyEightBitCount) {
    struct Case {
        const char* label;
        std::uint16_t cylinders, heads, sectors;
        // Bit 9, 0x0200, announces LBA. Without it the count is ignored even if it is filled, and
        // the geometry decides.
        std::uint16_t w49;
        std::uint32_t lba;
        // Bit 10 announces the 48-bit count, but the word is valid only with bit 14 set and bit 15
        // clear. 0x7400 meets both conditions, 0xFFFF has bit 15 set, and 0x4000 is valid without
        // the feature.
        std::uint16_t w83;
        std::uint64_t lba48;
        // Results above 32 bits are held at 0xFFFFFFFF. The geometry of three times 65535 would be
        // about 137 thousand million megabytes, and a plain conversion would cut that to an
        // arbitrary number.
        std::uint32_t expectedMB;
    } cases[] = {
        {"CHS 16383/16/63 without LBA", 16383, 16, 63, 0, 0, 0, 0, 8063},
        {"LBA count beside the CHS limit", 16383, 16, 63, 0x0200, 39100223, 0, 0, 19091},
        {"LBA count ignored without the capability bit", 16383, 16, 63, 0, 39100223, 0, 0, 8063},
        {"a 28-bit LBA maximum with a 48-bit count", 16383, 16, 63, 0x0200, 268435455, 0x7400, 1953525168ull,
         953869},
        {"48-bit count zero falls back to LBA", 16383, 16, 63, 0x0200, 156301488, 0x7400, 0, 76319},
        {"word 83 not valid (all ones)", 6253, 16, 63, 0x0200, 6303024, 0xFFFF, 999999999ull, 3077},
        {"48-bit bit clear", 16383, 16, 63, 0x0200, 120103200, 0x4000, 999999999ull, 58644},
        {"nothing at all", 0, 0, 0, 0, 0, 0, 0, 0},
        {"a nonsense geometry does not overflow", 65535, 65535, 65535, 0, 0, 0, 0, 0xFFFFFFFFu},
        {"a nonsense 48-bit count does not overflow", 0, 0, 0, 0x0200, 0, 0x7400, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Identify id;
        id.SetWord(1, c.cylinders);
        id.SetWord(3, c.heads);
        id.SetWord(6, c.sectors);
        id.SetWord(49, c.w49);
        // The low half comes first, in word 60. Swapped halves would give a plausible but wrong
        // size.
        id.SetWord(60, static_cast<std::uint16_t>(c.lba & 0xFFFF));
        id.SetWord(61, static_cast<std::uint16_t>(c.lba >> 16));
        id.SetWord(83, c.w83);
        // Four words from 100 on, lowest first: 1953525168 is 0x74706DB0, so word 100 holds 0x6DB0
        // and word 101 holds 0x7470.
        for (int i = 0; i < 4; ++i) id.SetWord(100 + i, static_cast<std::uint16_t>(c.lba48 >> (16 * i)));
        EXPECT_EQ(AtaCapacityMB(id.bytes), c.expectedMB);
        // Checks that the full decoder passes on the same capacity as the direct call, with kind 1
        // for the plain IDENTIFY command.
        const AtaIdentity disk = DecodeIdentify(id.bytes, kAtaIdentifyDevice);
        EXPECT_EQ(disk.kind, 1);
        EXPECT_EQ(disk.capacityMB, c.expectedMB);
    }
}

// Decodes the same bytes under both commands. The kind and the capacity follow the command, not
// the data, while the texts are read in the same way.
TEST(AtaIdentify, FieldsAndKinds) {
    Identify id;
    id.SetText(10, 20, "      5FB3QF34");
    id.SetText(23, 8, "3.39");
    id.SetText(27, 40, "ST320410A");
    id.SetWord(1, 16383);
    id.SetWord(3, 16);
    id.SetWord(6, 63);
    const AtaIdentity disk = DecodeIdentify(id.bytes, kAtaIdentifyDevice);
    EXPECT_EQ(disk.model, "ST320410A");
    EXPECT_EQ(disk.serial, "5FB3QF34");
    EXPECT_EQ(disk.firmware, "3.39");
    EXPECT_EQ(disk.capacityMB, 8063u);
    const AtaIdentity packet = DecodeIdentify(id.bytes, kAtaIdentifyPacketDevice);
    EXPECT_EQ(packet.kind, 2);
    EXPECT_EQ(packet.capacityMB, 0u) << "an ATAPI device has no capacity";
    EXPECT_EQ(packet.model, "ST320410A");
}

// --- Real dumps ---------------------------------------------------------------------------

std::string Trim(std::string text) {
    // The carriage return is included so that listings with Windows line ends compare equal.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

// The independent decoder's listing: hdparm --Istdin run now when it is installed, otherwise
// the listing it produced when the data was collected.
std::string ReferenceListing(const std::filesystem::path& dir, const std::string& name) {
    const std::filesystem::path input = dir / (name + ".hdparm.txt");
    // The first tool whose output has a model number wins. A tool that is missing, fails or prints
    // something else falls through to the next one, and at the end to the saved listing.
    for (const char* tool : {"/usr/sbin/hdparm", "/sbin/hdparm", "/usr/bin/hdparm"}) {
        if (!std::filesystem::exists(tool) || !std::filesystem::exists(input)) continue;
        const std::string command = std::string(tool) + " --Istdin < '" + input.string() + "' 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[4096];
            std::size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
            pclose(pipe);
        }
        if (out.find("Model Number:") != std::string::npos) return out;
    }
    // If this file is missing too, the result is empty, and the caller stops at its assertion.
    std::ifstream saved(dir / "expected" / (name + ".hdparm-I.txt"));
    return std::string(std::istreambuf_iterator<char>(saved), {});
}

std::string Field(const std::string& listing, const char* label) {
    const std::size_t at = listing.find(label);
    // The marker makes the comparison fail with a readable reason, where an empty string could
    // match an empty field.
    if (at == std::string::npos) return "<missing>";
    const std::size_t begin = at + std::strlen(label);
    // On a last line without a line end, find returns npos, the length becomes huge, and substr
    // stops at the end of the listing.
    return Trim(listing.substr(begin, listing.find('\n', begin) - begin));
}

TEST(AtaIdentifyRealData, AgreesWithTheIndependentDecoder) {
    const std::filesystem::path dir = std::filesystem::path(FND_TESTDATA_DIR) / "ata";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << "the ATA dumps are missing: " << dir << " (tests/data belongs to the checkout)";
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = ".identify.bin";
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix)) continue;
        const std::string name = file.substr(0, file.size() - suffix.size());
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(bytes.size(), kIdentifySize);
        const std::string listing = ReferenceListing(dir, name);
        ASSERT_FALSE(listing.empty());
        const bool packet = listing.find("ATAPI") == 0 || listing.find("\nATAPI") != std::string::npos;
        const AtaIdentity id = DecodeIdentify(bytes.data(), packet ? kAtaIdentifyPacketDevice : kAtaIdentifyDevice);
        EXPECT_EQ(id.model, Field(listing, "Model Number:"));
        EXPECT_EQ(id.serial, Field(listing, "Serial Number:"));
        EXPECT_EQ(id.firmware, Field(listing, "Firmware Revision:"));
        if (!packet) {
            const std::string size = Field(listing, "device size with M = 1024*1024:");
            EXPECT_EQ(std::to_string(id.capacityMB) + " MBytes", size.substr(0, size.find(" MBytes") + 7));
        }
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace fnd::disk
