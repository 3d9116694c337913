// The base block of a display's EDID (VESA EDID 1.x, 128 bytes): the fields the monitor
// inventory reports, decoded from the bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fnd::sys {

constexpr std::size_t kEdidBlockSize = 128;

struct EdidRecord {
    std::int32_t maxHSize = 0;  // maximum horizontal image size, cm (byte 0x15)
    std::int32_t maxVSize = 0;  // maximum vertical image size, cm (byte 0x16)
    std::int32_t year = 0;      // year of manufacture (byte 0x11 + 1990)
    std::int32_t week = 0;      // week of manufacture, 0 none, 255 model year (byte 0x10)
    std::uint32_t serial = 0;   // serial number (bytes 0x0C-0x0F, little-endian)
};

// Decodes the first block of `bytes`. Fields whose bytes lie beyond `size` stay 0.
EdidRecord DecodeEdid(const std::uint8_t* bytes, std::size_t size);

}  // namespace fnd::sys
