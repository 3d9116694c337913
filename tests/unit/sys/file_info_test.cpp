// The file a sys object looks at: the folder by flags, the full name, the version strings with
// their two messages, and the cache of times and size with its three states.
#include "sys/file_info.h"

#include <gtest/gtest.h>

#include "sim/fake_machine.h"

namespace fnd {
namespace {

using fake::BuildVersionBlock;

// Drives a FileInfo against a simulated machine to pin down how it builds its full name and when
// it reads the file again. SetPath and SetName come first; Size, LastWriteDate and state() then
// answer from one cache of times and size, which FileVersion refreshes and the other version
// strings leave alone. A put, even of the same value, drops what the cache held. Opens are counted
// through the fake storage's list of opened names, so a changed caching rule shows as a different
// count even where the returned values agree.
constexpr const char* kNotepad = "C:\\WINDOWS\\notepad.exe";

// The constructor body runs after the members are built, so the FileInfo already exists when
// notepad.exe and its version block are added. That works because the tests read the file only
// after their first puts.
struct FileMachine {
    FileMachine() {
        machine.fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
        machine.fakeStorage.AddFile(kNotepad, 66048);
        machine.fakeFileVersionInfo.SetBlock(
            kNotepad, BuildVersionBlock({{"040904B0",
                                          {{"FileVersion", "5.1.2600.0 (xpclient.010817-1148)"},
                                           {"ProductName", "Microsoft\xC2\xAE Windows\xC2\xAE Operating System"},
                                           {"CompanyName", "Microsoft Corporation"},
                                           {"FileDescription", "Notepad"}}}},
                                        {{0x0409, 0x04B0}}));
    }
    // Compares whole names, letter case included, and counts failed attempts too:
    // AMissingFileIsNotLookedForAgain gets 1 for a file that was absent when it was opened.
    int Opens(const std::string& name) const {
        int n = 0;
        for (const auto& opened : machine.fakeStorage.openedNames) n += opened == name;
        return n;
    }
    // Declaration order matters: kit is built from machine and file from kit, so neither may move
    // above the member it takes.
    fake::FakeMachine machine;
    ProbeKit kit{machine};
    FileInfo file{kit};
};

// Flags 1 and 2 put the Windows or system directory in front and close a named folder with a
// separator: 1 with "Fonts" gives "C:\WINDOWS\" + "Fonts" + "\". An empty value adds no second
// separator. Other numbers, 3 and -1 included, take the value as it stands, so the flags are
// compared as numbers and not as bits.
TEST(FilePath, BuiltByFlags) {
    struct Case {
        const char* label;
        int flags;
        const char* value;
        const char* path;
    } cases[] = {
        {"windows", 1, "", "C:\\WINDOWS\\"},
        {"windows folder", 1, "Fonts", "C:\\WINDOWS\\Fonts\\"},
        {"system", 2, "", "C:\\WINDOWS\\System32\\"},
        {"system folder", 2, "drivers", "C:\\WINDOWS\\System32\\drivers\\"},
        {"as given", 0, "C:\\WINDOWS", "C:\\WINDOWS"},
        {"other flags", 3, "D:\\Apps\\", "D:\\Apps\\"},
        {"negative flags", -1, "x", "x"},
        {"empty", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileMachine f;
        f.file.SetPath(c.flags, c.value);
        EXPECT_EQ(f.file.Path(), c.path);
    }
}

// With an empty system directory the joining still runs: "" + "\" + "drivers" + "\" gives
// "\drivers\".
TEST(FilePath, DirectoryThatCannotBeReadLeavesTheSeparator) {
    FileMachine f;
    f.machine.fakePaths.systemDirectory = "";
    f.file.SetPath(2, "drivers");
    EXPECT_EQ(f.file.Path(), "\\drivers\\");
}

TEST(FileName, JoinedToThePathWithoutASeparator) {
    FileMachine f;
    f.file.SetPath(0, "C:\\WINDOWS\\");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.Name(), "notepad.exe");
    EXPECT_EQ(f.file.FullName(), kNotepad);
    EXPECT_EQ(f.file.Size(), 66048);

    FileMachine g;
    // Without the closing backslash the two parts run together into the name of a file that does
    // not exist, hence -1 and the not-found message.
    g.file.SetPath(0, "C:\\WINDOWS");
    g.file.SetName("notepad.exe");
    EXPECT_EQ(g.file.FullName(), "C:\\WINDOWSnotepad.exe");
    EXPECT_EQ(g.file.Size(), -1);
    EXPECT_EQ(g.file.FileVersion(), kFileNotFoundText);

    FileMachine h;
    h.file.SetPath(1, "");
    h.file.SetName("notepad.exe");
    EXPECT_EQ(h.file.FullName(), kNotepad);
    EXPECT_EQ(h.file.FileVersion(), "5.1.2600.0 (xpclient.010817-1148)");
}

// The parts are 3 + 250 + 1 + 11 = 265 characters long. The first 254 are the path, so the cut at
// 255 keeps just the "n" of the file name.
TEST(FileName, FullNameCutTo255Characters) {
    FileMachine f;
    f.file.SetPath(0, "C:\\" + std::string(250, 'd') + "\\");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.FullName().size(), 255u);
    EXPECT_EQ(f.file.FullName(), ("C:\\" + std::string(250, 'd') + "\\notepad.exe").substr(0, 255));
}

TEST(FileVersion, TheFourStringsOfAFile) {
    FileMachine f;
    f.file.SetPath(1, "");
    // The block was stored under the lower-case name; the upper-case one must find it as well.
    f.file.SetName("NOTEPAD.EXE");
    EXPECT_EQ(f.file.FileVersion(), "5.1.2600.0 (xpclient.010817-1148)");
    // The block was built from UTF-8, where the sign takes the two bytes C2 AE; the answer is in
    // the ANSI code page, where it is the single byte AE.
    EXPECT_EQ(f.file.VersionString("ProductName"), "Microsoft\xAE Windows\xAE Operating System");
    EXPECT_EQ(f.file.VersionString("CompanyName"), "Microsoft Corporation");
    EXPECT_EQ(f.file.VersionString("FileDescription"), "Notepad");
    EXPECT_EQ(f.machine.fakeStorage.OpenHandles(), 0);
}

// The not-found text covers two situations, a missing file and an existing file without a block.
// The second message appears only when a block is there but reading it fails.
TEST(FileVersion, MessagesForAFileWithoutVersionInformation) {
    struct Case {
        const char* label;
        bool exists;
        bool hasBlock;
        bool infoFails;
        const char* answer;
    } cases[] = {
        {"missing file", false, false, false, kFileNotFoundText},
        {"no version information", true, false, false, kFileNotFoundText},
        {"version information unreadable", true, true, true, kVersionInfoNotFoundText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileMachine f;
        const char* name = "C:\\WINDOWS\\other.dll";
        if (c.exists) f.machine.fakeStorage.AddFile(name, 10);
        if (c.hasBlock) f.machine.fakeFileVersionInfo.SetBlock(name, BuildVersionBlock({}, {{0x0409, 0x04B0}}));
        f.machine.fakeFileVersionInfo.infoFails = c.infoFails;
        f.file.SetPath(1, "");
        f.file.SetName("other.dll");
        EXPECT_EQ(f.file.FileVersion(), c.answer);
        EXPECT_EQ(f.file.VersionString("ProductName"), c.answer);
        EXPECT_EQ(f.file.VersionString("CompanyName"), c.answer);
        EXPECT_EQ(f.file.VersionString("FileDescription"), c.answer);
    }
}

// A readable block that lacks the string gives empty text, not one of the messages, and the size
// stays available afterwards.
TEST(FileVersion, StringAbsentFromTheBlockIsEmpty) {
    FileMachine f;
    f.machine.fakeFileVersionInfo.SetBlock(kNotepad, BuildVersionBlock({{"040904B0", {{"InternalName", "np"}}}},
                                                                       {{0x0409, 0x04B0}}));
    f.file.SetPath(1, "");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.FileVersion(), "");
    EXPECT_EQ(f.file.VersionString("CompanyName"), "");
    EXPECT_EQ(f.file.Size(), 66048);
}

TEST(FileCache, NoVersionInformationMeansNotFoundUntilTheNextPut) {
    FileMachine f;
    f.machine.fakeFileVersionInfo.RemoveBlock(kNotepad);
    f.file.SetPath(1, "");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.Size(), 66048);
    EXPECT_EQ(f.file.FileVersion(), kFileNotFoundText);
    // The file exists, but the cache says it does not.
    EXPECT_EQ(f.file.Size(), -1);
    // The not-found state shows as date 0.0, size -1 and file times filled with one bits.
    EXPECT_DOUBLE_EQ(f.file.LastWriteDate(), 0.0);
    EXPECT_EQ(f.file.state().creation.dwHighDateTime, 0xFFFFFFFFu);
    EXPECT_EQ(f.file.state().lastAccess.dwLowDateTime, 0xFFFFFFFFu);

