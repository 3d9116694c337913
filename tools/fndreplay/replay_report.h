// The report of a machine gathered natively by the report's own gathering (fndreport/gather.cpp
// over NativeBackend), and the report of a capture's replay: the same document fndreport.exe
// writes, with the replay's own section beside the others.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "capture/archive.h"
#include "fndreport/document.h"
#include "fndreport/options.h"
#include "fndreport/report.h"
#include "platform/machine.h"
#include "sim/fake_ui.h"
#include "sim/replay.h"

namespace fndreplay {

constexpr const char* kProgram = "fndreplay 1.0";

// The whole report of `machine` (summary and findings included) as fndreport gathers it with
// `options`; `module` is the component's file the file members describe.
fndreport::Document GatherReport(fnd::platform::Machine& machine, const fndreport::Options& options,
                                 const std::string& module, fndreport::Consent consent = fndreport::Consent::InAdvance,
                                 const std::function<void(const std::string&)>& progress = {});

// The report of the replayed capture: gathered with the captured run's options and consent,
// describing its component's file, with the benchmarks as the captured report holds them (a
// replay measures nothing), and doc["replay"]: the capture, what the gathering asked for that
// the capture does not hold (missing) and the areas it does not hold at all (not_captured).
fndreport::Document ReplayReport(fnd::sim::Replay& replay, const fnd::capture::Capture& capture,
                                 const std::string& file, const std::function<void(const std::string&)>& progress = {});

// The component's message boxes shown on a simulated machine, as fndreport lists the boxes it
// answers with OK: each once, in the order shown.
std::vector<std::string> BoxNotes(const fnd::fake::FakeUi& ui);

// The report the capture holds (made when it was), or false when it holds none that reads.
bool CapturedReport(const fnd::capture::Capture& capture, fndreport::Document* out, std::string* error);

}  // namespace fndreplay
