/*
 * Picks fields out of a raw EDID block by fixed byte offset, with a separate length test before
 * each read, so a block cut short at 17 bytes still gives the serial number and the week but
 * leaves the year and both sizes at 0.
 */
#include "sys/edid.h"

namespace fnd::sys {

namespace {

constexpr std::size_t kSerialAt = 0x0C;
constexpr std::size_t kWeekAt = 0x10;
constexpr std::size_t kYearAt = 0x11;
constexpr std::size_t kHSizeAt = 0x15;
constexpr std::size_t kVSizeAt = 0x16;
constexpr std::int32_t kFirstYear = 1990;

}  // namespace

EdidRecord DecodeEdid(const std::uint8_t* bytes, std::size_t size) {
    EdidRecord record;
    if (!bytes) return record;
    if (size >= kSerialAt + 4)
        record.serial = static_cast<std::uint32_t>(bytes[kSerialAt]) |
                        (static_cast<std::uint32_t>(bytes[kSerialAt + 1]) << 8) |
                        (static_cast<std::uint32_t>(bytes[kSerialAt + 2]) << 16) |
                        (static_cast<std::uint32_t>(bytes[kSerialAt + 3]) << 24);
    if (size > kWeekAt) record.week = bytes[kWeekAt];
    // The byte counts years from 1990, so 12 gives 2002.
    if (size > kYearAt) record.year = bytes[kYearAt] + kFirstYear;
    if (size > kHSizeAt) record.maxHSize = bytes[kHSizeAt];
    if (size > kVSizeAt) record.maxVSize = bytes[kVSizeAt];
    return record;
}

}  // namespace fnd::sys
