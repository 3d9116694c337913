// A line of the report program's own on standard error, handed to the C runtime in one piece.
// Standard error is unbuffered, and the runtime then writes what fprintf formats a character at
// a time (a system call each, and under Wine a round trip to its server each): the text is
// formatted here first and written with one call.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace fndreport {

inline void Say(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        std::fputs(small, stderr);
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(&big[0], big.size(), format, args);
    va_end(args);
    big.resize(static_cast<std::size_t>(n));
    std::fputs(big.c_str(), stderr);
}

}  // namespace fndreport
