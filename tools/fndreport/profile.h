// Where a report's time goes. With FNDREPORT_PROFILE=1 in the environment the report ends with
// one line per phase on standard error, in the order the phases ran:
//
//   profile: process start 0.021 s    (the process's creation until the program's first line)
//   profile: start-up 0.034 s         (COM, the component's registration, loading it, Enable3)
//   profile: cpu 0.029 s              (one line per class: creating its object, every member read)
//   ...
//   profile: gathering concurrently 0.070 s   (the class groups, each on a thread of its own)
//   profile:   group cpu 0.041 s      (one line per group: its own wall time within that phase)
//   profile: analysis 0.001 s
//   profile: writing 0.004 s          (the three files and the text on standard output)
//   profile: total 0.180 s            (the process's creation until this line)
//
// Without the variable nothing is measured or printed.
#pragma once

#include <string>

namespace fndreport {

// The first line of the program: the process start is measured up to here, start-up begins.
void ProfileStart();
// The phase running until now ends and `phase` begins. Only the program's first thread keeps
// phases: a gathering thread's call does nothing.
void ProfilePhase(const std::string& phase);
// A group of classes gathered beside others took `seconds` of wall time (any thread).
void ProfileGroup(const std::string& group, double seconds);
// Seconds on the precision counter, for ProfileGroup.
double ProfileClock();
// The last phase ends; the lines are printed.
void ProfileEnd();

}  // namespace fndreport
