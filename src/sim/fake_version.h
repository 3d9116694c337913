// Windows versions a simulated machine can be: GetVersion and GetVersionExA as each one
// answers them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/version.h"

namespace fnd::fake {

enum class OsProfile { Win95, Win98, Win98SE, WinMe, Nt4, Nt4Sp5, Win2000, WinXP, Win2003 };

struct OsProfileData {
    const char* name;
    std::uint32_t getVersion;
    platform::OsVersionInfo info;
    bool acceptsExtended;  // OSVERSIONINFOEXA (NT 4.0 SP6 and later)
};

const OsProfileData& ProfileData(OsProfile profile);
const std::vector<OsProfile>& AllOsProfiles();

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

    std::uint32_t GetVersion() override;
    // The plain form fills only the OSVERSIONINFOA fields and leaves the rest as they were.
    bool GetVersionExA(platform::OsVersionInfo* out, bool extended) override;
};

}  // namespace fnd::fake
