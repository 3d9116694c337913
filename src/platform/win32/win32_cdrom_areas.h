// The real ASPI and diagnostics areas of the process.
#pragma once

#include "platform/aspi.h"
#include "platform/diagnostics.h"

namespace fnd::platform {

#if !defined(__x86_64__)
// 32-bit processes only: ASPI managers are 32-bit DLLs.
Aspi& Win32Aspi();
#endif
Diagnostics& Win32Diagnostics();

}  // namespace fnd::platform
