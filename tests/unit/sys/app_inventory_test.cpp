// The application inventory over simulated machines: command lines made file paths, one world
// with every source (order, merged flags, where each entry starts from, how far a scan goes),
// rescans, the details of a selection, the table's limit, dates, shortcuts and folder walks,
// the process listing on both families, and the two one-line lists.
#include "sys/app_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/process_threads.h"
#include "sim/fake_machine.h"

namespace fnd {
namespace {

using fake::BuildVersionBlock;
using fake::MakeFileTime;

// Runs the application inventory on a simulated machine and checks the entries, their flags, the
// details shown and that what was opened is closed. Small tests call AddApp, ScanFolderForApps or
// ResolveShortcut on a bare AppsMachine; the others fill a World with every source and scan it. A
// scan goes through processes, Run keys, WIN.INI, Startup, file types, App Paths, Desktop and
// Start Menu, and a file met again adds a flag to its first entry. List, selected program and
// chosen detail stay with the machine between calls, so the order of calls matters.
constexpr const char* kRunKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunOnceKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kShellFoldersKey =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kAppPathsKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char* kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

constexpr const char* kProfile = "C:\\Documents and Settings\\ann";
constexpr const char* kDesktop = "C:\\Documents and Settings\\ann\\Desktop";
constexpr const char* kStartMenu = "C:\\Documents and Settings\\ann\\Start Menu";
// Startup lies inside the Start Menu, so the recursive Start Menu walk meets its files a second
// time and merges them.
constexpr const char* kStartup = "C:\\Documents and Settings\\ann\\Start Menu\\Programs\\Startup";

constexpr const char* kExplorer = "C:\\WINDOWS\\explorer.exe";
constexpr const char* kTray = "C:\\Program Files\\Tray\\tray.exe";
constexpr const char* kOnce = "C:\\Program Files\\Setup\\once.exe";
constexpr const char* kLoader = "C:\\Tools\\loader.exe";
constexpr const char* kSecond = "C:\\Tools\\second.exe";
constexpr const char* kRunLine = "C:\\Tools\\runline.exe";
constexpr const char* kHelper = "C:\\Documents and Settings\\ann\\Start Menu\\Programs\\Startup\\helper.exe";
// The simulated folder listing names its files in upper case.
constexpr const char* kHelperListed = "C:\\Documents and Settings\\ann\\Start Menu\\Programs\\Startup\\HELPER.EXE";
constexpr const char* kSync = "C:\\Tools\\sync.exe";
constexpr const char* kNotepad = "C:\\WINDOWS\\NOTEPAD.EXE";
constexpr const char* kGame = "C:\\Games\\game.exe";
constexpr const char* kHidden = "C:\\Games\\hidden.exe";
constexpr const char* kWordpad = "C:\\Program Files\\WordPad\\wordpad.exe";

// A machine with a C: drive; programs are files of a few kilobytes.
struct AppsMachine {
    explicit AppsMachine(fake::OsProfile profile = fake::OsProfile::WinXP) {
        machine.fakeVersion.Use(profile);
        machine.fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
    }
    // The default size is what the FileSize detail is later expected to show, "4096". A size of 0
    // makes an empty file, which AddApp turns away.
    void Program(const std::string& path, std::uint64_t size = 4096) { machine.fakeStorage.AddFile(path, size); }
    // A working shortcut needs two records: the file that the folder walk finds and the target
    // that the shell link object answers. With the file alone it is a broken link.
    void Link(const std::string& path, const std::string& target) {
        machine.fakeStorage.AddFile(path, 480);
        machine.fakeShellLinks.AddLink(path, target);
    }
    // The processes, listed through the libraries present (all unless `missing` names one).
    void Processes(const std::vector<fake::FakeProcessList::Process>& list, const std::string& missing = "") {
        // All three libraries are offered whatever the Windows version. The NT family needs PSAPI
        // and VDMDBG and the 95 family the snapshot functions in Kernel32, so a test can change
        // the version later without adding modules.
        if (missing != "PSAPI.DLL") machine.fakeLibraries.AddModule("PSAPI.DLL", fake::PsapiExports());
        if (missing != "VDMDBG.DLL") machine.fakeLibraries.AddModule("VDMDBG.DLL", fake::VdmdbgExports());
        if (missing != "Kernel32.DLL") machine.fakeLibraries.AddModule("Kernel32.DLL", fake::ToolhelpExports());
        machine.fakeProcessList.processes = list;
    }
    // Reads the list as it stands and starts no scan. The cast is there because Apps takes a
    // machine that is not const.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const AppEntry& e : Apps(const_cast<fake::FakeMachine&>(machine)).entries) paths.push_back(e.path);
        return paths;
    }
    // Changes the chosen detail as a side effect. The result of EnumAppDetails is ignored, so a
    // number outside the table would return the value of the detail chosen before.
    std::string Detail(int number) {
        EnumAppDetails(machine, number);
        return AppDetailValue(machine);
    }
    fake::FakeMachine machine;
    // Declared after the machine it is bound to, since members are built in the order of
    // declaration.
    ProbeKit kit{machine};
};

// --- command lines -----------------------------------------------------------------------------

struct CommandCase {
    const char* label;
    const char* command;
    const char* stored;  // "" when nothing is stored
};

// References are expanded first; then a quoted command runs to its closing quote or the end, and
// an unquoted one is cut after the first ".exe" followed by a space. What remains must be an
// existing file that is not empty. "C:\Odd.exe dir\tool.exe -x" is cut to "C:\Odd.exe", which does
// not exist, so nothing is stored although tool.exe does.
const CommandCase kCommands[] = {
    {"quoted with an option", "\"C:\\Program Files\\App\\app.exe\" /background", "C:\\Program Files\\App\\app.exe"},
    {"quote left open", "\"C:\\Program Files\\App\\app.exe", "C:\\Program Files\\App\\app.exe"},
    {"option after .exe", "C:\\Program Files\\App\\app.exe /s", "C:\\Program Files\\App\\app.exe"},
    {"upper-case .EXE and a placeholder", "C:\\WINDOWS\\NOTEPAD.EXE %1", "C:\\WINDOWS\\NOTEPAD.EXE"},
    {"whole text a path", "C:\\WINDOWS\\NOTEPAD.EXE", "C:\\WINDOWS\\NOTEPAD.EXE"},
    {"program and arguments without .exe", "rundll32 shell32.dll,Control_RunDLL", ""},
    {"environment reference", "%SystemRoot%\\NOTEPAD.EXE", "C:\\WINDOWS\\NOTEPAD.EXE"},
    {"reference in quotes", "\"%ProgramFiles%\\App\\app.exe\" -min", "C:\\Program Files\\App\\app.exe"},
    {"variable that is not set", "%NOSUCH%\\app.exe", ""},
    {"cut at the first .exe and a space", "C:\\Odd.exe dir\\tool.exe -x", ""},
    {"space inside the first four characters", "a.exe b", ""},
    {"missing file", "C:\\WINDOWS\\gone.exe", ""},
    {"empty file", "C:\\WINDOWS\\empty.exe", ""},
    {"a folder", "C:\\Program Files\\App", ""},
    {"empty text", "", ""},
};

class AddAppCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(AddAppCommand, StoresTheFileItNames) {
    const CommandCase& c = GetParam();
    AppsMachine m;
    m.Program("C:\\Program Files\\App\\app.exe");
    m.Program(kNotepad);
    // This file is present so that the bare "rundll32 shell32.dll,Control_RunDLL" shows that
    // AddApp neither searches the system folder nor adds ".exe".
    m.Program("C:\\WINDOWS\\system32\\rundll32.exe");
    m.Program("C:\\Odd.exe dir\\tool.exe");
    m.Program("C:\\WINDOWS\\empty.exe", 0);
    m.machine.fakeEnvironment.Set("SystemRoot", "C:\\WINDOWS");
    m.machine.fakeEnvironment.Set("ProgramFiles", "C:\\Program Files");
    const int index = AddApp(m.machine, c.command, kAppRunKeys);
    // An empty expectation means the command is refused with -1; otherwise it is the first entry
    // of a new list and so gets index 0.
    if (*c.stored) {
        EXPECT_EQ(index, 0);
        EXPECT_EQ(m.Paths(), std::vector<std::string>{c.stored});
    } else {
        EXPECT_EQ(index, -1);
        EXPECT_TRUE(m.Paths().empty());
    }
    // Holds for refused commands too: a file opened to be checked must be closed whatever the
    // verdict.
    EXPECT_EQ(m.machine.fakeStorage.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, AddAppCommand, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters are replaced: "option after .exe" becomes
                             // "option_after__exe". Labels must stay different after that, because
                             // names in a suite may not repeat.
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(AddApp, PathsDifferingOnlyInCaseAreOneEntryWithBothFlags) {
    AppsMachine m;
    m.Program(kNotepad);
    EXPECT_EQ(AddApp(m.machine, "C:\\WINDOWS\\NOTEPAD.EXE %1", kAppClasses), 0);
    EXPECT_EQ(AddApp(m.machine, "c:\\windows\\notepad.exe", kAppAppPaths), 0);
    // The spelling stored first is kept; the lower-case one of the second call adds its flag and
    // is dropped.
    ASSERT_EQ(m.Paths(), std::vector<std::string>{kNotepad});
    EXPECT_EQ(Apps(m.machine).entries[0].flags, kAppClasses | kAppAppPaths);
}

TEST(AddApp, ExpansionThatFailsUsesTheTextAsWritten) {
    AppsMachine m;
    // The file name really contains the percent signs. A working expansion would give
    // C:\Apps\app.exe, which does not exist, so index 0 proves that the unexpanded text was used.
    m.Program("C:\\%DIR%\\app.exe");
    m.machine.fakeEnvironment.Set("DIR", "Apps");
    m.machine.fakeEnvironment.fails = true;
    EXPECT_EQ(AddApp(m.machine, "C:\\%DIR%\\app.exe", kAppRunKeys), 0);
}

TEST(AddApp, ExpansionLongerThanTheBufferUsesTheTextAsWritten) {
    AppsMachine m;
    m.Program("C:\\%LONG%\\app.exe");
    // Expanded, the path would have 3 + 300 + 8 = 311 characters. A cut-off expansion would name
    // no file, so the original text has to be used whole.
    m.machine.fakeEnvironment.Set("LONG", std::string(300, 'x'));
    EXPECT_EQ(AddApp(m.machine, "C:\\%LONG%\\app.exe", kAppRunKeys), 0);
    EXPECT_EQ(m.Paths(), std::vector<std::string>{"C:\\%LONG%\\app.exe"});
}

// The 1025th file is dropped; a file already listed still gains a flag.
TEST(AddApp, FullTableDropsNewFilesAndStillMerges) {
    AppsMachine m;
    // All 1025 files exist, so the -1 for the last one comes from the full table and not from a
    // missing file.
    for (int i = 0; i < 1025; ++i) m.Program("C:\\Many\\p" + std::to_string(i) + ".exe");
    // Files p0 to p1023 fill the table, and each returned index equals the loop counter: entries
    // are appended in order and none is lost on the way.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(AddApp(m.machine, ("C:\\Many\\p" + std::to_string(i) + ".exe").c_str(), kAppRunKeys), i);
    EXPECT_EQ(AddApp(m.machine, "C:\\Many\\p1024.exe", kAppRunKeys), -1);
    // The search for an existing entry must come before the test for a full table, otherwise this
    // known file would be refused as well.
    EXPECT_EQ(AddApp(m.machine, "C:\\MANY\\P7.EXE", kAppDesktop), 7);
    EXPECT_EQ(Apps(m.machine).entries.size(), kMaxAppEntries);
    EXPECT_EQ(Apps(m.machine).entries[7].flags, kAppRunKeys | kAppDesktop);
}

// --- one world with every source -----------------------------------------------------------

struct World : AppsMachine {
    explicit World(const std::string& missingLibrary = "") {
        for (const char* p : {kExplorer, kTray, kOnce, kLoader, kSecond, kRunLine, kHelper, kSync, kNotepad, kGame,
                              kHidden, kWordpad})
            Program(p);
        // Four processes make two entries: the first has no path, and the last names a program
        // with no file on the disk.
        Processes({{0, "", false, true}, {4, kExplorer}, {8, kTray}, {12, "C:\\WINDOWS\\gone.exe"}}, missingLibrary);
        fake::FakeRegistry& r = machine.fakeRegistry;
        r.SetString(kRunKey, "Tray", std::string("\"") + kTray + "\" /background");
        // Names no file as written, so the Run key adds no entry for it; it shows that a scan goes
        // on after an unusable value.
        r.SetString(kRunKey, "Control", "rundll32 shell32.dll,Control_RunDLL");
        r.SetString(kRunOnceKey, "Setup", "%ProgramFiles%\\Setup\\once.exe /finish");
        machine.fakeEnvironment.Set("ProgramFiles", "C:\\Program Files");
        // One line can hold several programs, separated here by a semicolon; both become entries,
        // in the order written.
        machine.fakeProfile.Set("win.ini", "windows", "load", std::string(kLoader) + ";" + kSecond);
        machine.fakeProfile.Set("win.ini", "windows", "run", kRunLine);
        r.SetString(kShellFoldersKey, "Startup", kStartup);
        r.SetString(kShellFoldersKey, "Desktop", kDesktop);
        r.SetString(kShellFoldersKey, "Start Menu", kStartMenu);
        Link(std::string(kStartup) + "\\sync.lnk", kSync);
        r.SetString("HKCR\\txtfile\\shell\\open\\command", "", "C:\\WINDOWS\\NOTEPAD.EXE %1");
        r.SetString("HKCR\\.txt", "", "txtfile");
        // The same file as the text file type's command but in lower case. The listing shows the
        // upper-case spelling, so file types are read before App Paths.
        r.SetString(std::string(kAppPathsKey) + "\\notepad.exe", "", "c:\\windows\\notepad.exe");
        Link(std::string(kDesktop) + "\\game.lnk", kGame);
        // The link resolves, but its target was never put on the disk, so no entry comes of it.
        Link(std::string(kDesktop) + "\\readme.lnk", "C:\\Games\\readme.txt");
        // Must never be listed: the Desktop is read without its subfolders.
        Link(std::string(kDesktop) + "\\Sub\\hidden.lnk", kHidden);
        Link(std::string(kStartMenu) + "\\Programs\\Accessories\\wordpad.lnk", kWordpad);
        // Leads to a program already found as a process and in the Run key, so it adds a third
        // flag and no new row.
        Link(std::string(kStartMenu) + "\\Programs\\Tray.lnk", kTray);
        machine.fakeStorage.AddFile(std::string(kStartMenu) + "\\Programs\\broken.lnk", 100);  // no target
        // Exists and is not empty, yet is neither a program nor a shortcut; a folder scan has to
        // pass over it.
        Program(std::string(kProfile) + "\\Start Menu\\notes.txt");
    }
};

// Each entry as "path|Running|RunFrom".
std::vector<std::string> Listing(World& w, std::int32_t level) {
    std::vector<std::string> rows;
    // Index 0 does the scan with the given level and later indexes only select. The loop ends at
    // the first 0, which comes past the end of the list but also from a file that can no longer be
    // opened.
    for (int i = 0; EnumApps(w.kit, i, level) == 1; ++i)
        rows.push_back(w.Detail(0) + "|" + w.Detail(8) + "|" + w.Detail(9));
    return rows;
}

// Differs from kRunning in the origin of the tray program: at level 1 the Run keys are not read,
// so where it starts from is unknown.
const std::vector<std::string> kRunningOnly = {
    std::string(kExplorer) + "|1|Unknown",
    std::string(kTray) + "|1|Unknown",
};
const std::vector<std::string> kRunning = {
    std::string(kExplorer) + "|1|Unknown",
    std::string(kTray) + "|1|RunKeys",
};
// The tray program is missing here although the Run key names it, because its row is already among
// the running ones.
const std::vector<std::string> kAutoStart = {
    std::string(kOnce) + "|0|RunKeys",
    std::string(kLoader) + "|0|WinIni",
    std::string(kSecond) + "|0|WinIni",
    std::string(kRunLine) + "|0|WinIni",
};
const std::vector<std::string> kStartupFolder = {
    std::string(kHelperListed) + "|0|Startup",
    std::string(kSync) + "|0|Startup",
};
// An entry with several flags shows a single origin. Notepad has the file type and App Paths flags
// and shows AppPaths; likewise RunKeys and Startup win over StartMenu for the tray and sync
// programs.
const std::vector<std::string> kTheRest = {
    std::string(kNotepad) + "|0|AppPaths",
    std::string(kGame) + "|0|Desktop",
    std::string(kWordpad) + "|0|StartMenu",
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct LevelCase {
    const char* label;
    std::int32_t level;
    std::vector<std::string> rows;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failing
// case would be shown as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.label; }

class ScanLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ScanLevel, ListsTheSourcesInOrder) {
    World w;
    EXPECT_EQ(Listing(w, GetParam().level), GetParam().rows);
    // The world includes a broken link, a missing target and a vanished program, so these counts
    // also cover the paths on which a scan gives up on an item.
    EXPECT_EQ(w.machine.fakeStorage.OpenHandles(), 0);
    EXPECT_EQ(w.machine.fakeStorage.OpenSearches(), 0);
    EXPECT_EQ(w.machine.fakeRegistry.OpenKeys(), 0);
    EXPECT_EQ(w.machine.fakeProcessList.OpenHandles(), 0);
    EXPECT_EQ(w.machine.fakeLibraries.OpenLoads(), 0);
    EXPECT_EQ(w.machine.fakeShellLinks.OpenObjects(), 0);
    // Each successful COM initialisation has to be matched by one uninitialisation, or the calling
    // thread would be left with an altered count.
    EXPECT_EQ(w.machine.fakeShellLinks.initializations, w.machine.fakeShellLinks.uninitializations);
    EXPECT_FALSE(w.machine.fakeProcessList.wrongAddress);
}

// Levels 1, 2 and 3 stop after the processes, WIN.INI and the Startup folder. Other values, such
// as 0, 4 and -1, mean the whole scan.
INSTANTIATE_TEST_SUITE_P(
    Levels, ScanLevel,
    ::testing::Values(LevelCase{"every_source", 0, Join({kRunning, kAutoStart, kStartupFolder, kTheRest})},
                      LevelCase{"running_only", 1, kRunningOnly},
                      LevelCase{"with_run_keys_and_win_ini", 2, Join({kRunning, kAutoStart})},
                      LevelCase{"with_startup", 3, Join({kRunning, kAutoStart, kStartupFolder})},
                      LevelCase{"other_value", 4, Join({kRunning, kAutoStart, kStartupFolder, kTheRest})},
                      LevelCase{"negative_value", -1, Join({kRunning, kAutoStart, kStartupFolder, kTheRest})}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.label); });

// Threads for a machine that takes calls from several threads, each run to its end when it is
// started (so that the test stays on one thread); or none to be had.
class InlineThreads : public platform::ProcessThreads {
public:
    bool fails = false;
    int created = 0, waited = 0, closed = 0;
    std::uint32_t GetCurrentProcessId() override { return 0x4D2; }
    platform::Handle CreateThread(platform::ThreadRoutine routine, void* parameter) override {
        // Zero is the handle value for a thread that could not be started, and nothing is counted
        // in that case.
        if (fails) return 0;
        ++created;
        // The work is finished before the handle is returned, so the wait below can answer at once
        // and results do not depend on timing.
        routine(parameter);
        // Gives every thread its own handle that is not zero: the first is 0x7101.
        return static_cast<platform::Handle>(0x7100 + created);
    }
    std::uint32_t WaitForSingleObject(platform::Handle, std::uint32_t) override {
        ++waited;
        return platform::kWaitObject0;
    }
    bool GetExitCodeThread(platform::Handle, std::uint32_t* code) override {
        *code = 0;
        return true;
    }
    bool CloseHandle(platform::Handle) override {
        ++closed;
        return true;
    }
};

// Where the machine takes calls from several threads, a worker reads the file types' open
// commands of a whole scan: the list is the same, source by source, at every level.
TEST_P(ScanLevel, IsTheSameWithTheFileTypesReadByAWorker) {
    // One more file type whose program no other source names: its row is the worker's alone.
    const std::string editor = "C:\\Tools\\editor.exe";
    // Both worlds get the same extra file type, so the lists can differ only by the way the types
    // are read.
    auto gameType = [&](World& w) {
        w.Program(editor);
        w.machine.fakeRegistry.SetString("HKCR\\docfile\\shell\\open\\command", "", "\"" + editor + "\" %1");
    };
    World plain;
    gameType(plain);
    // The reference list comes from a world without threads, since the extra program makes the
    // fixed rows above incomplete for a whole scan.
    const std::vector<std::string> expected = Listing(plain, GetParam().level);
    World w;
    gameType(w);
    InlineThreads threads;
    w.machine.processThreads = &threads;
    w.machine.callsFromManyThreads = true;
    EXPECT_EQ(Listing(w, GetParam().level), expected);
    // Levels 1 to 3 end before the file types, so they must start no worker; -1, 0 and 4 start
    // exactly one.
    const bool whole = GetParam().level < 1 || GetParam().level > 3;
    EXPECT_EQ(std::count(expected.begin(), expected.end(), editor + "|0|Classes"), whole ? 1 : 0);
    EXPECT_EQ(threads.created, whole ? 1 : 0);
    // A thread left without a wait could still be writing its results when the scan reads them,
    // and one not closed would leak its handle.
    EXPECT_EQ(threads.waited, threads.created);
    EXPECT_EQ(threads.closed, threads.created);
    EXPECT_EQ(w.machine.fakeRegistry.OpenKeys(), 0);
}

TEST(ScanApps, WorkerThatCannotStartLeavesTheFileTypesToTheScan) {
    World w;
    InlineThreads threads;
    threads.fails = true;
    w.machine.processThreads = &threads;
    w.machine.callsFromManyThreads = true;
    // The full list is expected: when no thread can be had, the scan reads the file types itself
    // and does not drop them.
    EXPECT_EQ(Listing(w, 0), Join({kRunning, kAutoStart, kStartupFolder, kTheRest}));
    EXPECT_EQ(threads.created, 0);
}

TEST(ScanApps, MergedEntriesCarryEveryFlag) {
    World w;
    ScanApps(w.kit, 0);
    const auto& entries = Apps(w.machine).entries;
    // 2 running, 4 started automatically, 2 from Startup and 3 from the rest make 11. The indexes
    // below rely on this order: sync is 2 + 4 + 1 = 7.
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[1].flags, kAppRunning | kAppRunKeys | kAppStartMenu);  // tray: running, Run key, shortcut
    EXPECT_EQ(entries[7].flags, kAppStartup | kAppStartMenu);                // sync: Startup is in the Start Menu
    EXPECT_EQ(entries[8].flags, kAppClasses | kAppAppPaths);
}

TEST(ScanApps, ShortcutFileNamesAreAskedInUtf16AndTargetsRaw) {
    World w;
    ScanApps(w.kit, 0);
    const auto& loaded = w.machine.fakeShellLinks.loaded;
    // The name is in upper case because the simulated folder listing gives it so, although the
    // shortcut was created as game.lnk.
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), std::string(kDesktop) + "\\GAME.LNK"), loaded.end());
    // The Desktop's subfolder is not walked.
    EXPECT_EQ(std::find(loaded.begin(), loaded.end(), std::string(kDesktop) + "\\SUB"), loaded.end());
    EXPECT_EQ(std::find(loaded.begin(), loaded.end(), std::string(kDesktop) + "\\SUB\\HIDDEN.LNK"), loaded.end());
    // The raw form leaves environment references in a target unexpanded; AddApp does the
    // expanding.
    for (std::uint32_t flags : w.machine.fakeShellLinks.pathFlags) EXPECT_EQ(flags, platform::kSlgpRawPath);
}

