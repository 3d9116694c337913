// A simulated machine for the disk class: the simulated machine with libraries holding
// kernel32's GetDiskFreeSpaceExA, the module's string table read from the component's own
// resource script, and a ProbeKit over it.
#pragma once

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd::disk::testing {

constexpr const char* kResourceScript = FND_SOURCE_DIR "/src/resources/Fennodyne.rc";

struct DiskMachine : fake::FakeMachine {
    explicit DiskMachine(fake::OsProfile profile = fake::OsProfile::WinXP) {
        fakeLibraries.AddModule("kernel32.dll", {"GetDiskFreeSpaceExA"});
        fakeVersion.Use(profile);
        stringTableRead = fakeResources.LoadStringTable(kResourceScript);
    }
    bool stringTableRead = false;
};

// A machine and an object's ProbeKit.
struct DiskRig {
    explicit DiskRig(fake::OsProfile profile = fake::OsProfile::WinXP) : machine(profile), kit(machine) {}
    DiskMachine machine;
    ProbeKit kit;
};

}  // namespace fnd::disk::testing
