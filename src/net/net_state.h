// Process-wide state of the network tests (machine.Shared<NetState>()).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::net {

inline constexpr std::uint32_t kUploadBlockSize = 1024;

// The upload test's handles, block and burst flag: one test at a time per process. The
// handles live only while a test runs.
struct UploadState {
    platform::Handle root = 0;
    platform::Handle connection = 0;  // written by the connect worker, read after it ended
    platform::Handle file = 0;
    std::uint8_t block[kUploadBlockSize] = {};
    std::uint32_t burstFlag = 0;
};

struct NetState {
    std::uint16_t echoCounter = 0;  // the sequence number of the next echo
    UploadState upload;
};

}  // namespace fnd::net
