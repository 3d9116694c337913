// The upload bandwidth test: a file of one fixed 1024-byte block, written again and again to
// the upload server's "/temp" folder over anonymous FTP for about five seconds, then deleted.
// The rate in kilobits per second (1024 bits each), or a code that says where it stopped.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"

namespace fnd::net {

inline constexpr std::int16_t kUploadNoInternet = -1;       // InternetOpenA failed
inline constexpr std::int16_t kUploadConnectTimedOut = -2;  // no connection within 8000 ms
inline constexpr std::int16_t kUploadNoTempFolder = -3;     // "/temp" could not be made current
inline constexpr std::int16_t kUploadOpenFailed = -4;       // FtpOpenFileA failed
inline constexpr std::int16_t kUploadWriteFailed = -5;      // a write failed or was short
inline constexpr std::int16_t kUploadNoExitCode = -6;       // GetExitCodeThread failed
inline constexpr std::int16_t kUploadConnectFailed = -7;    // the connect failed

inline constexpr const char* kUploadAgent = "Fennodyne";
inline constexpr const char* kUploadFolder = "/temp";
inline constexpr std::uint32_t kConnectWaitMs = 8000;
inline constexpr std::uint32_t kBlocksPerBurst = 50;
inline constexpr double kUploadSeconds = 5.0;
inline constexpr std::int16_t kRateCeiling = 32767;

// The server the test writes to: a host name and a port (0: the FTP service's own).
struct UploadServer {
    std::string host;
    std::uint16_t port = 0;
};

// The C runtime's generator: state = state * 214013 + 2531011, bits 16-30 returned.
struct CrtRandom {
    std::uint32_t state = 1;
    void Seed(std::uint32_t seed) { state = seed; }
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The remote file name: two draws after seeding with `clockMs`, each in lower-case hex
// without leading zeros, then ".tmp".
std::string RemoteFileName(std::uint32_t clockMs);

// The block written: the low bytes of 1024 draws after seeding with 1.
void FillUploadBlock(std::uint8_t* block);

// blocks × 8 / seconds + 0.5, truncated; a rate beyond a 16-bit number is the largest one.
std::int16_t UploadRate(std::uint32_t blocks, double seconds);

// What the last test of the process counted.
struct UploadReport {
    std::uint32_t blocks = 0;
    std::uint32_t bursts = 0;
    double seconds = 0.0;
    std::string fileName;
};

// UpBandwidth against `server`, timed with the kit's TimeCall.
std::int16_t UpBandwidth(ProbeKit& kit, const UploadServer& server);

const UploadReport& LastUploadReport(platform::Machine& machine);

}  // namespace fnd::net
