// The machine's host name and the resolver of Windows Sockets 1.1 (wsock32). Nothing here
// sends anything of its own: gethostbyname asks the resolver only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fnd::platform {

constexpr std::uint16_t kWinsockVersion11 = 0x0101;

// An IPv4 address in network byte order, as in_addr holds it.
using Ipv4Address = std::array<std::uint8_t, 4>;

class HostLookup {
public:
    virtual ~HostLookup() = default;

    // WSAStartup(version, &data): 0 when the library started, else the error number.
    virtual int WSAStartup(std::uint16_t version) = 0;
    // WSACleanup(): 0 on success.
    virtual int WSACleanup() = 0;
    // gethostname(buffer, size): 0 on success (the name terminated inside the buffer), else
    // SOCKET_ERROR (-1).
    virtual int gethostname(char* buffer, int size) = 0;
    // gethostbyname(name): false when the name does not resolve; otherwise the IPv4 addresses
    // of its address list in order (entries that are no 4-byte addresses are left out).
    virtual bool gethostbyname(const char* name, std::vector<Ipv4Address>* addresses) = 0;
    // inet_ntoa(address): the dotted form into `buffer` (at least 16 bytes).
    virtual void inet_ntoa(const Ipv4Address& address, char* buffer, std::uint32_t size) = 0;
};

}  // namespace fnd::platform
