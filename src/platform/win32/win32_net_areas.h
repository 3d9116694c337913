// The real network, ICMP library and worker thread areas of the process.
#pragma once

#include "platform/icmp.h"
#include "platform/network.h"
#include "platform/process_threads.h"

namespace fnd::platform {

Network& Win32Network();
Icmp& Win32Icmp();
ProcessThreads& Win32ProcessThreads();

}  // namespace fnd::platform