TEST(ScanApps, NoShellFoldersKeyStopsBeforeDesktopAndStartMenu) {
    World w;
    // Startup, Desktop and Start Menu are all looked up through this one key, so removing it takes
    // away three sources at once.
    w.machine.fakeRegistry.DeleteKey(kShellFoldersKey);
    ScanApps(w.kit, 0);
    const auto paths = w.Paths();
    EXPECT_EQ(paths.back(), kNotepad);
    EXPECT_EQ(paths.size(), 7u);  // running 2, Run keys 1, WIN.INI 3, file types 1: no Startup either
}

TEST(ScanApps, WinIniLineStopsAtTheFirstEmptyPiece) {
    World w;
    // The two semicolons enclose an empty piece. Reading ends there, so the second program is lost
    // although its file exists.
    w.machine.fakeProfile.Set("win.ini", "windows", "load", std::string(kLoader) + ";;" + kSecond);
    ScanApps(w.kit, 2);
    const auto paths = w.Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(kSecond)), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(kLoader)), 1);
}

TEST(EnumApps, IndexZeroRescansAndOthersDoNot) {
    World w;
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(w.Paths().size(), 2u);
    // A program started after the scan is only seen by the next scan.
    w.Program("C:\\Tools\\late.exe");
    w.machine.fakeProcessList.processes.push_back({16, "C:\\Tools\\late.exe"});
    EXPECT_EQ(EnumApps(w.kit, 1, 1), 1);
    // The new process is already running, but the list still has two entries, so index 2 is past
    // its end.
    EXPECT_EQ(EnumApps(w.kit, 2, 1), 0);
    EXPECT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(EnumApps(w.kit, 2, 1), 1);
    EXPECT_EQ(w.Detail(0), "C:\\Tools\\late.exe");
}

