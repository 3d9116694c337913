/*
 * Measures the round-trip time to a host with one ICMP echo. Ping starts Winsock, turns the name
 * into an IPv4 address through Resolve, builds the request with BuildEchoData and hands both to
 * Echo, which loads the ICMP library, sends the request and reads the reply. A failure at any step
 * comes back as a negative code, so a time of 0 ms is still a valid answer. The state kept between
 * calls is the echo counter in the shared NetState, which advances each time Ping builds a
 * request.
 */
#include "net/ping.h"

#include <algorithm>
#include <cstring>

#include "net/net_state.h"
#include "platform/icmp.h"
#include "platform/libraries.h"
#include "platform/network.h"
#include "platform/process_threads.h"
#include "platform/timing.h"

namespace fnd::net {

namespace {

constexpr std::uint8_t kEchoRequestType = 8;
constexpr std::uint8_t kEchoFill = 0x45;

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12. InternetChecksum reads
// its words the same way, so the stored checksum matches the sum.
void PutU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t GetU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The destination as the resolver gave it, or a code.
struct Destination {
    std::int32_t failure = 0;
    // In network byte order, as the resolver and inet_addr both deliver it, so it goes to
    // IcmpSendEcho unchanged.
    std::uint32_t address = 0;
};

// Asks the resolver first and reads the name as a dotted address only when that fails. Only the
// no-data error stops at once with kPingUnknownName; after any other resolver error, text that is
// not a dotted address ends as kPingNotAnAddress.
Destination Resolve(platform::Network& network, const char* name) {
    Destination d;
    platform::HostEntry host;
    if (network.gethostbyname(name, &host)) {
        // An IPv4 address has four bytes; a longer one from the resolver is cut to them.
        const std::size_t length = static_cast<std::size_t>(std::clamp(host.h_length, 0, 4));
        // The address starts at zero, so bytes the resolver did not supply stay zero.
        std::memcpy(&d.address, host.address, length);
        return d;
    }
    if (network.WSAGetLastError() == platform::kWsaNoData) {
        d.failure = kPingUnknownName;
        return d;
    }
    d.address = network.inet_addr(name);
    if (d.address == platform::kInaddrNone) d.failure = kPingNotAnAddress;
    return d;
}

// One echo through the ICMP library, loaded for this call only.
std::int32_t Echo(platform::Machine& machine, std::uint32_t destination, const EchoData& request) {
    platform::Libraries* libraries = machine.libraries;
    if (!libraries || !machine.icmp) return kPingNoReply;
    const platform::Handle module = libraries->LoadLibraryA(platform::kIcmpLibrary);
    if (!module) return kPingNoReply;
    const platform::ProcAddress create = libraries->GetProcAddress(module, "IcmpCreateFile");
    const platform::ProcAddress send = libraries->GetProcAddress(module, "IcmpSendEcho");
    const platform::ProcAddress close = libraries->GetProcAddress(module, "IcmpCloseHandle");
    std::int32_t result = kPingNoReply;
    // All three entry points are needed before a handle is opened, since without the close
    // function it could not be released.
    if (create && send && close) {
        platform::Icmp& icmp = *machine.icmp;
        const platform::Handle handle = icmp.IcmpCreateFile(create);
        if (handle != platform::kInvalidHandleValue && handle != 0) {
            platform::IpOptionInformation options;
            options.Ttl = kEchoTtl;
            options.Tos = kEchoTos;
            // Don't Fragment: a router that would have to split the packet drops it instead.
            options.Flags = platform::kIpFlagDf;
            std::uint8_t reply[kReplyBufferSize] = {};
            // IcmpSendEcho puts its own ICMP header in front, so the whole request, its type and
            // checksum bytes included, travels as payload.
            const std::uint32_t entries = icmp.IcmpSendEcho(send, handle, destination, request.data(),
                                                            static_cast<std::uint16_t>(request.size()), &options,
                                                            reply, sizeof reply, kEchoTimeoutMs);
            // The last entry counts; one that is not a success (unreachable, TTL expired, ...)
            // is no answer from the host.
            const std::uint32_t fit = kReplyBufferSize / platform::kIcmpEchoReplySize;
            if (entries >= 1) {
                // The count is capped at the whole entries that fit, which keeps the read inside
                // the buffer; with one entry the offset is 0.
                const std::uint8_t* last = reply + (std::min(entries, fit) - 1) * platform::kIcmpEchoReplySize;
                if (GetU32(last + platform::kIcmpReplyStatusOffset) == platform::kIpSuccess)
                    result = static_cast<std::int32_t>(GetU32(last + platform::kIcmpReplyRoundTripOffset));
            }
            icmp.IcmpCloseHandle(close, handle);
        }
    }
    // Freed only after the handle is closed, because the close function's address lies in this
    // module.
    libraries->FreeLibrary(module);
    return result;
}

}  // namespace

std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i]) | static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i < size) sum += data[i];
    // The first fold can carry again, hence the second: 0x1FFFF becomes 0x10000, then 0x10001, and
    // the low half 0x0001 is inverted to 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum);
}

EchoData BuildEchoData(std::uint16_t identifier, std::uint16_t sequence, std::uint32_t tick) {
    EchoData data{};
    data[0] = kEchoRequestType;
    data[1] = 0;
    PutU16(&data[4], identifier);
    PutU16(&data[6], sequence);
    // Low byte first: a tick of 0x01020304 is stored as 04 03 02 01.
    for (int b = 0; b < 4; ++b) data[8 + b] = static_cast<std::uint8_t>(tick >> (8 * b));
    std::fill(data.begin() + 12, data.end(), kEchoFill);
    // Comes last, since the sum covers all the other fields and needs its own two bytes to be
    // still zero.
    PutU16(&data[2], InternetChecksum(data.data(), data.size()));
    return data;
}

std::uint16_t NextEchoSequence(platform::Machine& machine) { return machine.Shared<NetState>().echoCounter; }

std::int32_t Ping(platform::Machine& machine, const std::string& site) {
    if (!machine.network) return kPingNoWinsock;
    platform::Network& network = *machine.network;
    char name[kSiteLimit + 1] = {};
    // The buffer is zeroed and one byte longer than the limit, so even a cut name stays
    // terminated.
    std::memcpy(name, site.data(), std::min(site.size(), kSiteLimit));

    if (network.WSAStartup(platform::kWinsockVersion11) != 0) return kPingNoWinsock;
    const Destination destination = Resolve(network, name);
    if (destination.failure) {
        network.WSACleanup();
        return destination.failure;
    }

    // Only the low 16 bits of the process id are kept: 70000 becomes 4464.
    const std::uint16_t identifier =
        machine.processThreads ? static_cast<std::uint16_t>(machine.processThreads->GetCurrentProcessId()) : 0;
    const std::uint32_t tick = machine.timing ? machine.timing->GetTickCount() : 0;
    std::uint16_t& counter = machine.Shared<NetState>().echoCounter;
    // Taken after the name is resolved, so a failed lookup uses up no number, while an unanswered
    // echo does. After 65535 it wraps to 0.
    const std::uint16_t sequence = counter++;
    const EchoData request = BuildEchoData(identifier, sequence, tick);

    const std::int32_t result = Echo(machine, destination.address, request);
    network.WSACleanup();
    return result;
}

}  // namespace fnd::net
