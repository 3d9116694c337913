// The real memory status and global block area of the process.
#pragma once

#include "platform/memory.h"

namespace fnd::platform {

Memory& Win32Memory();

}  // namespace fnd::platform
