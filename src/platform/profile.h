// Profile (INI) files (kernel32).
#pragma once

#include <cstdint>

namespace fnd::platform {

class Profile {
public:
    virtual ~Profile() = default;

    // GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName): the length
    // copied, without the terminator; a value longer than size - 1 is cut. A file name without a
    // folder is looked for in the Windows folder.
    virtual std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                                   char* buffer, std::uint32_t size, const char* fileName) = 0;

    // GetPrivateProfileIntA(section, key, defaultValue, fileName): `defaultValue` when the entry
    // is missing or empty; otherwise its leading decimal number (blanks and a sign allowed,
    // 0 when no digit follows).
    virtual std::uint32_t GetPrivateProfileIntA(const char* section, const char* key, std::int32_t defaultValue,
                                                const char* fileName) = 0;
};

}  // namespace fnd::platform