    // Putting the same name again is enough to leave the not-found state; the value need not
    // change.
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.Size(), 66048);
    // Called for its side effect: it brings the not-found state back, so that the next lines can
    // show SetPath clearing it too.
    f.file.FileVersion();
    f.file.SetPath(1, "");
    EXPECT_EQ(f.file.Size(), 66048);
}

TEST(FileCache, TheOtherStringsLeaveTheCache) {
    FileMachine f;
    f.machine.fakeFileVersionInfo.RemoveBlock(kNotepad);
    f.file.SetPath(1, "");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.VersionString("ProductName"), kFileNotFoundText);
    EXPECT_EQ(f.file.VersionString("FileDescription"), kFileNotFoundText);
    // Asking for these strings opens no file through the storage, so the first open comes from
    // Size below.
    EXPECT_EQ(f.Opens(kNotepad), 0);
    EXPECT_EQ(f.file.Size(), 66048);
}

// The file is replaced on disk three times over with different sizes, 66048, 70000 and 80000, so
// the size returned tells which reading the cache holds.
TEST(FileCache, KeptUntilFileVersionOrAPutRefreshesIt) {
    FileMachine f;
    f.file.SetPath(1, "");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.Size(), 66048);
    f.machine.fakeStorage.AddFile(kNotepad, 70000);
    EXPECT_EQ(f.file.Size(), 66048);
    EXPECT_EQ(f.Opens(kNotepad), 1);
    f.file.VersionString("CompanyName");
    EXPECT_EQ(f.file.Size(), 66048);
    f.file.FileVersion();
    EXPECT_EQ(f.file.Size(), 70000);
    // The second open was made by FileVersion itself; the Size call after it was answered from the
    // cache.
    EXPECT_EQ(f.Opens(kNotepad), 2);
    f.machine.fakeStorage.AddFile(kNotepad, 80000);
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.Size(), 80000);
    EXPECT_EQ(f.machine.fakeStorage.OpenHandles(), 0);
}

