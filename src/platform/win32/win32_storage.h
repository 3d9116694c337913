// The real drives, files and storage devices of the process.
#pragma once

#include "platform/storage.h"

namespace fnd::platform {

Storage& Win32Storage();

}  // namespace fnd::platform
