// The process's one machine: every area of Windows operations wired to the real system.
#pragma once

#include "platform/machine.h"

namespace fnd::platform {

// The machine the component's objects gather on: the real one, a recorder over it when the
// process asked for a capture (win32_capture.cpp), or the captured machine when it asked for a
// replay (win32_replay.cpp). Decided on first use.
Machine& Win32Machine();
// The real system's areas, built on first use and kept for the life of the process.
Machine& Win32RealMachine();
// The recorder's machine when the environment names a capture file (FND_CAPTURE), else null.
Machine* CapturingMachine();
// The machine of the capture the environment names (FND_REPLAY), else null.
Machine* ReplayingMachine();

// The frame's areas of the real system (one definition each under platform/win32).
Registry& Win32Registry();
Version& Win32Version();
Timing& Win32Timing();
Threads& Win32Threads();
Ui& Win32Ui();
Text& Win32Text();
Paths& Win32Paths();
Internet& Win32Internet();

}  // namespace fnd::platform
