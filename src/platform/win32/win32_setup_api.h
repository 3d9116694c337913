// The real setup API and configuration manager area of the process.
#pragma once

#include "platform/setup_api.h"

namespace fnd::platform {

SetupApi& Win32SetupApi();

}  // namespace fnd::platform
