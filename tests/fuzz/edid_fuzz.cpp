// The EDID decoder and the monitor members' number reading over arbitrary bytes: the decoder
// reads only inside the block it is given, and the leading decimal number of any text agrees
// with the C library's reading clamped to 32 bits.
// fuzz-sources: src/sys/edid.cpp src/sys/devices.cpp src/frame/probe_kit.cpp src/frame/registry.cpp
// fuzz-seeds: ../shared/testdata/edid
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sys/devices.h"
#include "sys/edid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so a read past the end is caught.
    std::vector<std::uint8_t> block(data, data + size);
    const fnd::sys::EdidRecord r = fnd::sys::DecodeEdid(block.data(), block.size());
    if (r.year != 0 && (r.year < 1990 || r.year > 1990 + 255)) std::abort();
    if (r.week < 0 || r.week > 255 || r.maxHSize < 0 || r.maxHSize > 255 || r.maxVSize < 0 || r.maxVSize > 255)
        std::abort();

    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const std::int32_t got = fnd::sys::DecimalPrefix(text.c_str());
    // Compared where the text is blanks, a sign and at least one digit; any other text reads 0.
    std::size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\r\v\f", text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        errno = 0;
        long long expected = std::strtoll(text.c_str(), nullptr, 10);
        if (expected > INT32_MAX) expected = INT32_MAX;
        if (expected < INT32_MIN) expected = INT32_MIN;
        if (got != expected) std::abort();
    } else if (got != 0) {
        std::abort();
    }
    return 0;
}
