// The network areas of the real system: Winsock 1.1, the FTP calls of WinINet, the ICMP
// library's entry points, and the worker threads.
#include <winsock.h>
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win32/win32_net_areas.h"

namespace fnd::platform {

namespace {

// Wraps three groups of system calls: Winsock and WinINet FTP, ICMP echo through looked-up
// addresses, and worker threads. Net and Ours convert WinINet handles in each direction, with null
// becoming 0. The network calls follow an order: WSAStartup comes before name lookups, and
// InternetOpenA gives the root for InternetConnectA, whose connection the FTP calls use. The areas
// hold no state, so whoever receives a handle must close it through the matching close method.
HINTERNET Net(Handle h) { return reinterpret_cast<HINTERNET>(h); }
Handle Ours(HINTERNET h) { return reinterpret_cast<Handle>(h); }

class Win32NetworkArea final : public Network {
public:
    int WSAStartup(std::uint16_t version) override {
        WSADATA data;
        // The error code is the return value itself; WSAGetLastError cannot be relied on when
        // startup fails.
        return ::WSAStartup(version, &data);
    }
    // Winsock counts startups, so each successful WSAStartup needs one of these.
    int WSACleanup() override { return ::WSACleanup(); }
    int gethostname(char* buffer, int size) override { return ::gethostname(buffer, size); }
    bool gethostbyname(const char* name, HostEntry* host) override {
        // The result lives in storage Winsock owns and reuses on the thread's next lookup, hence
        // the copy into *host. On failure *host is left as it was.
        const hostent* found = ::gethostbyname(name);
        if (!found) return false;
        *host = HostEntry();
        host->h_addrtype = found->h_addrtype;
        host->h_length = found->h_length;
        // The list ends with a null pointer. All entries are counted, though just the first
        // address is copied below.
        if (found->h_addr_list)
            for (char** entry = found->h_addr_list; *entry; ++entry) ++host->addressCount;
        // The copy is capped at the destination's size; an IPv4 entry has length 4, so four bytes
        // are copied, still in network byte order.
        if (host->addressCount > 0 && found->h_length > 0)
            std::memcpy(host->address, found->h_addr_list[0],
                        std::min<std::size_t>(static_cast<std::size_t>(found->h_length), sizeof host->address));
        return true;
    }
    int WSAGetLastError() override { return ::WSAGetLastError(); }
    std::uint32_t inet_addr(const char* text) override { return ::inet_addr(text); }
    void inet_ntoa(std::uint32_t address, char* buffer, std::uint32_t size) override {
        if (size == 0) return;
        in_addr in;
        in.s_addr = address;
        // Winsock returns a per-thread buffer that later calls overwrite, so the text is copied
        // out at once.
        const char* text = ::inet_ntoa(in);
        std::snprintf(buffer, size, "%s", text ? text : "");
    }

