// Well-known folders (kernel32). Each returns the length written, 0 on failure, like the API.
#pragma once

#include <cstdint>

namespace fnd::platform {

class Paths {
public:
    virtual ~Paths() = default;

    virtual std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) = 0;
    virtual std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) = 0;
    // GetTempPathA: the folder with a trailing backslash.
    virtual std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) = 0;
};

}  // namespace fnd::platform
