// Crafted SMBIOS structure tables for the memory inventory tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fnd::memory::testing {

// One structure: header, formatted bytes (offset 4 onward) and its strings.
class TableBuilder {
public:
    // Appends one structure, so the order of the calls is the order in the table. The strings
    // follow the formatted bytes and are referred to by number, counted from 1, so a caller must
    // pass them in the order its string fields name them.
    TableBuilder& Add(std::uint8_t type, std::uint16_t handle, const std::vector<std::uint8_t>& formatted,
                      const std::vector<std::string>& strings = {}) {
        bytes_.push_back(type);
        // The length covers the header and the formatted bytes but not the strings: eight
        // formatted bytes give 12. As it is a single byte, at most 251 formatted bytes fit.
        bytes_.push_back(static_cast<std::uint8_t>(4 + formatted.size()));
        bytes_.push_back(static_cast<std::uint8_t>(handle));
        bytes_.push_back(static_cast<std::uint8_t>(handle >> 8));
        bytes_.insert(bytes_.end(), formatted.begin(), formatted.end());
        for (const std::string& s : strings) {
            bytes_.insert(bytes_.end(), s.begin(), s.end());
            bytes_.push_back(0);
        }
        // The string area ends in two zeros even when it is empty: "DIMM" is followed by its own
        // terminator and one more zero, and no strings at all give just the two.
        if (strings.empty()) bytes_.push_back(0);
        bytes_.push_back(0);
        return *this;
    }

    // Type 0 first, as real tables have it.
    TableBuilder& Bios() { return Add(0, 0x0000, {1, 2, 0x00, 0xF0, 3, 0x0F, 0x80, 0, 0, 0, 0, 0, 0, 0}, {"Vendor", "1.0", "01/01/2000"}); }

    // Processor: socket string 1, type, status, external clock, maximum and current speed.
    TableBuilder& Processor(std::uint16_t handle, std::uint8_t processorType, std::uint8_t status, std::uint16_t external,
                            std::uint16_t maximum, std::uint16_t current, const std::string& socket = "Socket 370") {
        // Covers offsets 4 to 25. Put16 takes structure offsets, while direct indexes into the
        // vector are 4 lower.
        std::vector<std::uint8_t> f(0x1A - 4, 0);
        f[0] = 1;  // offset 4: socket designation
        f[1] = processorType;
        f[2] = 0x11;
        Put16(f, 18, external);
        Put16(f, 20, maximum);
        Put16(f, 22, current);
        f[24 - 4] = status;
        f[25 - 4] = 4;
        return Add(4, handle, f, {socket});
    }

    // Memory controller (type 5) listing module handles.
    TableBuilder& Controller(std::uint16_t handle, std::uint8_t maxSizeCode, std::uint8_t slots,
                             const std::vector<std::uint16_t>& moduleHandles, std::uint16_t supportedTypes = 0x0580) {
        // Ten bytes for offsets 4 to 13, so the slot count pushed after them lands at offset 14
        // and the handles from 15 on. The slot count is written as given and is not checked
        // against the number of handles.
        std::vector<std::uint8_t> f = {3, 8, 4, 3, maxSizeCode, 0x04, 0x00, 0, 0, 0x02};
        Put16(f, 11, supportedTypes);
        f.push_back(slots);  // offset 14
        for (std::uint16_t h : moduleHandles) {
            f.push_back(static_cast<std::uint8_t>(h));
            f.push_back(static_cast<std::uint8_t>(h >> 8));
        }
        return Add(5, handle, f);
    }

    // Memory module (type 6).
    TableBuilder& Module(std::uint16_t handle, std::uint8_t enabledSize, std::uint16_t currentType = 0x0500,
                         std::uint8_t installedSize = 0xFF, const std::string& socket = "DIMM") {
        // 0xFF stands for "the same as the enabled size".
        if (installedSize == 0xFF) installedSize = enabledSize;
        // The two sizes land at offsets 9 and 10. They are codes: 0x07 stands for 2 to the power
        // 7, or 128 MB, and 0x7F for an empty slot.
        std::vector<std::uint8_t> f = {1, 0x01, 0x00, 0, 0, installedSize, enabledSize, 0};
        Put16(f, 7, currentType);
        return Add(6, handle, f, {socket});
    }

