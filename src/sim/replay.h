// The replay: a simulated machine built from a capture (capture/archive.h), answering as the
// captured machine did. What the capture does not hold answers as a machine without it would
// (a key or value that is absent, a CPUID leaf of zeros) and is listed in missing(); the areas
// the capture does not hold at all answer as the plain simulated machine and are listed in
// notCaptured().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/archive.h"
#include "platform/machine.h"
#include "sim/fake_machine.h"

namespace fnd::sim {

class Replay {
public:
    Replay();
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Builds the machine from the capture; false with `error` naming the entry at fault.
    bool Load(const capture::Capture& capture, std::string* error);

    // The machine to gather on.
    platform::Machine& machine();
    // The simulated machine underneath (a test may look at it).
    fake::FakeMachine& simulated();

    // What the gathering asked for that the capture does not hold, each once, in order.
    std::vector<std::string> missing() const;
    const std::vector<std::string>& notCaptured() const { return notCaptured_; }

    struct Watch;

private:
    fake::FakeMachine sim_;
    std::unique_ptr<Watch> watch_;
    std::vector<std::string> notCaptured_;
};

}  // namespace fnd::sim
