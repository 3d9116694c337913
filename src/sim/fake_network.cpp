/*
 * Simulates Winsock lookups, an FTP upload through WinINet, ICMP echo and worker threads, each
 * steered by public switches and recording what it was asked. WinINet handles form a chain in
 * which a connection needs a live root and a file needs a live connection. The WinINet and thread
 * parts may be entered from several threads, so their mutexes guard the handle tables, and the
 * scripted write and close hooks run with the mutex released. The worker threads here are real
 * ones, which is why waiting and joining matter.
 */
#include "sim/fake_network.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace fnd::fake {

std::uint32_t Ipv4(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a & 0xFF) | static_cast<std::uint32_t>(b & 0xFF) << 8 |
           static_cast<std::uint32_t>(c & 0xFF) << 16 | static_cast<std::uint32_t>(d & 0xFF) << 24;
}

// --- Winsock ---------------------------------------------------------------------------------

int FakeNetwork::WSAStartup(std::uint16_t version) {
    // Noted before the scripted error is applied, so refused versions are listed as well; only
    // successful calls raise `startups`.
    startupVersions.push_back(version);
    if (startupError != 0) return startupError;
    ++startups;
    return 0;
}

int FakeNetwork::WSACleanup() {
    // Compared before the increment, because the cleanup that balances the last startup must still
    // succeed: with one startup, the first cleanup returns 0 and the second fails.
    const bool started = cleanups < startups;
    ++cleanups;
    if (!started) {
        lastError_ = platform::kWsaNotInitialised;
        return platform::kSocketError;
    }
    return 0;
}

bool FakeNetwork::Started() const { return startups > cleanups; }

int FakeNetwork::gethostname(char* buffer, int size) {
    if (!Started()) {
        lastError_ = platform::kWsaNotInitialised;
        return platform::kSocketError;
    }
    // The terminator has to fit as well: a name of 3 characters needs a buffer of 4 and is refused
    // at 3.
    if (hostNameFails || size <= 0 || hostName.size() + 1 > static_cast<std::size_t>(size))
        return platform::kSocketError;
    std::memcpy(buffer, hostName.c_str(), hostName.size() + 1);
    return 0;
}

bool FakeNetwork::gethostbyname(const char* name, platform::HostEntry* host) {
    lookups.push_back(name ? name : "");
    if (!Started()) {
        lastError_ = platform::kWsaNotInitialised;
        return false;
    }
    std::string key = name ? name : "";
    // Lookups ignore case by lowering the name asked for, so the names in `hosts` must be entered
    // in lower case.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = hosts.find(key);
    if (it == hosts.end()) {
        lastError_ = lookupError;
        return false;
    }
    *host = platform::HostEntry();
    host->h_addrtype = platform::kAfInet;
    host->h_length = hostAddressLength;
    // Counts all the addresses of the host, although only the first is copied into the entry.
    host->addressCount = static_cast<int>(it->second.size());
    if (!it->second.empty()) {
        std::memcpy(host->address, &it->second.front(), sizeof it->second.front());
        // When the scripted length exceeds 4, the surplus bytes get a recognisable filler: length
        // 6 sets bytes 4 and 5. The bound of 16 limits the fill however large the length is.
        for (int i = 4; i < hostAddressLength && i < 16; ++i) host->address[i] = 0xEE;
    }
    lastError_ = 0;
    return true;
}

std::uint32_t FakeNetwork::inet_addr(const char* text) {
    unsigned a, b, c, d;
    char rest;
    if (!text || std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return platform::kInaddrNone;
    return Ipv4(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
}

void FakeNetwork::inet_ntoa(std::uint32_t address, char* buffer, std::uint32_t size) {
    if (size)
        std::snprintf(buffer, size, "%u.%u.%u.%u", address & 0xFF, address >> 8 & 0xFF, address >> 16 & 0xFF,
                      address >> 24 & 0xFF);
}

// --- WinINet ---------------------------------------------------------------------------------

platform::Handle FakeNetwork::NewHandle(Kind kind) {
    // Changes the handle table without locking, so the caller must hold mutex_.
    const platform::Handle h = next_++;
    handles_[h] = kind;
    return h;
}

bool FakeNetwork::Is(platform::Handle handle, Kind kind) const {
    // Also relies on the caller holding mutex_. A handle that is closed, unknown or of another
    // kind gives false.
    auto it = handles_.find(handle);
    return it != handles_.end() && it->second == kind;
}

std::size_t FakeNetwork::OpenHandles() const {
    std::lock_guard<sim::Mutex> lock(mutex_);
    return handles_.size();
}

platform::Handle FakeNetwork::InternetOpenA(const char* agent, std::uint32_t accessType, const char* proxy,
                                            const char* proxyBypass, std::uint32_t flags) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    opens.push_back({agent ? agent : "", accessType, proxy != nullptr, proxyBypass != nullptr, flags});
    return openFails ? 0 : NewHandle(Kind::Root);
}

platform::Handle FakeNetwork::InternetConnectA(platform::Handle root, const char* server, std::uint16_t port,
                                               const char* user, const char* password, std::uint32_t service,
                                               std::uint32_t flags, std::uintptr_t) {
    // A unique_lock, because the wait below has to release the mutex; otherwise
    // InternetCloseHandle could not remove the root handle that the wait is watching.
    std::unique_lock<sim::Mutex> lock(mutex_);
    connects.push_back({server ? server : "", port, user != nullptr, password != nullptr, service, flags,
                        sim::CurrentThreadId()});
    if (!Is(root, Kind::Root)) return 0;
    // Both ways out of the wait return 0. hungTooLong is set only if the time ran out while the
    // root handle was still open.
    if (connectHangs) {
        // Gives up when the root handle goes, as WinINet does.
        if (!closed_.Wait(lock, 20000, [&] { return !Is(root, Kind::Root); }))
            hungTooLong = true;
        return 0;
    }
    return connectFails ? 0 : NewHandle(Kind::Connection);
}

bool FakeNetwork::FtpSetCurrentDirectoryA(platform::Handle connection, const char* directory) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    directories.push_back(directory ? directory : "");
    // Succeeds for exactly "/temp" and only if the folder is scripted to exist; the attempt has
    // been recorded either way.
    return Is(connection, Kind::Connection) && hasTempFolder && directory && std::string(directory) == "/temp";
}

