// ATA IDENTIFY data: the text fields as the system shows them and the capacity in MB.
// Pure: 512 bytes in, texts and numbers out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fnd::disk {

constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;
constexpr std::uint8_t kAtaIdentifyPacketDevice = 0xA1;
constexpr std::size_t kIdentifySize = 512;

// What one IDE position answered: kind 0 nothing, 1 ATA disk, 2 ATAPI device.
struct AtaIdentity {
    std::int32_t kind = 0;
    std::uint32_t capacityMB = 0;
    std::string model;     // up to 40 characters
    std::string serial;    // up to 20 characters
    std::string firmware;  // up to 8 characters
};

// An ATA string of `n` bytes (first character in the high byte of each word): bytes swapped,
// blanks and bytes outside 0x21-0x7F dropped at both ends, cut at the first NUL.
std::string CleanAtaText(const std::uint8_t* bytes, std::size_t n);

// Capacity in MB of an ATA disk: from the 48-bit sector count (words 100-103) when word 83
// says the feature set is supported, else from the LBA count of words 60-61 when word 49
// says LBA is supported, else cylinders x heads x sectors (words 1, 3, 6) x 512.
std::uint32_t AtaCapacityMB(const std::uint8_t* identify);

// The identity of a position from the 512 bytes answered to `command` (0xEC or 0xA1).
AtaIdentity DecodeIdentify(const std::uint8_t* identify, std::uint8_t command);

}  // namespace fnd::disk
