#include "frame/helper_processes.h"

#include "platform/machine.h"

namespace fnd {

platform::CriticalSection& HelperProcessesLock(platform::Machine& machine) {
    return machine.SharedLock<HelperProcesses>();
}

HelperProcesses& RunningHelpers(platform::Machine& machine) { return machine.Shared<HelperProcesses>(); }

}  // namespace fnd
