// The ASPI path over a simulated SCSI bus: the request blocks byte for byte, the scan over
// adapters, targets and LUNs, the wait for commands that are slow, never complete or raise an
// exception, the MODE SENSE fallback, the text trimming and the trace lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cd_machine.h"

namespace fnd::cdrom {
namespace {

using fake::FakeAspi;
using testing::CdMachine;
using testing::Inquiry;
using testing::ModeAnswer;
using testing::Page;

using Bytes = std::vector<std::uint8_t>;

// There is no bounds check: from + n must not exceed the size of b.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

// Adds a device that answers both INQUIRY and MODE SENSE(10), which is enough for the scan to
// record it. MODE SENSE(6) gets no answer here. The reference returned lets a test change the
// device's behaviour afterwards.
FakeAspi::Device& AddDrive(CdMachine& m, std::uint8_t a, std::uint8_t t, std::uint8_t l, const Bytes& page,
                           std::uint8_t type = kDeviceTypeCdrom) {
    FakeAspi::Device& d = m.fakeAspi.AddDevice(a, t, l, Inquiry(type, "VENDOR", "DRIVE", "1.00"));
    d.modeSense10 = ModeAnswer(page, 8);
    return d;
}

// Loads the layer first, as the scan needs it. The -1 keeps a library that did not load apart from
// a scan that ran and found 0 drives.
int Scan(CdMachine& m) {
    if (!InitAspiDll(m)) return -1;
    return ScanAspiDrives(m);
}

TEST(AspiBlocks, ExecuteBlockIsLaidOutByteForByte) {
    CdMachine m;
    AddDrive(m, 1, 3, 2, Page(0x0103, 1000, 0));
    m.fakeAspi.adapters = 2;
    ASSERT_EQ(Scan(m), 1);
    const auto sent = m.fakeAspi.CommandsTo(1, 3, 2);
    ASSERT_EQ(sent.size(), 2u) << "INQUIRY and MODE SENSE(10)";

    // The expected block starts as zeros, so every byte not set below must be 0 as well. The place
    // of the data pointer is among them, which is why hadData is checked separately.
    Bytes inquiry(80, 0);
    inquiry[0] = 2;     // SC_EXEC_SCSI_CMD
    inquiry[2] = 1;     // adapter
    inquiry[3] = 0x08;  // SRB_DIR_IN
    inquiry[8] = 3;     // target
    inquiry[9] = 2;     // LUN
    inquiry[12] = 128;  // SRB_BufLen
    inquiry[20] = 14;   // SRB_SenseLen
    inquiry[21] = 6;    // SRB_CDBLen
    // The LUN sits in the top three bits of the second CDB byte, so LUN 2 gives 0x40. The fifth
    // byte, 0x80, asks for 128 bytes, the same as SRB_BufLen. The CDB begins at byte 48 of the
    // block.
    const std::uint8_t cdb6[6] = {0x12, 2 << 5, 0, 0, 0x80, 0};
    std::copy(cdb6, cdb6 + 6, inquiry.begin() + 48);
    EXPECT_EQ(sent[0].block, inquiry);
    EXPECT_TRUE(sent[0].hadData);

    // Only the CDB and its length differ from the INQUIRY block. In the ten-byte form the
    // allocation length takes bytes 7 and 8, so 0, 0x80 is again 128.
    Bytes modeSense = inquiry;
    modeSense[21] = 10;
    const std::uint8_t cdb10[10] = {0x5A, 2 << 5, 0x2A, 0, 0, 0, 0, 0, 0x80, 0};
    std::copy(cdb10, cdb10 + 10, modeSense.begin() + 48);
    EXPECT_EQ(sent[1].block, modeSense);
    EXPECT_FALSE(m.fakeAspi.dataAliased) << "every command uses the one shared data buffer";
    EXPECT_FALSE(m.fakeAspi.wrongAddress);
}

TEST(AspiBlocks, AdapterInquiryBlockAndItsTrace) {
    CdMachine m;
    m.fakeAspi.adapters = 2;
    ASSERT_EQ(Scan(m), 0);
    std::vector<Bytes> ha;
    // Command code 0 in the first byte marks a host adapter inquiry; the SCSI commands carry 2
    // there.
    for (const auto& c : m.fakeAspi.commands)
        if (c.block[0] == 0) ha.push_back(c.block);
    ASSERT_EQ(ha.size(), 2u);
    for (std::size_t a = 0; a < 2; ++a) {
        Bytes expected(60, 0);
        expected[2] = static_cast<std::uint8_t>(a);
        EXPECT_EQ(ha[a], expected) << "adapter " << a;
    }
    // The adapter's name is padded to 16 characters inside the quotes. The name and the third
    // unique byte (30, 31) both change with the adapter, so a trace built from the other adapter's
    // answer would not match.
    EXPECT_TRUE(m.Traced("Adapter 0  Id 'FAKEHA0         '  Unique 11 22 30 44\n"));
    EXPECT_TRUE(m.Traced("Adapter 1  Id 'FAKEHA1         '  Unique 11 22 31 44\n"));
}

TEST(AspiScan, EveryAddressOfEveryAdapterInOrder) {
    CdMachine m;
    m.fakeAspi.adapters = 2;
    // The drive on adapter 1 is added before the one on adapter 0, so the record order checked
    // below can only come from the order of the scan and not from the order of adding.
    AddDrive(m, 1, 4, 3, Page(0x0001, 2000, 0), kDeviceTypeWorm);
    AddDrive(m, 0, 6, 0, Page(0x0103, 7056, 1412));
    m.fakeAspi.AddDevice(0, 0, 0, Inquiry(0x00, "DISK", "HARD DISK", "1"));  // not optical
    m.fakeAspi.AddDevice(0, 2, 0, Inquiry(0x01, "TAPE", "STREAMER", "1"));
    ASSERT_EQ(Scan(m), 2);

    const CdDriveTable& table = GetCdDriveTable(m);
    EXPECT_EQ(table.records[0].adapter, 0);
    EXPECT_EQ(table.records[0].target, 6);
    EXPECT_EQ(table.records[0].lun, 0);
    EXPECT_EQ(table.records[0].deviceType, kDeviceTypeCdrom);
    EXPECT_EQ(MaxReadSpeed(table.records[0]), 7056);
    EXPECT_EQ(MaxWriteSpeed(table.records[0]), 1412);
    EXPECT_EQ(table.records[1].adapter, 1);
    EXPECT_EQ(table.records[1].target, 4);
    EXPECT_EQ(table.records[1].lun, 3);
    EXPECT_EQ(table.records[1].deviceType, kDeviceTypeWorm);
    EXPECT_STREQ(table.records[1].model, "VENDOR DRIVE");
    EXPECT_STREQ(table.records[1].revision, "1.00");

    // Counts INQUIRY commands per adapter: code 2 in byte 0, opcode 0x12 at the start of the CDB.
    // The 64 expected is 8 targets times 8 LUNs, so addresses with no device are asked too. The
    // array has room for adapters 0 and 1 only.
    int inquiries[2] = {0, 0};
    for (const auto& c : m.fakeAspi.commands)
        if (c.block[0] == 2 && c.block[48] == 0x12) ++inquiries[c.block[2]];
    EXPECT_EQ(inquiries[0], 64);
    EXPECT_EQ(inquiries[1], 64);
    EXPECT_TRUE(m.fakeTiming.sleeps.empty()) << "absent devices answer at once";
    for (const std::string& line : m.fakeDiagnostics.lines)
        EXPECT_EQ(line.find("[SendAspi32AndWait]"), std::string::npos) << "0x82 is no trace: " << line;
}

TEST(AspiScan, PeripheralQualifierIsIgnoredOnlyForTheType) {
    CdMachine m;
    // The low five bits are the device type: 0x25 & 0x1F is 5, a CD-ROM, while 0x7F & 0x1F is 0x1F
    // and matches no optical type. The stored type must be the masked one, not 0x25.
    AddDrive(m, 0, 1, 0, Page(1, 1, 1), 0x25);  // qualifier 001, CD-ROM
    AddDrive(m, 0, 2, 0, Page(1, 1, 1), 0x7F);  // no device type
    ASSERT_EQ(Scan(m), 1);
    EXPECT_EQ(GetCdDriveTable(m).records[0].target, 1);
    EXPECT_EQ(GetCdDriveTable(m).records[0].deviceType, kDeviceTypeCdrom);
}

// Commands that never finish: each costs the whole 5-second wait in 10 ms sleeps, and the scan
// goes on with the next address.
struct StuckCase {
    const char* name;
    FakeAspi::Behaviour behaviour;
};

class AspiStuckDevice : public ::testing::TestWithParam<StuckCase> {};

TEST_P(AspiStuckDevice, WaitsFiveSecondsThenGoesOn) {
    CdMachine m;
    // The stuck device is at LUN 0 and a working one at LUN 1 of the same target, so a record with
    // LUN 1 proves that the scan moved on to the very next address.
    m.fakeAspi.AddDevice(0, 1, 0, Inquiry(5, "STUCK", "DRIVE", "1")).behaviour = GetParam().behaviour;
    AddDrive(m, 0, 1, 1, Page(0x0001, 706, 0));
    ASSERT_EQ(Scan(m), 1);
    EXPECT_EQ(GetCdDriveTable(m).records[0].lun, 1);
    // 500 sleeps of 10 ms make the 5 seconds of one command. A MODE SENSE sent after the failed
    // INQUIRY would wait as well and double the count.
    EXPECT_EQ(m.fakeTiming.sleeps.size(), 500u);
    for (std::uint32_t s : m.fakeTiming.sleeps) EXPECT_EQ(s, 10u);
    EXPECT_TRUE(m.Traced("[SendAspi32AndWait] Returning Pending (0x00)\n"));
    EXPECT_EQ(m.fakeUi.pumped, 0) << "no messages are pumped while waiting";
}

// The case name becomes part of the test name, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AspiStuckDevice,
                         ::testing::Values(StuckCase{"NeverCompletes", FakeAspi::Behaviour::NeverCompletes},
                                           StuckCase{"RaisesAnException", FakeAspi::Behaviour::Raises}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AspiWait, ReadsTheStatusAgainAfterEachSleep) {
    CdMachine m;
    AddDrive(m, 0, 0, 0, Page(1, 300, 0)).behaviour = FakeAspi::Behaviour::StaysPending;
    ASSERT_TRUE(InitAspiDll(m));
    int readings = 0;
    // The hook plays the driver finishing in the background: at the fourth clock reading it writes
    // 0x04 into byte 1 of the pending block, the status byte. If no block were pending at that
    // moment the status would never change, and the wait would run to its limit.
    m.fakeTiming.onReading = [&] {
        if (++readings == 4 && m.fakeAspi.pendingBlock) m.fakeAspi.pendingBlock[1] = 0x04;
    };
    const std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x80, 0};
    EXPECT_EQ(ExecAspiScsiCommand(m, inquiry, 6, 0, 0, 0), 0x04);
    // Three sleeps, not 500: the wait has to fetch the status from the block again each time
    // round, since a value kept from before the loop would stay 0.
    EXPECT_EQ(m.fakeTiming.sleeps.size(), 3u);
    EXPECT_TRUE(m.Traced("[SendAspi32AndWait] Returning Complete with errors (0x04)\n"));
}

TEST(AspiWait, TheTickCountMayWrap) {
    CdMachine m;
    // The clock starts 256 ms before it wraps. After 5000 ms it reads 4744, and 4744 - 0xFFFFFF00
    // in 32-bit unsigned arithmetic is 5000 again, so elapsed time still works. Comparing with an
    // end time would not: start + 5000 wraps to 4744, which the first reading already exceeds, and
    // the wait would end at once.
    m.fakeTiming.tickStart = 0xFFFFFF00u;
    m.fakeAspi.AddDevice(0, 0, 0, Inquiry(5, "A", "B", "C")).behaviour = FakeAspi::Behaviour::NeverCompletes;
    ASSERT_TRUE(InitAspiDll(m));
    const std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 0x80, 0};
    EXPECT_EQ(ExecAspiScsiCommand(m, inquiry, 6, 0, 0, 0), 0);
    EXPECT_EQ(m.fakeTiming.sleeps.size(), 500u);
}

