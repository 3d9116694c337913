// The real display area of the process: the screen, windows and GDI.
#pragma once

#include "platform/graphics.h"

namespace fnd::platform {

Graphics& Win32Graphics();

}  // namespace fnd::platform
