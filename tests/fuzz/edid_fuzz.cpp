// The monitor inventory's decoders of what a display and its driver report: the EDID base
// block (any length, the fields beyond the bytes given stay 0) and the leading decimal number
// of a registry text such as the maximum resolution "1600,1200", checked against a plain
// reading of the same text.
// fuzz-sources: src/sys/edid.cpp src/sys/devices.cpp src/frame/*.cpp src/sim/fake_critical_section.cpp
// fuzz-seeds: tests/data/edid
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sys/devices.h"
#include "sys/edid.h"

namespace {

// Optional blanks, a sign, digits; clamped to the 32-bit range.
std::int32_t PlainDecimal(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::strchr(" \t\n\r\v\f", s[i]) && s[i]) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the bytes given: a read past them is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    const fnd::sys::EdidRecord record = fnd::sys::DecodeEdid(bytes.data(), bytes.size());
    if (size <= 0x16 && record.maxVSize != 0) __builtin_trap();
    if (size > 0x11 && record.year != data[0x11] + 1990) __builtin_trap();
    if (size >= 0x10 && record.serial != (static_cast<std::uint32_t>(data[0x0C]) | (data[0x0D] << 8) |
                                          (data[0x0E] << 16) | (static_cast<std::uint32_t>(data[0x0F]) << 24)))
        __builtin_trap();

    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (fnd::sys::DecimalPrefix(text.c_str()) != PlainDecimal(text)) __builtin_trap();
    return 0;
}