TEST(EnumApps, EmptyListScansWhateverTheIndex) {
    World w;
    // No scan has been made yet, so index 1 triggers one before it selects the second entry.
    EXPECT_EQ(EnumApps(w.kit, 1, 1), 1);
    EXPECT_EQ(w.Detail(0), kTray);
    // By now the list is filled; a negative index neither selects nor scans.
    EXPECT_EQ(EnumApps(w.kit, -1, 1), 0);
}

TEST(EnumApps, ListIsSharedByEveryObjectOfTheProcess) {
    World w;
    ProbeKit other(w.machine);
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(EnumApps(other, 1, 0), 1);  // no rescan: the other object's setting is not used
    // A rescan with the other kit's level 0 would have found all 11 entries.
    EXPECT_EQ(w.Paths().size(), 2u);
}

// --- the process step on each family -----------------------------------------------------------

TEST(RunningProcesses, NtFamilyOpensEachProcessForItsFirstModule) {
    World w;
    ScanApps(w.kit, 1);
    auto& p = w.machine.fakeProcessList;
    // 1024 bytes hold 256 process ids of 4 bytes; four processes leave room, so one call is
    // enough.
    EXPECT_EQ(p.enumBufferSizes, std::vector<std::uint32_t>{1024});
    // 0x0410 is PROCESS_QUERY_INFORMATION (0x0400) with PROCESS_VM_READ (0x0010), the rights
    // needed to read module names. It is asked for all four processes, including those that yield
    // no entry.
    EXPECT_EQ(p.openAccess, std::vector<std::uint32_t>(4, 0x0410));
    // Room for a single 32-bit module handle: the first module of a process is the program itself,
    // so the others are not wanted.
    for (std::uint32_t bytes : p.moduleBytes) EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(w.Paths(), (std::vector<std::string>{kExplorer, kTray}));
}

