// MemSpeed on this machine: the two fixed blocks, the run timed at time-critical priority.
#include "memory/mem_speed.h"
#include "platform/machine.h"
#include "platform/memory.h"

namespace fnd::memory {

namespace {

// Rounds up to the next page, so 0x10010 becomes 0x11000 and an aligned address stays. At most
// 4095 bytes are skipped. A fixed block's handle is its address, hence the cast.
void* PageAligned(platform::Handle block) {
    const std::uintptr_t address = static_cast<std::uintptr_t>(block);
    return reinterpret_cast<void*>((address + (kPageBytes - 1)) & ~static_cast<std::uintptr_t>(kPageBytes - 1));
}

}  // namespace

float MeasureMemSpeed(ProbeKit& kit) {
    platform::Machine& machine = kit.machine();
    platform::Memory& memory = *machine.memory;
    const platform::Handle first = memory.GlobalAlloc(platform::kGmemFixed, kSpeedBlockBytes);
    const platform::Handle second = first != 0 ? memory.GlobalAlloc(platform::kGmemFixed, kSpeedBlockBytes) : 0;
    // When only the second allocation fails, the first block still has to be released.
    if (first == 0 || second == 0) {
        if (first != 0) memory.GlobalFree(first);
        return 0.0f;
    }
    MemSpeedState& state = machine.Shared<MemSpeedState>();
    const RoutineTimer timer = [&kit](TestRoutine routine, void* context) {
        return kit.TimeCallCritical(routine, context);
    };
    const float result = RunMemSpeed(state, timer, PageAligned(first), PageAligned(second));
    // The blocks are freed by their original handles, not by the aligned addresses the test used.
    memory.GlobalFree(first);
    memory.GlobalFree(second);
    return result;
}

}  // namespace fnd::memory
