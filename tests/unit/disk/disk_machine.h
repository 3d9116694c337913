// A simulated machine for the disk class: the simulated machine with libraries holding
// kernel32's GetDiskFreeSpaceExA, and a ProbeKit over it.
#pragma once

#include "fake/fake_libraries.h"
#include "fake/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd::disk::testing {

struct DiskMachine : fake::FakeMachine {
    explicit DiskMachine(fake::OsProfile profile = fake::OsProfile::WinXP) {
        libraries = &fakeLibraries;
        fakeLibraries.AddModule("kernel32.dll", {"GetDiskFreeSpaceExA"});
        fakeVersion.Use(profile);
    }
    fake::FakeLibraries fakeLibraries;
};

// A machine and an object's ProbeKit.
struct DiskRig {
    explicit DiskRig(fake::OsProfile profile = fake::OsProfile::WinXP) : machine(profile), kit(machine) {}
    DiskMachine machine;
    ProbeKit kit;
};

}  // namespace fnd::disk::testing