TEST(AspiModeSense, BlockDescriptorInTheTenByteAnswerUsesTheSixByteCommand) {
    CdMachine m;
    FakeAspi::Device& d = m.fakeAspi.AddDevice(0, 2, 1, Inquiry(5, "OLD", "DRIVE", "1"));
    d.modeSense10 = ModeAnswer(Page(0x0007, 1765, 0), 8, 1);  // bytes 8 and 9 are the descriptor's
    d.modeSense6 = ModeAnswer(Page(0x0001, 1, 1), 4);         // asked for 0 bytes: never transferred
    ASSERT_EQ(Scan(m), 1);
    const auto sent = m.fakeAspi.CommandsTo(0, 2, 1);
    // INQUIRY, MODE SENSE(10), then the six-byte form.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].block[21], 6);
    // LUN 1 gives 0x20 in the second byte, and the allocation length in the fifth is 0. The slice
    // takes ten bytes, past the end of the six-byte command, to show that nothing of the ten-byte
    // CDB remains.
    EXPECT_EQ(Slice(sent[2].block, 48, 10), (Bytes{0x1A, 1 << 5, 0x2A, 0, 0, 0, 0, 0, 0, 0}));
    // The values are those of the ten-byte answer, 0x0007 and 1765. The six-byte answer would have
    // given 0x0001 and 1, but with a length of 0 none of it arrives.
    const CdDriveRecord& r = GetCdDriveTable(m).records[0];
    EXPECT_EQ(r.capabilities[0], 0x2A);
    EXPECT_EQ(CapabilityMask(r), 0x0007);
    EXPECT_EQ(MaxReadSpeed(r), 1765);
}

