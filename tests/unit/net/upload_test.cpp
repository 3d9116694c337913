// The upload bandwidth test over a scripted FTP server: the block and file name, the bursts
// and the rate, every failure code with nothing left open, and a connect that hangs until the
// root handle is closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/fake_machine.h"
#include "net/net_state.h"
#include "net/upload.h"

namespace fnd::net {
namespace {

// A machine whose server takes `secondsPerWrite` of simulated time for each block.
struct UploadMachine {
    // With the default, a burst of 50 blocks takes 50 × 0.0204 = 1.02 s, so the fifth burst is the
    // first to pass five seconds.
    explicit UploadMachine(double secondsPerWrite = 0.0204) {
        // The callback keeps `this`, so an UploadMachine has to stay where it was built: a copy
        // would go on advancing the first one's clock.
        net.write = [this, secondsPerWrite](std::uint32_t, std::uint32_t size, std::uint32_t* written) {
            // The writes are what moves the simulated clock during the bursts. A replacement
            // callback must advance it too, or a run without a failed write would never reach five
            // seconds.
            machine.fakeTiming.Advance(secondsPerWrite);
            *written = size;
            // A write counts as good when it returns true and reports the full size. The tests
            // below break each condition separately.
            return true;
        };
    }
    std::int16_t Run() { return UpBandwidth(kit, server); }
    // Called after successful and failed runs alike: every way out of the upload has to release
    // the WinINet handles, end the worker and close its thread handle.
    void ExpectNothingLeft() {
        EXPECT_EQ(net.OpenHandles(), 0u) << "a WinINet handle stays open";
        EXPECT_EQ(threads.Running(), 0) << "the connect worker still runs";
        EXPECT_EQ(threads.closed, threads.created) << "a thread handle stays open";
    }
    // Comes first because the references and the kit below are initialised from it.
    fake::FakeMachine machine;
    fake::FakeNetwork& net = machine.fakeNetwork;
    fake::FakeProcessThreads& threads = machine.fakeProcessThreads;
    ProbeKit kit{machine};
    UploadServer server{"upload.test.example", 2121};
};

// The block is the same on every run, since its seed is fixed. 18467 is 0x4823, so the second byte
// is 0x23.
TEST(UploadBlock, IsTheGeneratorsLowBytesFromSeedOne) {
    std::uint8_t block[kUploadBlockSize];
    FillUploadBlock(block);
    // rand() after srand(1): 41, 18467, 6334, 26500, ...
    EXPECT_EQ(block[0], 41);
    EXPECT_EQ(block[1], 18467 & 0xFF);
    EXPECT_EQ(block[2], 6334 & 0xFF);
    EXPECT_EQ(block[3], 26500 & 0xFF);
}

// The two draws are written in hex one after the other without padding: 41 and 18467 are 29 and
// 4823, and 1 and 30580 are 1 and 7774. The name's length therefore varies.
TEST(RemoteFileName, TwoDrawsInHexAfterTheClockSeed) {
    struct Case {
        std::uint32_t clock;
        const char* expected;
    } cases[] = {
        {1, "294823.tmp"},     // 41 and 18467
        {0, "261e27.tmp"},     // 38 and 7719
        {10023, "17774.tmp"},  // 1 and 30580: no leading zeros
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(RemoteFileName(c.clock), c.expected);
    }
}

// The rate is blocks × 8 / seconds + 0.5, truncated and limited to 32767, the largest 16-bit
// result. 250 × 8 / 5.1 = 392.16 gives 392. 20480 blocks in 5 s come to 32768, one too many, and a
// time of zero gives the ceiling instead of a division.
TEST(UploadRate, Arithmetic) {
    struct Case {
        const char* label;
        std::uint32_t blocks;
        double seconds;
        std::int16_t expected;
    } cases[] = {
        {"250 blocks in 5.1 s", 250, 5.1, 392},
        {"one long burst", 50, 5.5, 73},
        {"a half added before truncating", 61, 5.0, 98},  // 97.6 + 0.5
        {"a rate beyond 16 bits is the largest", 1000000, 5.0, 32767},
        {"the last rate below the ceiling", 20479, 5.0, 32766},
        {"the first rate beyond it", 20480, 5.0, 32767},
        {"no time measured", 50, 0.0, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(UploadRate(c.blocks, c.seconds), c.expected);
    }
}

// The elapsed time is compared between bursts, not between blocks: four bursts end at 4.08 s, so a
// fifth runs in full and the span is 5.1 s.
TEST(UpBandwidth, TimesBurstsUntilFiveSeconds) {
    UploadMachine m;  // 50 blocks take 1.02 s
    EXPECT_EQ(m.Run(), 392);
    const UploadReport& r = LastUploadReport(m.machine);
    EXPECT_EQ(r.blocks, 250u);
    EXPECT_EQ(r.bursts, 5u);
    // A tolerance, because 250 added steps of 0.0204 need not come to exactly 5.1 in floating
    // point.
    EXPECT_NEAR(r.seconds, 5.1, 1e-4);
    EXPECT_EQ(m.net.writes, 250u);
    EXPECT_EQ(m.net.bytesWritten, 250u * 1024u);
    m.ExpectNothingLeft();
}

// The writes hand the blocks to buffers that hold megabytes; the server has them only when the
// close of the remote file returns, and that time counts.
TEST(UpBandwidth, TheTimedSpanEndsWhenTheServerHasEverything) {
    UploadMachine m(0.0041);  // the socket takes 50 blocks in 0.205 s; the server drains 15 s more
    // The drain is simulated by moving the clock inside the close, so the 15 s count only if the
    // end time is taken after the close returns.
    m.net.closeFile = [&m] { m.machine.fakeTiming.Advance(15.0); };
    EXPECT_EQ(m.Run(), 497);  // 1250 × 8 / 20.125 + 0.5 (the writes alone would say 1951)
    const UploadReport& r = LastUploadReport(m.machine);
    // 24 bursts of 0.205 s make 4.92 s, so a 25th is needed: 25 × 50 = 1250 blocks in 5.125 s, and
    // 20.125 s with the close.
    EXPECT_EQ(r.blocks, 1250u);
    EXPECT_NEAR(r.seconds, 20.125, 1e-4);
    EXPECT_FALSE(m.net.deletedBeforeClose);
    m.ExpectNothingLeft();
}

TEST(UpBandwidth, OneBurstOfFiveSecondsOrMoreIsTheWholeMeasurement) {
    UploadMachine m(0.11);  // 50 blocks take 5.5 s
    // 50 × 8 / 5.5 = 72.7, plus 0.5 and truncated, is 73.
    EXPECT_EQ(m.Run(), 73);
    EXPECT_EQ(LastUploadReport(m.machine).blocks, 50u);
    EXPECT_EQ(m.net.writes, 50u);
}

TEST(UpBandwidth, SpeaksToTheServerAsSet) {
    UploadMachine m;
    // The clock seeds the remote file name, so 1 fixes it as 294823.tmp for the checks below.
    m.machine.fakeTiming.clockStart = 1;
    m.Run();
    ASSERT_EQ(m.net.opens.size(), 1u);
    EXPECT_EQ(m.net.opens[0].agent, "Fennodyne");
    EXPECT_EQ(m.net.opens[0].accessType, platform::kInternetOpenTypeDirect);
    EXPECT_FALSE(m.net.opens[0].proxy);
    EXPECT_FALSE(m.net.opens[0].bypass);
    EXPECT_EQ(m.net.opens[0].flags, 0u);

    ASSERT_EQ(m.net.connects.size(), 1u);
    const auto& c = m.net.connects[0];
    EXPECT_EQ(c.server, "upload.test.example");
    EXPECT_EQ(c.port, 2121);
    EXPECT_FALSE(c.user) << "anonymous: no user name";
    EXPECT_FALSE(c.password) << "anonymous: no password";
    EXPECT_EQ(c.service, platform::kInternetServiceFtp);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_NE(c.thread, std::this_thread::get_id()) << "the connect runs on a worker";
    // One entry, the limit of 8000 ms on the connect. When the worker ends in time there is no
    // second wait.
    EXPECT_EQ(m.threads.waits, std::vector<std::uint32_t>{8000});

    EXPECT_EQ(m.net.directories, std::vector<std::string>{"/temp"});
    ASSERT_EQ(m.net.files.size(), 1u);
    EXPECT_EQ(m.net.files[0].name, "294823.tmp");
    EXPECT_EQ(m.net.files[0].access, platform::kGenericWrite);
    EXPECT_EQ(m.net.files[0].flags, 0u);
    EXPECT_EQ(m.net.deleted, std::vector<std::string>{"294823.tmp"});
    EXPECT_FALSE(m.net.deletedBeforeClose) << "the file is closed before it is deleted";

    std::uint8_t block[kUploadBlockSize];
    FillUploadBlock(block);
    // The server must receive the generated block itself, and the next check shows that the later
    // writes repeat it unchanged.
    EXPECT_EQ(m.net.firstBlock, std::vector<std::uint8_t>(block, block + kUploadBlockSize));
    EXPECT_FALSE(m.net.blocksDiffer);
}

TEST(UpBandwidth, DefaultPortIsPassedOn) {
    UploadMachine m;
    // For WinINet port 0 means the service's default port, so it has to arrive as 0 and not be
    // replaced on the way.
    m.server.port = 0;
    m.Run();
    ASSERT_EQ(m.net.connects.size(), 1u);
    EXPECT_EQ(m.net.connects[0].port, 0);
}

TEST(UpBandwidth, FailureCodesCloseWhatWasOpened) {
    struct Case {
        const char* label;
        // A plain function pointer, so the outer lambdas capture nothing and get the machine as
        // their argument.
        void (*script)(UploadMachine&);
        std::int16_t expected;
        // There is something to delete only once FtpOpenFileA has created the remote file, so the
        // failed write is the one row that expects it.
        bool deletes;
    } cases[] = {
        {"InternetOpenA fails", [](UploadMachine& m) { m.net.openFails = true; }, -1, false},
        {"the connect fails", [](UploadMachine& m) { m.net.connectFails = true; }, -7, false},
        {"the worker cannot start", [](UploadMachine& m) { m.threads.createFails = true; }, -7, false},
        {"the exit code is unknown", [](UploadMachine& m) { m.threads.exitCodeFails = true; }, -6, false},
        {"no /temp", [](UploadMachine& m) { m.net.hasTempFolder = false; }, -3, false},
        {"FtpOpenFileA fails", [](UploadMachine& m) { m.net.openFileFails = true; }, -4, false},
        {"a failed write in the third burst",
         [](UploadMachine& m) {
             m.net.write = [&m](std::uint32_t i, std::uint32_t size, std::uint32_t* written) {
                 m.machine.fakeTiming.Advance(0.0204);
                 *written = size;
                 // Block 120 falls in the third burst. The reported count is still the full size,
                 // so the return value alone carries the failure.
                 return i != 120;
             };
         },
         -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UploadMachine m;
        c.script(m);
        EXPECT_EQ(m.Run(), c.expected);
        EXPECT_EQ(m.net.deleted.size(), c.deletes ? 1u : 0u);
        m.ExpectNothingLeft();
    }
}

// The first burst's flag is looked at before a second burst runs: bytes that never went out
// are not counted as uploaded.
TEST(UpBandwidth, ShortWriteInTheFirstBurstEndsTheTest) {
    UploadMachine m;
    m.net.write = [&m](std::uint32_t i, std::uint32_t size, std::uint32_t* written) {
        m.machine.fakeTiming.Advance(0.0204);
        *written = i == 3 ? size - 1 : size;
        // The call itself succeeds and only the count is one byte short, so the failure shows just
        // by comparing the count with the block size.
        return true;
    };
    EXPECT_EQ(m.Run(), kUploadWriteFailed);
    EXPECT_EQ(m.net.writes, 50u) << "the burst writes its remaining blocks, then the test ends";
    EXPECT_EQ(LastUploadReport(m.machine).bursts, 1u);
    EXPECT_EQ(m.net.deleted.size(), 1u);
    m.ExpectNothingLeft();
}

TEST(UpBandwidth, ShortWriteInALaterBurstEndsTheLoopAtOnce) {
    UploadMachine m;
    m.net.write = [&m](std::uint32_t i, std::uint32_t size, std::uint32_t* written) {
        m.machine.fakeTiming.Advance(0.0204);
        *written = i == 60 ? 0 : size;
        // Block 60 is in the second burst, which runs to its end at 100 writes. Only 2.04 s have
        // passed by then, so without the failure a third burst would follow.
        return true;
    };
    EXPECT_EQ(m.Run(), kUploadWriteFailed);
    EXPECT_EQ(m.net.writes, 100u);
}

// The worker never returns on its own: after the wait gives up, closing the root handle
// releases the connect, and the worker is waited for before the answer.
TEST(UpBandwidth, ConnectThatHangsTimesOut) {
    UploadMachine m;
    m.net.connectHangs = true;
    EXPECT_EQ(m.Run(), kUploadConnectTimedOut);
    // The extra parentheses keep the macro from splitting the list at its comma. The order
    // matters: the endless wait may start only after the root handle is closed, since nothing else
    // ends this connect.
    EXPECT_EQ(m.threads.waits, (std::vector<std::uint32_t>{8000, platform::kInfinite}));
    EXPECT_FALSE(m.net.hungTooLong);
    EXPECT_TRUE(m.net.directories.empty());
    m.ExpectNothingLeft();
}

// All three runs share one machine whose clock keeps moving, so the same 392 after a failed run
// shows that neither the elapsed time nor the failure carries over. The failed run opens a root
// handle as well, hence three opens.
TEST(UpBandwidth, EachCallOpensItsOwnHandles) {
    UploadMachine m;
    EXPECT_EQ(m.Run(), 392);
    m.net.connectFails = true;
    EXPECT_EQ(m.Run(), kUploadConnectFailed);
    m.net.connectFails = false;
    EXPECT_EQ(m.Run(), 392);
    EXPECT_EQ(m.net.opens.size(), 3u);
    m.ExpectNothingLeft();
}

}  // namespace
}  // namespace fnd::net
