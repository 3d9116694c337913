// The simulated machine: a platform::Machine whose areas are simulated ones, wired when it is
// built. A test reaches each simulated area through its fake* member and can plug in an area
// of its own with `machine.<area> = &mine;`.
//
// A further area joins with one member line: Plugged<FakeX> fakeX{x};
#pragma once

#include <utility>

#include "sim/fake_apps.h"
#include "sim/fake_cdrom.h"
#include "sim/fake_file_version.h"
#include "sim/fake_firmware.h"
#include "sim/fake_graphics.h"
#include "sim/fake_libraries.h"
#include "sim/fake_mapi.h"
#include "sim/fake_memory.h"
#include "sim/fake_multimedia.h"
#include "sim/fake_network.h"
#include "sim/fake_probes.h"
#include "sim/fake_processor.h"
#include "sim/fake_registry.h"
#include "sim/fake_resources.h"
#include "sim/fake_setup_api.h"
#include "sim/fake_storage.h"
#include "sim/fake_timing.h"
#include "sim/fake_ui.h"
#include "sim/fake_version.h"
#include "platform/machine.h"

namespace fnd::fake {

// A simulated area that puts itself into its machine slot when it is built.
template <class Fake>
struct Plugged : Fake {
    template <class Area, class... Args>
    explicit Plugged(Area*& slot, Args&&... args) : Fake(std::forward<Args>(args)...) {
        slot = this;
    }
};

struct FakeMachine : platform::Machine {
    FakeMachine() = default;
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    Plugged<FakeRegistry> fakeRegistry{registry};
    Plugged<FakeVersion> fakeVersion{version};
    Plugged<FakeTiming> fakeTiming{timing};
    Plugged<FakeThreads> fakeThreads{threads};
    Plugged<FakeUi> fakeUi{ui};
    Plugged<FakeText> fakeText{text};
    Plugged<FakePaths> fakePaths{paths};
    Plugged<FakeInternet> fakeInternet{internet};
    Plugged<FakeMemory> fakeMemory{memory};
    Plugged<FakeStorage> fakeStorage{storage};
    Plugged<FakeResources> fakeResources{resources};
    Plugged<FakeProcessor> fakeProcessor{processor};
    Plugged<FakeSystem> fakeSystem{system};
    Plugged<FakeLibraries> fakeLibraries{libraries};
    Plugged<FakePdh> fakePdh{pdh, fakeLibraries};
    Plugged<FakeLowMemory> fakeLowMemory{lowMemory};
    Plugged<FakeBiosReader> fakeBiosReader{processes, tempFiles};
    Plugged<FakeProfile> fakeProfile{profile};
    Plugged<FakeComputerName> fakeComputerName{computerName};
    Plugged<FakeMapi> fakeMapi{mapi, fakeLibraries};
    Plugged<FakeFileVersionInfo> fakeFileVersionInfo{fileVersionInfo, fakeText};
    Plugged<FakeFonts> fakeFonts{fonts};
    Plugged<FakeSysRes> fakeSysRes{sysRes, fakeLibraries};
    Plugged<FakeNetwork> fakeNetwork{network};
    Plugged<FakeIcmp> fakeIcmp{icmp, fakeLibraries};
    // After the network: its worker threads are ended before the network goes.
    Plugged<FakeProcessThreads> fakeProcessThreads{processThreads};
    Plugged<FakeSetupApi> fakeSetupApi{setupApi, fakeLibraries};
    Plugged<FakeMultimedia> fakeMultimedia{multimedia, fakeTiming};
    Plugged<FakeAspi> fakeAspi{aspi, fakeLibraries};
    Plugged<FakeDiagnostics> fakeDiagnostics{diagnostics, fakeStorage};
    Plugged<FakeGraphics> fakeGraphics{graphics};
    Plugged<FakeProcessList> fakeProcessList{processList, fakeLibraries};
    Plugged<FakeTopWindows> fakeTopWindows{topWindows};
    Plugged<FakeShellLinks> fakeShellLinks{shellLinks};
    Plugged<FakeEnvironment> fakeEnvironment{environment};
};

}  // namespace fnd::fake
