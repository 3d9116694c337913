// The CDDrive members over the simulated machine: the enumeration by family, the selection and
// the values read, the process-wide table shared by objects, the pass-through path of Windows
// 2000 and XP with its failures, and a real capabilities page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cd_machine.h"

namespace fnd::cdrom {
namespace {

using fake::FakeAspi;
using fake::OsProfile;
using testing::CdMachine;
using testing::CdObject;
using testing::Inquiry;
using testing::ModeAnswer;
using testing::Page;

using Bytes = std::vector<std::uint8_t>;

// Puts a CD-ROM (device type 5) on the ASPI side only. The page follows an 8-byte header, as in
// the answer to the 10-byte MODE SENSE; drives behind interface paths get the 4-byte header of the
// 6-byte command instead.
void AddAspiDrive(CdMachine& m, std::uint8_t target, const Bytes& page, const std::string& product = "ASPI DRIVE") {
    m.fakeAspi.AddDevice(0, target, 0, Inquiry(5, "BUS", product, "A1")).modeSense10 = ModeAnswer(page, 8);
}

// --- selection and values ----------------------------------------------------------------------

TEST(EnumCD, SelectsWithinTheObjectsCount) {
    // Two drives give a count of 2, so index 2 is the first one refused. The remaining indexes are
    // a negative one, 16, and the lowest value a short can hold.
    CdMachine m;
    AddAspiDrive(m, 0, Page(0x373F, 7056, 0x8000));
    AddAspiDrive(m, 5, Page(0x0001, 706, 0));
    CdObject o(m);
    EXPECT_EQ(o.Selected(), nullptr) << "before the first enumCD";
    const struct {
        std::int16_t index;
        std::int16_t answer;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {-1, 0}, {16, 0}, {-32768, 0}};
    // The cases run in order on one object. Index 1 has just succeeded when 2 is refused, so the
    // null selection after it shows that a refused index drops the earlier selection.
    for (const auto& c : cases) {
        EXPECT_EQ(o.Enum(c.index), c.answer) << c.index;
        EXPECT_EQ(o.Selected() != nullptr, c.answer == 1) << c.index;
    }
    // The loop ended on a refused index, so a drive has to be selected again before the pointer is
    // dereferenced.
    ASSERT_EQ(o.Enum(0), 1);
    const CdDriveRecord& d = *o.Selected();
    // The mask comes from page bytes 2 and 3, low byte first: 0x3F and 0x37 give 0x373F, which is
    // 14143 in decimal. The speeds in the same page are stored high byte first.
    EXPECT_EQ(CapabilityMask(d), 0x373F);
    EXPECT_EQ(CapabilityMask(d), 14143);
    EXPECT_EQ(MaxReadSpeed(d), 7056);
    EXPECT_EQ(MaxWriteSpeed(d), -32768) << "32768 and more come out negative";
    EXPECT_STREQ(d.model, "BUS ASPI DRIVE");
    EXPECT_STREQ(d.revision, "A1");
}

// The page holds each speed as 16 unsigned bits and the answer is a signed short, so 32767 is the
// last value that comes out unchanged. 32768 turns into -32768 and 0xFFFF into -1.
TEST(EnumCD, SpeedsAsSignedShorts) {
    const struct {
        std::uint16_t field;
        std::int16_t value;
    } cases[] = {{0, 0}, {706, 706}, {7056, 7056}, {32767, 32767}, {32768, -32768}, {0xFFFF, -1}};
    for (const auto& c : cases) {
        CdDriveRecord r;
        const Bytes p = Page(0, c.field, c.field);
        // The record is filled by hand, without a scan, from the page code onwards. The copied
        // part must reach bytes 18 and 19, where the write speed lies.
        std::copy(p.begin(), p.begin() + kCapabilitiesSize, r.capabilities);
        EXPECT_EQ(MaxReadSpeed(r), c.value) << c.field;
        EXPECT_EQ(MaxWriteSpeed(r), c.value) << c.field;
    }
}

TEST(EnumCD, ScansOnceForTheObjectsLifetime) {
    CdMachine m;
    AddAspiDrive(m, 0, Page(1, 1, 1));
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    // The number of commands sent so far is the measure: if it has not moved after the next
    // enumCD, the bus was not asked again.
    const std::size_t sent = m.fakeAspi.commands.size();
    AddAspiDrive(m, 1, Page(1, 1, 1));
    EXPECT_EQ(o.Enum(1), 0) << "a drive added later is not seen";
    EXPECT_EQ(m.fakeAspi.commands.size(), sent);
    // The new object has not scanned yet, so its first enumCD does, and finds both drives.
    CdObject fresh(m);
    EXPECT_EQ(fresh.Enum(1), 1) << "a new object scans again";
}

TEST(EnumCD, NothingToScanAnswersZeroAndTriesTheLibraryAgain) {
    for (OsProfile profile : {OsProfile::Win95, OsProfile::WinMe, OsProfile::Nt4, OsProfile::Win2003}) {
        // The machine has no ASPI library but does have setupapi.dll and a drive behind an
        // interface path. A result of 0 therefore comes from the system version and not from a
        // lack of drives.
        CdMachine m(profile, false);
        m.AddInterfaceDrive(0, Page(1, 1, 1));
        CdObject o(m);
        EXPECT_EQ(o.Enum(0), 0) << fake::ProfileData(profile).name;
        EXPECT_EQ(o.Selected(), nullptr);
        // The second call is there for the count below: without the library no scan takes place,
        // so the object tries to load it again, which makes two traced failures.
        EXPECT_EQ(o.Enum(0), 0);
        EXPECT_TRUE(m.fakeSetupApi.classDevsFlags.empty()) << "no pass-through path";
        int aspiLoads = 0;
        // Each comparison adds 0 or 1, so the sum is the number of trace lines that mention the
        // failed load.
        for (const std::string& line : m.fakeDiagnostics.lines) aspiLoads += line.find("Cannot LoadLibrary") != std::string::npos;
        EXPECT_EQ(aspiLoads, 2) << "each enumCD tries the library while it is missing";
    }
}

// The records belong to the machine's table while the number of drives belongs to each object. A
// later scan by one object can thus change what another reads, without changing which indexes the
// other accepts.
TEST(EnumCD, TwoObjectsShareTheTable) {
    CdMachine m;
    AddAspiDrive(m, 0, Page(1, 100, 0), "FIRST");
    AddAspiDrive(m, 1, Page(1, 200, 0), "SECOND");
    CdObject a(m);
    ASSERT_EQ(a.Enum(1), 1);
    EXPECT_STREQ(a.Selected()->model, "BUS SECOND");

    // The second object sees one drive less: its scan rewrites entry 0 only.
    m.fakeAspi.devices.erase(m.fakeAspi.devices.begin());
    // After the erase, the drive that was SECOND is the only device. Renaming it THIRD makes a
    // rewritten entry 0 distinguishable from both older texts.
    m.fakeAspi.devices[0].inquiry = Inquiry(5, "BUS", "THIRD", "A1");
    CdObject b(m);
    EXPECT_EQ(b.Enum(0), 1);
    EXPECT_EQ(b.Enum(1), 0);
    EXPECT_EQ(a.Enum(0), 1);
    EXPECT_STREQ(a.Selected()->model, "BUS THIRD") << "the first object reads what the second wrote";
    // The scan by b found one drive and left entry 1 alone. The count of 2 in a still admits index
    // 1, so a reads the record from its own earlier scan.
    EXPECT_EQ(a.Enum(1), 1) << "its count is its own";
    EXPECT_STREQ(a.Selected()->model, "BUS SECOND");
    EXPECT_EQ(m.fakeLibraries.OpenLoads(), 2) << "one ASPI reference per object";
}

// --- the pass-through path -----------------------------------------------------------------

TEST(PassThrough, UsedOnWindows2000AndXpOnly) {
    // Windows 98 and NT 4 lie below the range and Windows Server 2003 just above it, so both ends
    // of the version check are covered. No ASPI library is present, which leaves pass-through as
    // the only way to answer 1.
    const struct {
        OsProfile profile;
        bool used;
    } cases[] = {{OsProfile::Win98, false}, {OsProfile::Nt4Sp5, false}, {OsProfile::Win2000, true},
                 {OsProfile::WinXP, true},  {OsProfile::Win2003, false}};
    for (const auto& c : cases) {
        CdMachine m(c.profile, false);
        m.AddInterfaceDrive(0, Page(0x3F3F, 8467, 7056));
        CdObject o(m);
        EXPECT_EQ(o.Enum(0), c.used ? 1 : 0) << fake::ProfileData(c.profile).name;
    }
}

// Follows one successful scan from the interface list to the table, then checks the arguments of
// the system calls and the release of what was taken.
TEST(PassThrough, DrivesFromTheirInterfaces) {
    CdMachine m(OsProfile::WinXP);
    m.AddInterfaceDrive(0, Page(0x3F3F, 8467, 7056), "HL-DT-ST", "DVD-RAM GH22NP20", "1.02");
    m.AddInterfaceDrive(1, Page(0x0001, 706, 0), "TEAC    ", "CD-224E         ", "K.9A");
    // A drive that ASPI would find, present only to show that the ASPI scan is left out once
    // pass-through has found something.
    AddAspiDrive(m, 0, Page(1, 1, 1));
    CdObject o(m);
    ASSERT_EQ(o.Enum(1), 1);
    EXPECT_EQ(o.Enum(2), 0);
    EXPECT_EQ(m.fakeAspi.supportInfoCalls, 0) << "drives found: no ASPI scan";

    const CdDriveTable& t = GetCdDriveTable(m);
    EXPECT_STREQ(t.records[0].model, "HL-DT-ST DVD-RAM GH22NP20");
    EXPECT_STREQ(t.records[0].revision, "1.02");
    // The vendor text is four letters and four blanks, and one more blank joins it to the product,
    // so five stand between them. INQUIRY texts on the ASPI path lose their padding, as in \"BUS
    // ASPI DRIVE\" above.
    EXPECT_STREQ(t.records[1].model, "TEAC     CD-224E         ") << "the descriptor's blanks stay";
    EXPECT_STREQ(t.records[1].revision, "K.9A");
    EXPECT_EQ(t.records[0].deviceType, kDeviceTypeCdrom);
    EXPECT_EQ(CapabilityMask(t.records[0]), 0x3F3F);
    EXPECT_EQ(MaxReadSpeed(t.records[0]), 8467);
    EXPECT_EQ(MaxWriteSpeed(t.records[0]), 7056);
    EXPECT_EQ(t.records[0].capabilities[0], 0x2A);

    // What the calls carried.
    EXPECT_EQ(m.fakeSetupApi.classDevsFlags, std::vector<std::uint32_t>{0x12});
    EXPECT_FALSE(m.fakeSetupApi.wrongGuid);
    EXPECT_FALSE(m.fakeSetupApi.wrongAddress);
    // The size given for the detail structure is that of its fixed part in a 32-bit process: a
    // 4-byte length and one character, 5 bytes in all. SetupAPI refuses other values, so the real
    // buffer size must not be put there.
    EXPECT_EQ(m.fakeSetupApi.detailCbSizes, (std::vector<std::uint32_t>{5, 5}));
    // Read and write access together; Windows requires both on the handle for SCSI pass-through.
    EXPECT_EQ(m.cdStorage.openAccess, (std::vector<std::uint32_t>{0xC0000000u, 0xC0000000u}));
    // Sharing for reading and writing, so that the open does not fail merely because another
    // program has the drive open.
    EXPECT_EQ(m.cdStorage.openShare, (std::vector<std::uint32_t>{3, 3}));
    // The value 3 is OPEN_EXISTING, the disposition used to open a device.
    EXPECT_EQ(m.cdStorage.openDisposition, (std::vector<std::uint32_t>{3, 3}));
    ASSERT_EQ(m.cdStorage.queryInputs.size(), 2u);
    // Twelve zero bytes are a STORAGE_PROPERTY_QUERY in which both the property and the query type
    // are 0: the standard query for the device descriptor.
    EXPECT_EQ(m.cdStorage.queryInputs[0], Bytes(12, 0));

    // Everything taken is given back.
    EXPECT_EQ(m.cdStorage.OpenDrives(), 0);
    // The device information set has to be destroyed as well as the drive handles closed; they are
    // separate resources.
    EXPECT_EQ(m.fakeSetupApi.OpenLists(), 0);
    EXPECT_EQ(m.fakeLibraries.OpenLoads(), 1) << "only the ASPI library stays loaded";
}

// The driver reads this block by fixed offsets, so its layout is compared as bytes and not through
// a structure that could shift with the compiler's packing.
TEST(PassThrough, BlockIsLaidOutByteForByte) {
    CdMachine m(OsProfile::Win2000, false);
    m.AddInterfaceDrive(0, Page(1, 1, 1));
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    ASSERT_EQ(m.cdStorage.passThroughs.size(), 1u);
    const auto& sent = m.cdStorage.passThroughs[0];
    // The input is the 44-byte header alone. The output also takes in the sense area at 48 and the
    // data at 80: 48 + 32 = 80 and 80 + 192 = 272.
    EXPECT_EQ(sent.inSize, 44u);
    EXPECT_EQ(sent.outSize, 272u);
    // The command is MODE SENSE(6), 0x1A, for page 0x2A, and its allocation length 0xC0 equals the
    // transfer length of 192. The two lengths have to change together, and the data offset has to
    // leave room for the sense bytes.
    const Bytes expected = {
        44, 0,           // Length
        0,               // ScsiStatus
        0, 1, 0,         // PathId, TargetId, Lun
        6, 32, 1,        // CdbLength, SenseInfoLength, DataIn
        0, 0, 0,         // alignment
        192, 0, 0, 0,    // DataTransferLength
        2, 0, 0, 0,      // TimeOutValue
        80, 0, 0, 0,     // DataBufferOffset
        48, 0, 0, 0,     // SenseInfoOffset
        0x1A, 0x00, 0x2A, 0x00, 0xC0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Cdb
    };
    EXPECT_EQ(sent.input, expected);

    // The builder is also called directly, because the call seen by the storage shows only the
    // first 44 bytes. The buffer is not initialised here, so the zeros checked below must come
    // from the builder.
    std::uint8_t block[kPassThroughBufferSize];
    BuildPassThroughBlock(block);
    EXPECT_EQ(Bytes(block, block + 44), expected);
    EXPECT_EQ(Bytes(block + 44, block + 272), Bytes(228, 0)) << "sense and data areas start cleared";
}

// A 64-bit process's block: DataBufferOffset is pointer-sized, so it and what follows move on,
// and the sense and data areas come after the larger block.
TEST(PassThrough, BlockOfASixtyFourBitProcess) {
    // The 64-bit layout is passed in explicitly, so it can be checked whatever the width of the
    // test program.
    std::uint8_t block[kPassThroughBlock64.bufferSize];
    BuildPassThroughBlock(block, kPassThroughBlock64);
    // The 8-byte offset must start at a multiple of 8, which adds four bytes at 20 and moves it to
    // 24. Four more at the end round the size from 52 up to 56.
    const Bytes expected = {
        56, 0,                    // Length
        0,                        // ScsiStatus
        0, 1, 0,                  // PathId, TargetId, Lun
        6, 32, 1,                 // CdbLength, SenseInfoLength, DataIn
        0, 0, 0,                  // alignment
        192, 0, 0, 0,             // DataTransferLength
        2, 0, 0, 0,               // TimeOutValue
        0, 0, 0, 0,               // alignment
        96, 0, 0, 0, 0, 0, 0, 0,  // DataBufferOffset (8 bytes)
        64, 0, 0, 0,              // SenseInfoOffset
        0x1A, 0x00, 0x2A, 0x00, 0xC0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Cdb
        0, 0, 0, 0,               // alignment
    };
    EXPECT_EQ(Bytes(block, block + 56), expected);
    EXPECT_EQ(Bytes(block + 56, block + kPassThroughBlock64.bufferSize), Bytes(kPassThroughBlock64.bufferSize - 56, 0));
    // The sense area must not begin inside the block, and the data must begin right after its 32
    // bytes; overlapping areas would overwrite each other.
    EXPECT_GE(kPassThroughBlock64.senseOffset, kPassThroughBlock64.block.size);
    EXPECT_EQ(kPassThroughBlock64.dataOffset, kPassThroughBlock64.senseOffset + 32);
}

// A drive that cannot be opened is not counted. With no drive left on the pass-through path, the
// ASPI scan runs and fills the table from entry 0.
TEST(PassThrough, OpenRefusedFallsBackToAspi) {
    CdMachine m(OsProfile::WinXP);
    m.AddInterfaceDrive(0, Page(1, 1, 1)).openError = platform::kErrorAccessDenied;
    AddAspiDrive(m, 3, Page(0x0103, 5645, 0));
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    EXPECT_EQ(o.Enum(1), 0);
    // Target 3 was given to the ASPI drive only, so the record is known to come from that scan.
    EXPECT_EQ(GetCdDriveTable(m).records[0].target, 3);
    EXPECT_EQ(MaxReadSpeed(GetCdDriveTable(m).records[0]), 5645);
    EXPECT_TRUE(m.Traced("CreateFile error: 5\n"));
}

TEST(PassThrough, FailingFirstInterfaceMeansAspiFailingSecondLeavesOne) {
    // Only the length byte changes, from 22 to 18; all 24 bytes of the page are still sent. The
    // check under test therefore goes by the length the page states.
    Bytes shortPage = Page(1, 1, 1);
    shortPage[1] = 0x12;
    const struct {
        const char* name;
        std::size_t failing;
        Bytes page;
        const char* trace;
    } cases[] = {
        {"short page", 0, shortPage, "DeviceIoControl short buffer: 0x2a / 18 bytes\n"},
        {"other page", 0, Bytes{0x0D, 0x16}, "DeviceIoControl short buffer: 0xd / 22 bytes\n"},
        {"nothing answered", 0, Bytes{}, "DeviceIoControl short buffer: 0x0 / 0 bytes\n"},
        {"second fails", 1, shortPage, "DeviceIoControl short buffer: 0x2a / 18 bytes\n"},
    };
    for (const auto& c : cases) {
        CdMachine m(OsProfile::WinXP);
        // Each interface gets its own speed, 10, 11 and 12, and the ASPI drive 999, so a speed
        // tells which drive a record came from.
        for (std::size_t i = 0; i < 3; ++i) m.AddInterfaceDrive(i, Page(1, static_cast<std::uint16_t>(10 + i), 0));
        m.cdStorage.drives[m.fakeSetupApi.interfaces[c.failing].path].modeSense6 = ModeAnswer(c.page, 4);
        // ModeAnswer would still produce a 4-byte header for an empty page. Clearing the answer
        // makes the drive return no bytes at all.
        if (c.page.empty()) m.cdStorage.drives[m.fakeSetupApi.interfaces[c.failing].path].modeSense6.clear();
        AddAspiDrive(m, 0, Page(1, 999, 0));
        CdObject o(m);
        // What matters is whether anything was found before the failure. None found leads to the
        // ASPI scan, while one found is kept and ASPI is not asked.
        if (c.failing == 0) {
            EXPECT_EQ(o.Enum(0), 1) << c.name;
            EXPECT_EQ(o.Enum(1), 0) << c.name;
            EXPECT_EQ(MaxReadSpeed(*SelectedDrive(m, CdDriveState{0, 1, true, true})), 999) << c.name << ": from ASPI";
        } else {
            EXPECT_EQ(o.Enum(0), 1) << c.name;
            // The third interface would answer properly but is not reached, so the object ends
            // with one drive and not two.
            EXPECT_EQ(o.Enum(1), 0) << c.name << ": the scan stops at the first failure";
            EXPECT_EQ(m.fakeAspi.supportInfoCalls, 0) << c.name;
        }
        EXPECT_TRUE(m.Traced(c.trace)) << c.name;
        // The drive handle must be closed on the failing paths too, not only after a good page.
        EXPECT_EQ(m.cdStorage.OpenDrives(), 0) << c.name;
    }
}

// The texts and the capabilities come from two separate requests. When the property query fails,
// the drive still counts, with empty texts and the speeds from its page.
TEST(PassThrough, IdentityFailureKeepsTheDrive) {
    CdMachine m(OsProfile::WinXP, false);
    m.AddInterfaceDrive(0, Page(0x0001, 2822, 0)).descriptor.reset();
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    EXPECT_STREQ(o.Selected()->model, "");
    EXPECT_STREQ(o.Selected()->revision, "");
    EXPECT_EQ(MaxReadSpeed(*o.Selected()), 2822);
    EXPECT_TRUE(m.Traced("IOCTL error: 1.\n\n"));
}

// Each drive's speed equals its number, so reading 15 at index 15 shows that the order was kept.
// The table ends at 16 records, and the count of pass-through calls shows that the seventeenth
// drive is not even asked.
TEST(PassThrough, SeventeenInterfacesRecordSixteen) {
    CdMachine m(OsProfile::WinXP, false);
    for (std::size_t i = 0; i < 17; ++i) m.AddInterfaceDrive(i, Page(1, static_cast<std::uint16_t>(i), 0));
    CdObject o(m);
    EXPECT_EQ(o.Enum(15), 1);
    EXPECT_EQ(MaxReadSpeed(*o.Selected()), 15);
    EXPECT_EQ(o.Enum(16), 0);
    EXPECT_EQ(m.cdStorage.passThroughs.size(), 16u);
}

// Whichever step of the interface enumeration fails, the ASPI drive must still be found. The cases
// differ in how the failure is told: by a message box, by a trace line, or not at all when there
// are simply no interfaces.
TEST(PassThrough, SetupApiFailures) {
    struct Case {
        const char* name;
        void (*arrange)(CdMachine&);
        std::vector<std::string> boxes;  // "load problem" texts
        const char* trace;               // null: none expected
    };
    const Case cases[] = {
        {"no setupapi.dll", [](CdMachine&) {}, {}, "setupapi.dll load failure"},
        {"no SetupDiGetClassDevsA",
         [](CdMachine& m) { m.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiGetClassDevsA"); }, {},
         "SetupDiGetClassDevsA GetProcAddress failure"},
        {"no SetupDiEnumDeviceInterfaces",
         [](CdMachine& m) { m.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiEnumDeviceInterfaces"); },
         {"couldn't load SetupDiEnumDeviceInterfaces"}, nullptr},
        {"no detail entry",
         [](CdMachine& m) { m.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiGetDeviceInterfaceDetailA"); },
         {"couldn't load SetupDiGetDeviceInterfaceDetailA"}, nullptr},
        {"neither entry",
         [](CdMachine& m) {
             // Both entries are missing and two boxes are expected, so the second lookup must take
             // place even after the first has failed.
             m.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiEnumDeviceInterfaces");
             m.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiGetDeviceInterfaceDetailA");
         },
         {"couldn't load SetupDiEnumDeviceInterfaces", "couldn't load SetupDiGetDeviceInterfaceDetailA"}, nullptr},
        {"no set",
         [](CdMachine& m) {
             m.fakeSetupApi.listFails = true;
             m.fakeSetupApi.listError = 13;
         },
         {}, "SetupDiGetClassDevs failed with error: 13\n"},
        {"enumeration error",
         [](CdMachine& m) {
             m.fakeSetupApi.enumFailsAt = 0;
             m.fakeSetupApi.enumError = 1784;
         },
         {}, "SetupDiEnumDeviceInterfaces error: 1784\n"},
        {"detail error",
         [](CdMachine& m) {
             // The enumeration itself succeeds here and the failure comes one call later, when the
             // path of interface 0 is asked for.
             m.fakeSetupApi.detailFailsAt = 0;
             m.fakeSetupApi.detailError = 87;
         },
         {}, "SetupDiGetDeviceInterfaceDetail error: 87\n"},
        {"no interfaces", [](CdMachine& m) { m.fakeSetupApi.interfaces.clear(); }, {}, nullptr},
    };
    for (const Case& c : cases) {
        // Whether the library exists is decided when the machine is constructed, before the case's
        // arrange function can run, so this one case is recognised by its name.
        const bool noLibrary = std::string(c.name) == "no setupapi.dll";
        CdMachine m(OsProfile::WinXP, true, !noLibrary);
        if (!noLibrary) m.AddInterfaceDrive(0, Page(1, 1, 1));
        // This has to follow the adding of the interface, since one case clears the list again.
        c.arrange(m);
        AddAspiDrive(m, 2, Page(1, 4444, 0));
        CdObject o(m);
        EXPECT_EQ(o.Enum(0), 1) << c.name;
        EXPECT_EQ(MaxReadSpeed(*o.Selected()), 4444) << c.name << ": the ASPI drive";
        // The boxes are gathered in order and compared as a whole, so an additional box fails the
        // test as well as a missing one.
        std::vector<std::string> boxes;
        for (const auto& box : m.fakeUi.boxes) {
            EXPECT_EQ(box.caption, "load problem") << c.name;
            EXPECT_EQ(box.style, platform::kMbOk) << c.name;
            boxes.push_back(box.text);
        }
        EXPECT_EQ(boxes, c.boxes) << c.name;
        if (c.trace) {
            EXPECT_TRUE(m.Traced(c.trace)) << c.name;
        }
        // Error 259 is ERROR_NO_MORE_ITEMS, the way SetupAPI reports the end of an enumeration, so
        // it must not be traced as a failure.
        for (const std::string& line : m.fakeDiagnostics.lines)
            EXPECT_EQ(line.find("SetupDiEnumDeviceInterfaces error: 259"), std::string::npos) << "the end is no error";
        EXPECT_EQ(m.fakeLibraries.OpenLoads(), 1) << c.name << ": only the ASPI library stays loaded";
        EXPECT_EQ(m.fakeSetupApi.OpenLists(), 0) << c.name;
    }
}

// Unlike the other entries, the one that destroys the set is not needed for finding drives. Its
// absence is traced and the scan goes on, and the library is still released.
TEST(PassThrough, DestroyMissingStillScans) {
    CdMachine m(OsProfile::WinXP, false);
    m.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiDestroyDeviceInfoList");
    m.AddInterfaceDrive(0, Page(1, 1, 1));
    CdObject o(m);
    EXPECT_EQ(o.Enum(0), 1);
    EXPECT_TRUE(m.Traced("SetupDiDestroyDeviceInfoList GetProcAddress failure"));
    EXPECT_EQ(m.fakeLibraries.OpenLoads(), 0);
}

// --- descriptor texts: never past the answer ----------------------------------------------------

TEST(DescriptorText, StaysWithinTheAnswer) {
    // The two leading X bytes would show up if offset 0, which stands for no text, were read as a
    // position. A zero byte and 0x1F each end a text, and the last three letters have no
    // terminator.
    const Bytes answer = {'X', 'X', 'A', 'B', ' ', ' ', 0x00, 'C', 'D', 0x1F, 'E', 'F', 'G'};
    const struct {
        const char* name;
        std::uint32_t length, offset;
        const char* text;
    } cases[] = {
        {"offset zero", 13, 0, ""},
        {"blanks kept", 13, 2, "AB  "},
        {"stops at a control", 13, 7, "CD"},
        {"no terminator before the end", 13, 10, "EFG"},
        {"cut at the answer's end", 12, 10, "EF"},
        {"offset at the end", 13, 13, ""},
        {"offset beyond", 13, 0xFFFFFFF0u, ""},
    };
    // The offset comes from the device, so it has to be compared with the answer's length before
    // it is used. A value such as 0xFFFFFFF0 would wrap round in 32 bits if a text length were
    // added to it first.
    for (const auto& c : cases) EXPECT_EQ(ExtractDescriptorText(answer.data(), c.length, c.offset), c.text) << c.name;

    // From offset 1 there are 199 letters left, and the result is cut to 63.
    Bytes longText(200, 'L');
    EXPECT_EQ(ExtractDescriptorText(longText.data(), 200, 1), std::string(63, 'L'));
}

TEST(DescriptorText, OffsetsBeyondWhatTheDriveAnswered) {
    CdMachine m(OsProfile::WinXP, false);
    // The fixed part takes 40 bytes, so the texts start at 40, 47 and 55 and the whole is 60 bytes
    // long. Without the last three, 57 remain.
    Bytes descriptor = testing::Descriptor(5, "VENDOR", "PRODUCT", "REV9");
    descriptor.resize(descriptor.size() - 3);  // the revision's last bytes and terminator not answered
    auto& drive = m.AddInterfaceDrive(0, Page(1, 1, 1));
    drive.descriptor = descriptor;
    drive.descriptor->at(20) = 0x00;  // revision offset 300: inside the buffer, outside the answer
    // Low byte first, the two bytes make the offset 256, far past the 57 bytes answered. The
    // revision must come out empty while the vendor and product, which lie within the answer,
    // stay.
    drive.descriptor->at(21) = 0x01;
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    EXPECT_STREQ(o.Selected()->model, "VENDOR PRODUCT");
    EXPECT_STREQ(o.Selected()->revision, "");

    // The second machine leaves the offset at 55, so the text starts inside the answer and only
    // its end is cut off.
    CdMachine cut(OsProfile::WinXP, false);
    auto& answer = cut.AddInterfaceDrive(0, Page(1, 1, 1), "VENDOR", "PRODUCT", "REV9").descriptor;
    answer->resize(answer->size() - 3);  // "RE" answered, "V9" and the terminator not
    CdObject p(cut);
    ASSERT_EQ(p.Enum(0), 1);
    EXPECT_STREQ(p.Selected()->revision, "RE") << "a text without its terminator ends with the answer";
}

TEST(DescriptorText, LongTextsAreCutToTheRecord) {
    CdMachine m(OsProfile::WinXP, false);
    m.AddInterfaceDrive(0, Page(1, 1, 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789", "REVISION-LONG");
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    // Twenty-six letters, the joining blank and two digits make 29 characters, which with the
    // terminator fill 30 bytes. The cut applies to the joined text, not to each part.
    EXPECT_STREQ(o.Selected()->model, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 01");
    // Seven characters and a terminator, 8 bytes in all.
    EXPECT_STREQ(o.Selected()->revision, "REVISIO");
}

// --- a real drive's answer ----------------------------------------------------------------------

Bytes ReadTestData(const std::string& relative) {
    // Binary mode keeps the bytes as they are on Windows, where text mode would alter line ends. A
    // file that cannot be opened gives an empty result, which the caller has to check.
    std::ifstream in(std::string(FND_TESTDATA_DIR) + "/" + relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same 20 bytes are accepted on one path and refused on the other, because the pass-through
// path checks the stated page length.
TEST(RealPage, EmulatedDvdDriveThroughBothPaths) {
    const Bytes page = ReadTestData("cdrom/qemu-DVD-ROM-0.15_modepage2a_lkml2017.bin");
    ASSERT_FALSE(page.empty()) << "the emulated DVD drive's page is missing: " << FND_TESTDATA_DIR << "/cdrom (tests/data belongs to the checkout)";
    ASSERT_EQ(page.size(), 20u);

    // As the MODE SENSE(10) answer on the ASPI path: the page after the 8-byte header.
    CdMachine m;
    m.fakeAspi.AddDevice(0, 1, 0, Inquiry(5, "QEMU", "QEMU DVD-ROM", "0.15")).modeSense10 = ModeAnswer(page, 8);
    CdObject o(m);
    ASSERT_EQ(o.Enum(0), 1);
    const CdDriveRecord& d = *o.Selected();
    EXPECT_STREQ(d.model, "QEMU QEMU DVD-ROM");
    EXPECT_STREQ(d.revision, "0.15");
    EXPECT_EQ(d.capabilities[0], 0x2A);
    EXPECT_EQ(MaxReadSpeed(d), 706) << "0x02C2 kB/s, 4x";
    EXPECT_EQ(CapabilityMask(d), 0x0000);
    // The page is 20 bytes long, so the write speed at 18 and 19 is its last field and still
    // inside it.
    EXPECT_EQ(MaxWriteSpeed(d), 0);

    // Through pass-through its page length (18) is below what the page check asks (20).
    CdMachine xp(OsProfile::WinXP, false);
    xp.AddInterfaceDrive(0, page);
    CdObject x(xp);
    // This machine has no ASPI library, so nothing takes over after the refusal and the answer is
    // 0.
    EXPECT_EQ(x.Enum(0), 0);
    EXPECT_TRUE(xp.Traced("DeviceIoControl short buffer: 0x2a / 18 bytes\n"));
}

}  // namespace
}  // namespace fnd::cdrom
