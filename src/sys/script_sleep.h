// Isys.Sleep: a wait for scripts that first lets the thread's pending messages through.
#pragma once

#include "platform/machine.h"

namespace fnd {

// Dispatches every message waiting in the calling thread's queue, then blocks for `ms`
// milliseconds. A negative wait does not block (it would otherwise be an endless one).
void ScriptSleep(platform::Machine& machine, int ms);

}  // namespace fnd
