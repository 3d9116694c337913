// The real areas behind the application inventory: process listing, top-level windows,
// shortcut files and environment expansion.
#pragma once

#include "platform/environment.h"
#include "platform/process_list.h"
#include "platform/shell_links.h"
#include "platform/top_windows.h"

namespace fnd::platform {

ProcessList& Win32ProcessList();
TopWindows& Win32TopWindows();
ShellLinks& Win32ShellLinks();
Environment& Win32Environment();

}  // namespace fnd::platform