    Handle InternetOpenA(const char* agent, std::uint32_t accessType, const char* proxy, const char* proxyBypass,
                         std::uint32_t flags) override {
        return Ours(::InternetOpenA(agent, accessType, proxy, proxyBypass, flags));
    }
    Handle InternetConnectA(Handle root, const char* server, std::uint16_t port, const char* user,
                            const char* password, std::uint32_t service, std::uint32_t flags,
                            std::uintptr_t context) override {
        return Ours(::InternetConnectA(Net(root), server, port, user, password, service, flags, context));
    }
    bool FtpSetCurrentDirectoryA(Handle connection, const char* directory) override {
        return ::FtpSetCurrentDirectoryA(Net(connection), directory) != FALSE;
    }
    Handle FtpOpenFileA(Handle connection, const char* name, std::uint32_t access, std::uint32_t flags,
                        std::uintptr_t context) override {
        return Ours(::FtpOpenFileA(Net(connection), name, access, flags, context));
    }
    bool InternetWriteFile(Handle file, const void* buffer, std::uint32_t size, std::uint32_t* written) override {
        // Zeroed so that *written is defined even when the write fails.
        DWORD done = 0;
        const BOOL ok = ::InternetWriteFile(Net(file), buffer, size, &done);
        *written = done;
        return ok != FALSE;
    }
    bool FtpDeleteFileA(Handle connection, const char* name) override {
        return ::FtpDeleteFileA(Net(connection), name) != FALSE;
    }
    bool InternetCloseHandle(Handle handle) override { return ::InternetCloseHandle(Net(handle)) != FALSE; }
};

// IP_OPTION_INFORMATION of the 32-bit library.
struct IpOptions {
    // Four single bytes come first, which puts the pointer at offset 4 in a 32-bit build. The
    // library reads this layout directly, so field order and widths must stay.
    UCHAR Ttl;
    UCHAR Tos;
    UCHAR Flags;
    UCHAR OptionsSize;
    PUCHAR OptionsData;
};
using IcmpCreateFileProc = HANDLE(WINAPI*)();
using IcmpSendEchoProc = DWORD(WINAPI*)(HANDLE, ULONG, LPVOID, WORD, IpOptions*, LPVOID, DWORD, DWORD);
using IcmpCloseHandleProc = BOOL(WINAPI*)(HANDLE);

// The cast checks nothing: address must be nonzero and belong to a function of exactly this type.
template <class Proc>
Proc As(ProcAddress address) {
    return reinterpret_cast<Proc>(address);
}

class Win32IcmpArea final : public Icmp {
public:
    Handle IcmpCreateFile(ProcAddress proc) override { return reinterpret_cast<Handle>(As<IcmpCreateFileProc>(proc)()); }
    std::uint32_t IcmpSendEcho(ProcAddress proc, Handle icmp, std::uint32_t destination, const void* request,
                               std::uint16_t requestSize, const IpOptionInformation* options, void* reply,
                               std::uint32_t replySize, std::uint32_t timeoutMs) override {
        // Declared outside the branch so that it lives through the call; without options the
        // library gets null and applies its defaults.
        IpOptions o{};
        if (options) {
            o.Ttl = options->Ttl;
            o.Tos = options->Tos;
            o.Flags = options->Flags;
            o.OptionsSize = options->OptionsSize;
            o.OptionsData = const_cast<PUCHAR>(options->OptionsData);
        }
        // The result is the number of replies stored in the reply buffer, and 0 means none arrived
        // or the call failed.
        return As<IcmpSendEchoProc>(proc)(reinterpret_cast<HANDLE>(icmp), destination, const_cast<void*>(request),
                                          requestSize, options ? &o : nullptr, reply, replySize, timeoutMs);
    }
    bool IcmpCloseHandle(ProcAddress proc, Handle icmp) override {
        return As<IcmpCloseHandleProc>(proc)(reinterpret_cast<HANDLE>(icmp)) != FALSE;
    }
};

// The routine and its parameter travel to the new thread in one allocation it frees.
struct ThreadStart {
    ThreadRoutine routine;
    void* parameter;
};

// Copies the start data and frees it before running the routine, so the allocation is released
// even if the routine ends its thread without returning. The routine's result becomes the thread's
// exit code, which GetExitCodeThread reads.
DWORD WINAPI ThreadMain(LPVOID start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    return s.routine(s.parameter);
}

class Win32ProcessThreadsArea final : public ProcessThreads {
public:
    std::uint32_t GetCurrentProcessId() override { return ::GetCurrentProcessId(); }
    Handle CreateThread(ThreadRoutine routine, void* parameter) override {
        // On the heap because CreateThread may return before the new thread has read it; a local
        // could be gone by then.
        auto* start = new ThreadStart{routine, parameter};
        DWORD id = 0;
        HANDLE thread = ::CreateThread(nullptr, 0, ThreadMain, start, 0, &id);
        if (!thread) {
            // ThreadMain did not run, so ownership stayed here. After a successful start the new
            // thread owns the block and it must not be deleted here.
            delete start;
            return 0;
        }
        return reinterpret_cast<Handle>(thread);
    }
    std::uint32_t WaitForSingleObject(Handle handle, std::uint32_t ms) override {
        // Gives 0 (WAIT_OBJECT_0) once the object is signalled and 258 (WAIT_TIMEOUT) if ms runs
        // out first.
        return ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle), ms);
    }
    bool GetExitCodeThread(Handle thread, std::uint32_t* code) override {
        // A thread still running reports 259 (STILL_ACTIVE), so wait for it before trusting the
        // code.
        DWORD c = 0;
        const BOOL ok = ::GetExitCodeThread(reinterpret_cast<HANDLE>(thread), &c);
        *code = c;
        return ok != FALSE;
    }
    // Closing a thread's handle does not stop the thread.
    bool CloseHandle(Handle handle) override { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != FALSE; }
};

}  // namespace

Network& Win32Network() {
    static Win32NetworkArea area;
    return area;
}

Icmp& Win32Icmp() {
    static Win32IcmpArea area;
    return area;
}

ProcessThreads& Win32ProcessThreads() {
    static Win32ProcessThreadsArea area;
    return area;
}

}  // namespace fnd::platform
