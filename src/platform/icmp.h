// The ICMP echo library ("ICMP.dll"), called through entry points found with
// Libraries::GetProcAddress (see platform/libraries.h).
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kIcmpLibrary = "ICMP.dll";

constexpr std::uint32_t kIpSuccess = 0;
constexpr std::uint32_t kIpDestHostUnreachable = 11003;
constexpr std::uint32_t kIpReqTimedOut = 11010;
constexpr std::uint8_t kIpFlagDf = 2;

// IP_OPTION_INFORMATION.
struct IpOptionInformation {
    std::uint8_t Ttl = 0;
    std::uint8_t Tos = 0;
    std::uint8_t Flags = 0;
    std::uint8_t OptionsSize = 0;
    const std::uint8_t* OptionsData = nullptr;
};

// One ICMP_ECHO_REPLY of the 32-bit library: Address u32, Status u32, RoundTripTime u32,
// DataSize u16, Reserved u16, Data pointer, Options (8 bytes), in this many bytes.
constexpr std::uint32_t kIcmpEchoReplySize = 28;
constexpr std::uint32_t kIcmpReplyStatusOffset = 4;
constexpr std::uint32_t kIcmpReplyRoundTripOffset = 8;

class Icmp {
public:
    virtual ~Icmp() = default;

    // IcmpCreateFile() through `proc`: kInvalidHandleValue on failure.
    virtual Handle IcmpCreateFile(ProcAddress proc) = 0;
    // IcmpSendEcho(icmp, destination, request, size, options, reply, replySize, timeoutMs):
    // the number of ICMP_ECHO_REPLY entries written at the start of `reply` (0: none).
    virtual std::uint32_t IcmpSendEcho(ProcAddress proc, Handle icmp, std::uint32_t destination, const void* request,
                                       std::uint16_t requestSize, const IpOptionInformation* options, void* reply,
                                       std::uint32_t replySize, std::uint32_t timeoutMs) = 0;
    virtual bool IcmpCloseHandle(ProcAddress proc, Handle icmp) = 0;
};

}  // namespace fnd::platform
