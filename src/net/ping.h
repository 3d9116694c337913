// Ping: one ICMP echo to a named host or dotted address through the ICMP library, with the
// name resolved through Winsock 1.1. The round-trip time in milliseconds, or a code that says
// which step failed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace fnd::net {

inline constexpr std::int32_t kPingNoReply = -1;        // no reply, or a reply that is not a success
inline constexpr std::int32_t kPingNoWinsock = -2;      // WSAStartup failed
inline constexpr std::int32_t kPingUnknownName = -3;    // the resolver knows no such name
inline constexpr std::int32_t kPingNotAnAddress = -4;   // not resolved, and not a dotted address

inline constexpr std::size_t kEchoDataSize = 44;
inline constexpr std::size_t kSiteLimit = 255;           // bytes of the name kept
inline constexpr std::uint32_t kEchoTimeoutMs = 2000;
inline constexpr std::uint32_t kReplyBufferSize = 1024;
inline constexpr std::uint8_t kEchoTtl = 255;
inline constexpr std::uint8_t kEchoTos = 8;

using EchoData = std::array<std::uint8_t, kEchoDataSize>;

// The Internet checksum: 16-bit little-endian words summed, a final odd byte added as it is,
// the carries folded twice, the one's complement.
std::uint16_t InternetChecksum(const std::uint8_t* data, std::size_t size);

// The echo data: type 8, code 0, checksum, identifier, sequence number, tick count, then 32
// bytes of 'E'; the checksum covers all 44 bytes.
EchoData BuildEchoData(std::uint16_t identifier, std::uint16_t sequence, std::uint32_t tick);

// The process-wide echo counter: the sequence number the next echo will carry.
std::uint16_t NextEchoSequence(platform::Machine& machine);

// Ping(site): `site` is ANSI text; only its first 255 bytes are used.
std::int32_t Ping(platform::Machine& machine, const std::string& site);

}  // namespace fnd::net
