// Ping: the echo data and its checksum, the process-wide sequence numbers, and every result
// over a scripted network.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/fake_machine.h"
#include "net/net_state.h"
#include "net/ping.h"

namespace fnd::net {
namespace {

// Reads a 16-bit word stored low byte first: the bytes 34 12 give 0x1234. There is no bounds
// check, so `at + 1` must lie inside the vector.
std::uint16_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

// A machine with ICMP.dll, localhost and one reply of 7 ms.
struct PingMachine {
    // The body runs after the members are initialised, so `net` and `icmp` already refer to this
    // machine's fakes. A test that needs other conditions changes them after construction.
    PingMachine() {
        machine.fakeLibraries.AddModule("ICMP.dll", fake::IcmpExports());
        net.hosts["localhost"] = {fake::Ipv4(127, 0, 0, 1)};
        icmp.replies = {{fake::Ipv4(127, 0, 0, 1), platform::kIpSuccess, 7}};
    }
    // Declared before the two references, because members are initialised in order of declaration
    // and both are bound to parts of this object.
    fake::FakeMachine machine;
    fake::FakeNetwork& net = machine.fakeNetwork;
    fake::FakeIcmp& icmp = machine.fakeIcmp;
};

// Each pair of bytes is a little-endian word, carries are folded back into the low 16 bits, and
// the sum is complemented. The first example runs 0x0100 + 0x03F2 + 0xF5F4 + 0xF7F6 = 0x1F2DC,
// folded 0xF2DD, complement 0x0D22.
TEST(InternetChecksum, WorkedExamples) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> data;
        std::uint16_t expected;
    } cases[] = {
        // RFC 1071's example: the big-endian sum ddf2 gives 220d on the wire, which reads
        // 0x0D22 as a little-endian word.
        {"RFC 1071 example", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x0D22},
        // By hand: 0x0201 + 0x0403 = 0x0604, complement 0xF9FB.
        {"two words", {0x01, 0x02, 0x03, 0x04}, 0xF9FB},
        // An odd last byte is added as it is: 0x0201 + 0x03 = 0x0204, complement 0xFDFB.
        {"odd length", {0x01, 0x02, 0x03}, 0xFDFB},
        // 0xFFFF + 0xFFFF = 0x1FFFE, folded 0xFFFF, complement 0.
        {"carry folded", {0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
        {"empty", {}, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // For the empty row data() may be null, so the function must not read through the pointer
        // when the size is 0.
        EXPECT_EQ(InternetChecksum(c.data.data(), c.data.size()), c.expected);
    }
}

TEST(EchoData, LayoutAndChecksum) {
    const EchoData d = BuildEchoData(0x1234, 0x0001, 0xA1B2C3D4);
    const std::vector<std::uint8_t> v(d.begin(), d.end());
    EXPECT_EQ(v[0], 8);
    EXPECT_EQ(v[1], 0);
    // The identifier lies at offset 4 and the sequence number at 6, both low byte first. The
    // checksum between them and the code byte is checked last, since it depends on all the others.
    EXPECT_EQ(U16(v, 4), 0x1234);
    EXPECT_EQ(U16(v, 6), 0x0001);
    // The third argument also goes low byte first, so 0xA1B2C3D4 lies in bytes 8 to 11 as D4 C3 B2
    // A1.
    EXPECT_EQ(v[8], 0xD4);
    EXPECT_EQ(v[11], 0xA1);
    // The 32 filler bytes end at offset 43, which makes the 44 bytes of a whole request. They are
    // the 16 words of 0x4545 in the sum below.
    for (std::size_t i = 12; i < 44; ++i) EXPECT_EQ(v[i], 'E') << "byte " << i;
    // Worked by hand: 0x0008 + 0x1234 + 0x0001 + 0xC3D4 + 0xA1B2 + 16 × 0x4545 = 0x5CC13,
    // folded 0xCC18, complement 0x33E7.
    EXPECT_EQ(U16(v, 2), 0x33E7);
    // With the checksum in place the words sum to 0xFFFF.
    std::vector<std::uint8_t> zeroed = v;
    EXPECT_EQ(InternetChecksum(v.data(), v.size()), 0);
    // The checksum is computed while its own field holds zero. Left in place it would give 0, as
    // the line before shows, and not the stored value.
    zeroed[2] = zeroed[3] = 0;
    EXPECT_EQ(InternetChecksum(zeroed.data(), zeroed.size()), U16(v, 2));
}

TEST(Ping, SendsOneEchoWithItsDataOptionsAndTimeOut) {
    PingMachine m;
    // The high and low halves differ, so the identifier check below shows which half was taken.
    m.machine.fakeProcessThreads.processId = 0x12345678;
    m.machine.fakeTiming.tickStart = 0x01020304;
    EXPECT_EQ(Ping(m.machine, "localhost"), 7);
    // An ASSERT, because the next lines index the first request and would read past the end of an
    // empty list.
    ASSERT_EQ(m.icmp.requests.size(), 1u);
    const fake::FakeIcmp::Request& r = m.icmp.requests[0];
    EXPECT_EQ(r.destination, fake::Ipv4(127, 0, 0, 1));
    ASSERT_EQ(r.data.size(), 44u);
    EXPECT_EQ(r.data[0], 8);
    EXPECT_EQ(U16(r.data, 4), 0x5678) << "the process id's low 16 bits";
    EXPECT_EQ(InternetChecksum(r.data.data(), r.data.size()), 0);
    EXPECT_EQ(r.options.Ttl, 255);
    EXPECT_EQ(r.options.Tos, 8);
    EXPECT_EQ(r.options.Flags, 2);
    EXPECT_EQ(r.options.OptionsSize, 0);
    EXPECT_EQ(r.options.OptionsData, nullptr);
    EXPECT_EQ(r.replySize, 1024u);
    EXPECT_EQ(r.timeoutMs, 2000u);
    // The braces make a list of one element, not 257 zeros, so this also checks that Winsock was
    // started just once. The single cleanup below is its counterpart.
    EXPECT_EQ(m.net.startupVersions, std::vector<std::uint16_t>{0x0101});
    EXPECT_EQ(m.net.cleanups, 1);
    EXPECT_EQ(m.icmp.openHandles, 0);
    EXPECT_EQ(m.machine.fakeLibraries.OpenLoads(), 0);
    EXPECT_FALSE(m.icmp.wrongAddress);
}

TEST(Ping, SequenceNumbersCountPerProcess) {
    PingMachine m;
    // Reading the next number does not use it up: the first request below still carries 0.
    EXPECT_EQ(NextEchoSequence(m.machine), 0);
    Ping(m.machine, "localhost");
    Ping(m.machine, "127.0.0.1");
    // A name that does not resolve builds no request and takes no number.
    Ping(m.machine, "nowhere");
    Ping(m.machine, "localhost");
    ASSERT_EQ(m.icmp.requests.size(), 3u);
    EXPECT_EQ(U16(m.icmp.requests[0].data, 6), 0);
    EXPECT_EQ(U16(m.icmp.requests[1].data, 6), 1);
    EXPECT_EQ(U16(m.icmp.requests[2].data, 6), 2);
    EXPECT_EQ(NextEchoSequence(m.machine), 3);

    // The counter belongs to the shared process state and starts again, while the fake network
    // keeps its list of requests. The new request is therefore found at index 3.
    m.machine.ForgetProcessState();
    Ping(m.machine, "localhost");
    EXPECT_EQ(U16(m.icmp.requests[3].data, 6), 0) << "a new process starts at 0";
}

TEST(Ping, SequenceNumberWrapsAround) {
    PingMachine m;
    // Starting at the largest 16-bit value lets two pings cross the wrap.
    m.machine.Shared<NetState>().echoCounter = 65535;
    Ping(m.machine, "localhost");
    Ping(m.machine, "localhost");
    ASSERT_EQ(m.icmp.requests.size(), 2u);
    EXPECT_EQ(U16(m.icmp.requests[0].data, 6), 65535);
    EXPECT_EQ(U16(m.icmp.requests[1].data, 6), 0);
}

// A result of 0 or more is the round-trip time in milliseconds, so 0 is a success and failures
// must stay negative: -1 without a usable reply, -2 when Winsock does not start, -3 when the
// resolver has no data, -4 when the name neither resolves nor reads as a dotted address.
TEST(Ping, ResultCodes) {
    using Reply = fake::FakeIcmp::Reply;
    struct Case {
        const char* label;
        const char* site;
        int startupError;
        // Matters just for names the fake network does not know, so the localhost rows carry a
        // value without effect. 11004 ends the ping even for a dotted text, while 11001 and 11002
        // let the text be read as an address.
        int lookupError;
        std::vector<Reply> replies;
        bool library;
        bool createFails;
        std::int32_t expected;
        // A failed WSAStartup must not be paired with a cleanup, so that row expects 0. After a
        // successful start the cleanup is due whatever fails later.
        int cleanups;
    } cases[] = {
        {"a known name", "localhost", 0, 11001, {{0, 0, 7}}, true, false, 7, 1},
        {"a dotted address the resolver does not know", "10.1.2.3", 0, 11001, {{0, 0, 0}}, true, false, 0, 1},
        {"the last of several replies", "localhost", 0, 11001, {{0, 0, 3}, {0, 0, 9}}, true, false, 9, 1},
        {"no reply", "localhost", 0, 11001, {}, true, false, -1, 1},
        {"an unreachable answer is no reply", "localhost", 0, 11001, {{0, platform::kIpDestHostUnreachable, 1}},
         true, false, -1, 1},
        {"a good reply after a bad one", "localhost", 0, 11001, {{0, platform::kIpReqTimedOut, 0}, {0, 0, 4}}, true,
         false, 4, 1},
        {"WSAStartup fails", "localhost", 10091, 11001, {{0, 0, 7}}, true, false, -2, 0},
        {"the resolver has no data for the name", "nowhere.example", 0, 11004, {{0, 0, 7}}, true, false, -3, 1},
        {"no data even for a dotted text", "10.1.2.3", 0, 11004, {{0, 0, 7}}, true, false, -3, 1},
        {"another resolver error, not dotted", "nowhere.example", 0, 11001, {{0, 0, 7}}, true, false, -4, 1},
        {"a resolver failure, dotted", "192.168.0.1", 0, 11002, {{0, 0, 5}}, true, false, 5, 1},
        {"the empty name", "", 0, 11001, {{0, 0, 7}}, true, false, -4, 1},
        {"no ICMP.dll", "localhost", 0, 11001, {{0, 0, 7}}, false, false, -1, 1},
        {"IcmpCreateFile fails", "localhost", 0, 11001, {{0, 0, 7}}, true, true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new machine for each row, so the cleanup and handle counts start from zero.
        PingMachine m;
        m.net.startupError = c.startupError;
        m.net.lookupError = c.lookupError;
        m.icmp.replies = c.replies;
        m.icmp.createFails = c.createFails;
        // The constructor has already added ICMP.dll, so this row registers the name again with no
        // exports. Ping then answers -1, the same as for no reply.
        if (!c.library) m.machine.fakeLibraries.AddModule("ICMP.dll", {});
        EXPECT_EQ(Ping(m.machine, c.site), c.expected);
        EXPECT_EQ(m.net.cleanups, c.cleanups);
        EXPECT_EQ(m.icmp.openHandles, 0);
        EXPECT_EQ(m.machine.fakeLibraries.OpenLoads(), 0);
    }
}

TEST(Ping, DestinationOfEachPath) {
    PingMachine m;
    // This address is not among the fake's hosts, so the destination comes from the text itself.
    // The second ping takes its destination from the resolver.
    Ping(m.machine, "10.1.2.3");
    m.net.hostAddressLength = 16;  // a longer address than IPv4's: its first four bytes
    Ping(m.machine, "localhost");
    ASSERT_EQ(m.icmp.requests.size(), 2u);
    EXPECT_EQ(m.icmp.requests[0].destination, fake::Ipv4(10, 1, 2, 3));
    EXPECT_EQ(m.icmp.requests[1].destination, fake::Ipv4(127, 0, 0, 1));
}

TEST(Ping, NameIsCutTo255Bytes) {
    PingMachine m;
    const std::string longName(300, 'a');
    EXPECT_EQ(Ping(m.machine, longName), -4);
    ASSERT_EQ(m.net.lookups.size(), 1u);
    EXPECT_EQ(m.net.lookups[0], std::string(255, 'a'));

    // With the cut name now known, a text of 304 bytes resolves too, because it is cut to the same
    // 255 letters. The 7 is the reply time set by the constructor.
    m.net.hosts[std::string(255, 'a')] = {fake::Ipv4(127, 0, 0, 2)};
    EXPECT_EQ(Ping(m.machine, longName + "tail"), 7);
}

}  // namespace
}  // namespace fnd::net