platform::Handle FakeNetwork::FtpOpenFileA(platform::Handle connection, const char* name, std::uint32_t access,
                                           std::uint32_t flags, std::uintptr_t) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    files.push_back({name ? name : "", access, flags});
    if (!Is(connection, Kind::Connection) || openFileFails) return 0;
    return NewHandle(Kind::File);
}

bool FakeNetwork::InternetWriteFile(platform::Handle file, const void* buffer, std::uint32_t size,
                                    std::uint32_t* written) {
    // Taken under the lock but used after it, so that the hook gets this write's own number even
    // if another write starts meanwhile.
    std::uint32_t index;
    {
        std::lock_guard<sim::Mutex> lock(mutex_);
        if (!Is(file, Kind::File)) return false;
        index = writes++;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        // The first block with content becomes the reference for all later ones. A shorter final
        // block also counts as different, since the lengths are compared too.
        if (firstBlock.empty()) firstBlock.assign(bytes, bytes + size);
        else if (firstBlock != std::vector<std::uint8_t>(bytes, bytes + size)) blocksDiffer = true;
    }
    // Preset to the full size, so a hook that only returns true reports a complete write; it
    // lowers `done` to simulate a partial one. A failed write reports 0 whatever the hook stored.
    std::uint32_t done = size;
    bool ok = write ? write(index, size, &done) : true;
    if (!ok) done = 0;
    *written = done;
    bytesWritten += done;
    return ok;
}

bool FakeNetwork::FtpDeleteFileA(platform::Handle connection, const char* name) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    deleted.push_back(name ? name : "");
    // One file handle still open anywhere is enough to set the flag, which stays set. The
    // deletion's own result depends on the connection handle alone.
    for (const auto& [handle, kind] : handles_)
        if (kind == Kind::File) deletedBeforeClose = true;
    return Is(connection, Kind::Connection);
}

bool FakeNetwork::InternetCloseHandle(platform::Handle handle) {
    bool file = false;
    {
        std::lock_guard<sim::Mutex> lock(mutex_);
        file = Is(handle, Kind::File);
    }
    // The hook runs unlocked and before the handle is removed, so while it runs the file still
    // counts as open in OpenHandles.
    if (file && closeFile) closeFile();
    {
        std::lock_guard<sim::Mutex> lock(mutex_);
        // The handle is looked up afresh because the lock was released in between; a handle that
        // is already gone gives false.
        if (!handles_.erase(handle)) return false;
    }
    // Wakes a hanging InternetConnectA, which then checks whether its root handle is gone.
    closed_.NotifyAll();
    return true;
}

// --- ICMP ------------------------------------------------------------------------------------

std::vector<std::string> IcmpExports() { return {"IcmpCreateFile", "IcmpSendEcho", "IcmpCloseHandle"}; }

void FakeIcmp::Check(platform::ProcAddress proc, const char* name) {
    // The expected form is library, exclamation mark, entry name, for example
    // "icmp.dll!IcmpSendEcho". The flag is never cleared here, and the call goes on regardless.
    if (libraries_.EntryName(proc) != std::string("icmp.dll!") + name) wrongAddress = true;
}

platform::Handle FakeIcmp::IcmpCreateFile(platform::ProcAddress proc) {
    Check(proc, "IcmpCreateFile");
    if (createFails) return platform::kInvalidHandleValue;
    ++openHandles;
    // Every successful open gives the same handle value, so openHandles alone tells how many are
    // open.
    return 0x1C30;
}