TEST(RunningProcesses, BufferDoublesWhileItComesBackFull) {
    AppsMachine m;
    std::vector<fake::FakeProcessList::Process> many;
    // 600 ids take 2400 bytes. The buffers of 1024 and 2048 come back full, which may mean that
    // ids were left out; at 4096 there is space to spare and the doubling stops.
    for (std::uint32_t i = 0; i < 600; ++i) many.push_back({i * 4 + 4, "C:\\p" + std::to_string(i) + ".exe"});
    m.Processes(many);
    // Only the very last process has a file, so its entry proves that the ids from the largest
    // buffer were used to the end.
    m.Program("C:\\p599.exe");
    ScanApps(m.kit, 1);
    EXPECT_EQ(m.machine.fakeProcessList.enumBufferSizes, (std::vector<std::uint32_t>{1024, 2048, 4096}));
    EXPECT_EQ(m.Paths(), std::vector<std::string>{"C:\\p599.exe"});
}

TEST(RunningProcesses, ProcessThatCannotBeReadAddsNothing) {
    World w;
    // The process stays in the list but its modules cannot be read; it must be skipped without
    // ending the loop, and its handle closed.
    w.machine.fakeProcessList.processes[1].modules = false;  // explorer
    ScanApps(w.kit, 1);
    EXPECT_EQ(w.Paths(), std::vector<std::string>{kTray});
    EXPECT_EQ(w.machine.fakeProcessList.OpenHandles(), 0);
}

