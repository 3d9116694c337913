// The processes the component starts for itself (the firmware reader), while they run. Objects
// in several apartments of one process may start one while another lists the running programs:
// the list leaves the component's own helpers out, as a caller on one thread, which never sees
// one running, would find it.
#pragma once

#include <cstdint>
#include <set>

#include "platform/critical_section.h"

namespace fnd {
namespace platform {
struct Machine;
}

struct HelperProcesses {
    std::set<std::uint32_t> running;  // process ids
};

// The lock to hold while a helper is started and its id noted, and while the system's list of
// process ids is taken and compared with `running`: a helper is either not yet in the system's
// list or already noted.
platform::CriticalSection& HelperProcessesLock(platform::Machine& machine);
HelperProcesses& RunningHelpers(platform::Machine& machine);

}  // namespace fnd
