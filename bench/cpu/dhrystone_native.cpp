// The integer benchmark's Dhrystone code alone, natively: built 32-bit (-m32) where the host
// compiler can, so it compares like for like with the 32-bit component.
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "cpu/dhrystone.h"

//   fnd_dhrystone32 [measurements]   one IntSpeed.native line per measurement (default 1), each
//                                    scored as the component scores IntSpeed
//
// Every timed run starts as the component's does (ProbeKit::Time): the thread gives up the rest
// of its time slice first (the component's Sleep(0) is sched_yield under Wine). Its message peek
// and priority calls have nothing to do natively (under Wine the priority leaves the thread's
// scheduling as it is).
int main(int argc, char** argv) {
    const int measurements = argc > 1 ? std::atoi(argv[1]) : 1;
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    };
    for (int m = 0; m < measurements; ++m) {
        double total = 0.0;
        int runs = 0;
        do {
            sched_yield();
            const double t0 = now();
            fnd::cpu::DhrystoneRun(nullptr);
            total += now() - t0;
            ++runs;
        } while (runs < 10 && total / runs < 1.0);
        std::printf("IntSpeed.native=%.1f\n", 2000.0 / (total / runs));
    }
    return 0;
}
