// The gathering with the classes in groups, each group on a thread of its own in an apartment
// of its own (its objects are created there, so no call is marshalled to another thread), and
// the application walk on one more thread through a second sys object. The groups' documents
// are merged in the classes' order, so the report holds what a serial run holds, in the same
// places.
//
// Consent is settled first on the calling thread: with --yes the gate is already open; without
// it the first class is gathered there alone, so that the component's one prompt is answered
// before any other thread calls a member (a refusal then gathers nothing, as in a serial run).
//
// Only a quick report (--quick, no network test) is gathered so: a benchmark is timed with
// nothing else running. FNDREPORT_SERIAL=1 in the environment, a report with benchmarks, or a
// report of one class gathers serially (Gather).
#pragma once

#include <functional>
#include <string>

#include "report.h"

namespace fndreport {

// Reads what the component knows into run.doc["classes"], as Gather does.
void GatherConcurrently(Run& run, const std::string& modulePath,
                        const std::function<void(const std::string&)>& progress);

// A quick report with consent given in advance may start its gathering before this thread has
// initialised COM and made sure the component loads (both take a while, and nothing in them is
// needed by the gathering threads, which have apartments of their own): true when it started.
// Until FinishEarlyGathering the groups' progress lines are held back.
bool StartGatheringEarly(Run& run, const std::string& modulePath,
                         const std::function<void(const std::string&)>& progress);
// The component loads: the held lines are said, the gathering is waited for and merged into
// run.doc, as GatherConcurrently does. It does not: the gathering is waited for and dropped,
// with its lines.
void FinishEarlyGathering(Run& run, bool componentLoads);

// For the crash handler, on the thread that crashed: when that is a gathering thread, what the
// finished groups and the crashing one gathered goes into `run` (in the classes' order) and its
// member being called into run.current; true then. False on any other thread.
bool TakeCrashedGroup(Run& run);

}  // namespace fndreport