    // Physical memory array (type 16).
    TableBuilder& Array(std::uint16_t handle, std::uint8_t use, std::uint32_t maxCapacityKb, std::uint16_t devices,
                        std::uint8_t errorCorrection = 3) {
        std::vector<std::uint8_t> f(15 - 4, 0);
        f[0] = 3;
        f[1] = use;
        f[2] = errorCorrection;
        // The 32-bit capacity goes in as two words, low word first: 1048576 KB is 0x00100000, so
        // 0x0000 at offset 7 and 0x0010 at offset 9.
        Put16(f, 7, static_cast<std::uint16_t>(maxCapacityKb));
        Put16(f, 9, static_cast<std::uint16_t>(maxCapacityKb >> 16));
        Put16(f, 11, 0xFFFE);
        Put16(f, 13, devices);
        return Add(16, handle, f);
    }

    // Memory device (type 17) of formatted length `length` (21 to 34); from 0x20 on it holds the
    // extended size `extendedMb`.
    TableBuilder& Device(std::uint16_t handle, std::uint16_t array, std::uint16_t size, std::uint8_t length = 0x1B,
                         std::uint8_t formFactor = 9, std::uint8_t deviceType = 15, std::uint16_t typeDetail = 0x0080,
                         std::uint16_t speed = 133, std::uint32_t extendedMb = 0) {
        // Always built at the full 0x22 length so that each field has room, whatever length is
        // asked for.
        std::vector<std::uint8_t> f(0x22 - 4, 0);
        Put16(f, 0x1C, static_cast<std::uint16_t>(extendedMb));
        Put16(f, 0x1E, static_cast<std::uint16_t>(extendedMb >> 16));
        Put16(f, 4, array);
        Put16(f, 6, 0xFFFE);
        Put16(f, 8, 64);
        Put16(f, 10, 64);
        Put16(f, 12, size);
        f[14 - 4] = formFactor;
        f[16 - 4] = 1;  // device locator
        f[17 - 4] = 2;  // bank locator
        f[18 - 4] = deviceType;
        Put16(f, 19, typeDetail);
        Put16(f, 21, speed);
        f[23 - 4] = 3;  // manufacturer
        // Has to come after the last field is written. The default 0x1B keeps offsets up to 26 and
        // drops the extended size; a length of 21 also drops the speed and the manufacturer
        // number.
        f.resize(length - 4);
        // The locator uses the low byte of the handle in decimal, so 0x1100 gives "DIMM0" and
        // 0x1101 "DIMM1".
        return Add(17, handle, f, {"DIMM" + std::to_string(handle & 0xFF), "BANK", "Maker"});
    }

    std::vector<std::uint8_t> Done() {
        // Works on a copy, so the builder holds no end marker and can take more structures
        // afterwards.
        std::vector<std::uint8_t> table = bytes_;
        // The end-of-table structure: type 127, length 4, handle 0xFFFF and an empty string area.
        const std::uint8_t end[] = {127, 4, 0xFF, 0xFF, 0, 0};
        table.insert(table.end(), std::begin(end), std::end(end));
        return table;
    }

private:
    // Puts a word at structure offset `offset` (the vector starts at offset 4).
    static void Put16(std::vector<std::uint8_t>& f, int offset, std::uint16_t value) {
        // Low byte first. The offset must be at least 4 and both bytes must already exist in the
        // vector, since nothing here checks the range.
        f[offset - 4] = static_cast<std::uint8_t>(value);
        f[offset - 3] = static_cast<std::uint8_t>(value >> 8);
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace fnd::memory::testing
