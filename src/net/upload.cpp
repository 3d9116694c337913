#include "net/upload.h"

#include <cmath>

#include "net/net_state.h"
#include "platform/network.h"
#include "platform/process_threads.h"
#include "platform/timing.h"

namespace fnd::net {

namespace {

struct UploadRecord {
    UploadReport report;
};

// What the connect worker needs; it lives on the caller's stack, and the caller waits for the
// worker to end before it returns.
struct ConnectArguments {
    platform::Network* network = nullptr;
    UploadState* state = nullptr;
    // Borrowed from the caller's UploadServer, whose string must stay unchanged until the worker
    // has ended.
    const char* server = nullptr;
    std::uint16_t port = 0;
    const char* user = nullptr;      // none: an anonymous login
    const char* password = nullptr;  // none
};

// Hands the connection back through the shared state; the exit code tells Connect only whether
// there is one, 0 for yes and 1 for no.
std::uint32_t FtpConnectWorker(void* parameter) {
    auto* arguments = static_cast<ConnectArguments*>(parameter);
    UploadState& state = *arguments->state;
    state.connection = 0;
    state.connection = arguments->network->InternetConnectA(state.root, arguments->server, arguments->port,
                                                            arguments->user, arguments->password,
                                                            platform::kInternetServiceFtp, 0, 0);
    return state.connection ? 0 : 1;
}

struct BurstContext {
    platform::Network* network = nullptr;
    UploadState* state = nullptr;
};

// Fifty writes of the block; the flag says whether every one wrote all of it.
void UploadBurst(void* context) {
    auto* burst = static_cast<BurstContext*>(context);
    UploadState& state = *burst->state;
    // Raised once per burst and only lowered in the loop, so a later good write cannot hide an
    // earlier bad one. The loop still tries all fifty.
    state.burstFlag = 1;
    for (std::uint32_t i = 0; i < kBlocksPerBurst; ++i) {
        std::uint32_t written = 0;
        if (!burst->network->InternetWriteFile(state.file, state.block, kUploadBlockSize, &written) ||
            written < kUploadBlockSize)
            state.burstFlag = 0;
    }
}

// Closes the remote file. WinINet returns from that close when the server has sent its
// transfer-complete reply, that is when it has read everything written.
void CloseRemoteFile(void* context) {
    auto* burst = static_cast<BurstContext*>(context);
    burst->network->InternetCloseHandle(burst->state->file);
    burst->state->file = 0;
}

void HexText(int value, std::string& out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Eight digits hold any 32-bit value. They are produced lowest first and appended in reverse,
    // so 0x1a3 is stored as 3, a, 1 and comes out as "1a3"; the do loop gives "0" for zero.
    char buffer[8];
    int n = 0;
    unsigned v = static_cast<unsigned>(value);
    do {
        buffer[n++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v);
    while (n) out += buffer[--n];
}

void CloseConnection(platform::Network& network, UploadState& state) {
    network.InternetCloseHandle(state.connection);
    network.InternetCloseHandle(state.root);
    state.connection = 0;
    state.root = 0;
}

// Starts the connect on a worker and waits for it. 0 when the connection stands.
std::int16_t Connect(platform::Machine& machine, UploadState& state, const UploadServer& server) {
    platform::Network& network = *machine.network;
    platform::ProcessThreads* threads = machine.processThreads;
    ConnectArguments arguments;
    arguments.network = &network;
    arguments.state = &state;
    arguments.server = server.host.c_str();
    arguments.port = server.port;
    state.connection = 0;
    const platform::Handle worker = threads ? threads->CreateThread(FtpConnectWorker, &arguments) : 0;
    if (!worker) {
        // No worker, no connect.
        network.InternetCloseHandle(state.root);
        state.root = 0;
        return kUploadConnectFailed;
    }
    if (threads->WaitForSingleObject(worker, kConnectWaitMs) != platform::kWaitObject0) {
        // Closing the root handle makes the pending connect give up; the worker still uses
        // the arguments until it ends, so it is waited for.
        network.InternetCloseHandle(state.root);
        state.root = 0;
        // This second wait has no limit, so the whole call can take longer than kConnectWaitMs.
        threads->WaitForSingleObject(worker, platform::kInfinite);
        threads->CloseHandle(worker);
        // A connect that succeeded just too late leaves nothing open behind it.
        if (state.connection) network.InternetCloseHandle(state.connection);
        state.connection = 0;
        return kUploadConnectTimedOut;
    }
    std::uint32_t exitCode = 0;
    // The exit code has to be read while the thread handle is still open.
    if (!threads->GetExitCodeThread(worker, &exitCode)) {
        threads->CloseHandle(worker);
        CloseConnection(network, state);
        return kUploadNoExitCode;
    }
    threads->CloseHandle(worker);
    if (exitCode != 0) {
        CloseConnection(network, state);
        return kUploadConnectFailed;
    }
    return 0;
}

}  // namespace

std::string RemoteFileName(std::uint32_t clockMs) {
    CrtRandom random;
    // Seed 0, which is also used when the machine has no clock, draws 38 and 7719, hex 26 and
    // 1e27, giving "261e27.tmp".
    random.Seed(clockMs);
    std::string name;
    HexText(random.Next(), name);
    HexText(random.Next(), name);
    return name + ".tmp";
}

void FillUploadBlock(std::uint8_t* block) {
    CrtRandom random;
    // The fixed seed makes the block the same in every test, starting with 41 (0x29).
    random.Seed(1);
    for (std::uint32_t i = 0; i < kUploadBlockSize; ++i) block[i] = static_cast<std::uint8_t>(random.Next());
}

std::int16_t UploadRate(std::uint32_t blocks, double seconds) {
    // A block is 1024 bytes, or 8 kilobits, and adding 0.5 makes the later truncation round to
    // nearest: 250 blocks in 5 seconds give 400.5, returned as 400.
    const double rate = blocks * 8.0 / seconds + 0.5;
    // Written as a negated comparison so that a rate that is not a number also takes this branch;
    // whatever passes fits in 16 bits.
    if (!(rate < kRateCeiling)) return kRateCeiling;  // also a zero time
    return static_cast<std::int16_t>(rate);
}

std::int16_t UpBandwidth(ProbeKit& kit, const UploadServer& server) {
    platform::Machine& machine = kit.machine();
    if (!machine.network) return kUploadNoInternet;
    platform::Network& network = *machine.network;
    UploadState& state = machine.Shared<NetState>().upload;
    UploadReport& report = machine.Shared<UploadRecord>().report;
    report = UploadReport();

    state.root = network.InternetOpenA(kUploadAgent, platform::kInternetOpenTypeDirect, nullptr, nullptr, 0);
    if (!state.root) return kUploadNoInternet;
    if (const std::int16_t failure = Connect(machine, state, server)) return failure;

    if (!network.FtpSetCurrentDirectoryA(state.connection, kUploadFolder)) {
        CloseConnection(network, state);
        return kUploadNoTempFolder;
    }
    report.fileName = RemoteFileName(static_cast<std::uint32_t>(machine.timing ? machine.timing->Clock() : 0));
    FillUploadBlock(state.block);
    state.file = network.FtpOpenFileA(state.connection, report.fileName.c_str(), platform::kGenericWrite, 0, 0);
    if (!state.file) {
        CloseConnection(network, state);
        return kUploadOpenFailed;
    }

    // Bursts until five seconds are summed; the first short or failed write ends the test.
    BurstContext burst{&network, &state};
    double seconds = kit.TimeCall(UploadBurst, &burst);
    std::uint32_t blocks = kBlocksPerBurst;
    std::uint32_t bursts = 1;
    while (state.burstFlag && seconds < kUploadSeconds) {
        seconds += kit.TimeCall(UploadBurst, &burst);
        blocks += kBlocksPerBurst;
        ++bursts;
    }
    // The timed span ends when the server has what was written: the writes hand the blocks to
    // the network stack, whose buffers hold megabytes, and closing the file waits for the
    // server's transfer-complete reply.
    seconds += kit.TimeCall(CloseRemoteFile, &burst);
    report.blocks = blocks;
    report.bursts = bursts;
    report.seconds = seconds;

    network.FtpDeleteFileA(state.connection, report.fileName.c_str());
    CloseConnection(network, state);

    if (!state.burstFlag) return kUploadWriteFailed;
    return UploadRate(blocks, seconds);
}

const UploadReport& LastUploadReport(platform::Machine& machine) { return machine.Shared<UploadRecord>().report; }

}  // namespace fnd::net
