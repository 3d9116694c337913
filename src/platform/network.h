// The network services of the process: Windows Sockets 1.1 (wsock32), as the ping test and the
// machine's own address use it, and the FTP calls of WinINet the upload test makes. Addresses
// are IPv4 numbers as Winsock keeps them in memory (in_addr.s_addr, network byte order), so
// 127.0.0.1 reads 0x0100007F on a little-endian machine. Nothing here sends anything of its
// own: gethostbyname asks the resolver only.
#pragma once

#include <cstdint>

#include "platform/temp_files.h"  // kGenericWrite
#include "platform/types.h"

namespace fnd::platform {

constexpr std::uint16_t kWinsockVersion11 = 0x0101;

constexpr int kSocketError = -1;  // SOCKET_ERROR
constexpr int kWsaNotInitialised = 10093;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoData = 11004;
constexpr std::uint32_t kInaddrNone = 0xFFFFFFFFu;
constexpr int kAfInet = 2;

constexpr std::uint32_t kInternetOpenTypeDirect = 1;
constexpr std::uint32_t kInternetServiceFtp = 1;
constexpr std::uint16_t kInternetDefaultFtpPort = 0;  // INTERNET_INVALID_PORT_NUMBER: the service's own

// A HOSTENT: how its addresses are described, how many h_addr_list holds and the first of them.
struct HostEntry {
    int h_addrtype = 0;
    int h_length = 0;
    int addressCount = 0;           // entries of h_addr_list before its null
    std::uint8_t address[16] = {};  // the first h_length bytes of h_addr_list[0] (at most 16; zeros when none)
};

class Network {
public:
    virtual ~Network() = default;

    // WSAStartup(version, &data): 0, or the Winsock error number.
    virtual int WSAStartup(std::uint16_t version) = 0;
    // WSACleanup(): 0, or SOCKET_ERROR when the library was not started.
    virtual int WSACleanup() = 0;
    // gethostname(buffer, size): 0 with the name terminated inside the buffer, else
    // SOCKET_ERROR.
    virtual int gethostname(char* buffer, int size) = 0;
    // gethostbyname(name): false when it answered null (WSAGetLastError says why).
    virtual bool gethostbyname(const char* name, HostEntry* host) = 0;
    virtual int WSAGetLastError() = 0;
    // inet_addr(text): the address, or INADDR_NONE.
    virtual std::uint32_t inet_addr(const char* text) = 0;
    // inet_ntoa(address): the dotted form, cut to fit and terminated, into `buffer` of `size`
    // bytes (16 hold any address).
    virtual void inet_ntoa(std::uint32_t address, char* buffer, std::uint32_t size) = 0;

    // WinINet. Handles are 0 on failure. InternetConnectA may be called on another thread
    // than the rest; closing the root handle makes a pending connect give up.
    virtual Handle InternetOpenA(const char* agent, std::uint32_t accessType, const char* proxy,
                                 const char* proxyBypass, std::uint32_t flags) = 0;
    virtual Handle InternetConnectA(Handle root, const char* server, std::uint16_t port, const char* user,
                                    const char* password, std::uint32_t service, std::uint32_t flags,
                                    std::uintptr_t context) = 0;
    virtual bool FtpSetCurrentDirectoryA(Handle connection, const char* directory) = 0;
    virtual Handle FtpOpenFileA(Handle connection, const char* name, std::uint32_t access, std::uint32_t flags,
                                std::uintptr_t context) = 0;
    virtual bool InternetWriteFile(Handle file, const void* buffer, std::uint32_t size, std::uint32_t* written) = 0;
    virtual bool FtpDeleteFileA(Handle connection, const char* name) = 0;
    virtual bool InternetCloseHandle(Handle handle) = 0;
};

}  // namespace fnd::platform