TEST(AspiModeSense, BothRefusedIsNoDriveAndTheEntryIsReused) {
    CdMachine m;
    m.fakeAspi.AddDevice(0, 1, 0, Inquiry(5, "NOPAGE", "DRIVE", "1"));  // both MODE SENSE refused
    AddDrive(m, 0, 3, 0, Page(0x0101, 4234, 0));
    // One drive is counted, and it stands in record 0: the refused device was given that slot
    // first but did not advance the count. Its three commands show that both forms of MODE SENSE
    // were tried before it was dropped.
    ASSERT_EQ(Scan(m), 1);
    EXPECT_EQ(GetCdDriveTable(m).records[0].target, 3);
    EXPECT_EQ(m.fakeAspi.CommandsTo(0, 1, 0).size(), 3u);
}

TEST(AspiModeSense, TenByteRefusedButSixByteCompletesKeepsWhatTheBufferHolds) {
    CdMachine m;
    FakeAspi::Device& d = m.fakeAspi.AddDevice(0, 1, 0, Inquiry(5, "SIX", "ONLY", "1"));
    d.modeSense6 = ModeAnswer(Page(0x0001, 706, 0), 4);
    // The drive counts because its six-byte command completes, although the 706 it offers is never
    // transferred. Completion alone decides whether a drive is recorded, not the contents of the
    // page.
    ASSERT_EQ(Scan(m), 1);
    const CdDriveRecord& r = GetCdDriveTable(m).records[0];
    EXPECT_EQ(CapabilityMask(r), 0) << "the six-byte command asks for no data";
    EXPECT_EQ(MaxReadSpeed(r), 0);
}

