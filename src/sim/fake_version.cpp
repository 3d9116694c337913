#include "sim/fake_version.h"

#include <cstring>

namespace fnd::fake {

namespace {

platform::OsVersionInfo Info(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::uint32_t platformId,
                             const char* csd, std::uint16_t spMajor, std::uint16_t suite, std::uint8_t productType) {
    platform::OsVersionInfo v;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    v.dwBuildNumber = build;
    v.dwPlatformId = platformId;
    std::strncpy(v.szCSDVersion, csd, sizeof v.szCSDVersion - 1);
    v.wServicePackMajor = spMajor;
    v.wSuiteMask = suite;
    v.wProductType = productType;
    return v;
}

constexpr std::uint32_t k9x = platform::kVerPlatformWin32Windows;
constexpr std::uint32_t kNt = platform::kVerPlatformWin32Nt;

const OsProfileData kProfiles[] = {
    {"Windows 95", 0xC3B60004u, Info(4, 0, 0x040003B6, k9x, "", 0, 0, 0), false, {}},
    {"Windows 98", 0xC0000A04u, Info(4, 10, 0x040A07CE, k9x, "", 0, 0, 0), false, {}},
    {"Windows 98 SE", 0xC0000A04u, Info(4, 10, 0x040A08AE, k9x, " A ", 0, 0, 0), false, {}},
    {"Windows Me", 0xC0005A04u, Info(4, 90, 0x045A0BB8, k9x, " ", 0, 0, 0), false, {}},
    {"Windows NT 4.0", 0x05650004u, Info(4, 0, 1381, kNt, "Service Pack 6a", 6, 0, 1), true,
     Info(4, 0, 1381, kNt, "Service Pack 6a", 6, 0, 1)},
    {"Windows NT 4.0 SP5", 0x05650004u, Info(4, 0, 1381, kNt, "Service Pack 5", 0, 0, 0), false,
     Info(4, 0, 1381, kNt, "Service Pack 5", 5, 0, 1)},
    {"Windows 2000", 0x08930005u, Info(5, 0, 2195, kNt, "Service Pack 4", 4, 0, 1), true,
     Info(5, 0, 2195, kNt, "Service Pack 4", 4, 0, 1)},
    {"Windows XP", 0x0A280105u, Info(5, 1, 2600, kNt, "Service Pack 3", 3, 0x100, 1), true,
     Info(5, 1, 2600, kNt, "Service Pack 3", 3, 0x100, 1)},
    {"Windows Server 2003", 0x0ECE0205u, Info(5, 2, 3790, kNt, "Service Pack 2", 2, 0, 3), true,
     Info(5, 2, 3790, kNt, "Service Pack 2", 2, 0, 3)},
    {"Windows 8.1", 0x23F00206u, Info(6, 2, 9200, kNt, "", 0, 0x100, 1), true, Info(6, 3, 9600, kNt, "", 0, 0x100, 1)},
    {"Windows 10", 0x23F00206u, Info(6, 2, 9200, kNt, "", 0, 0x100, 1), true,
     Info(10, 0, 19045, kNt, "", 0, 0x100, 1)},
    {"Windows 11", 0x23F00206u, Info(6, 2, 9200, kNt, "", 0, 0x100, 1), true,
     Info(10, 0, 22631, kNt, "", 0, 0x100, 1)},
};

}  // namespace

const OsProfileData& ProfileData(OsProfile profile) { return kProfiles[static_cast<int>(profile)]; }

const std::vector<OsProfile>& AllOsProfiles() {
    static const std::vector<OsProfile> all = {OsProfile::Win95, OsProfile::Win98,  OsProfile::Win98SE,
                                               OsProfile::WinMe, OsProfile::Nt4,    OsProfile::Nt4Sp5,
                                               OsProfile::Win2000, OsProfile::WinXP, OsProfile::Win2003};
    return all;
}

const std::vector<OsProfile>& ModernOsProfiles() {
    static const std::vector<OsProfile> modern = {OsProfile::Win81, OsProfile::Win10, OsProfile::Win11};
    return modern;
}

void FakeVersion::Use(OsProfile profile) {
    const OsProfileData& p = ProfileData(profile);
    version = p.getVersion;
    info = p.info;
    trueInfo = p.trueInfo;
    acceptsExtended = p.acceptsExtended;
}

std::uint32_t FakeVersion::GetVersion() {
    ++getVersionCalls;
    return version;
}

bool FakeVersion::GetVersionExA(platform::OsVersionInfo* out, bool extended) {
    if (extended) {
        ++extendedCalls;
        if (!acceptsExtended) return false;
        *out = info;
        return true;
    }
    ++plainCalls;
    out->dwMajorVersion = info.dwMajorVersion;
    out->dwMinorVersion = info.dwMinorVersion;
    out->dwBuildNumber = info.dwBuildNumber;
    out->dwPlatformId = info.dwPlatformId;
    std::memcpy(out->szCSDVersion, info.szCSDVersion, sizeof out->szCSDVersion);
    return true;
}

}  // namespace fnd::fake

namespace fnd::fake {

bool FakeVersion::RtlGetVersion(platform::ProcAddress proc, platform::OsVersionInfo* out) {
    ++rtlCalls;
    if (proc == 0) return false;
    *out = trueInfo;
    return true;
}

bool FakeVersion::IsWow64Process2(platform::ProcAddress proc, std::uint16_t* process, std::uint16_t* native) {
    if (proc == 0) return false;
    *process = processMachine;
    *native = nativeMachine;
    return true;
}

}  // namespace fnd::fake
