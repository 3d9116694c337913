// Acquisition on both families over the simulated machine, the reader program's contract and
// every failure text, the BIOS id, and the once-per-process rules.
#include <gtest/gtest.h>

#include <cctype>


#include "smbios/smbios.h"
#include "sim/fake_machine.h"
#include "smbios_support.h"

namespace fnd::test {
namespace {

// True when `line` is `prefix`, "fndbios-", 16 lower-case hex digits and ".tmp".
bool EndsInOutputName(const std::string& line, const std::string& prefix) {
    // The fixed parts after the prefix: 8 for "fndbios-", 16 hex digits and 4 for ".tmp", 28 in
    // all.
    const std::size_t length = prefix.size() + 8 + 16 + 4;
    // The length is checked first, which keeps the offsets used below inside the string.
    if (line.size() != length || line.compare(0, prefix.size(), prefix) != 0) return false;
    if (line.compare(prefix.size(), 8, "fndbios-") != 0 || line.compare(length - 4, 4, ".tmp") != 0) return false;
    for (std::size_t i = prefix.size() + 8; i < length - 4; ++i) {
        // isxdigit also accepts A to F, so upper case is excluded separately. The casts matter
        // because a negative char is not a valid argument for these functions.
        if (!std::isxdigit(static_cast<unsigned char>(line[i])) || std::isupper(static_cast<unsigned char>(line[i])))
            return false;
    }
    return true;
}

// The pairs set single bytes of a structure, here string numbers by offset: in the first structure
// {8, 3} makes the third string, 04/15/99, the release date. The tests below recognise this table
// by "Award" and "Maker".
const Bytes kTable = Concat({
    Structure(0, 0, Formatted(0x13, {{4, 1}, {5, 2}, {8, 3}}), {"Award", "1.0", "04/15/99"}),
    Structure(1, 1, Formatted(0x19, {{4, 1}}), {"Maker"}),
    EndOfTable(),
});

// The vendor serves as a label, so a test can tell which of several tables was read.
Bytes TableNamedBy(const std::string& vendor) {
    return Concat({Structure(0, 0, Formatted(0x13, {{4, 1}}), {vendor}), EndOfTable()});
}

// --- 95/98/Me: the ROM area ---

TEST(SmbiosRomSearch, TakesTheHighestEntryPoint) {
    // Windows 98 selects the search of the ROM area; a FirmwareMachine built without an argument
    // uses the reader program.
    FirmwareMachine f(kWindows98);
    f.lowMemory.Write(0xE0000, TableNamedBy("Low"));
    f.lowMemory.PlaceEntryPoint(0xF1230, 0xE0000, static_cast<std::uint16_t>(TableNamedBy("Low").size()));
    f.lowMemory.Write(0xE8000, TableNamedBy("High"));
    // 0xFFFF0 is the last 16-byte boundary below one megabyte. Both entry points are valid, so
    // only the order of the search decides between them.
    f.lowMemory.PlaceEntryPoint(0xFFFF0, 0xE8000, static_cast<std::uint16_t>(TableNamedBy("High").size()));
    EXPECT_EQ(SmbiosQuery(f.kit, "BIOS", 1, "Vendor"), "High");
    // This family must never start the reader program.
    EXPECT_TRUE(f.reader.commandLines.empty());
}

struct RomCase {
    const char* name;
    std::uint32_t entry;
    // The address the entry point claims. The table itself is always written at 0xE0000, so
    // another value points away from it.
    std::uint32_t tableAddress;
    bool badChecksum;
    // Serves twice: as the expected error text, and by being empty as the sign that the table must
    // be found.
    const char* error;  // empty: the table is found
};

class RomSearch : public ::testing::TestWithParam<RomCase> {};

TEST_P(RomSearch, FindsOrExplains) {
    const RomCase& c = GetParam();
    FirmwareMachine f(kWindows98);
    f.lowMemory.Write(0xE0000, kTable);
    // The checksum is spoiled on request only, so in the other rows the place or the table address
    // is the sole thing that can be wrong.
    f.lowMemory.PlaceEntryPoint(c.entry, c.tableAddress, static_cast<std::uint16_t>(kTable.size()), c.badChecksum);
    const bool found = std::string(c.error).empty();
    EXPECT_EQ(SmbiosQuery(f.kit, "System", 1, "Manufacturer"), found ? "Maker" : "");
    EXPECT_EQ(SmbiosErrorText(f.kit), c.error);
    // Asked for after a query has already used the index: a filled index is handed out again,
    // while a failure stays null.
    EXPECT_EQ(GetSmbiosIndex(f.kit) != nullptr, found);
}

// The search covers 0xF0000 to 0xFFFF0 in steps of 16, so 0xEFFF0 and 0xF0008 are both missed. In
// the last three rows the entry point is found but its table address is refused, which gives a
// different text with the address as eight lower-case hex digits.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, RomSearch,
    ::testing::Values(RomCase{"AtTheTop", 0xFFFF0, 0xE0000, false, ""},
                      RomCase{"AtTheBottom", 0xF0000, 0xE0000, false, ""},
                      RomCase{"BelowTheRomArea", 0xEFFF0, 0xE0000, false, "!Cannot get DMI info"},
                      RomCase{"NotOnA16ByteBoundary", 0xF0008, 0xE0000, false, "!Cannot get DMI info"},
                      RomCase{"BadChecksum", 0xF8000, 0xE0000, true, "!Cannot get DMI info"},
                      RomCase{"TableAtZero", 0xF8000, 0, false, "!DMI table out of 16-bit range: 00000000"},
                      RomCase{"TableAboveTheMegabyte", 0xF8000, 0x100000, false,
                              "!DMI table out of 16-bit range: 00100000"},
                      RomCase{"TableFarAway", 0xF8000, 0xFFFE0000u, false, "!DMI table out of 16-bit range: fffe0000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmbiosRomSearch, TableRunningPastTheRomAreaIsCutAtItsEnd) {
    FirmwareMachine f(kWindows98);
    const Bytes system = Structure(1, 1, Formatted(0x19, {{4, 1}}), {"Edge"});
    // Places the structure so that its last byte is at 0xFFFFF, the last one of the ROM area.
    const std::uint32_t at = 0x100000 - static_cast<std::uint32_t>(system.size());
    f.lowMemory.Write(at, system);
    f.lowMemory.PlaceEntryPoint(0xF0000, at, 0x4000);  // claims far more than is left
    // The structure is still read although 0x4000 bytes were claimed and no end-of-table structure
    // was written: the cut ends the walk, and it is not reported as an error.
    EXPECT_EQ(SmbiosQuery(f.kit, "System", 1, "Manufacturer"), "Edge");
    EXPECT_EQ(SmbiosErrorText(f.kit), "");
}

TEST(SmbiosRomSearch, UnreadablePagesGiveNoTableInsteadOfAFault) {
    FirmwareMachine f(kWindows98);
    f.lowMemory.PlaceTable(kTable, 0xFFFF0, 0xE0000);
    // Hides the page with the entry point, so the result is the same as if there were none.
    f.lowMemory.HidePage(0xFFFF0);
    EXPECT_EQ(SmbiosQuery(f.kit, "System", 1, "Manufacturer"), "");
    EXPECT_EQ(SmbiosErrorText(f.kit), "!Cannot get DMI info");

    FirmwareMachine g(kWindows98);
    g.lowMemory.PlaceTable(kTable, 0xFFFF0, 0xE0000);
    // Now the entry point can be read but the table cannot, and the error text tells the two
    // apart.
    g.lowMemory.HidePage(0xE0000);
    EXPECT_EQ(SmbiosQuery(g.kit, "System", 1, "Manufacturer"), "");
    EXPECT_EQ(SmbiosErrorText(g.kit), "!DMI table not readable");

    // An entry point below an unreadable page is still found.
    FirmwareMachine h(kWindows98);
    h.lowMemory.PlaceTable(kTable, 0xF0000, 0xE0000);
    // The hidden page is the top one, which the search for the highest entry point meets before
    // 0xF0000. It must go on below it and not give up.
    h.lowMemory.HidePage(0xFF000);
    EXPECT_EQ(SmbiosQuery(h.kit, "System", 1, "Manufacturer"), "Maker");
}

// --- NT: the reader program ---

TEST(SmbiosReader, KeepsTheCommandLineContract) {
    FirmwareMachine f;
    f.ReaderGives(kTable);
    EXPECT_EQ(SmbiosQuery(f.kit, "BIOS", 1, "Release Date"), "04/15/99");
    // A fatal check, because the lines below index the first element of the recorded calls.
    ASSERT_EQ(f.reader.commandLines.size(), 1u);
    const std::string& line = f.reader.commandLines[0];
    // The folder is followed by two backslashes in the real command line as well, and the output
    // is redirected with ">" and no blank after it.
    EXPECT_TRUE(EndsInOutputName(line, "C:\\WINDOWS\\SYSTEM32\\fndbios.exe RAW >C:\\TEMP\\\\")) << line;
    EXPECT_EQ(f.reader.applicationNames[0], "C:\\WINDOWS\\SYSTEM32\\fndbios.exe");
    EXPECT_EQ(f.reader.creationFlags[0], platform::kCreateNoWindow);
    // Exactly one wait, with this limit; comparing the whole vector also rules out a second one.
    EXPECT_EQ(f.reader.waits, std::vector<std::uint32_t>{20000});
    EXPECT_EQ(f.reader.terminated, 0);
    EXPECT_TRUE(f.reader.files.empty()) << "the output file is deleted";
    EXPECT_EQ(f.reader.openHandles(), 0);
}

TEST(SmbiosReader, OutputFileNamesDifferAndConsolesKeepTheirWindow) {
    FirmwareMachine f;
    f.reader.stdOutputType = 2;  // a character device: the host has a console
    f.reader.outcomes["BIOSID"].output = "X";
    char buffer[100];
    // The return value is the number of bytes the reader wrote, 1 for "X".
    ASSERT_EQ(RunBiosReader(f.kit, "BIOSID", buffer, 100), 1u);
    ASSERT_EQ(RunBiosReader(f.kit, "BIOSID", buffer, 100), 1u);
    ASSERT_EQ(f.reader.commandLines.size(), 2u);
    // Both runs use the same command, so the difference can only be in the output file's name.
    EXPECT_NE(f.reader.commandLines[0], f.reader.commandLines[1]);
    // With a console there is no flag to suppress the window.
    EXPECT_EQ(f.reader.creationFlags[0], 0u);

    // Without the random source the name must still have its 16 hex digits, made some other way.
    f.reader.randomAvailable = false;
    ASSERT_EQ(RunBiosReader(f.kit, "BIOSID", buffer, 100), 1u);
    EXPECT_TRUE(EndsInOutputName(f.reader.commandLines[2], "C:\\WINDOWS\\SYSTEM32\\fndbios.exe BIOSID >C:\\TEMP\\\\"));
}

TEST(SmbiosReader, TempPathFailureFallsBackOnTheDrive) {
    FirmwareMachine f;
    // An empty text plays the failed lookup. The output then goes to the root of the drive, with a
    // single backslash this time.
    f.paths.tempPath = "";
    f.ReaderGives(kTable);
    ASSERT_NE(GetSmbiosIndex(f.kit), nullptr);
    EXPECT_TRUE(EndsInOutputName(f.reader.commandLines[0], "C:\\WINDOWS\\SYSTEM32\\fndbios.exe RAW >C:\\"));
}

TEST(SmbiosReader, CommandLineThatDoesNotFitStartsNothing) {
    FirmwareMachine f;
    // With this folder the command line would reach about 300 characters, against 74 with C:\TEMP.
    // It must be refused as a whole and not cut, since a cut line would name another output file.
    f.paths.tempPath = "C:\\" + std::string(230, 'T') + "\\";
    f.ReaderGives(kTable);
    EXPECT_EQ(GetSmbiosIndex(f.kit), nullptr);
    EXPECT_EQ(SmbiosErrorText(f.kit), "!Command line too long");
    EXPECT_TRUE(f.reader.commandLines.empty());
}

struct ReaderCase {
    const char* name;
    // What the simulated reader does when it is started with RAW.
    fake::ReaderOutcome outcome;
    std::string error;
};

// Starts from a normal run with some output and applies one change, so each row shows the effect
// of its own fault. The parameter is a function pointer, hence lambdas without captures.
fake::ReaderOutcome Outcome(void (*change)(fake::ReaderOutcome&)) {
    fake::ReaderOutcome o;
    o.output = "table";
    change(o);
    return o;
}

class ReaderFailures : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderFailures, GiveNoIndexAndTheirText) {
    FirmwareMachine f;
    // Outcomes are chosen by the command word, so this must be set before the first acquisition.
    f.reader.outcomes["RAW"] = GetParam().outcome;
    EXPECT_EQ(GetSmbiosIndex(f.kit), nullptr);
    EXPECT_EQ(SmbiosErrorText(f.kit), GetParam().error);
    // After a failure queries answer with the empty text, and the count below shows that asking
    // for the index, the error and a member ran the reader just once.
    EXPECT_EQ(SmbiosQuery(f.kit, "BIOS", 1, "Vendor"), "");
    EXPECT_EQ(f.reader.commandLines.size(), 1u) << "a failed acquisition is not retried";
    // Holds for every row, so each way out of the run has to close what it opened and delete the
    // output file.
    EXPECT_EQ(f.reader.openHandles(), 0);
    EXPECT_TRUE(f.reader.files.empty()) << "no output file is left behind";
}

// A leading "!" marks the component's own texts; after an error exit the reader's output is used
// as it is. Output of exactly 16384 bytes already counts as too much, since a full buffer cannot
// be told from a cut one. An empty output is a failure even with a good exit code.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReaderFailures,
    ::testing::Values(
        ReaderCase{"NotStarted", Outcome([](fake::ReaderOutcome& o) { o.starts = false; }), "!CreateProcess failed"},
        ReaderCase{"WaitFails", Outcome([](fake::ReaderOutcome& o) { o.waitResult = platform::kWaitFailed; }),
                   "!Wait for process failed"},
        ReaderCase{"ExitCodeUnreadable", Outcome([](fake::ReaderOutcome& o) { o.exitCodeReadable = false; }),
                   "!GetExitCodeProcess failed"},
        ReaderCase{"NoOutputFile", Outcome([](fake::ReaderOutcome& o) { o.writesFile = false; }),
                   "!Temp file open failed"},
        ReaderCase{"ReadFails", Outcome([](fake::ReaderOutcome& o) { o.readFails = true; }),
                   "!Temp file read failed"},
        ReaderCase{"OutputFillsTheBuffer", Outcome([](fake::ReaderOutcome& o) { o.output.assign(16384, '\x01'); }),
                   "!Spawn output buffer too small"},
        ReaderCase{"OutputBeyondTheBuffer", Outcome([](fake::ReaderOutcome& o) { o.output.assign(20000, '\x01'); }),
                   "!Spawn output buffer too small"},
        ReaderCase{"ErrorExit", Outcome([](fake::ReaderOutcome& o) {
                       // A nonzero exit code turns the output from a table into the error text.
                       o.exitCode = 1;
                       o.output = "no firmware table";
                   }),
                   "no firmware table"},
        ReaderCase{"LongErrorTextIsCut", Outcome([](fake::ReaderOutcome& o) {
                       o.exitCode = 2;
                       // 131 characters in all, of which the first 127 are kept, so "TAIL" must
                       // not appear.
                       o.output = std::string(127, 'e') + "TAIL";
                   }),
                   std::string(127, 'e')},
        ReaderCase{"EmptySuccess", Outcome([](fake::ReaderOutcome& o) { o.output.clear(); }),
                   "!Reader program wrote nothing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmbiosReader, HangingReaderIsEndedAndCountsAsFailure) {
    FirmwareMachine f;
    // A timeout differs from a failed wait: the process is ended, and what it had written by then
    // becomes the error text.
    f.reader.outcomes["RAW"].waitResult = platform::kWaitTimeout;
    f.reader.outcomes["RAW"].output = "still busy";
    EXPECT_EQ(GetSmbiosIndex(f.kit), nullptr);
    EXPECT_EQ(f.reader.terminated, 1);
    EXPECT_EQ(SmbiosErrorText(f.kit), "still busy");
    EXPECT_EQ(f.reader.openHandles(), 0);
}

TEST(SmbiosReader, OutputJustBelowTheBufferIsTheTable) {
    Bytes big = kTable;
    // One byte below the limit of 16384. The zeros come after the end-of-table structure and must
    // not disturb the walk.
    big.resize(16383, 0);
    FirmwareMachine f;
    f.ReaderGives(big);
    EXPECT_EQ(SmbiosQuery(f.kit, "System", 1, "Manufacturer"), "Maker");
}

// --- Once per process ---

TEST(SmbiosAcquisition, EmptyIndexIsReturnedOnceAndNeverRetried) {
    FirmwareMachine f;
    // A structure of type 1 whose length byte is 3, shorter than the four-byte header each
    // structure has, so nothing can be indexed.
    f.ReaderGives({1, 3, 0, 0, 0, 0});
    const SmbiosIndex* first = GetSmbiosIndex(f.kit);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 0);
    // The first call hands out the empty index and later ones give null, with no new run of the
    // reader. A caller therefore has to be ready for null even after a call that succeeded.
    EXPECT_EQ(GetSmbiosIndex(f.kit), nullptr);
    EXPECT_EQ(SmbiosQuery(f.kit, "System", 1, "Manufacturer"), "");
    EXPECT_EQ(f.reader.commandLines.size(), 1u);

    f.machine.ForgetProcessState();  // a new process tries again
    EXPECT_NE(GetSmbiosIndex(f.kit), nullptr);
    EXPECT_EQ(f.reader.commandLines.size(), 2u);
}

TEST(SmbiosAcquisition, TableIsReadOncePerProcess) {
    FirmwareMachine f;
    f.ReaderGives(kTable);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SmbiosQuery(f.kit, "System", 1, "Manufacturer"), "Maker");
    EXPECT_EQ(f.reader.commandLines.size(), 1u);
    // The index belongs to the simulated process and not to the kit, so a second kit on the same
    // machine shares it.
    ProbeKit other(f.machine);  // another object of the same process
    EXPECT_EQ(SmbiosQuery(other, "BIOS", 1, "Vendor"), "Award");
    EXPECT_EQ(f.reader.commandLines.size(), 1u);
}

TEST(SmbiosAcquisition, ForEachVisitsInOrderAndStopsWhenAsked) {
    FirmwareMachine f;
    EXPECT_FALSE(ForEachSmbiosStructure(f.kit, [](const std::uint8_t*) { return true; }));  // no reader: no index

    FirmwareMachine g;
    g.ReaderGives(kTable);
    std::vector<int> types;
    EXPECT_TRUE(ForEachSmbiosStructure(g.kit, [&](const std::uint8_t* s) {
        // The first byte of a structure is its type. The end-of-table structure is not passed to
        // the callback, so just 0 and 1 arrive.
        types.push_back(s[0]);
        return true;
    }));
    EXPECT_EQ(types, (std::vector<int>{0, 1}));
    int visits = 0;
    // The counter is 1 at the first visit and 1 < 1 is false, so the walk stops there. The result
    // is then false, the same as when there is no index.
    EXPECT_FALSE(ForEachSmbiosStructure(g.kit, [&](const std::uint8_t*) { return ++visits < 1; }));
    EXPECT_EQ(visits, 1);
}

// --- The BIOS id ---

struct BiosIdCase {
    const char* name;
    Bytes area;  // from 0xFEC70
    const char* expected;
};

class BiosIdRom : public ::testing::TestWithParam<BiosIdCase> {};

TEST_P(BiosIdRom, IsValidatedBeforeUse) {
    FirmwareMachine f(kWindows98);
    f.lowMemory.Write(0xFEC70, GetParam().area);
    EXPECT_EQ(ReadBiosId(f.kit), GetParam().expected);
    // A rejected id is not an error: the result is empty and no text is set.
    EXPECT_EQ(SmbiosErrorText(f.kit), "");
}

// The length byte is one more than the number of characters: 6 for "ABCDE". The last parameter
// replaces the terminating zero when a case needs it missing.
Bytes IdArea(int length, const std::string& text, std::uint8_t end = 0) {
    Bytes a = {static_cast<std::uint8_t>(length)};
    a.insert(a.end(), text.begin(), text.end());
    a.push_back(end);
    return a;
}

// Lengths 6 to 63 are accepted, so 5 and 64 are the first ones refused, and 0x80 is negative as a
// signed byte. Characters from blank to tilde may appear; 0x1F and 0x7F lie just outside. The
// literals are split after the escapes because E and F would otherwise be read as further hex
// digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, BiosIdRom,
    ::testing::Values(BiosIdCase{"Shortest", IdArea(6, "ABCDE"), "ABCDE"},
                      BiosIdCase{"TooShort", IdArea(5, "ABCD"), ""},
                      BiosIdCase{"Longest", IdArea(63, std::string(62, 'x')), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
                      BiosIdCase{"TooLong", IdArea(64, std::string(63, 'x')), ""},
                      BiosIdCase{"NegativeLength", IdArea(0x80, std::string(10, 'x')), ""},
                      BiosIdCase{"Delete", IdArea(8, "ABC\x7F" "EFG"), ""},
                      BiosIdCase{"ControlByte", IdArea(8, "ABC\x1F" "EFG"), ""},
                      BiosIdCase{"TildeAndBlank", IdArea(8, "A~ C-EF"), "A~ C-EF"},
                      BiosIdCase{"NotTerminated", IdArea(8, "ABCDEFG", 'H'), ""},
                      BiosIdCase{"Nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmbiosBiosId, UnreadableRomGivesTheEmptyText) {
    FirmwareMachine f(kWindows98);
    f.lowMemory.Write(0xFEC70, IdArea(6, "ABCDE"));
    // The same valid id as in the shortest case, so only the hidden page can make the result
    // empty.
    f.lowMemory.HidePage(0xFEC70);
    EXPECT_EQ(ReadBiosId(f.kit), "");
}

TEST(SmbiosBiosId, ReaderProgramOnNtRunsEveryTime) {
    FirmwareMachine f;
    f.reader.outcomes["BIOSID"].output = "1A2B3C BIOS ID";
    EXPECT_EQ(ReadBiosId(f.kit), "1A2B3C BIOS ID");
    EXPECT_EQ(ReadBiosId(f.kit), "1A2B3C BIOS ID");
    // Unlike the table, the id is not kept: two calls make two runs. That is also why the changed
    // outcomes below take effect on the same machine.
    ASSERT_EQ(f.reader.commandLines.size(), 2u);
    EXPECT_NE(f.reader.commandLines[0].find(" BIOSID >"), std::string::npos);

    // 99 characters are the most that fit. With 100 the output fills the buffer and is refused,
    // the same rule as for the table.
    f.reader.outcomes["BIOSID"].output = std::string(99, 'i');
    EXPECT_EQ(ReadBiosId(f.kit), std::string(99, 'i'));
    f.reader.outcomes["BIOSID"].output = std::string(100, 'i');
    EXPECT_EQ(ReadBiosId(f.kit), "");
    EXPECT_EQ(SmbiosErrorText(f.kit), "!Spawn output buffer too small");

    // As with the table, an error exit makes the output the error text and leaves the id empty.
    f.reader.outcomes["BIOSID"].exitCode = 1;
    f.reader.outcomes["BIOSID"].output = "no legacy ROM area";
    EXPECT_EQ(ReadBiosId(f.kit), "");
    EXPECT_EQ(SmbiosErrorText(f.kit), "no legacy ROM area");
}

}  // namespace
}  // namespace fnd::test

namespace fnd::test {
namespace {

// The simulated machine of every test has firmware areas: without a table set up the reader
// program is not there, and with one it is read like any other.
TEST(SmbiosAcquisition, SimulatedMachineStartsWithoutTables) {
    fake::FakeMachine machine;
    ProbeKit kit(machine);
    EXPECT_EQ(SmbiosQuery(kit, "BIOS", 1, "Vendor"), "");
    // A machine without a table looks like one where the reader program could not be started, not
    // like one with an empty table.
    EXPECT_EQ(SmbiosErrorText(kit), "!CreateProcess failed");

    fake::FakeMachine other;
    other.fakeBiosReader.HoldTable(kTable);
    ProbeKit otherKit(other);
    EXPECT_EQ(SmbiosQuery(otherKit, "BIOS", 1, "Vendor"), "Award");
}

TEST(SmbiosAcquisition, MachineWithoutProcessAreasGivesNoTable) {
    // Only the version is supplied; the other areas stay unset, and acquisition must answer with
    // the ordinary start failure instead of using them.
    platform::Machine bare;
    fake::FakeVersion version;
    bare.version = &version;
    ProbeKit kit(bare);
    EXPECT_EQ(GetSmbiosIndex(kit), nullptr);
    EXPECT_EQ(SmbiosErrorText(kit), "!CreateProcess failed");
}

}  // namespace
}  // namespace fnd::test
