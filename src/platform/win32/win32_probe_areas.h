// The real areas behind the system configuration probes: fonts of a device context and the
// system-resources library.
#pragma once

#include "platform/fonts.h"
#include "platform/sysres.h"

namespace fnd::platform {

Fonts& Win32Fonts();
SysRes& Win32SysRes();

}  // namespace fnd::platform
