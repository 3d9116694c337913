/*
 * Turns the raw 512-byte answer to an IDENTIFY command into an AtaIdentity. DecodeIdentify cuts
 * out the three text fields through CleanAtaText and, for an ATA disk, gets the size from
 * AtaCapacityMB. There is no shared state, and the caller must supply the full 512 bytes because
 * offsets are not checked.
 */
#include "disk/ata_identity.h"

namespace fnd::disk {
namespace {

// IDENTIFY words are little-endian: bytes 0x34 0x12 give 0x1234.
std::uint16_t Word(const std::uint8_t* identify, int index) {
    return static_cast<std::uint16_t>(identify[2 * index] | (identify[2 * index + 1] << 8));
}

bool Printable(std::uint8_t byte) { return byte > 0x20 && byte < 0x80; }

// Where the text fields lie: first word and length in bytes.
struct TextField {
    int word;
    std::size_t bytes;
};
constexpr TextField kSerialField{10, 20};
constexpr TextField kFirmwareField{23, 8};
constexpr TextField kModelField{27, 40};

constexpr std::uint16_t kLbaSupported = 0x0200;      // word 49 bit 9
constexpr std::uint16_t kAddress48Supported = 0x0400;  // word 83 bit 10
// The two top bits must read 01, so a word of 0x0000 or 0xFFFF from a drive that does not fill it
// is rejected.
constexpr std::uint16_t kWordValidMask = 0xC000;     // words 82-84: bit 14 set, bit 15 clear
constexpr std::uint16_t kWordValid = 0x4000;

constexpr std::uint32_t kMaxMB = 0xFFFFFFFFu;

// 512-byte sectors in whole MB; a count beyond what 32 bits hold gives the largest value.
std::uint32_t SectorsToMB(std::uint64_t sectors) {
    // 2048 sectors make one MB, rounded down: 1953525168 sectors give 953869.
    const std::uint64_t mb = sectors >> 11;
    return mb > kMaxMB ? kMaxMB : static_cast<std::uint32_t>(mb);
}

}  // namespace

std::string CleanAtaText(const std::uint8_t* bytes, std::size_t n) {
    std::string swapped(n, '\0');
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        swapped[i] = static_cast<char>(bytes[i + 1]);
        swapped[i + 1] = static_cast<char>(bytes[i]);
    }
    // With an odd length the last byte has no partner and is copied unswapped.
    if (n % 2) swapped[n - 1] = static_cast<char>(bytes[n - 1]);
    std::size_t begin = 0;
    while (begin < n && !Printable(static_cast<std::uint8_t>(swapped[begin]))) ++begin;
    std::size_t end = n;
    while (end > begin && !Printable(static_cast<std::uint8_t>(swapped[end - 1]))) --end;
    std::string text = swapped.substr(begin, end - begin);
    // Leading and trailing NULs went with the trimming, so this finds only one inside the text.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

std::uint32_t AtaCapacityMB(const std::uint8_t* identify) {
    const std::uint16_t w83 = Word(identify, 83);
    if ((w83 & kWordValidMask) == kWordValid && (w83 & kAddress48Supported)) {
        std::uint64_t sectors = 0;
        // Word 103 is the most significant, so the loop runs downwards.
        for (int i = 3; i >= 0; --i) sectors = (sectors << 16) | Word(identify, 100 + i);
        if (sectors) return SectorsToMB(sectors);
    }
    if (Word(identify, 49) & kLbaSupported) {
        const std::uint32_t sectors = Word(identify, 60) | (static_cast<std::uint32_t>(Word(identify, 61)) << 16);
        if (sectors) return SectorsToMB(sectors);
    }
    // Floating point keeps the product from overflowing: 16383 x 16 x 63 sectors give 8063 MB.
    const double bytes = static_cast<double>(Word(identify, 1)) * Word(identify, 3) * Word(identify, 6) * 512.0;
    const double mb = bytes / 1048576.0;
    return mb >= static_cast<double>(kMaxMB) ? kMaxMB : static_cast<std::uint32_t>(mb);
}

AtaIdentity DecodeIdentify(const std::uint8_t* identify, std::uint8_t command) {
    AtaIdentity id;
    id.model = CleanAtaText(identify + 2 * kModelField.word, kModelField.bytes);
    id.firmware = CleanAtaText(identify + 2 * kFirmwareField.word, kFirmwareField.bytes);
    id.serial = CleanAtaText(identify + 2 * kSerialField.word, kSerialField.bytes);
    // Commands other than 0xEC leave kind 2 and capacity 0.
    id.kind = 2;
    if (command == kAtaIdentifyDevice) {
        id.kind = 1;
        id.capacityMB = AtaCapacityMB(identify);
    }
    return id;
}

}  // namespace fnd::disk
