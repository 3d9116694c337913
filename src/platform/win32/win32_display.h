// The real display areas of the process: the setup API's device sets and the screen, windows
// and GDI.
#pragma once

#include "platform/display_devices.h"
#include "platform/graphics.h"

namespace fnd::platform {

DisplayDevices& Win32DisplayDevices();
Graphics& Win32Graphics();

}  // namespace fnd::platform
