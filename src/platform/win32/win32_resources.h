// The string table of the module that holds this code.
#pragma once

#include "platform/resources.h"

namespace fnd::platform {

Resources& Win32Resources();

}  // namespace fnd::platform
