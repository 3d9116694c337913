// A simulated network: Winsock with a host name and a table of known names, the ICMP library with scripted
// replies, an FTP server of WinINet with scripted failures, and worker threads that really run
// (so a connect can hang on one until the root handle is closed).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/fake_libraries.h"
#include "sim/sim_threads.h"
#include "platform/icmp.h"
#include "platform/network.h"
#include "platform/process_threads.h"

namespace fnd::fake {

// 127.0.0.1 and the like as Winsock keeps them in memory (network byte order).
std::uint32_t Ipv4(int a, int b, int c, int d);

class FakeNetwork : public platform::Network {
public:
    // Winsock: the host name and a table of names with their addresses. It counts the starts
    // and every cleanup, so a test can see they pair up; gethostname and gethostbyname fail
    // while the library is not started.
    int startupError = 0;                                    // WSAStartup's answer
    std::string hostName = "fakepc";
    bool hostNameFails = false;                              // gethostname
    std::map<std::string, std::vector<std::uint32_t>> hosts;  // names the resolver knows, lower case
    int lookupError = platform::kWsaHostNotFound;           // WSAGetLastError after an unknown name
    int hostAddressLength = 4;                               // h_length of the answers
    std::vector<std::string> lookups;                        // names asked, in order, as asked
    std::vector<std::uint16_t> startupVersions;
    int startups = 0;                                        // successful starts
    int cleanups = 0;                                        // every WSACleanup, paired or not

    // The FTP server.
    bool openFails = false;         // InternetOpenA
    bool connectFails = false;      // InternetConnectA answers null
    bool connectHangs = false;      // InternetConnectA returns only when the root handle closes
    bool hasTempFolder = true;      // FtpSetCurrentDirectoryA("/temp")
    bool openFileFails = false;     // FtpOpenFileA
    // Decides each write (index from 0 over the whole test): the bytes it wrote, or false
    // for a failed call. Null: every write writes everything.
    std::function<bool(std::uint32_t index, std::uint32_t size, std::uint32_t* written)> write;
    // Runs while the remote file is being closed (the close returns when the server has read
    // everything and sent its transfer-complete reply). Null: the close returns at once.
    std::function<void()> closeFile;

    // What was asked.
    struct Open {
        std::string agent;
        std::uint32_t accessType = 0;
        bool proxy = false;
        bool bypass = false;
        std::uint32_t flags = 0;
    };
    struct Connect {
        std::string server;
        std::uint16_t port = 0;
        bool user = false;
        bool password = false;
        std::uint32_t service = 0;
        std::uint32_t flags = 0;
        sim::ThreadId thread{};
    };
    struct FileOpen {
        std::string name;
        std::uint32_t access = 0;
        std::uint32_t flags = 0;
    };
    std::vector<Open> opens;
    std::vector<Connect> connects;
    std::vector<std::string> directories;
    std::vector<FileOpen> files;
    std::vector<std::string> deleted;
    std::uint32_t writes = 0;
    std::uint64_t bytesWritten = 0;
    bool deletedBeforeClose = false;  // FtpDeleteFileA while the file was still open
    bool hungTooLong = false;         // a hanging connect was never released

    // Handles not yet closed.
    std::size_t OpenHandles() const;
    // Every data block written was this one.
    std::vector<std::uint8_t> firstBlock;
    bool blocksDiffer = false;

    int WSAStartup(std::uint16_t version) override;
    int WSACleanup() override;
    int gethostname(char* buffer, int size) override;
    bool gethostbyname(const char* name, platform::HostEntry* host) override;
    int WSAGetLastError() override { return lastError_; }
    std::uint32_t inet_addr(const char* text) override;
    void inet_ntoa(std::uint32_t address, char* buffer, std::uint32_t size) override;