struct MissingCase {
    const char* label;
    const char* module;
    const char* entry;  // null: the whole library is missing
};

class MissingLibrary : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingLibrary, SkipsTheProcessStepOnly) {
    const MissingCase& c = GetParam();
    // Either the whole library is left out, or it is present and loses one function below. Both
    // have to end the same way.
    World w(c.entry ? "" : c.module);
    if (c.entry) w.machine.fakeLibraries.RemoveExport(c.module, c.entry);
    // Level 2 reaches the Run keys, which shows that the scan goes on after the process step is
    // skipped.
    ScanApps(w.kit, 2);
    const auto paths = w.Paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(kExplorer)), 0);
    EXPECT_EQ(paths.front(), kTray);  // now from the Run key
    EXPECT_EQ(Apps(w.machine).entries.front().flags, kAppRunKeys);
    // One library can be loaded when the other, or one of its functions, turns out to be missing;
    // it still has to be released.
    EXPECT_EQ(w.machine.fakeLibraries.OpenLoads(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MissingLibrary,
    ::testing::Values(MissingCase{"no_psapi", "PSAPI.DLL", nullptr}, MissingCase{"no_vdmdbg", "VDMDBG.DLL", nullptr},
                      MissingCase{"no_EnumProcesses", "PSAPI.DLL", "EnumProcesses"},
                      MissingCase{"no_GetModuleFileNameExA", "PSAPI.DLL", "GetModuleFileNameExA"},
                      MissingCase{"no_VDMEnumTaskWOWEx", "VDMDBG.DLL", "VDMEnumTaskWOWEx"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.label); });

TEST(RunningProcesses, WindowsNinetyFiveFamilyTakesASnapshot) {
    World w;
    // Changes the family after the world is built, so files and registry stay the same and only
    // the way of listing processes differs.
    w.machine.fakeVersion.Use(fake::OsProfile::Win98);
    w.machine.fakeProcessList.processes = {{0xFFF1, kExplorer}, {0xFFF2, "C:\\WINDOWS\\SYSTEM\\gone.exe"},
                                           {0xFFF3, kTray}};
    ScanApps(w.kit, 1);
    EXPECT_EQ(w.Paths(), (std::vector<std::string>{kExplorer, kTray}));
    auto& p = w.machine.fakeProcessList;
    // The snapshot already carries the program paths, so no process is opened.
    EXPECT_TRUE(p.openAccess.empty());
    // The ANSI PROCESSENTRY32 has nine 4-byte fields and a 260-character path: 36 + 260 = 296. The
    // size must be filled in before the call, or the snapshot functions refuse the structure.
    for (std::uint32_t size : p.entrySizes) EXPECT_EQ(size, 296u);
    EXPECT_EQ(p.OpenHandles(), 0);
    EXPECT_FALSE(p.wrongAddress);
    EXPECT_EQ(w.machine.fakeLibraries.OpenLoads(), 0);
}

TEST(RunningProcesses, WindowsNinetyFiveFamilyWithoutToolhelpListsNone) {
    World w;
    w.machine.fakeVersion.Use(fake::OsProfile::Win95);
    // One missing snapshot function is enough to give up the whole step, even with the others
    // present.
    w.machine.fakeLibraries.RemoveExport("Kernel32.DLL", "Process32Next");
    ScanApps(w.kit, 1);
    EXPECT_TRUE(w.Paths().empty());
    EXPECT_EQ(w.machine.fakeLibraries.OpenLoads(), 0);
}

// --- folders and shortcuts -----------------------------------------------------------------

TEST(ScanFolder, StartMenuSubfolderIsWalkedDesktopSubfolderIsNot) {
    AppsMachine m;
    m.Program(kGame);
    m.Program(kHidden);
    m.Link(std::string(kDesktop) + "\\Sub\\hidden.lnk", kHidden);
    m.Link(std::string(kStartMenu) + "\\Programs\\Games\\Deep\\game.lnk", kGame);
    // The last argument decides whether subfolders are walked. With false, the one shortcut in Sub
    // is not reached and the list stays empty.
    ScanFolderForApps(m.machine, kDesktop, kAppDesktop, false);
    EXPECT_TRUE(m.Paths().empty());
    ScanFolderForApps(m.machine, kStartMenu, kAppStartMenu, true);
    EXPECT_EQ(m.Paths(), std::vector<std::string>{kGame});
}

TEST(ScanFolder, DirectoryLinksAreNotFollowed) {
    AppsMachine m;
    m.Program(kGame);
    m.Link(std::string(kStartMenu) + "\\Linked\\game.lnk", kGame);
    // 0x400 is the reparse point attribute, which marks a junction or link. Following one could
    // lead back to a parent folder and repeat the walk.
    m.machine.fakeStorage.SetExtraAttributes(std::string(kStartMenu) + "\\Linked", 0x400);
    ScanFolderForApps(m.machine, kStartMenu, kAppStartMenu, true);
    EXPECT_TRUE(m.Paths().empty());
}

TEST(ScanFolder, WalkStopsEightLevelsDown) {
    AppsMachine m;
    m.Program(kGame);
    m.Program(kWordpad);
    std::string deep = kStartMenu, deeper;
    for (int level = 1; level <= 9; ++level) {
        deep += "\\L" + std::to_string(level);
        // The start folder counts as level 0, so L1 to L8 are walked and the shortcut in L8 is
        // found; the one in L9 is not. The limit bounds the recursion in a very deep tree.
        if (level == 8) m.Link(deep + "\\at8.lnk", kGame);
        if (level == 9) m.Link(deep + "\\at9.lnk", kWordpad);
    }
    ScanFolderForApps(m.machine, kStartMenu, kAppStartMenu, true);
    EXPECT_EQ(m.Paths(), std::vector<std::string>{kGame});
}

TEST(ScanFolder, MissingFolderAddsNothing) {
    AppsMachine m;
    ScanFolderForApps(m.machine, "C:\\Nowhere", kAppDesktop, true);
    EXPECT_TRUE(m.Paths().empty());
    EXPECT_EQ(m.machine.fakeStorage.OpenSearches(), 0);
}

struct ShortcutCase {
    const char* label;
    bool createFails;
    bool getPathFails;
    bool known;  // the link file is one the shell link object can read
    bool resolved;
};

class Shortcut : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(Shortcut, ComIsUninitialisedOnEveryPath) {
    const ShortcutCase& c = GetParam();
    AppsMachine m;
    if (c.known) m.machine.fakeShellLinks.AddLink("C:\\a.lnk", kGame);
    m.machine.fakeShellLinks.createFails = c.createFails;
    m.machine.fakeShellLinks.getPathFails = c.getPathFails;
    // Starts with text in it, so that the failing cases prove the buffer is emptied and not just
    // left alone.
    char target[260] = "x";
    EXPECT_EQ(ResolveShortcut(m.machine, "C:\\a.lnk", target), c.resolved);
    EXPECT_EQ(std::string(target), c.resolved ? kGame : "");
    EXPECT_EQ(m.machine.fakeShellLinks.initializations, 1);
    // Initialisation succeeded in all these cases, so it is undone once even if the object could
    // not be created or gave no path.
    EXPECT_EQ(m.machine.fakeShellLinks.uninitializations, 1);
    EXPECT_EQ(m.machine.fakeShellLinks.OpenObjects(), 0);
}

// A caller's thread in the multithreaded apartment refuses the single-threaded one: the link is
// still read, and COM is not uninitialised under the caller.
TEST(Shortcut, ThreadInAnotherApartmentKeepsItsCom) {
    AppsMachine m;
    m.machine.fakeShellLinks.AddLink("C:\\a.lnk", kGame);
    m.machine.fakeShellLinks.initializeFailure = static_cast<std::int32_t>(0x80010106u);  // RPC_E_CHANGED_MODE
    char target[260] = {};
    EXPECT_TRUE(ResolveShortcut(m.machine, "C:\\a.lnk", target));
    EXPECT_EQ(std::string(target), kGame);
    // A failed initialisation takes no count, so undoing it would take away the one that belongs
    // to the caller.
    EXPECT_EQ(m.machine.fakeShellLinks.uninitializations, 0);
    EXPECT_EQ(m.machine.fakeShellLinks.OpenObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, Shortcut,
                         ::testing::Values(ShortcutCase{"resolved", false, false, true, true},
                                           ShortcutCase{"no_shell_link_object", true, false, true, false},
                                           ShortcutCase{"unreadable_link", false, false, false, false},
                                           ShortcutCase{"no_path", false, true, true, false}),
                         [](const ::testing::TestParamInfo<ShortcutCase>& info) {
                             return std::string(info.param.label);
                         });

// --- the selection and its details -------------------------------------------------------------

TEST(AppDetails, BeforeAnySelection) {
    AppsMachine m;
    // The position in this array is the detail number used throughout: 0 is the path, 8 Running, 9
    // RunFrom. Both arrays hold eleven items and the loop runs to kAppDetailCount, so the three
    // must change together.
    const char* names[] = {"FileName", "FileSize", "Product", "Vendor", "Version", "InternalName",
                           "FileDescription", "LastChanged", "Running", "RunFrom", "LastAccessed"};
    const char* values[] = {"", "0", "", "", "", "", "", "", "0", "Unknown", ""};
    for (int i = 0; i < kAppDetailCount; ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_TRUE(EnumAppDetails(m.machine, i));
        EXPECT_EQ(AppDetailName(m.machine), names[i]);
        EXPECT_EQ(AppDetailValue(m.machine), values[i]);
    }
}

TEST(AppDetails, OfASelectedProgram) {
    World w;
    w.machine.fakeStorage.AddFile(kTray, 123456);
    // The times are creation, last access and last write. The file was written after it was
    // created, so the write time of 2003 is shown as the last change.
    w.machine.fakeStorage.SetFileTimes(kTray, MakeFileTime(2002, 1, 2, 3, 4), MakeFileTime(2004, 6, 1, 9, 30),
                                       MakeFileTime(2003, 3, 5, 13, 7));
    // File times count units of 100 ns, so 36000000000 of them are 3600 seconds: 13:07 is shown as
    // 14:07.
    w.machine.fakeTiming.localOffset = 36000000000LL;  // local time is an hour ahead
    // The table name "040904B0" is the language 0409 and code page 04B0 of the pair at the end,
    // written in hex. The two must agree, because strings are looked up under the name built from
    // the pair.
    w.machine.fakeFileVersionInfo.SetBlock(
        kTray, BuildVersionBlock({{"040904B0",
                                   {{"ProductName", "Tray Tools"},
                                    {"CompanyName", "Example Software"},
                                    {"FileVersion", "2.1.0.7"},
                                    {"InternalName", "TRAY"},
                                    {"FileDescription", "Tray helper"}}}},
                                 {{0x0409, 0x04B0}}));
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    ASSERT_EQ(EnumApps(w.kit, 1, 1), 1);
    const char* values[] = {kTray,       "123456",    "Tray Tools", "Example Software", "2.1.0.7", "TRAY",
                            "Tray helper", "03/05/2003 14:07", "1", "RunKeys" /* not yet: running only */,
                            "06/01/2004 10:30"};
    for (int i = 0; i < kAppDetailCount; ++i) {
        SCOPED_TRACE(i);
        if (i == 9) {
            EXPECT_EQ(w.Detail(i), "Unknown");  // the running-only scan did not see the Run key
            continue;
        }
        EXPECT_EQ(w.Detail(i), values[i]);
    }
    // A program without version information answers empty version strings.
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    // The product name of the tray program selected before must not remain visible.
    EXPECT_EQ(w.Detail(2), "");
    EXPECT_EQ(w.Detail(0), kExplorer);
}

TEST(AppDetails, CopiedFileShowsItsCreationAsTheLastChange) {
    World w;
    // A copy gets a new creation time but keeps its old write time. Here creation in 2004 is later
    // than the write in 2001, so the later of the two is shown.
    w.machine.fakeStorage.SetFileTimes(kExplorer, MakeFileTime(2004, 6, 1, 9, 30), MakeFileTime(2004, 6, 1, 9, 30),
                                       MakeFileTime(2001, 8, 17, 12, 0));
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(w.Detail(7), "06/01/2004 09:30");
}

TEST(AppDetails, TimeThatCannotBeConvertedLeavesItsTextEmpty) {
    World w;
    // The access time is above the range Windows can convert. The other two times are valid, so
    // one bad time must not empty the text of the last change.
    w.machine.fakeStorage.SetFileTimes(kExplorer, MakeFileTime(2001, 1, 1), platform::FileTime{0xFFFFFFFFu, 0xFFFFFFFFu},
                                       MakeFileTime(2003, 3, 5, 14, 7));
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(w.Detail(7), "03/05/2003 14:07");
    EXPECT_EQ(w.Detail(10), "");
}

TEST(AppDetails, DetailNumberOutsideTheTableKeepsTheSelection) {
    AppsMachine m;
    ASSERT_TRUE(EnumAppDetails(m.machine, 10));
    EXPECT_EQ(AppDetailName(m.machine), "LastAccessed");
    // The table has numbers 0 to 10, so 11 is the first one past it. A refusal leaves the chosen
    // detail unchanged.
    EXPECT_FALSE(EnumAppDetails(m.machine, 11));
    EXPECT_FALSE(EnumAppDetails(m.machine, -1));
    EXPECT_EQ(AppDetailName(m.machine), "LastAccessed");
}

TEST(SelectApp, FileThatNoLongerOpensAnswersZeroAndShowsNothingOfTheOldFile) {
    World w;
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(w.Detail(1), "4096");
    w.machine.fakeStorage.DeleteFileA(kTray);
    // The answer is 0, yet the selection has moved: the path is the new one while size and dates
    // are reset. For an index outside the list the same 0 means that nothing changed.
    EXPECT_EQ(SelectApp(w.kit, 1), 0);
    EXPECT_EQ(w.Detail(0), kTray);
    EXPECT_EQ(w.Detail(1), "0");
    EXPECT_EQ(w.Detail(7), "");
    // An index outside the list keeps the selection as it was.
    EXPECT_EQ(SelectApp(w.kit, 0), 1);
    EXPECT_EQ(SelectApp(w.kit, 2), 0);
    EXPECT_EQ(w.Detail(0), kExplorer);
    EXPECT_EQ(w.Detail(1), "4096");
}

TEST(SelectApp, RescanKeepsTheSelectedDetail) {
    World w;
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    // The chosen detail is kept apart from the selected program, so the rescan below replaces the
    // program and leaves detail 8 chosen.
    ASSERT_TRUE(EnumAppDetails(w.machine, 8));
    ASSERT_EQ(EnumApps(w.kit, 0, 1), 1);
    EXPECT_EQ(AppDetailName(w.machine), "Running");
}

// --- the one-line lists --------------------------------------------------------------------

TEST(InstalledApps, DisplayNamesInKeyOrder) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> entries;  // subkey, DisplayName ("-": none)
        // Null stands for the longest accepted name, 126 characters. A name of 127 is left out
        // entirely, not cut, and the names around it are joined with a single separator.
        const char* list;
    } cases[] = {
        {"one", {{"Alpha", "Alpha"}}, "Alpha"},
        {"three", {{"A", "Alpha"}, {"B", "Beta"}, {"C", "Gamma"}}, "Alpha; Beta; Gamma"},
        {"without name, empty or too long",
         {{"A", "Alpha"}, {"B", "-"}, {"C", ""}, {"D", std::string(127, 'x')}, {"E", "Gamma"}},
         "Alpha; Gamma"},
        {"longest name", {{"A", std::string(126, 'y')}}, nullptr},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppsMachine m;
        m.machine.fakeRegistry.CreateKey(kUninstallKey);
        for (const auto& [key, name] : c.entries) {
            const std::string path = std::string(kUninstallKey) + "\\" + key;
            m.machine.fakeRegistry.CreateKey(path);
            if (name != "-") m.machine.fakeRegistry.SetString(path, "DisplayName", name);
        }
        EXPECT_EQ(InstalledApps(m.machine), c.list ? c.list : std::string(126, 'y'));
        EXPECT_EQ(m.machine.fakeRegistry.OpenKeys(), 0);
    }
    // Without the Uninstall key the answer is the same empty text as for a key with no subkeys.
    AppsMachine none;
    EXPECT_EQ(InstalledApps(none.machine), "");
}

