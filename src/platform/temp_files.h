// Short-lived files in the temporary folder: creating, reading and deleting them (kernel32),
// and the random numbers that make their names unpredictable (advapi32 RtlGenRandom).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

constexpr std::uint32_t kGenericRead = 0x80000000u;
constexpr std::uint32_t kGenericWrite = 0x40000000u;
constexpr std::uint32_t kFileShareRead = 0x1;
constexpr std::uint32_t kCreateNew = 1;
constexpr std::uint32_t kOpenExisting = 3;
constexpr long kErrorFileExists = 80;

class TempFiles {
public:
    virtual ~TempFiles() = default;

    // CreateFileA(name, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL).
    // The file handle, or 0 on failure (INVALID_HANDLE_VALUE); `error` (may be null) gets
    // GetLastError() then.
    virtual Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                               std::uint32_t disposition, long* error) = 0;

    // ReadFile(file, buffer, size, &read, NULL).
    virtual bool ReadFile(Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) = 0;

    // CloseHandle of a file handle.
    virtual bool CloseFile(Handle file) = 0;

    // DeleteFileA(name).
    virtual bool DeleteFileA(const char* name) = 0;

    // RtlGenRandom (SystemFunction036): `size` random bytes; false when none can be had.
    virtual bool RtlGenRandom(void* buffer, std::uint32_t size) = 0;
};

}  // namespace fnd::platform
