// The real ASPI, device-interface and diagnostics areas of the process.
#pragma once

#include "platform/aspi.h"
#include "platform/device_interfaces.h"
#include "platform/diagnostics.h"

namespace fnd::platform {

Aspi& Win32Aspi();
DeviceInterfaces& Win32DeviceInterfaces();
Diagnostics& Win32Diagnostics();

}  // namespace fnd::platform