TEST(RunningApps, TitlesEachFollowedBySeparator) {
    struct Case {
        const char* label;
        std::vector<std::string> titles;
        // Null stands for the cut title: of 120 characters 99 remain, followed by the separator.
        // Characters that cannot be printed become blanks one for one, so a line break of two
        // characters leaves two blanks.
        const char* list;
    } cases[] = {
        {"one", {"Untitled - Notepad"}, "Untitled - Notepad; "},
        {"untitled skipped", {"Program Manager", "", "Untitled - Notepad"}, "Program Manager; Untitled - Notepad; "},
        {"tab and line break", {"a\tb\r\nc"}, "a b  c; "},
        {"outside the C locale", {"Caf\xE9 \x7F"}, "Caf   ; "},
        {"long title cut", {std::string(120, 't')}, nullptr},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppsMachine m;
        m.machine.fakeTopWindows.titles = c.titles;
        EXPECT_EQ(RunningApps(m.machine), c.list ? c.list : std::string(99, 't') + "; ");
    }
}

TEST(Lists, EachCallHandsOverAStringOfItsOwn) {
    AppsMachine m;
    m.machine.fakeTopWindows.titles = {"One"};
    std::string first = RunningApps(m.machine);
    m.machine.fakeTopWindows.titles = {"Two"};
    const std::string second = RunningApps(m.machine);
    // Checked after the second call on purpose: if both calls shared one buffer, the first text
    // would have become "Two; " by now.
    EXPECT_EQ(first, "One; ");
    EXPECT_EQ(second, "Two; ");
}

}  // namespace
}  // namespace fnd
