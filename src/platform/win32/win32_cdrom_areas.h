// The real ASPI and diagnostics areas of the process.
#pragma once

#include "platform/aspi.h"
#include "platform/diagnostics.h"

namespace fnd::platform {

Aspi& Win32Aspi();
Diagnostics& Win32Diagnostics();

}  // namespace fnd::platform
