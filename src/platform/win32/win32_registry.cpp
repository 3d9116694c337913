// Registry reads through advapi32's ANSI entry points.
#include <windows.h>

#include "platform/registry.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Reads the registry through handles that RegOpenKeyExA yields and RegCloseKey ends, returning
// Windows error codes unchanged. Sizes and types pass through DWORD locals and are copied back
// whatever the result.
HKEY Key(Handle h) { return reinterpret_cast<HKEY>(h); }

class Win32RegistryArea final : public Registry {
public:
    long RegOpenKeyExA(Handle root, const char* subkey, std::uint32_t access, Handle* key) override {
        HKEY opened = nullptr;
        // The key is written as 0 on any failure, so a stale handle cannot be mistaken for an open
        // one.
        const LONG result = ::RegOpenKeyExA(Key(root), subkey, 0, access, &opened);
        *key = result == ERROR_SUCCESS ? reinterpret_cast<Handle>(opened) : 0;
        return result;
    }

    long RegQueryValueExA(Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override {
        DWORD t = 0;
        // In: the capacity of data in bytes. Out: the size of the value, or on ERROR_MORE_DATA the
        // size needed, which is why it is copied back on failure too.
        DWORD n = size ? *size : 0;
        const LONG result = ::RegQueryValueExA(Key(key), name, nullptr, type ? &t : nullptr, data, size ? &n : nullptr);
        if (type) *type = t;
        if (size) *size = n;
        return result;
    }

    long RegEnumKeyExA(Handle key, std::uint32_t index, char* name, std::uint32_t* chars) override {
        // Capacity goes in with the terminator counted and the length comes back without it: 256
        // becomes 3 for "Run". Reset it before asking for the next index.
        DWORD n = *chars;
        const LONG result = ::RegEnumKeyExA(Key(key), index, name, &n, nullptr, nullptr, nullptr, nullptr);
        *chars = n;
        return result;
    }

    long RegEnumValueA(Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* dataSize) override {
        // Name length and data size are both replaced by the call, so each needs resetting between
        // indexes.
        DWORD nameLength = *nameChars;
        DWORD t = 0;
        DWORD n = dataSize ? *dataSize : 0;
        const LONG result = ::RegEnumValueA(Key(key), index, name, &nameLength, nullptr, type ? &t : nullptr, data,
                                            dataSize ? &n : nullptr);
        *nameChars = nameLength;
        if (type) *type = t;
        if (dataSize) *dataSize = n;
        return result;
    }

    long RegCloseKey(Handle key) override { return ::RegCloseKey(Key(key)); }
};

}  // namespace

Registry& Win32Registry() {
    static Win32RegistryArea area;
    return area;
}

}  // namespace fnd::platform