    platform::Handle InternetOpenA(const char* agent, std::uint32_t accessType, const char* proxy,
                                   const char* proxyBypass, std::uint32_t flags) override;
    platform::Handle InternetConnectA(platform::Handle root, const char* server, std::uint16_t port,
                                      const char* user, const char* password, std::uint32_t service,
                                      std::uint32_t flags, std::uintptr_t context) override;
    bool FtpSetCurrentDirectoryA(platform::Handle connection, const char* directory) override;
    platform::Handle FtpOpenFileA(platform::Handle connection, const char* name, std::uint32_t access,
                                  std::uint32_t flags, std::uintptr_t context) override;
    bool InternetWriteFile(platform::Handle file, const void* buffer, std::uint32_t size,
                           std::uint32_t* written) override;
    bool FtpDeleteFileA(platform::Handle connection, const char* name) override;
    bool InternetCloseHandle(platform::Handle handle) override;

private:
    bool Started() const;
    enum class Kind { Root, Connection, File };
    platform::Handle NewHandle(Kind kind);
    bool Is(platform::Handle handle, Kind kind) const;
    mutable sim::Mutex mutex_;
    sim::Condition closed_;
    std::map<platform::Handle, Kind> handles_;
    platform::Handle next_ = 0xC000;
    int lastError_ = 0;
};

// Entry points of "ICMP.dll".
std::vector<std::string> IcmpExports();

class FakeIcmp : public platform::Icmp {
public:
    explicit FakeIcmp(const FakeLibraries& libraries) : libraries_(libraries) {}

    struct Reply {
        std::uint32_t address = 0;
        std::uint32_t status = platform::kIpSuccess;
        std::uint32_t roundTrip = 0;
    };
    bool createFails = false;
    std::vector<Reply> replies;  // what one echo answers; empty: no reply (time-out)

    struct Request {
        std::uint32_t destination = 0;
        std::vector<std::uint8_t> data;
        platform::IpOptionInformation options;
        std::uint32_t replySize = 0;
        std::uint32_t timeoutMs = 0;
    };
    std::vector<Request> requests;
    int openHandles = 0;
    bool wrongAddress = false;

    platform::Handle IcmpCreateFile(platform::ProcAddress proc) override;
    std::uint32_t IcmpSendEcho(platform::ProcAddress proc, platform::Handle icmp, std::uint32_t destination,
                               const void* request, std::uint16_t requestSize,
                               const platform::IpOptionInformation* options, void* reply, std::uint32_t replySize,
                               std::uint32_t timeoutMs) override;
    bool IcmpCloseHandle(platform::ProcAddress proc, platform::Handle icmp) override;

private:
    void Check(platform::ProcAddress proc, const char* name);
    const FakeLibraries& libraries_;
};

// Worker threads are real threads. A wait with a limit waits at most `finiteWaitLimitMs` of
// real time (and records the limit asked for).
class FakeProcessThreads : public platform::ProcessThreads {
public:
    FakeProcessThreads() = default;
    ~FakeProcessThreads() override;

    std::uint32_t processId = 0x4D2;
    bool createFails = false;
    bool exitCodeFails = false;
    std::uint32_t finiteWaitLimitMs = 200;

    std::vector<std::uint32_t> waits;  // limits asked for, in order
    int created = 0;
    int closed = 0;
    // Threads still running.
    int Running() const;

    std::uint32_t GetCurrentProcessId() override { return processId; }
    platform::Handle CreateThread(platform::ThreadRoutine routine, void* parameter) override;
    std::uint32_t WaitForSingleObject(platform::Handle handle, std::uint32_t ms) override;
    bool GetExitCodeThread(platform::Handle thread, std::uint32_t* code) override;
    bool CloseHandle(platform::Handle handle) override;

private:
    struct Worker {
        sim::Thread thread;
        bool done = false;
        std::uint32_t exitCode = platform::kStillActive;
        bool open = true;
    };
    mutable sim::Mutex mutex_;
    sim::Condition finished_;
    std::map<platform::Handle, Worker> workers_;
    platform::Handle next_ = 0xD000;
};

}  // namespace fnd::fake
