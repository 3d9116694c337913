// The applications that can start on the machine. A scan gathers program files from the
// running processes, the Run keys, WIN.INI, the Startup folder, the file types' open commands,
// the App Paths key and the shortcuts on the Desktop and in the Start Menu; a file found by
// several sources is one entry carrying all their flags. One entry at a time is selected and
// its details (size, dates, version strings, where it starts from) are read one by one.
//
// The list and the selection belong to the process (shared by every sys object); how far a
// scan goes is each object's own setting. Objects in several apartments may call at once: every
// operation below runs whole under the inventory's lock, so a scan and a selection are seen
// finished or not at all, and each answer is a copy made under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/probe_kit.h"
#include "platform/machine.h"

namespace fnd {

// Where an entry was found.
constexpr std::uint16_t kAppRunning = 0x8000;
constexpr std::uint16_t kAppStartup = 0x0400;
constexpr std::uint16_t kAppWinIni = 0x0200;
constexpr std::uint16_t kAppRunKeys = 0x0100;
constexpr std::uint16_t kAppDesktop = 0x0008;
constexpr std::uint16_t kAppStartMenu = 0x0004;
constexpr std::uint16_t kAppAppPaths = 0x0002;
constexpr std::uint16_t kAppClasses = 0x0001;

// The most entries the list holds, and the longest path stored.
constexpr std::size_t kMaxAppEntries = 1024;
constexpr std::size_t kAppPathLength = 259;
// Details 0 to 10.
constexpr int kAppDetailCount = 11;
// The deepest a Start Menu walk goes below its folder.
constexpr int kMaxAppFolderDepth = 8;

struct AppEntry {
    std::string path;
    std::uint16_t flags = 0;
};

// The process-wide list and selection.
struct AppInventory {
    std::vector<AppEntry> entries;
    // The selection.
    std::string path;
    std::uint16_t flags = 0;
    std::uint32_t size = 0;
    std::string lastChanged;
    std::string lastAccessed;
    std::vector<std::uint8_t> versionBlock;  // empty: none
    int detail = 0;
};

// The list itself (for a caller that holds AppsLock or is alone in the process).
AppInventory& Apps(platform::Machine& machine);
platform::CriticalSection& AppsLock(platform::Machine& machine);

// A sys object's own setting: 1 lists only running programs, 2 adds the Run keys and WIN.INI,
// 3 the Startup folder; any other value every source.
struct AppScanSettings {
    std::int32_t runningAppsOnly = 0;
};

// Rebuilds the list from the sources, as far as `runningAppsOnly` says.
void ScanApps(ProbeKit& kit, std::int32_t runningAppsOnly);

// Makes a command line a file path (environment references expanded, a quoted path taken
// alone, the text cut after the first ".exe" followed by a space) and adds it with `flag`, or
// merges the flag into an entry whose path differs at most in ASCII case. A new entry needs
// room in the list and a file that opens and has a size. The entry's index, or -1.
int AddApp(platform::Machine& machine, const char* command, std::uint16_t flag);

// Adds the programs (".exe" files and shortcuts to them) in `folder`, and in its subfolders
// when `subfolders` is set (never through a directory link, and at most kMaxAppFolderDepth
// levels down).
void ScanFolderForApps(platform::Machine& machine, const std::string& folder, std::uint16_t flag, bool subfolders);

// The target of a shortcut file into `target` (260 bytes); true when the link gave one. COM is
// initialised for the call and uninitialised again whenever the initialisation succeeded.
bool ResolveShortcut(platform::Machine& machine, const char* link, char* target);

// Makes entry `index` the selection and reads its file: 1, or 0 for an index outside the list
// or a file that no longer opens.
int SelectApp(ProbeKit& kit, int index);

// enumApps: selects `index`, scanning first when `index` is 0 or the list is empty.
int EnumApps(ProbeKit& kit, int index, std::int32_t runningAppsOnly);

// enumAppDetails: selects detail `index` when it is 0 to 10 (true), else keeps the selection.
bool EnumAppDetails(platform::Machine& machine, int index);
std::string AppDetailName(platform::Machine& machine);
std::string AppDetailValue(platform::Machine& machine);

// The display names of the uninstall entries, "; " between them.
std::string InstalledApps(platform::Machine& machine);
// The titles of the top-level windows, each followed by "; ", unprintable characters as spaces.
std::string RunningApps(platform::Machine& machine);

}  // namespace fnd
