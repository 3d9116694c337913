// The integer benchmark's score from the timed Dhrystone runs.
#include "cpu/dhrystone.h"

namespace fnd::cpu {

IntSpeedResult MeasureIntSpeed(ProbeKit& kit, TestRoutine routine, void* context) {
    IntSpeedResult result;
    double t = kit.TimeCallCritical(routine, context);
    result.testTime = t;
    if (t < 1.0) {
        for (int run = 1; run < 10; ++run) t += kit.TimeCallCritical(routine, context);
        result.testTime = t;
        t = t * 0.1;
    }
    result.score = t < 0.00001 ? 0.0f : static_cast<float>(2000.0 / t);
    return result;
}

}  // namespace fnd::cpu
