// Registry (advapi32), ANSI entry points. Results are Win32 error numbers.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

class Registry {
public:
    virtual ~Registry() = default;

    // RegOpenKeyExA(root, subkey, 0, access, &key). A null or empty subkey opens the root again.
    virtual long RegOpenKeyExA(Handle root, const char* subkey, std::uint32_t access, Handle* key) = 0;

    // RegQueryValueExA(key, name, 0, &type, data, &size). A null name is the default value.
    // With a null data pointer only the size is reported. When the buffer is too small the
    // result is kErrorMoreData, `*size` is set to the size needed and the buffer is untouched.
    // `type` may be null.
    virtual long RegQueryValueExA(Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                                  std::uint32_t* size) = 0;

    // RegEnumKeyExA(key, index, name, &chars, 0, 0, 0, 0). `*chars` is the buffer size in
    // characters including the terminator; on success it is the name's length without it.
    // A name that does not fit gives kErrorMoreData with the buffer untouched.
    virtual long RegEnumKeyExA(Handle key, std::uint32_t index, char* name, std::uint32_t* chars) = 0;

    // RegEnumValueA(key, index, name, &nameChars, 0, &type, data, &dataSize).
    virtual long RegEnumValueA(Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars,
                               std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) = 0;

    // RegCloseKey(key). Closing a predefined root is allowed and does nothing.
    virtual long RegCloseKey(Handle key) = 0;
};

}  // namespace fnd::platform
