// A simulated machine for the video class: the simulated machine on a chosen Windows version
// with "setupapi.dll" present, and a ProbeKit over it.
#pragma once

#include <cctype>
#include <string>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd::video::testing {

struct VideoRig {
    explicit VideoRig(fake::OsProfile profile = fake::OsProfile::WinXP) : kit(machine) {
        machine.fakeVersion.Use(profile);
        machine.fakeLibraries.AddModule("setupapi.dll", fake::SetupApiExports());
    }
    fake::FakeMachine machine;
    ProbeKit kit;
};

// A test name from a case's label: its letters and digits, words joined by capitals.
inline std::string CaseName(const char* label) {
    std::string name;
    bool upper = true;
    for (const char* p = label; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalnum(c)) {
            name += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

}  // namespace fnd::video::testing
