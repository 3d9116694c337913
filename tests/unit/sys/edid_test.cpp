// The EDID base-block decoder over the real EDID collection, each block against the independent
// Debian decoder's output kept beside it: "Made in" (or "Model year") and the maximum image
// size. The collection masked the decoded serial number, so the serial is checked against the
// bytes of the hex dump printed at the top of that output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/edid.h"

namespace fnd::sys {
namespace {

namespace fs = std::filesystem;

// Holds the .bin blocks; the decoder outputs lie in its "expected" subdirectory.
const fs::path kEdidDir = fs::path(FND_TESTDATA_DIR) / "edid";

// Binary mode and stream-buffer iterators keep every byte, including those that look like blanks
// or line ends. A file that cannot be opened gives an empty vector, which the size check in the
// caller catches.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The flags separate "the output has no such line" from a value of 0, which is a valid week and a
// valid size.
struct Expected {
    bool haveDate = false;
    int week = -1, year = -1;
    bool haveSize = false;
    int hSize = -1, vSize = -1;
    std::vector<std::uint8_t> hexBytes;  // the dump at the top of the decoder's output
};

// Reads the output line by line in two states: inside the hex dump, which ends at a line starting
// with "----", and in the text after it. The first match for the date and for the size wins, so
// later lines of the same form are ignored.
Expected ParseDecoderOutput(const fs::path& path) {
    Expected e;
    std::ifstream in(path);
    std::string line;
    bool inHex = false;
    while (std::getline(in, line)) {
        if (line.rfind("edid-decode (hex):", 0) == 0) {
            inHex = true;
            continue;
        }
        if (inHex) {
            if (line.rfind("----", 0) == 0) {
                inHex = false;
                continue;
            }
            // A blank line inside the dump simply yields no bytes. A word that is not hexadecimal
            // makes std::stoul throw, which fails the test.
            std::istringstream bytes(line);
            std::string byte;
            while (bytes >> byte) e.hexBytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
            continue;
        }
        int a = 0, b = 0;
        // The lines are indented, so the patterns are matched from the first character that is not
        // a blank.
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        const char* text = line.c_str() + start;
        if (!e.haveDate && std::sscanf(text, "Made in: week %d of %d", &a, &b) == 2) {
            e.haveDate = true;
            e.week = a;
            e.year = b;
        } else if (!e.haveDate && std::sscanf(text, "Made in: %d", &a) == 1) {
            e.haveDate = true;
            // A date without a week corresponds to a week byte of 0.
            e.week = 0;
            e.year = a;
        } else if (!e.haveDate && std::sscanf(text, "Model year: %d", &a) == 1) {
            e.haveDate = true;
            // In an EDID a week byte of 255 says that the year is a model year, so the raw byte
            // can be compared directly.
            e.week = 255;
            e.year = a;
        } else if (!e.haveSize && std::sscanf(text, "Maximum image size: %d cm x %d cm", &a, &b) == 2) {
            e.haveSize = true;
            e.hSize = a;
            e.vSize = b;
        } else if (!e.haveSize && std::string(text) == "Image size is variable") {  // no size given
            e.haveSize = true;
            e.hSize = e.vSize = 0;
        }
    }
    return e;
}

TEST(EdidDecoder, TheFieldsOfTheBaseBlock) {
    std::uint8_t block[kEdidBlockSize] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // The serial is stored lowest byte first: 78 56 34 12 gives 0x12345678.
    block[0x0C] = 0x78;
    block[0x0D] = 0x56;
    block[0x0E] = 0x34;
    block[0x0F] = 0x12;
    block[0x10] = 12;
    // The year byte counts from 1990, so 13 means 2003.
    block[0x11] = 13;
    block[0x15] = 34;
    block[0x16] = 27;
    const EdidRecord r = DecodeEdid(block, sizeof block);
    EXPECT_EQ(r.week, 12);
    EXPECT_EQ(r.year, 2003);
    EXPECT_EQ(r.maxHSize, 34);
    EXPECT_EQ(r.maxVSize, 27);
    EXPECT_EQ(r.serial, 0x12345678u);

    // A zero block is the year 1990; a block cut short decodes only what it holds.
    const std::uint8_t zeros[kEdidBlockSize] = {};
    EXPECT_EQ(DecodeEdid(zeros, sizeof zeros).year, 1990);
    // 0x12 bytes end just after the year byte at 0x11, so the date is decoded while the sizes at
    // 0x15 and 0x16 stay 0.
    const EdidRecord cut = DecodeEdid(block, 0x12);
    EXPECT_EQ(cut.serial, 0x12345678u);
    EXPECT_EQ(cut.year, 2003);
    EXPECT_EQ(cut.maxHSize, 0);
    // A null block decodes nothing and leaves the year at 0, unlike a block of zeros, which gives
    // 1990.
    EXPECT_EQ(DecodeEdid(nullptr, 128).year, 0);
}

TEST(EdidDecoder, RealBlocksAgreeWithTheDebianDecoder) {
    ASSERT_TRUE(fs::is_directory(kEdidDir)) << "the EDID collection is missing: " << kEdidDir << " (tests/data belongs to the checkout)";
    int files = 0, dates = 0, sizes = 0;
    for (const auto& entry : fs::directory_iterator(kEdidDir)) {
        if (entry.path().extension() != ".bin") continue;
        const std::string name = entry.path().stem().string();
        const fs::path decoded = kEdidDir / "expected" / (name + ".linuxhw.txt");
        if (!fs::exists(decoded)) continue;
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
        ASSERT_GE(bytes.size(), kEdidBlockSize);
        const Expected e = ParseDecoderOutput(decoded);
        const EdidRecord r = DecodeEdid(bytes.data(), bytes.size());
        ++files;
        if (e.haveDate) {
            ++dates;
            EXPECT_EQ(r.week, e.week);
            EXPECT_EQ(r.year, e.year);
        }
        if (e.haveSize && e.hSize == 0) {
            // "variable": the decoder says so when either byte is 0.
            ++sizes;
            EXPECT_TRUE(r.maxHSize == 0 || r.maxVSize == 0) << r.maxHSize << " x " << r.maxVSize;
        } else if (e.haveSize) {
            ++sizes;
            EXPECT_EQ(r.maxHSize, e.hSize);
            EXPECT_EQ(r.maxVSize, e.vSize);
        }
        ASSERT_GE(e.hexBytes.size(), 16u);
        const std::uint32_t serial = e.hexBytes[12] | (e.hexBytes[13] << 8) | (e.hexBytes[14] << 16) |
                                     (static_cast<std::uint32_t>(e.hexBytes[15]) << 24);
        EXPECT_EQ(r.serial, serial);
    }
    EXPECT_GE(files, 300) << "the collection holds 394 blocks";
    EXPECT_EQ(dates, files) << "every decoder output names a date of manufacture";
    EXPECT_GE(sizes, files - 5) << "only blocks giving an aspect ratio have no size line";
}

}  // namespace
}  // namespace fnd::sys
