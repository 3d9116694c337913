// The process's one machine: every area of Windows operations wired to the real system.
#pragma once

#include "platform/machine.h"

namespace fnd::platform {

// Built on first use and kept for the life of the process.
Machine& Win32Machine();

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
