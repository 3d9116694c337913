// The real version information of files and the user's default language.
#pragma once

#include "platform/file_version.h"

namespace fnd::platform {

FileVersionInfo& Win32FileVersionInfo();

}  // namespace fnd::platform
