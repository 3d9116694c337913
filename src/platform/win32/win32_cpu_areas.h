// The real processor, system information, run-time library and PDH areas of the process.
#pragma once

#include "platform/libraries.h"
#include "platform/pdh.h"
#include "platform/processor.h"
#include "platform/system_info.h"

namespace fnd::platform {

Processor& Win32Processor();
System& Win32System();
Libraries& Win32Libraries();
Pdh& Win32Pdh();

}  // namespace fnd::platform
