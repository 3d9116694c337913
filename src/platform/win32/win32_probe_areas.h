// The real areas behind the system configuration probes and the network settings: fonts of a
// device context, the system-resources library and the Winsock resolver.
#pragma once

#include "platform/fonts.h"
#include "platform/host_lookup.h"
#include "platform/sysres.h"

namespace fnd::platform {

Fonts& Win32Fonts();
SysRes& Win32SysRes();
HostLookup& Win32HostLookup();

}  // namespace fnd::platform
