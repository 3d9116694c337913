// --replay FILE: the report of a captured machine. The component gathers over the machine the
// capture holds (it reads FND_REPLAY, win32_replay.cpp); this program checks the capture
// before anything is gathered, answers the benchmarks from the report made with the capture
// (benchmarks are not replayed: a simulated machine's timing measures nothing), and lists
// what the capture did not hold, from the list the component writes when it is unloaded.
// Portable C++.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "document.h"

namespace fndreport {

struct ReplaySource {
    std::string file;
    std::vector<std::pair<std::string, std::string>> info;  // the capture's index: made-by, made-at, ...
    Document report;                                        // the report made with it, or null
};

// Reads the capture and builds its machine as the component will; false with a message
// naming the fault when it cannot be replayed.
bool OpenReplay(const std::string& file, ReplaySource* out, std::string* error);

// What the component's list (FND_REPLAY_LIST) says.
struct ReplayList {
    std::string error;                     // the capture failed in the component after all
    std::vector<std::string> missing;      // asked for, not in the capture: answered as absent
    std::vector<std::string> notCaptured;  // areas the capture does not hold
    std::vector<std::string> thisPc;       // areas answered by the PC of the replay
};
// False when `text` is no such list.
bool ParseReplayList(const std::string& text, ReplayList* out);

// Each benchmark of `doc` as the capture's report has it (marked "from_capture"; one that was
// not measured then is skipped, saying why), or skipped when the capture holds no result of
// it. With --quick the benchmarks stay skipped.
void ReplayBenchmarks(Document& doc, const ReplaySource& source, bool quick);

// doc["replay"], as fndreplay writes it too: "capture" (the file), "index" (the capture's
// index: made-by, made-at, ...), "benchmarks" (where their results come from), "missing",
// "not_captured", and from the component also "this_pc" (the areas this PC answered) and,
// when it wrote no list, "list_error".
void AddReplaySection(Document& doc, const ReplaySource& source, bool quick, const ReplayList* list,
                      const std::string& listError);

}  // namespace fndreport
