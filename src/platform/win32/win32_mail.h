// The real Simple MAPI area of the process.
#pragma once

#include "platform/mapi.h"

namespace fnd::platform {

Mapi& Win32Mapi();

}  // namespace fnd::platform
