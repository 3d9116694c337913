// The real areas behind the firmware tables and machine identity: low memory, processes,
// temporary files, profile files and the computer name.
#pragma once

#include "platform/computer_name.h"
#include "platform/low_memory.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/temp_files.h"

namespace fnd::platform {

LowMemory& Win32LowMemory();
Processes& Win32Processes();
TempFiles& Win32TempFiles();
Profile& Win32Profile();
ComputerName& Win32ComputerName();

}  // namespace fnd::platform