TEST(AspiScan, SeventeenDrivesRecordSixteen) {
    CdMachine m;
    m.fakeAspi.adapters = 3;
    // Fills targets 0 and 1 completely and puts the 17th drive, i = 16, at target 2, LUN 0. Each
    // speed is 100 + i, so the last record, number 15, must read 115.
    for (int i = 0; i < 17; ++i)
        AddDrive(m, 0, static_cast<std::uint8_t>(i / 8), static_cast<std::uint8_t>(i % 8),
                 Page(0, static_cast<std::uint16_t>(100 + i), 0));
    AddDrive(m, 2, 0, 0, Page(0, 999, 0));
    ASSERT_EQ(Scan(m), 16);
    EXPECT_EQ(MaxReadSpeed(GetCdDriveTable(m).records[15]), 115);
    EXPECT_TRUE(m.fakeAspi.CommandsTo(0, 2, 0).empty()) << "the 17th drive is not asked";
    EXPECT_TRUE(m.fakeAspi.CommandsTo(2, 0, 0).empty());
    int adapterInquiries = 0;
    for (const auto& c : m.fakeAspi.commands) adapterInquiries += c.block[0] == 0;
    EXPECT_EQ(adapterInquiries, 3) << "the remaining adapters are still visited";
}

TEST(AspiScan, LayerNotReady) {
    CdMachine m;
    m.fakeAspi.supportStatus = 0xE8;
    AddDrive(m, 0, 0, 0, Page(1, 1, 1));
    // The expected result is 0 and not -1: the library loads and its entry points are found, and
    // only the scan learns that the layer has no adapters. It then sends no command at all.
    ASSERT_EQ(Scan(m), 0);
    EXPECT_TRUE(m.fakeAspi.commands.empty());
    EXPECT_TRUE(m.Traced("ASPI not installed correctly:\r\n-->No host adapters"));
}

TEST(AspiLibrary, MissingLibraryOrEntryPoint) {
    {
        CdMachine m(fake::OsProfile::Win98, false);
        EXPECT_EQ(InitAspiDll(m), 0);
        EXPECT_TRUE(m.Traced("[InitAspiDll] Cannot LoadLibrary(wnaspi32.dll)\n"));
    }
    // Either entry point missing must undo the load made just before: no load left open and the
    // module handle back at 0. The trace tag is spelled InitAspiDLL here and InitAspiDll when the
    // library itself is missing, and both are matched as written.
    for (const char* missing : {"GetASPI32SupportInfo", "SendASPI32Command"}) {
        CdMachine m;
        m.fakeLibraries.RemoveExport("wnaspi32.dll", missing);
        EXPECT_EQ(InitAspiDll(m), 0) << missing;
        EXPECT_TRUE(m.Traced("[InitAspiDLL] Cannot GetProcAddress()\n")) << missing;
        EXPECT_EQ(m.fakeLibraries.OpenLoads(), 0) << missing << ": the library is freed";
        EXPECT_EQ(m.Shared<AspiState>().module, 0u);
    }
}