std::uint32_t FakeIcmp::IcmpSendEcho(platform::ProcAddress proc, platform::Handle icmp, std::uint32_t destination,
                                     const void* request, std::uint16_t requestSize,
                                     const platform::IpOptionInformation* options, void* reply,
                                     std::uint32_t replySize, std::uint32_t timeoutMs) {
    Check(proc, "IcmpSendEcho");
    Request r;
    r.destination = destination;
    const auto* bytes = static_cast<const std::uint8_t*>(request);
    // The payload is copied because the caller's buffer need not outlive the call.
    r.data.assign(bytes, bytes + requestSize);
    if (options) r.options = *options;
    r.replySize = replySize;
    r.timeoutMs = timeoutMs;
    requests.push_back(r);
    if (icmp != 0x1C30) return 0;
    auto* out = static_cast<std::uint8_t*>(reply);
    std::uint32_t n = 0;
    for (const Reply& entry : replies) {
        // Only whole entries are written: a buffer with room for two and a half takes two replies,
        // and the count returned is 2.
        if ((n + 1) * platform::kIcmpEchoReplySize > replySize) break;
        std::uint8_t* at = out + n * platform::kIcmpEchoReplySize;
        // Address, status and round trip go to offsets 0, 4 and 8 of the entry, lowest byte first
        // whatever the host's byte order. The rest of the entry is left as the caller had it.
        const std::uint32_t fields[3] = {entry.address, entry.status, entry.roundTrip};
        for (int f = 0; f < 3; ++f)
            for (int b = 0; b < 4; ++b) at[f * 4 + b] = static_cast<std::uint8_t>(fields[f] >> (8 * b));
        ++n;
    }
    return n;
}

bool FakeIcmp::IcmpCloseHandle(platform::ProcAddress proc, platform::Handle icmp) {
    Check(proc, "IcmpCloseHandle");
    if (icmp != 0x1C30 || openHandles == 0) return false;
    --openHandles;
    return true;
}

// --- Worker threads --------------------------------------------------------------------------

FakeProcessThreads::~FakeProcessThreads() {
    // Joins every worker, including those whose handle was closed, because each thread still uses
    // its entry, the mutex and the condition. No lock is held here, since a finishing worker needs
    // the mutex to store its exit code.
    for (auto& [handle, worker] : workers_)
        worker.thread.Join();
}

int FakeProcessThreads::Running() const {
    std::lock_guard<sim::Mutex> lock(mutex_);
    int n = 0;
    for (const auto& [handle, worker] : workers_)
        if (!worker.done) ++n;
    return n;
}

platform::Handle FakeProcessThreads::CreateThread(platform::ThreadRoutine routine, void* parameter) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    if (createFails) return 0;
    const platform::Handle handle = next_++;
    // The thread keeps this reference for its whole run, so the entry must stay in place until the
    // thread is joined.
    Worker& worker = workers_[handle];
    ++created;
    worker.thread = sim::Thread([this, &worker, routine, parameter] {
        // Runs without the mutex, so that other threads can wait, query and close handles while
        // the routine works.
        const std::uint32_t code = routine(parameter);
        {
            std::lock_guard<sim::Mutex> inner(mutex_);
            worker.exitCode = code;
            worker.done = true;
        }
        finished_.NotifyAll();
    });
    // Takes back the entry and the count, so a thread that never ran is neither joined nor
    // reported as created.
    if (!worker.thread.Joinable()) {  // the system would not start it
        workers_.erase(handle);
        --created;
        return 0;
    }
    return handle;
}

std::uint32_t FakeProcessThreads::WaitForSingleObject(platform::Handle handle, std::uint32_t ms) {
    std::unique_lock<sim::Mutex> lock(mutex_);
    waits.push_back(ms);
    auto it = workers_.find(handle);
    if (it == workers_.end() || !it->second.open) return platform::kWaitFailed;
    Worker& worker = it->second;
    // Checked under the mutex, so a worker that finished before the wait began is noticed at once.
    auto done = [&] { return worker.done; };
    // Finite waits are cut to finiteWaitLimitMs: with a limit of 50, a request for 1000 waits 50
    // and then times out, though `waits` lists 1000. The infinite value is tested first so that
    // the limit does not apply to it.
    if (!finished_.Wait(lock, ms == platform::kInfinite ? sim::kWaitForever : std::min(ms, finiteWaitLimitMs), done))
        return platform::kWaitTimeout;
    return platform::kWaitObject0;
}

bool FakeProcessThreads::GetExitCodeThread(platform::Handle thread, std::uint32_t* code) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    auto it = workers_.find(thread);
    // On failure the caller's code is left untouched. A worker that is still running succeeds with
    // the still-active code.
    if (exitCodeFails || it == workers_.end() || !it->second.open) return false;
    *code = it->second.done ? it->second.exitCode : platform::kStillActive;
    return true;
}

bool FakeProcessThreads::CloseHandle(platform::Handle handle) {
    std::lock_guard<sim::Mutex> lock(mutex_);
    auto it = workers_.find(handle);
    if (it == workers_.end() || !it->second.open) return false;
    // Only marked as closed, not erased: the thread may still be running and goes on using its
    // entry, and the destructor has to join it.
    it->second.open = false;
    ++closed;
    return true;
}

}  // namespace fnd::fake
