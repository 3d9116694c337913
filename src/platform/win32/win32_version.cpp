// GetVersion and GetVersionExA in both structure forms.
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
};

}  // namespace

Version& Win32Version() {
    static Win32VersionArea area;
    return area;
}

}  // namespace fnd::platform
