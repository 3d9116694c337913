// A capture file of any bytes, read the way fndreplay and `fndreport --replay` read it: the
// container and its index, then every entry loaded into the simulated machine. A capture is
// refused with a message or replayed; it never makes the reader step outside its bytes.
// fuzz-sources: src/capture/*.cpp src/sim/*.cpp src/frame/*.cpp src/smbios/*.cpp
// fuzz-seeds: tests/data/captures
// fuzz-options: -max_len=262144
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/archive.h"
#include "sim/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fnd::capture::Capture capture;
    std::string error;
    if (!fnd::capture::Parse(data, size, &capture, &error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    fnd::sim::Replay replay;
    if (!replay.Load(capture, &error) && error.empty()) __builtin_trap();
    return 0;
}
