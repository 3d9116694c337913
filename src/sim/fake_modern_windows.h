// A simulated machine that runs Windows 8.1, 10 or 11: the version profile (GetVersionExA as
// a program without a compatibility manifest sees it, RtlGetVersion as the system is), the
// product values under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion (Windows 11's
// ProductName still says "Windows 10"), and the ntdll and kernel32 entry points of that version.
#pragma once

#include "sim/fake_machine.h"

namespace fnd::fake {

// The registry text (REGEDIT4) of a modern profile's product values.
const char* ModernWindowsRegistry(OsProfile profile);

// Makes `machine` that Windows; a 64-bit machine (x64) unless `x86`.
void UseModernWindows(FakeMachine& machine, OsProfile profile, bool x86 = false);

}  // namespace fnd::fake
