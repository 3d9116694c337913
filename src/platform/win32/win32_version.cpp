// GetVersion and GetVersionExA in both structure forms; RtlGetVersion and IsWow64Process2
// through the addresses found in ntdll and kernel32.
#include <windows.h>

#include <cstring>

#include "platform/version.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Copies what the plain and extended version structures have in common into the program's record
// and forces a zero at the end of the service pack text. The version class calls it after either
// form of the query and adds the extended fields itself when they were requested.
void CopyBase(const OSVERSIONINFOA& from, OsVersionInfo* to) {
    to->dwMajorVersion = from.dwMajorVersion;
    to->dwMinorVersion = from.dwMinorVersion;
    to->dwBuildNumber = from.dwBuildNumber;
    to->dwPlatformId = from.dwPlatformId;
    static_assert(sizeof to->szCSDVersion == sizeof from.szCSDVersion, "CSD buffers differ");
    std::memcpy(to->szCSDVersion, from.szCSDVersion, sizeof to->szCSDVersion);
    to->szCSDVersion[sizeof to->szCSDVersion - 1] = 0;
}

// RTL_OSVERSIONINFOEXW, as ntdll fills it.
struct RtlVersionInfoExW {
    ULONG dwOSVersionInfoSize;
    ULONG dwMajorVersion;
    ULONG dwMinorVersion;
    ULONG dwBuildNumber;
    ULONG dwPlatformId;
    WCHAR szCSDVersion[128];
    USHORT wServicePackMajor;
    USHORT wServicePackMinor;
    USHORT wSuiteMask;
    UCHAR wProductType;
    UCHAR wReserved;
};
using RtlGetVersionProc = LONG(WINAPI*)(RtlVersionInfoExW*);
using IsWow64Process2Proc = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);

class Win32VersionArea final : public Version {
public:
    std::uint32_t GetVersion() override { return ::GetVersion(); }

    bool GetVersionExA(OsVersionInfo* info, bool extended) override {
        if (extended) {
            OSVERSIONINFOEXA ex{};
            // Windows tells the two forms apart by this size, so it must be set before the call.
            ex.dwOSVersionInfoSize = sizeof ex;
            // A system that lacks the extended form fails here with info untouched, and the caller
            // can try again with extended false.
            if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) return false;
            CopyBase(*reinterpret_cast<const OSVERSIONINFOA*>(&ex), info);
            info->wServicePackMajor = ex.wServicePackMajor;
            info->wServicePackMinor = ex.wServicePackMinor;
            info->wSuiteMask = ex.wSuiteMask;
            info->wProductType = ex.wProductType;
            return true;
        }
        OSVERSIONINFOA plain{};
        plain.dwOSVersionInfoSize = sizeof plain;
        if (!::GetVersionExA(&plain)) return false;
        // The service pack numbers, suite mask and product type in info are not written on this
        // path.
        CopyBase(plain, info);
        return true;
    }

    bool RtlGetVersion(ProcAddress proc, OsVersionInfo* info) override {
        if (proc == 0) return false;
        RtlVersionInfoExW ex{};
        ex.dwOSVersionInfoSize = sizeof ex;
        if (reinterpret_cast<RtlGetVersionProc>(proc)(&ex) != 0) return false;
        info->dwMajorVersion = ex.dwMajorVersion;
        info->dwMinorVersion = ex.dwMinorVersion;
        info->dwBuildNumber = ex.dwBuildNumber;
        info->dwPlatformId = ex.dwPlatformId;
        ex.szCSDVersion[127] = 0;
        if (::WideCharToMultiByte(CP_ACP, 0, ex.szCSDVersion, -1, info->szCSDVersion,
                                  static_cast<int>(sizeof info->szCSDVersion), nullptr, nullptr) == 0)
            info->szCSDVersion[0] = 0;
        info->wServicePackMajor = ex.wServicePackMajor;
        info->wServicePackMinor = ex.wServicePackMinor;
        info->wSuiteMask = ex.wSuiteMask;
        info->wProductType = ex.wProductType;
        return true;
    }

    bool IsWow64Process2(ProcAddress proc, std::uint16_t* processMachine, std::uint16_t* nativeMachine) override {
        if (proc == 0) return false;
        USHORT process = 0, native = 0;
        if (!reinterpret_cast<IsWow64Process2Proc>(proc)(::GetCurrentProcess(), &process, &native)) return false;
        *processMachine = process;
        *nativeMachine = native;
        return true;
    }
};

}  // namespace

Version& Win32Version() {
    static Win32VersionArea area;
    return area;
}

}  // namespace fnd::platform
