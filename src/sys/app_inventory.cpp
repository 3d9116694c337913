#include "sys/app_inventory.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "frame/helper_processes.h"
#include "frame/registry.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/libraries.h"
#include "platform/process_list.h"
#include "platform/process_threads.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/shell_links.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "platform/timing.h"
#include "platform/top_windows.h"
#include "sys/name_list.h"
#include "sys/version_info.h"

namespace fnd {
namespace {

// The closing backslash is needed: AddRunKeys appends the key name directly.
constexpr const char* kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion\\";
constexpr const char* kRunKeys[] = {"Run", "RunOnce", "RunOnceEx", "RunServices", "RunServicesOnce"};
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const char* kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kOpenCommand = "\\shell\\open\\command";
constexpr const char* kWinIni = "win.ini";

// Text buffers of the scan: command lines, registry names and data, paths.
constexpr std::uint32_t kTextSize = 260;
// Counted in bytes, not ids: 1024 bytes hold 256 process ids of four bytes.
constexpr std::uint32_t kFirstProcessBuffer = 1024;
constexpr std::uint32_t kDisplayNameSize = 128;
constexpr int kTitleSize = 100;
constexpr std::uint32_t kVersionValueSize = 512;
// The value GetFileSize gives on failure; AddApp refuses a file that reports it.
constexpr std::uint32_t kNoFileSize = 0xFFFFFFFFu;
// FILE_ATTRIBUTE_REPARSE_POINT: a directory link (junction or symbolic link).
constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;

// Where an entry starts from, tested in this order.
struct RunFrom {
    std::uint16_t flag;
    const char* text;
};
// The first matching flag wins, so a file found both in the Run keys and on the desktop answers
// "RunKeys". kAppRunning has no row: an entry known only as a process answers "Unknown".
constexpr RunFrom kRunFrom[] = {
    {kAppStartup, "Startup"}, {kAppWinIni, "WinIni"},       {kAppRunKeys, "RunKeys"}, {kAppDesktop, "Desktop"},
    {kAppStartMenu, "StartMenu"}, {kAppAppPaths, "AppPaths"}, {kAppClasses, "Classes"},
};

// The position is the detail number. This table, kDetailVersionStrings and the case labels in
// AppDetailValue must keep the same numbering.
constexpr const char* kDetailNames[kAppDetailCount] = {
    "FileName", "FileSize", "Product", "Vendor", "Version", "InternalName",
    "FileDescription", "LastChanged", "Running", "RunFrom", "LastAccessed",
};
// The version string behind details 2 to 6.
constexpr const char* kDetailVersionStrings[kAppDetailCount] = {
    nullptr, nullptr, "ProductName", "CompanyName", "FileVersion", "InternalName", "FileDescription",
    nullptr, nullptr, nullptr, nullptr,
};

// Folds A to Z only, whatever the locale; bytes above 0x7F are compared as they stand.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The extension of a path: from its last ".", or empty.
std::string Extension(const std::string& path) {
    // The dot is sought in the whole path, folders included: "C:\my.dir\tool" gives ".dir\tool",
    // which matches neither ".exe" nor ".lnk" and so does no harm to the callers' tests.
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string Cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

// The file path a command line names.
std::string CommandPath(const std::string& command) {
    // A quoted command ends at the second quote, so blanks inside the path survive and arguments
    // after it fall away. Without a closing quote the rest of the line is taken.
    if (!command.empty() && command[0] == '"') {
        const std::size_t close = command.find('"', 1);
        // The text starts at index 1, hence one less than the quote's position: in "C:\a.exe" with
        // its quotes the closing one is at 9, giving 8 characters.
        return command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    // An unquoted command is cut at the first blank that directly follows ".exe", not at the first
    // blank: "C:\My Apps\a.exe /q" passes the blank at 5 and is cut at 16. Starting at 4 keeps i -
    // 4 from going below zero.
    if (command.size() > 4)
        for (std::size_t i = 4; i < command.size(); ++i)
            if (command[i] == ' ' && SameIgnoringAsciiCase(command.substr(i - 4, 4), ".exe")) return command.substr(0, i);
    return command;
}

// Falls back to the text as given when there is no environment, the expansion fails or the result
// does not fit. The needed length counts the terminating null, so exactly 260 still fits.
std::string ExpandReferences(platform::Machine& machine, const char* text) {
    if (!machine.environment) return text;
    char expanded[kTextSize] = {};
    const std::uint32_t needed = machine.environment->ExpandEnvironmentStringsA(text, expanded, sizeof expanded);
    if (needed == 0 || needed > sizeof expanded) return text;
    expanded[sizeof expanded - 1] = '\0';
    return expanded;
}

// The size of a file opened for reading; false when it does not open.
bool FileSize(platform::Storage& storage, const std::string& path, std::uint32_t* size) {
    // Opening the file is also the test that it exists. A true result does not vouch for the size,
    // which can still be kNoFileSize; the caller checks that.
    const platform::Handle file = storage.CreateFileA(path.c_str(), platform::kFileGenericRead,
                                                      platform::kFileShareReadMode, platform::kFileOpenExisting,
                                                      platform::kFileAttributeNormal);
    if (!file) return false;
    *size = storage.GetFileSize(file, nullptr);
    storage.CloseHandle(file);
    return true;
}

// A UTC file time as local "MM/DD/YYYY HH:MM"; empty when it cannot be converted.
std::string DateText(platform::Timing& timing, const platform::FileTime& utc) {
    platform::FileTime local;
    platform::SystemTime parts;
    // The shift to local time comes first, so the parts split off afterwards are already local and
    // a day or year boundary is carried correctly.
    if (!timing.FileTimeToLocalFileTime(utc, &local) || !timing.FileTimeToSystemTime(local, &parts)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d", parts.wMonth, parts.wDay, parts.wYear, parts.wHour,
                  parts.wMinute);
    return text;
}

bool Later(const platform::FileTime& a, const platform::FileTime& b) {
    // The halves are joined to 64 bits so that the high part decides first: high 1, low 0 is later
    // than high 0, low 0xFFFFFFFF.
    const std::uint64_t x = (std::uint64_t{a.dwHighDateTime} << 32) | a.dwLowDateTime;
    const std::uint64_t y = (std::uint64_t{b.dwHighDateTime} << 32) | b.dwLowDateTime;
    return x > y;
}

// --- sources ---------------------------------------------------------------------------------

void AddProcessesNt(platform::Machine& machine) {
    platform::Libraries* libraries = machine.libraries;
    platform::ProcessList* processes = machine.processList;
    if (!libraries || !processes) return;
    const platform::Handle psapi = libraries->LoadLibraryA(platform::kPsapiLibrary);
    const platform::Handle vdmdbg = libraries->LoadLibraryA(platform::kVdmdbgLibrary);
    if (psapi && vdmdbg) {
        const platform::ProcAddress enumProcesses = libraries->GetProcAddress(psapi, "EnumProcesses");
        const platform::ProcAddress enumModules = libraries->GetProcAddress(psapi, "EnumProcessModules");
        const platform::ProcAddress moduleName = libraries->GetProcAddress(psapi, "GetModuleFileNameExA");
        // The 16-bit task walk is resolved with the rest: a system without it lists nothing.
        const platform::ProcAddress wowTasks = libraries->GetProcAddress(vdmdbg, "VDMEnumTaskWOWEx");
        if (enumProcesses && enumModules && moduleName && wowTasks) {
            std::vector<std::uint32_t> ids;
            std::uint32_t bytes = kFirstProcessBuffer, returned = 0;
            bool listed = false;
            // The component's own firmware reader, started by another object meanwhile, is no
            // program of this PC's: the ids are taken while no reader can start unnoted.
            std::set<std::uint32_t> helpers;
            {
                platform::CriticalSectionGuard helperGuard(HelperProcessesLock(machine));
                helpers = RunningHelpers(machine).running;
                for (;;) {
                    ids.assign(bytes / sizeof(std::uint32_t), 0);
                    if (!processes->EnumProcesses(enumProcesses, ids.data(), bytes, &returned)) break;
                    if (returned != bytes) {
                        listed = true;
                        break;
                    }
                    bytes *= 2;
                }
            }
            const std::size_t count = listed ? returned / sizeof(std::uint32_t) : 0;
            for (std::size_t i = 0; i < count && i < ids.size(); ++i) {
                if (helpers.count(ids[i]) != 0) continue;
                char name[kTextSize] = {};
                const platform::Handle process =
                    processes->OpenProcess(platform::kProcessQueryInformation | platform::kProcessVmRead, ids[i]);
                if (process) {
                    platform::Handle module = 0;
                    std::uint32_t needed = 0;
                    if (processes->EnumProcessModules(enumModules, process, &module, sizeof(std::uint32_t), &needed) &&
                        processes->GetModuleFileNameExA(moduleName, process, module, name, sizeof name) == 0)
                        name[0] = '\0';
                    name[sizeof name - 1] = '\0';
                    processes->CloseHandle(process);
                }
                AddApp(machine, name, kAppRunning);
            }
        }
    }
    if (vdmdbg) libraries->FreeLibrary(vdmdbg);
    if (psapi) libraries->FreeLibrary(psapi);
}

// Lists processes from a Toolhelp snapshot. No process has to be opened here: the entry's own
// szExeFile goes to AddApp as the path.
void AddProcesses95(platform::Machine& machine) {
    platform::Libraries* libraries = machine.libraries;
    platform::ProcessList* processes = machine.processList;
    if (!libraries || !processes) return;
    const platform::Handle kernel = libraries->LoadLibraryA(platform::kToolhelpLibrary);
    if (!kernel) return;
    const platform::ProcAddress snapshotProc = libraries->GetProcAddress(kernel, "CreateToolhelp32Snapshot");
    const platform::ProcAddress first = libraries->GetProcAddress(kernel, "Process32First");
    const platform::ProcAddress next = libraries->GetProcAddress(kernel, "Process32Next");
    if (snapshotProc && first && next) {
        const platform::Handle snapshot =
            processes->CreateToolhelp32Snapshot(snapshotProc, platform::kTh32csSnapProcess, 0);
        if (snapshot) {
            platform::ProcessEntry entry;
            for (bool more = processes->Process32First(first, snapshot, &entry); more;
                 more = processes->Process32Next(next, snapshot, &entry)) {
                entry.szExeFile[sizeof entry.szExeFile - 1] = '\0';
                AddApp(machine, entry.szExeFile, kAppRunning);
                // Each step starts from a fresh entry, so nothing of the previous process remains
                // in it.
                entry = platform::ProcessEntry{};
            }
            processes->CloseHandle(snapshot);
        }
    }
    libraries->FreeLibrary(kernel);
}

// Adds the command of each value under the five Run keys of the local machine.
void AddRunKeys(platform::Machine& machine) {
    platform::Registry& registry = *machine.registry;
    for (const char* name : kRunKeys) {
        const std::string subkey = std::string(kCurrentVersion) + name;
        RegKey key(machine);
        // A key that is missing or cannot be opened is passed over; the remaining ones are still
        // read.
        if (!key.Open(platform::kHkeyLocalMachine, subkey.c_str())) continue;
        for (std::uint32_t index = 0;; ++index) {
            char valueName[kTextSize] = {};
            std::uint8_t data[kTextSize + 1] = {};
            // Both sizes are read and overwritten by RegEnumValueA, so they must be set again for
            // each value.
            std::uint32_t nameChars = kTextSize, dataSize = kTextSize, type = 0;
            if (registry.RegEnumValueA(key.handle(), index, valueName, &nameChars, &type, data, &dataSize) !=
                platform::kErrorSuccess)
                break;
            // Registry data need not end in a null. The buffer has one byte more than was offered,
            // so even 260 bytes of data are terminated, at data[260].
            data[dataSize < kTextSize ? dataSize : kTextSize] = 0;
            AddApp(machine, reinterpret_cast<const char*>(data), kAppRunKeys);
        }
    }
}

// Adds the programs named by one entry of the [windows] section in win.ini; a missing entry reads
// as an empty line and adds nothing.
void AddWinIniLine(platform::Machine& machine, const char* entry) {
    if (!machine.profile) return;
    char line[kTextSize] = {};
    machine.profile->GetPrivateProfileStringA("windows", entry, "", line, sizeof line, kWinIni);
    line[sizeof line - 1] = '\0';
    const std::string text = line;
    std::size_t start = 0;
    for (;;) {
        // Pieces are parted by semicolons, and an empty piece ends the walk: "a.exe;b.exe;;c.exe"
        // adds the first two and stops.
        const std::size_t end = text.find(';', start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.empty()) break;
        AddApp(machine, piece.c_str(), kAppWinIni);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Each subkey of `root`\`subkey` in index order, with the default value of its `below` key:
// the texts found, in that order. Registry reads only.
struct DefaultValues {
    platform::Machine* machine;
    platform::Handle root;
    const char* subkey;
    const char* below;
    std::vector<std::string> found;

    void Read() {
        RegKey parent(*machine);
        if (!parent.Open(root, subkey)) return;
        for (std::uint32_t index = 0;; ++index) {
            char name[kTextSize] = {};
            std::uint32_t chars = sizeof name;
            if (machine->registry->RegEnumKeyExA(parent.handle(), index, name, &chars) != platform::kErrorSuccess) break;
            name[sizeof name - 1] = '\0';
            const std::string child = std::string(name) + below;
            RegKey key(*machine);
            if (!key.Open(parent.handle(), child.c_str())) continue;
            char command[kTextSize] = {};
            if (key.GetString(nullptr, command, sizeof command, nullptr)) found.push_back(command);
        }
    }
    static std::uint32_t Routine(void* self) {
        static_cast<DefaultValues*>(self)->Read();
        return 0;
    }
    void Add(std::uint16_t flag) {
        for (const std::string& command : found) AddApp(*machine, command.c_str(), flag);
    }
};

void AddDefaultValues(platform::Machine& machine, platform::Handle root, const char* subkey, const char* below,
                      std::uint16_t flag) {
    DefaultValues values{&machine, root, subkey, below, {}};
    values.Read();
    values.Add(flag);
}

// Adds the .exe files of a folder, following shortcuts to their targets, and calls itself for real
// subfolders when asked. One search handle stays open per level, and kMaxAppFolderDepth bounds how
// many.
void ScanFolder(platform::Machine& machine, const std::string& folder, std::uint16_t flag, bool subfolders,
                int depth) {
    platform::Storage* storage = machine.storage;
    if (!storage) return;
    const std::string pattern = folder + "\\*.*";
    platform::FindData found;
    const platform::Handle search = storage->FindFirstFileA(pattern.c_str(), &found);
    if (!search) return;
    do {
        found.cFileName[sizeof found.cFileName - 1] = '\0';
        // Keeps "." and ".." from being walked, which would recurse into the same folder or its
        // parent; other names with a leading dot are passed over too. In this do-while, continue
        // still runs FindNextFileA, so the search advances.
        if (found.cFileName[0] == '.') continue;
        std::string path = Cut(folder + "\\" + found.cFileName, kAppPathLength);
        if (subfolders && (found.dwFileAttributes & platform::kFileAttributeDirectory)) {
            // A directory link can lead back up the tree: the walk stays on real folders.
            if (!(found.dwFileAttributes & kFileAttributeReparsePoint) && depth < kMaxAppFolderDepth)
                ScanFolder(machine, path, flag, subfolders, depth + 1);
            continue;
        }
        std::string extension = Extension(path);
        if (SameIgnoringAsciiCase(extension, ".lnk")) {
            char target[kTextSize] = {};
            // A shortcut that cannot be resolved is dropped.
            if (!ResolveShortcut(machine, path.c_str(), target)) continue;
            // From here the target stands in for the shortcut, so a link to a document fails the
            // .exe test below.
            path = Cut(target, kAppPathLength);
            extension = Extension(path);
        }
        if (SameIgnoringAsciiCase(extension, ".exe")) AddApp(machine, path.c_str(), flag);
    } while (storage->FindNextFileA(search, &found));
    storage->FindClose(search);
}

// The result of the read is not looked at: the buffer starts out empty, and ScanApps takes an
// empty name as no folder.
std::string ShellFolder(platform::Machine& machine, const char* name) {
    char folder[kTextSize] = {};
    RegGetString(machine, platform::kHkeyCurrentUser, kShellFolders, name, folder, sizeof folder, nullptr);
    return folder;
}

}  // namespace

// Returns a reference to the shared state, so changes made through it are seen by later calls.
AppInventory& Apps(platform::Machine& machine) { return machine.Shared<AppInventory>(); }

platform::CriticalSection& AppsLock(platform::Machine& machine) { return machine.SharedLock<AppInventory>(); }

int AddApp(platform::Machine& machine, const char* command, std::uint16_t flag) {
    if (!command) return -1;
    const std::string path = Cut(CommandPath(ExpandReferences(machine, command)), kAppPathLength);
    platform::CriticalSectionGuard guard(AppsLock(machine));
    AppInventory& apps = Apps(machine);
    for (std::size_t i = 0; i < apps.entries.size(); ++i)
        if (SameIgnoringAsciiCase(apps.entries[i].path, path)) {
            apps.entries[i].flags = static_cast<std::uint16_t>(apps.entries[i].flags | flag);
            return static_cast<int>(i);
        }
    if (apps.entries.size() >= kMaxAppEntries || !machine.storage) return -1;
    std::uint32_t size = 0;
    if (!FileSize(*machine.storage, path, &size) || size == 0 || size == kNoFileSize) return -1;
    apps.entries.push_back(AppEntry{path, flag});
    return static_cast<int>(apps.entries.size() - 1);
}

// The target buffer must hold kTextSize characters, as GetPath is told that size and the last one
// is overwritten. It is empty whenever false is returned.
bool ResolveShortcut(platform::Machine& machine, const char* link, char* target) {
    target[0] = '\0';
    platform::ShellLinks* shell = machine.shellLinks;
    if (!shell || !link) return false;
    // A thread already in another apartment refuses: COM stays as its owner set it up, and
    // only a successful initialisation (S_OK or S_FALSE) is undone.
    const bool initialised = shell->CoInitialize() >= 0;
    bool resolved = false;
    platform::Handle object = 0, persist = 0;
    if (shell->CreateShellLink(&object) >= 0 && object) {
        if (shell->QueryPersistFile(object, &persist) >= 0 && persist) {
            // The shortcut's file interface takes its name in UTF-16, so the ANSI path is
            // converted and held to 259 characters, leaving room for a null.
            std::u16string wide = machine.text ? machine.text->AnsiToWide(link) : std::u16string();
            if (wide.size() > kTextSize - 1) wide.resize(kTextSize - 1);
            if (shell->Load(persist, wide, platform::kStgmRead) >= 0) {
                // The raw path may still hold environment references, which AddApp expands later.
                // Success can come with an empty target; ScanFolder then finds no extension and
                // drops it.
                resolved = shell->GetPath(object, target, static_cast<int>(kTextSize), platform::kSlgpRawPath) >= 0;
                target[kTextSize - 1] = '\0';
                if (!resolved) target[0] = '\0';
            }
            shell->Release(persist);
        }
        // Both interfaces are released before CoUninitialize, since COM objects must not be used
        // after it.
        shell->Release(object);
    }
    if (initialised) shell->CoUninitialize();
    return resolved;
}

void ScanFolderForApps(platform::Machine& machine, const std::string& folder, std::uint16_t flag, bool subfolders) {
    ScanFolder(machine, folder, flag, subfolders, 0);
}

void ScanApps(ProbeKit& kit, std::int32_t runningAppsOnly) {
    platform::Machine& machine = kit.machine();
    platform::CriticalSectionGuard guard(AppsLock(machine));
    AppInventory& apps = Apps(machine);
    // The list and the selected file go; the selected detail stays.
    const int detail = apps.detail;
    apps = AppInventory{};
    apps.detail = detail;

    // The file types' open commands are the longest walk of a whole scan: where the machine
    // takes calls from several threads, a worker reads them while the running programs, the Run
    // keys and the Startup folder are listed, and they are added in their place all the same.
    const bool whole = runningAppsOnly < 1 || runningAppsOnly > 3;
    DefaultValues classes{&machine, platform::kHkeyClassesRoot, nullptr, kOpenCommand, {}};
    platform::ProcessThreads* threads = machine.processThreads;
    const platform::Handle worker = whole && machine.callsFromManyThreads && threads
                                        ? threads->CreateThread(DefaultValues::Routine, &classes)
                                        : 0;
    // Every way out waits for the worker: it reads into `classes`.
    struct Join {
        platform::ProcessThreads* threads;
        platform::Handle worker;
        ~Join() { Wait(); }
        void Wait() {
            if (!worker) return;
            threads->WaitForSingleObject(worker, platform::kInfinite);
            threads->CloseHandle(worker);
            worker = 0;
        }
    } join{threads, worker};

    if (kit.DetectOs())
        AddProcessesNt(machine);
    else
        AddProcesses95(machine);
    if (runningAppsOnly == 1) return;

    AddRunKeys(machine);
    AddWinIniLine(machine, "load");
    AddWinIniLine(machine, "run");
    if (runningAppsOnly == 2) return;

    const std::string startup = ShellFolder(machine, "Startup");
    if (!startup.empty()) ScanFolderForApps(machine, startup, kAppStartup, false);
    if (runningAppsOnly == 3) return;

    if (worker) {
        join.Wait();
    } else {
        classes.Read();
    }
    classes.Add(kAppClasses);
    AddDefaultValues(machine, platform::kHkeyLocalMachine, kAppPaths, "", kAppAppPaths);

    RegKey shellFolders(machine);
    if (!shellFolders.Open(platform::kHkeyCurrentUser, kShellFolders)) return;
    char folder[kTextSize] = {};
    if (shellFolders.GetString("Desktop", folder, sizeof folder, nullptr))
        ScanFolderForApps(machine, folder, kAppDesktop, false);
    if (shellFolders.GetString("Start Menu", folder, sizeof folder, nullptr))
        ScanFolderForApps(machine, folder, kAppStartMenu, true);
}

int SelectApp(ProbeKit& kit, int index) {
    platform::Machine& machine = kit.machine();
    platform::CriticalSectionGuard guard(AppsLock(machine));
    AppInventory& apps = Apps(machine);
    apps.versionBlock.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= apps.entries.size()) return 0;
    apps.path = apps.entries[static_cast<std::size_t>(index)].path;
    apps.flags = apps.entries[static_cast<std::size_t>(index)].flags;
    // What was read of the file selected before is not this file's.
    apps.size = 0;
    apps.lastChanged.clear();
    apps.lastAccessed.clear();

    platform::Storage& storage = *machine.storage;
    const platform::Handle file = storage.CreateFileA(apps.path.c_str(), platform::kFileGenericRead,
                                                      platform::kFileShareReadMode, platform::kFileOpenExisting,
                                                      platform::kFileAttributeNormal);
    if (!file) return 0;
    platform::FileTime creation, lastAccess, lastWrite;
    const bool times = storage.GetFileTime(file, &creation, &lastAccess, &lastWrite);
    apps.size = storage.GetFileSize(file, nullptr);
    storage.CloseHandle(file);

    if (times) {
        // A copied file keeps its last-write time and gets a new creation time: the copy is
        // the later change.
        if (Later(creation, lastWrite)) lastWrite = creation;
        apps.lastChanged = DateText(*machine.timing, lastWrite);
        apps.lastAccessed = DateText(*machine.timing, lastAccess);
    }
    if (ReadVersionBlock(machine, apps.path.c_str(), &apps.versionBlock) != VersionBlockRead::kRead)
        apps.versionBlock.clear();
    return 1;
}

int EnumApps(ProbeKit& kit, int index, std::int32_t runningAppsOnly) {
    // The scan and the selection as one step: no other call sees the list half built.
    platform::CriticalSectionGuard guard(AppsLock(kit.machine()));
    if (Apps(kit.machine()).entries.empty() || index == 0) ScanApps(kit, runningAppsOnly);
    return SelectApp(kit, index);
}

bool EnumAppDetails(platform::Machine& machine, int index) {
    if (index < 0 || index >= kAppDetailCount) return false;
    platform::CriticalSectionGuard guard(AppsLock(machine));
    Apps(machine).detail = index;
    return true;
}

std::string AppDetailName(platform::Machine& machine) {
    platform::CriticalSectionGuard guard(AppsLock(machine));
    const int detail = Apps(machine).detail;
    return detail >= 0 && detail < kAppDetailCount ? kDetailNames[detail] : "";
}

std::string AppDetailValue(platform::Machine& machine) {
    platform::CriticalSectionGuard guard(AppsLock(machine));
    AppInventory& apps = Apps(machine);
    switch (apps.detail) {
    case 0:
        return apps.path;
    case 1:
        return std::to_string(static_cast<std::int32_t>(apps.size));
    case 7:
        return apps.lastChanged;
    case 8:
        return (apps.flags & kAppRunning) ? "1" : "0";
    case 9:
        for (const RunFrom& from : kRunFrom)
            if (apps.flags & from.flag) return from.text;
        return "Unknown";
    case 10:
        return apps.lastAccessed;
    default:
        break;
    }
    if (apps.detail < 0 || apps.detail >= kAppDetailCount || !kDetailVersionStrings[apps.detail]) return {};
    char value[kVersionValueSize] = {};
    GetVersionString(machine, apps.versionBlock.empty() ? nullptr : apps.versionBlock.data(),
                     kDetailVersionStrings[apps.detail], value, sizeof value);
    return value;
}

// Lists the DisplayName of each Uninstall subkey; those without one, or with an empty one, are
// left out.
std::string InstalledApps(platform::Machine& machine) {
    RegKey uninstall(machine);
    if (!uninstall.Open(platform::kHkeyLocalMachine, kUninstall)) return {};
    NameList list;
    uninstall.ForEachSubkey([&](platform::Handle key, const char* name) {
        RegKey entry(machine);
        if (entry.Open(key, name)) {
            char displayName[kDisplayNameSize] = {};
            if (entry.GetString("DisplayName", displayName, sizeof displayName, nullptr) && displayName[0])
                list.Add(displayName);
        }
        return 0;
    });
    return list.Take();
}

// Works from the titles of top-level windows, not from processes, so a program without a titled
// window does not appear.
std::string RunningApps(platform::Machine& machine) {
    platform::TopWindows* windows = machine.topWindows;
    if (!windows) return {};
    // The callback captures nothing, so what it needs travels as a pointer to this local, which is
    // still alive because EnumWindows returns only after its last callback.
    struct Walk {
        platform::TopWindows* windows;
        NameList list;
    } walk{windows, NameList()};
    windows->EnumWindows(
        [](platform::Handle window, std::intptr_t context) -> int {
            Walk& w = *reinterpret_cast<Walk*>(context);
            char title[kTitleSize] = {};
            const int length = w.windows->GetWindowTextA(window, title, sizeof title);
            // Untitled windows are skipped; returning 1 keeps the enumeration going, where 0 would
            // end it.
            if (length <= 0 || !title[0]) return 1;
            title[sizeof title - 1] = '\0';
            for (char* c = title; *c; ++c) {
                // The unsigned copy matters where char is signed: 0xDC would otherwise be
                // negative. Bytes outside 0x20 to 0x7E become blanks, so the title keeps its
                // length.
                const unsigned char u = static_cast<unsigned char>(*c);
                if (u < 0x20 || u > 0x7E) *c = ' ';
            }
            w.list.AddFollowed(title);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&walk));
    return walk.list.Take();
}

}  // namespace fnd
