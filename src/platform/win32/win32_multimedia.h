// The real multimedia system of the process (winmm).
#pragma once

#include "platform/multimedia.h"

namespace fnd::platform {

Multimedia& Win32Multimedia();

}  // namespace fnd::platform
