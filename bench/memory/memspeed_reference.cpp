// Reference measurement of the memory throughput test built natively on the host: the same
// kernels, block sizes, calibration and best-of-four timing as the component, timed with the
// host's steady clock. Prints the three phase rates and the combined figure in MB/s.
//
//   fnd_memspeed_reference [runs]     (default 3; the best run of each phase is printed)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "memory/mem_speed.h"

namespace {

double TimeOnce(fnd::TestRoutine routine, void* context) {
    const auto start = std::chrono::steady_clock::now();
    routine(context);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

void* PageAligned(void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<void*>((address + fnd::memory::kPageBytes - 1) &
                                   ~static_cast<std::uintptr_t>(fnd::memory::kPageBytes - 1));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const fnd::memory::RoutineTimer timer = TimeOnce;
    float read = 0, write = 0, copy = 0, result = 0;
    int amount = 0;
    for (int i = 0; i < runs; ++i) {
        // Fresh blocks for every run, untouched before the test as the component's are.
        void* first = std::malloc(fnd::memory::kSpeedBlockBytes);
        void* second = std::malloc(fnd::memory::kSpeedBlockBytes);
        if (!first || !second) return 1;
        fnd::memory::MemSpeedState state;
        const float r = fnd::memory::RunMemSpeed(state, timer, PageAligned(first), PageAligned(second));
        std::free(first);
        std::free(second);
        if (state.readRate > read) read = state.readRate;
        if (state.writeRate > write) write = state.writeRate;
        if (state.copyRate > copy) copy = state.copyRate;
        if (r > result) result = r;
        amount = state.testAmountKb;
    }
    std::printf("amount_kb %d\nread %.1f\nwrite %.1f\ncopy %.1f\nmemspeed %.1f\n", amount, read, write, copy, result);
    return 0;
}
