// Windows versions a simulated machine can be: GetVersion and GetVersionExA as each one
// answers them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/version.h"

namespace fnd::fake {

// Windows 8.1, 10 and 11 answer GetVersionExA as a program without a compatibility manifest
// sees them (6.2.9200); their true version comes from RtlGetVersion (see UseModernWindows).
enum class OsProfile { Win95, Win98, Win98SE, WinMe, Nt4, Nt4Sp5, Win2000, WinXP, Win2003, Win81, Win10, Win11 };

struct OsProfileData {
    const char* name;
    std::uint32_t getVersion;
    platform::OsVersionInfo info;
    bool acceptsExtended;  // OSVERSIONINFOEXA (NT 4.0 SP6 and later)
    platform::OsVersionInfo trueInfo;  // what RtlGetVersion answers (NT family)
};

const OsProfileData& ProfileData(OsProfile profile);
// The profiles from Windows 95 to Server 2003.
const std::vector<OsProfile>& AllOsProfiles();
// Windows 8.1, 10 and 11.
const std::vector<OsProfile>& ModernOsProfiles();

class FakeVersion : public platform::Version {
public:
    explicit FakeVersion(OsProfile profile = OsProfile::WinXP) { Use(profile); }
    void Use(OsProfile profile);

    std::uint32_t version = 0;
    platform::OsVersionInfo info;
    bool acceptsExtended = true;

    int getVersionCalls = 0;
    int extendedCalls = 0;
    int plainCalls = 0;

    // RtlGetVersion's record; IsWow64Process2's answers.
    platform::OsVersionInfo trueInfo;
    std::uint16_t processMachine = platform::kImageFileMachineUnknown;
    std::uint16_t nativeMachine = platform::kImageFileMachineI386;
    int rtlCalls = 0;

    std::uint32_t GetVersion() override;
    // The plain form fills only the OSVERSIONINFOA fields and leaves the rest as they were.
    bool GetVersionExA(platform::OsVersionInfo* out, bool extended) override;
    bool RtlGetVersion(platform::ProcAddress proc, platform::OsVersionInfo* out) override;
    bool IsWow64Process2(platform::ProcAddress proc, std::uint16_t* processMachine,
                         std::uint16_t* nativeMachine) override;
};

}  // namespace fnd::fake