TEST(AspiLibrary, EachSuccessTakesOneMoreReference) {
    // Nothing is cached between calls: two successes leave two loads open, so whoever releases the
    // library has to do it once per successful call.
    CdMachine m;
    EXPECT_EQ(InitAspiDll(m), 1);
    EXPECT_EQ(InitAspiDll(m), 1);
    EXPECT_EQ(m.fakeLibraries.OpenLoads(), 2);
}

TEST(AspiStatus, Texts) {
    // The status is held as an int so that a failure prints it as a number; a std::uint8_t would
    // be streamed as a character. 0x05 and 0xFF stand for codes without a text of their own.
    const std::pair<int, const char*> cases[] = {
        {0x00, "Pending"},          {0x01, "OK Complete"},          {0x04, "Complete with errors"},
        {0x82, "SCSI device not installed"}, {0xE7, "ASPI DLL/EXE version mismatch"},
        {0xEB, "ASPI installed incorrectly"}, {0x05, "Unknown error"}, {0xFF, "Unknown error"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_STREQ(AspiStatusText(static_cast<std::uint8_t>(status)), text) << status;
}

struct TrimCase {
    const char* name;
    Bytes source;
    const char* expected;
};

class CopyTrimmedCases : public ::testing::TestWithParam<TrimCase> {};

TEST_P(CopyTrimmedCases, Trims) {
    const TrimCase& c = GetParam();
    // The '#' filling makes a missing terminator visible, as the comparison would run on into it.
    // The extra byte is for the terminator when nothing is trimmed: "12345678" needs nine.
    std::string out(c.source.size() + 1, '#');
    CopyTrimmed(&out[0], c.source.data(), c.source.size());
    EXPECT_STREQ(out.c_str(), c.expected);
}

// The bytes carry no terminating NUL, as in the fixed-width fields of INQUIRY data, so CopyTrimmed
// has to stop at the length it is given.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Position decides what goes: 0xFF, 0x80 and a tab are dropped at the end, while 0xE9 between two
// letters stays. The expected text for that case is split into two literals because "\xE9B" would
// be read as a single, longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTrimmedCases,
    ::testing::Values(TrimCase{"TrailingBlanks", B("ACME    "), "ACME"},
                      TrimCase{"InnerBlanksKept", B("CD-RW 52X       "), "CD-RW 52X"},
                      TrimCase{"AllBlank", B("        "), ""},
                      TrimCase{"HighBytesAndControlsDropped", Bytes{'A', 'B', 0xFF, 0x80, 0x09, 0x00}, "AB"},
                      TrimCase{"HighByteInsideKept", Bytes{'A', 0xE9, 'B'}, "A\xE9" "B"},
                      TrimCase{"StopsAtNul", Bytes{'A', 0x00, 'B', 'C'}, "A"},
                      TrimCase{"Full", B("12345678"), "12345678"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AspiModel, VendorSpaceProduct) {
    // The vendor is trimmed before the space is added, so an empty one leaves a model that starts
    // with a blank. Full fields give the longest model, 8 + 1 + 16 = 25 characters, which the
    // record must hold with its terminator.
    const struct {
        const char* name;
        const char* vendor;
        const char* product;
        const char* model;
    } cases[] = {
        {"padded", "ACME", "CD-RW 52X", "ACME CD-RW 52X"},
        {"blank vendor", "", "DVD-ROM", " DVD-ROM"},
        {"full fields", "ABCDEFGH", "0123456789ABCDEF", "ABCDEFGH 0123456789ABCDEF"},
    };
    for (const auto& c : cases) {
        // A new machine for each case, so the drive under test is the only one and lands in record
        // 0.
        CdMachine m;
        m.fakeAspi.AddDevice(0, 0, 0, Inquiry(5, c.vendor, c.product, "1.0")).modeSense10 =
            ModeAnswer(Page(1, 1, 1), 8);
        ASSERT_EQ(Scan(m), 1) << c.name;
        EXPECT_STREQ(GetCdDriveTable(m).records[0].model, c.model) << c.name;
    }
}

}  // namespace
}  // namespace fnd::cdrom
