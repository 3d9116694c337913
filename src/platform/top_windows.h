// The top-level windows and their titles (user32).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

// Called once per window with the caller's context; zero stops the walk.
using TopWindowProc = int (*)(Handle window, std::intptr_t context);

class TopWindows {
public:
    virtual ~TopWindows() = default;

    // EnumWindows(proc, context).
    virtual bool EnumWindows(TopWindowProc proc, std::intptr_t context) = 0;
    // GetWindowTextA(window, buffer, size): the length copied without the terminator (at most
    // size - 1 characters); 0 for a window without a title.
    virtual int GetWindowTextA(Handle window, char* buffer, int size) = 0;
};

}  // namespace fnd::platform