TEST(FileCache, VersionInformationUnreadableStillRefreshesTheCache) {
    FileMachine f;
    f.machine.fakeFileVersionInfo.infoFails = true;
    f.file.SetPath(1, "");
    f.file.SetName("notepad.exe");
    EXPECT_EQ(f.file.FileVersion(), kVersionInfoNotFoundText);
    // The open count is 1 before Size is called and 1 after it, so the refresh belongs to
    // FileVersion and happens despite the failure message.
    EXPECT_EQ(f.Opens(kNotepad), 1);
    EXPECT_EQ(f.file.Size(), 66048);
    EXPECT_EQ(f.Opens(kNotepad), 1);
}

// A cached size of 0 does not stop the next read: three calls make three opens. For the same
// reason the growth to 12 bytes is seen without a new put.
TEST(FileCache, AnEmptyFileIsReadAtEveryCall) {
    FileMachine f;
    f.machine.fakeStorage.AddFile("C:\\WINDOWS\\empty.txt", 0);
    f.file.SetPath(1, "");
    f.file.SetName("empty.txt");
    EXPECT_EQ(f.file.Size(), 0);
    EXPECT_EQ(f.file.Size(), 0);
    EXPECT_EQ(f.file.Size(), 0);
    EXPECT_EQ(f.Opens("C:\\WINDOWS\\empty.txt"), 3);
    f.machine.fakeStorage.AddFile("C:\\WINDOWS\\empty.txt", 12);
    EXPECT_EQ(f.file.Size(), 12);
}

// Unlike an empty file, a missing one is remembered. Size and LastWriteDate share that one failed
// open, and a file created later stays unseen until SetName is called.
TEST(FileCache, AMissingFileIsNotLookedForAgain) {
    FileMachine f;
    f.file.SetPath(1, "");
    f.file.SetName("gone.exe");
    EXPECT_EQ(f.file.Size(), -1);
    EXPECT_DOUBLE_EQ(f.file.LastWriteDate(), 0.0);
    f.machine.fakeStorage.AddFile("C:\\WINDOWS\\gone.exe", 5);
    EXPECT_EQ(f.file.Size(), -1);
    EXPECT_EQ(f.Opens("C:\\WINDOWS\\gone.exe"), 1);
    f.file.SetName("gone.exe");
    EXPECT_EQ(f.file.Size(), 5);
}

TEST(FileTime, LastWriteTimeMadeLocal) {
    FileMachine f;
    const auto written = fake::MakeFileTime(2004, 8, 4, 13, 0, 0);
    f.machine.fakeStorage.SetFileTimes(kNotepad, fake::MakeFileTime(2001, 8, 17, 0, 0, 0),
                                       fake::MakeFileTime(2024, 1, 1, 0, 0, 0), written);
    // Two hours in units of 100 nanoseconds, which turns 13:00 UTC into the 15:00 expected below.
    f.machine.fakeTiming.localOffset = 2 * 36000000000LL;
    f.file.SetPath(1, "");
    f.file.SetName("notepad.exe");
    double expected = 0.0;
    ProbeKit::DateFromParts(2004, 8, 4, 15, 0, 0, &expected);
    EXPECT_DOUBLE_EQ(f.file.LastWriteDate(), expected);
    // state() keeps the time as the file system gave it; only LastWriteDate applies the local
    // offset.
    EXPECT_EQ(f.file.state().lastWrite.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(f.file.state().creation.dwLowDateTime, fake::MakeFileTime(2001, 8, 17).dwLowDateTime);
    EXPECT_EQ(f.file.state().size, 66048u);
    // The time came with the size: FileSize reads nothing more.
    EXPECT_EQ(f.file.Size(), 66048);
    EXPECT_EQ(f.Opens(kNotepad), 1);
}

// An empty name leaves the folder's own path as the full name, and that answers like a missing
// file.
TEST(FileTime, FolderIsNoFile) {
    FileMachine f;
    f.file.SetPath(1, "");
    f.file.SetName("");
    EXPECT_EQ(f.file.FullName(), "C:\\WINDOWS\\");
    EXPECT_DOUBLE_EQ(f.file.LastWriteDate(), 0.0);
    EXPECT_EQ(f.file.Size(), -1);
}

}  // namespace
}  // namespace fnd
