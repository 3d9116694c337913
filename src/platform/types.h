// Types the platform seam speaks in. They mirror the Win32 values the component relies on
// (handle values, error numbers, structure layouts) without including <windows.h>, so the
// portable core builds and runs anywhere.
#pragma once

#include <cstdint>

namespace fnd::platform {

// An opaque handle: a registry key, a file, a module or a window. Zero is "none". It is as
// wide as the process's pointers, so a handle is never cut to 32 bits in a 64-bit process.
using Handle = std::uintptr_t;

// A 64-bit Windows process: the Windows structures that hold a pointer, a handle or a
// pointer-sized number have their 64-bit layouts (and the sizes their callers pass) in it. The
// simulated machine, on whatever host, is a 32-bit process.
#if defined(_WIN64)
constexpr bool kProcess64 = true;
#else
constexpr bool kProcess64 = false;
#endif

// Predefined registry roots, with their Win32 handle values.
// INVALID_HANDLE_VALUE, what CreateFileA, IcmpCreateFile and SetupDiGetClassDevsA answer on failure.
constexpr Handle kInvalidHandleValue = static_cast<Handle>(-1);

constexpr Handle kHkeyClassesRoot = 0x80000000u;
constexpr Handle kHkeyCurrentUser = 0x80000001u;
constexpr Handle kHkeyLocalMachine = 0x80000002u;
constexpr Handle kHkeyUsers = 0x80000003u;
constexpr Handle kHkeyPerformanceData = 0x80000004u;
constexpr Handle kHkeyCurrentConfig = 0x80000005u;
constexpr Handle kHkeyDynData = 0x80000006u;

// Win32 error numbers the core tests for.
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorMoreData = 234;
constexpr long kErrorNoMoreItems = 259;

// Registry value types.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// Access masks.
constexpr std::uint32_t kKeyRead = 0x20019;

// SYSTEMTIME, field for field.
struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// FILETIME: 100-nanosecond intervals since 1 January 1601 (UTC unless said otherwise).
struct FileTime {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;
};

// OSVERSIONINFOA (and the extra fields of OSVERSIONINFOEXA).
struct OsVersionInfo {
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;  // 1 = Windows 95/98/Me, 2 = NT
    char szCSDVersion[128] = {};
    std::uint16_t wServicePackMajor = 0;
    std::uint16_t wServicePackMinor = 0;
    std::uint16_t wSuiteMask = 0;
    std::uint8_t wProductType = 0;
};

constexpr std::uint32_t kVerPlatformWin32Windows = 1;
constexpr std::uint32_t kVerPlatformWin32Nt = 2;

}  // namespace fnd::platform
