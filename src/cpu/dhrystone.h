// The integer benchmark: Dhrystone 2.1, two million iterations per run, timed at time-critical
// priority; the score is thousands of iterations per second.
#pragma once

#include <cstdint>

#include "frame/probe_kit.h"

namespace fnd::cpu {

inline constexpr std::int32_t kDhrystoneRuns = 2000000;

// The benchmark's variables after a run, as the benchmark's own report lists them.
struct DhrystoneResult {
    int intGlob = 0;
    int boolGlob = 0;
    char ch1Glob = 0;
    char ch2Glob = 0;
    int arr1Glob8 = 0;
    int arr2Glob8_7 = 0;
    int ptrGlobDiscr = 0;
    int ptrGlobEnumComp = 0;
    int ptrGlobIntComp = 0;
    char ptrGlobStrComp[31] = {};
    int nextDiscr = 0;
    int nextEnumComp = 0;
    int nextIntComp = 0;
    char nextStrComp[31] = {};
    int int1Loc = 0;
    int int2Loc = 0;
    int int3Loc = 0;
    int enumLoc = 0;
    char str1Loc[31] = {};
    char str2Loc[31] = {};
    bool allocated = false;
};

// One run of Dhrystone 2.1 with `runs` iterations (start-up, main loop, records freed).
DhrystoneResult Dhrystone(std::int32_t runs);

// The timed test routine: one run of kDhrystoneRuns iterations; the results are discarded.
void DhrystoneRun(void* context);

struct IntSpeedResult {
    float score = 0.0f;     // 2000 / seconds per run, 0 for a time below 1e-05 s
    double testTime = 0.0;  // total seconds measured
};

// Times `routine` once; a run below one second is timed nine more times and averaged.
IntSpeedResult MeasureIntSpeed(ProbeKit& kit, TestRoutine routine = &DhrystoneRun, void* context = nullptr);

}  // namespace fnd::cpu
