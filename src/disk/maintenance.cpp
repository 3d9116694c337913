/*
 * Answers questions about a drive's upkeep from registry values read through the ProbeKit and from
 * file sizes summed by directory searches. The functions share no state. LastScan and LastOpt
 * differ only in the keys they pass to LastRecord; RecycleMaxPct takes its figures from separate
 * registry values or, when DetectOs returns zero, from one binary record that PurgeInfoPercent
 * decodes. The cache and temporary-folder totals both come from the recursive FolderSizeKB.
 */
#include "disk/maintenance.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "frame/dates.h"
#include "platform/paths.h"
#include "platform/storage.h"

namespace fnd::disk {
namespace {

constexpr const char* kLastCheckKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\LastCheck";
constexpr const char* kLastOptimizeKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\LastOptimize";
constexpr const char* kDiskDoctorKey =
    "HKLM\\Software\\Symantec\\Norton Utilities\\Norton Disk Doctor\\LastRun\\Drive %c";
constexpr const char* kSpeedDiskKey = "HKLM\\Software\\Symantec\\Norton Utilities\\Norton Speed Disk\\LastRun\\Drive %c";
constexpr const char* kBitBucketKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket";
constexpr const char* kShellFoldersKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kCacheContentUser =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content";
constexpr const char* kCacheContentMachine =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content";

constexpr std::uint32_t kPathLimit = 260;  // MAX_PATH, terminator included
constexpr std::uint32_t kPurgeInfoSize = 72;

// One file's size in KB as the bin and folder sums count it (32-bit, wrapping).
std::uint32_t FileKB(const platform::FindData& data) {
    // One unit of the high part is 4 GB, that is 4194304 KB. The low part is rounded up: 1 byte
    // counts as 1 KB, 1025 bytes as 2, an empty file as 0.
    return data.nFileSizeHigh * 4194304u + (data.nFileSizeLow + 1023u) / 1024u;
}

std::uint16_t Read16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t Read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// The later of the Windows record and the third-party record; the Windows one when equal.
double LastRecord(ProbeKit& kit, char letter, const char* windowsKey, const char* toolKeyFormat) {
    if (kit.DetectOs()) return 0.0;
    // The Windows record is a value named by the bare letter; the other tool has the letter in its
    // key path and a fixed value name.
    const char name[2] = {letter, '\0'};
    platform::SystemTime windows, tool;
    const bool haveWindows = kit.ReadRegPathLength(windowsKey, name, &windows, sizeof windows) != 0;
    char toolKey[300];
    std::snprintf(toolKey, sizeof toolKey, toolKeyFormat, letter);
    const bool haveTool = kit.ReadRegPathLength(toolKey, "SystemTime", &tool, sizeof tool) != 0;
    if (!haveWindows && !haveTool) return 0.0;
    const platform::SystemTime* chosen = haveWindows ? &windows : &tool;
    if (haveWindows && haveTool && CompareSystemTimes(tool, windows) > 0) chosen = &tool;
    return ProbeKit::SystemTimeToDate(*chosen);
}

// "X" + rest, joined with one backslash.
std::string Join(const char* folder, const char* name) {
    std::string path(folder);
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + name;
}

}  // namespace

double LastScan(ProbeKit& kit, char letter) { return LastRecord(kit, letter, kLastCheckKey, kDiskDoctorKey); }
double LastOpt(ProbeKit& kit, char letter) { return LastRecord(kit, letter, kLastOptimizeKey, kSpeedDiskKey); }

std::int32_t RecycleCurrent(ProbeKit& kit, char letter) {
    platform::Storage& storage = *kit.machine().storage;
    char pattern[] = "X:\\RECYCLED\\*.*";
    pattern[0] = letter;
    platform::FindData data;
    platform::Handle search = storage.FindFirstFileA(pattern, &data);
    if (!search) {
        // Index 10 is the last letter of the folder name, the D of RECYCLED.
        pattern[10] = 'R';  // RECYCLER
        search = storage.FindFirstFileA(pattern, &data);
    }
    if (!search) return -1;
    std::uint32_t sum = 0;
    do {
        // Skips the . and .. entries. Subfolders are not entered here, unlike in FolderSizeKB; an
        // existing but empty folder yields 0, not -1.
        if (data.cFileName[0] != '.') sum += FileKB(data);
    } while (storage.FindNextFileA(search, &data));
    storage.FindClose(search);
    return static_cast<std::int32_t>(sum);
}

std::int16_t PurgeInfoPercent(const std::uint8_t* info, std::uint32_t size, char letter) {
    if (size < kPurgeInfoSize) return -1;
    const bool global = (Read32(info + 4) & 1u) != 0;
    const int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    // The letter matters only without the global setting; the range check keeps the offset and the
    // shift below within the record and the mask.
    if (!global && (drive < 0 || drive > 25)) return -1;
    // The drive words start at offset 8 with A, so D (3) is read at 14. The global word at 62 is
    // slot 27 of the same row, which is why its bypass flag is bit 27 of the mask at 64.
    const std::uint16_t percent = global ? Read16(info + 62) : Read16(info + 8 + 2 * drive);
    const std::uint32_t bypass = Read32(info + 64) & (1u << (global ? 27 : drive));
    return bypass ? 0 : static_cast<std::int16_t>(percent);
}

std::int16_t RecycleMaxPct(ProbeKit& kit, char letter) {
    if (kit.DetectOs()) {
        std::uint32_t useGlobal = 0, percent = 10, nuke = 0;
        kit.ReadRegPathLength(kBitBucketKey, "UseGlobalSettings", &useGlobal, sizeof useGlobal);
        kit.ReadRegPathLength(kBitBucketKey, "Percent", &percent, sizeof percent);
        kit.ReadRegPathLength(kBitBucketKey, "NukeOnDelete", &nuke, sizeof nuke);
        // The per-drive reads go into the same variables, so the common values read above are what
        // they start from.
        if (useGlobal == 0) {
            const std::string drive = std::string(kBitBucketKey) + "\\" + letter;
            kit.ReadRegPathLength(drive.c_str(), "Percent", &percent, sizeof percent);
            kit.ReadRegPathLength(drive.c_str(), "NukeOnDelete", &nuke, sizeof nuke);
        }
        return nuke ? 0 : static_cast<std::int16_t>(percent);
    }
    std::uint8_t info[kPurgeInfoSize] = {};
    const std::uint32_t got = kit.ReadRegPathLength(kBitBucketKey, "PurgeInfo", info, sizeof info);
    if (got == 0) return -1;
    // A shorter record leaves the rest of the layout zero.
    return PurgeInfoPercent(info, kPurgeInfoSize, letter);
}

std::uint32_t FolderSizeKB(ProbeKit& kit, const char* path) {
    platform::Storage& storage = *kit.machine().storage;
    const std::string pattern = Join(path, "*.*");
    // The pattern adds a backslash and three characters: a 255-character folder gives 259 and is
    // searched, a 256-character one gives 260 and counts as 0.
    if (pattern.size() >= kPathLimit) return 0;
    platform::FindData data;
    const platform::Handle search = storage.FindFirstFileA(pattern.c_str(), &data);
    if (!search) return 0;
    std::uint32_t sum = 0;
    do {
        // Without this the search would recurse into . and .. over and over. The continue jumps to
        // the loop condition, so the next entry is still fetched. Files whose names begin with a
        // dot are left out too.
        if (data.cFileName[0] == '.') continue;
        if (data.dwFileAttributes & platform::kFileAttributeDirectory) {
            const std::string child = Join(path, data.cFileName);
            if (child.size() < kPathLimit) sum += FolderSizeKB(kit, child.c_str());
        }
        sum += FileKB(data);
    } while (storage.FindNextFileA(search, &data));
    storage.FindClose(search);
    return sum;
}

std::string IeCachePath(ProbeKit& kit) {
    char path[kPathLimit] = {};
    // One byte less than the buffer is offered, so that the zero fill leaves a terminator at the
    // end.
    if (!kit.ReadRegPath(kShellFoldersKey, "Cache", path, sizeof path - 1)) return "";
    return path;
}

std::int32_t IeCacheCurrent(ProbeKit& kit) {
    char path[kPathLimit] = {};
    if (!kit.ReadRegPath(kShellFoldersKey, "Cache", path, sizeof path - 1)) return 0;
    return static_cast<std::int32_t>(FolderSizeKB(kit, path));
}

std::int32_t IeCacheMax(ProbeKit& kit) {
    std::uint32_t limit = 0;
    // The user's limit wins over the machine's. The returned length decides, not the value, so a
    // stored 0 is an answer as well.
    if (kit.ReadRegPathLength(kCacheContentUser, "CacheLimit", &limit, sizeof limit)) return static_cast<std::int32_t>(limit);
    if (kit.ReadRegPathLength(kCacheContentMachine, "CacheLimit", &limit, sizeof limit))
        return static_cast<std::int32_t>(limit);
    return 0;
}

std::int32_t TempFileUsage(ProbeKit& kit) {
    char path[kPathLimit] = {};
    const std::uint32_t length = kit.machine().paths->GetTempPathA(sizeof path, path);
    // GetTempPathA returns the size it needs when the buffer is too small, so a length of 260 or
    // more means that no path was delivered.
    if (length == 0 || length >= sizeof path) return 0;
    return static_cast<std::int32_t>(FolderSizeKB(kit, path));
}

std::string TempPath(ProbeKit& kit) {
    char path[kPathLimit] = {};
    const std::uint32_t length = kit.machine().paths->GetTempPathA(sizeof path, path);
    if (length == 0 || length >= sizeof path) return "";
    return path;
}

}  // namespace fnd::disk
