// Maintenance and cache indicators on both families: the last check and defragmentation
// records, the recycle bin's contents and limit, folder sums, the cache and temporary folders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "disk/maintenance.h"
#include "disk_machine.h"

namespace fnd::disk {
namespace {

using fake::OsProfile;
using testing::DiskRig;

// Gives the raw bytes of the structure, the form in which both kinds of records keep their date in
// the registry.
std::vector<std::uint8_t> SystemTimeBytes(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    platform::SystemTime t;
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    std::vector<std::uint8_t> bytes(sizeof t);
    std::memcpy(bytes.data(), &t, sizeof t);
    return bytes;
}

// Uses the same conversion as the kit, at midnight, so expectations compare as exact day values.
// The 0 it starts from is also what the tests expect where no record counts.
double Date(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    double out = 0;
    ProbeKit::DateFromParts(year, month, day, 0, 0, 0, &out);
    return out;
}

// The Windows keys hold one value per drive, named by its letter.
constexpr const char* kLastCheck = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\LastCheck";
constexpr const char* kLastOptimize = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\LastOptimize";
// The third-party tools work the other way round: one subkey per drive, each with a value named
// SystemTime. The letter is part of the path here, so these keys serve drive C alone.
constexpr const char* kDiskDoctor = "HKLM\\Software\\Symantec\\Norton Utilities\\Norton Disk Doctor\\LastRun\\Drive C";
constexpr const char* kSpeedDisk = "HKLM\\Software\\Symantec\\Norton Utilities\\Norton Speed Disk\\LastRun\\Drive C";
constexpr const char* kBitBucket = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket";

TEST(LastScanAndOpt, TheLaterRecordWins) {
    struct Date3 {
        std::uint16_t y, m, d;
    };
    struct Case {
        const char* label;
        OsProfile profile;
        // Tell which of the two records is written. The dates of an absent record are left empty
        // and are not read.
        bool windows, tool;
        Date3 windowsDate, toolDate;
        double expected;
    } cases[] = {
        {"third-party record later", OsProfile::Win98, true, true, {2002, 5, 1}, {2002, 6, 1}, Date(2002, 6, 1)},
        {"Windows record later", OsProfile::Win98, true, true, {2002, 7, 1}, {2002, 6, 1}, Date(2002, 7, 1)},
        {"Windows record only", OsProfile::WinMe, true, false, {2001, 1, 2}, {}, Date(2001, 1, 2)},
        {"third-party record only", OsProfile::Win95, false, true, {}, {2000, 3, 4}, Date(2000, 3, 4)},
        {"neither", OsProfile::Win98, false, false, {}, {}, 0.0},
        {"NT family: nothing whatever the registry holds", OsProfile::WinXP, true, true, {2002, 5, 1},
         {2002, 6, 1}, 0.0},
        {"NT 4 likewise", OsProfile::Nt4, true, true, {2002, 5, 1}, {2002, 6, 1}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row runs twice, once with the check keys and LastScan, once with the optimize keys
        // and LastOpt, since both follow the same rule. The machine is made inside this loop so
        // that the first run leaves no records for the second.
        for (bool scan : {true, false}) {
            DiskRig rig(c.profile);
            auto& reg = rig.machine.fakeRegistry;
            if (c.windows)
                reg.SetValue(scan ? kLastCheck : kLastOptimize, "C", platform::kRegBinary,
                             SystemTimeBytes(c.windowsDate.y, c.windowsDate.m, c.windowsDate.d));
            if (c.tool)
                reg.SetValue(scan ? kDiskDoctor : kSpeedDisk, "SystemTime", platform::kRegBinary,
                             SystemTimeBytes(c.toolDate.y, c.toolDate.m, c.toolDate.d));
            // A record of another drive is not looked at.
            reg.SetValue(scan ? kLastCheck : kLastOptimize, "D", platform::kRegBinary, SystemTimeBytes(2010, 1, 1));
            // The record of drive D is dated 2010, later than any date in the table, so reading
            // the wrong drive would win and show up here.
            EXPECT_DOUBLE_EQ(scan ? LastScan(rig.kit, 'C') : LastOpt(rig.kit, 'C'), c.expected);
            EXPECT_EQ(reg.OpenKeys(), 0);
        }
    }
}

TEST(RecycleCurrent, SumsTheBinFolder) {
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, std::uint64_t>> files;
        // In KB, each file rounded up by itself: 1 and 1025 bytes give 1 + 2 = 3, where rounding
        // the sum of 1026 would give 2. The file of 2^32 + 1 bytes gives 4194304 + 1, which needs
        // the upper half of its size. A missing folder is -1, which keeps it apart from an empty
        // bin at 0.
        std::int32_t expected;
    } cases[] = {
        {"1 and 1025 bytes", {{"C:\\RECYCLED\\DC1.TXT", 1}, {"C:\\RECYCLED\\DC2.TXT", 1025}}, 3},
        {"RECYCLER when there is no RECYCLED", {{"C:\\RECYCLER\\S-1-5\\X", 1}, {"C:\\RECYCLER\\INFO2", 4096}}, 4},
        {"dot names skipped, subfolders not entered",
         {{"C:\\RECYCLED\\.hidden", 5000}, {"C:\\RECYCLED\\SUB\\BIG", 1 << 20}, {"C:\\RECYCLED\\A", 2048}}, 2},
        {"a file of 4 GB and 1 byte", {{"C:\\RECYCLED\\HUGE", (1ull << 32) + 1}}, 4194305},
        {"neither folder", {{"C:\\OTHER\\A", 1}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DiskRig rig;
        rig.machine.fakeStorage.AddVolume('C', 1 << 30, 2u << 30);
        // Adding a file also makes its folders exist for the search. In the second row the file
        // below S-1-5 must not count, which leaves 4096 bytes, or 4 KB.
        for (const auto& [path, size] : c.files) rig.machine.fakeStorage.AddFile(path, size);
        EXPECT_EQ(RecycleCurrent(rig.kit, 'C'), c.expected);
        EXPECT_EQ(rig.machine.fakeStorage.OpenSearches(), 0);
    }
}

TEST(RecycleMaxPct, NtBitBucketValues) {
    struct Case {
        const char* label;
        // The bypass setting beats the percentage: with nuke at 1 the answer is 0 even though
        // Percent is 10.
        int useGlobal, percent, nuke;           // -1: value missing
        // Read when the global settings are switched off. In the first rows 50 is a decoy that
        // must not appear, and in the last row the missing values leave the global 15 in force.
        int drivePercent, driveNuke;            // in the drive's subkey; -1: missing
        std::int16_t expected;
    } cases[] = {
        {"global settings, 10 percent", 1, 10, 0, 50, 0, 10},
        {"global settings, deleted files bypass the bin", 1, 10, 1, 50, 0, 0},
        {"no values at all", -1, -1, -1, -1, -1, 10},
        {"per drive", 0, 10, 0, 25, 0, 25},
        {"per drive, the drive bypasses the bin", 0, 10, 0, 25, 1, 0},
        {"per drive without drive values keeps the global ones", 0, 15, 0, -1, -1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DiskRig rig(OsProfile::Win2000);
        auto& reg = rig.machine.fakeRegistry;
        // Created up front so that the row without values has an existing but empty key, for which
        // 10 percent is expected.
        reg.CreateKey(kBitBucket);
        const std::string drive = std::string(kBitBucket) + "\\C";
        // Negative numbers mark values to leave out, since 0 is a meaningful setting for each of
        // them.
        if (c.useGlobal >= 0) reg.SetDword(kBitBucket, "UseGlobalSettings", c.useGlobal);
        if (c.percent >= 0) reg.SetDword(kBitBucket, "Percent", c.percent);
        if (c.nuke >= 0) reg.SetDword(kBitBucket, "NukeOnDelete", c.nuke);
        if (c.drivePercent >= 0) reg.SetDword(drive, "Percent", c.drivePercent);
        if (c.driveNuke >= 0) reg.SetDword(drive, "NukeOnDelete", c.driveNuke);
        EXPECT_EQ(RecycleMaxPct(rig.kit, 'C'), c.expected);
    }
}

std::vector<std::uint8_t> PurgeInfo(bool global, std::uint16_t globalPercent, char drive, std::uint16_t percent,
                                    std::uint32_t bypassMask) {
    // The block is 72 bytes long and begins with its own size. The percentages are 16-bit entries
    // from byte 8 on, one per drive letter, and the bypass bits fill the last four bytes.
    std::vector<std::uint8_t> info(72, 0);
    info[0] = 72;
    info[4] = global ? 1 : 0;
    const int index = drive - 'A';
    // D has index 3, so its percentage is at byte 14 and its bypass bit is 1 << 3. The letter must
    // be a capital. One byte is written, which is enough for percentages.
    info[8 + 2 * index] = static_cast<std::uint8_t>(percent);
    // Byte 62 is entry 27 of the same array (8 + 2 * 27), matching the bypass bit 27 that goes
    // with the global setting.
    info[62] = static_cast<std::uint8_t>(globalPercent);
    // Stores the mask low byte first, so bit 3 lands in byte 64 and bit 27 in byte 67.
    for (int i = 0; i < 4; ++i) info[64 + i] = static_cast<std::uint8_t>(bypassMask >> (8 * i));
    return info;
}

TEST(RecycleMaxPct, PurgeInfoOfTheWindows95Family) {
    struct Case {
        const char* label;
        bool present;
        // Each block carries both a global and a drive percentage that differ, so the answer shows
        // which was read. With the global flag set, the bit of drive D is ignored and 12 stays;
        // without it, the bit of drive C has no effect on D.
        std::vector<std::uint8_t> info;
        char letter;
        std::int16_t expected;
    } cases[] = {
        {"per drive", true, PurgeInfo(false, 10, 'D', 30, 0), 'D', 30},
        {"per drive, bypass bit of the drive", true, PurgeInfo(false, 10, 'D', 30, 1u << 3), 'D', 0},
        {"per drive, another drive's bypass bit", true, PurgeInfo(false, 10, 'D', 30, 1u << 2), 'D', 30},
        {"global", true, PurgeInfo(true, 12, 'D', 30, 1u << 3), 'D', 12},
        {"global, all-drives bypass bit 27", true, PurgeInfo(true, 12, 'D', 30, 1u << 27), 'D', 0},
        {"no PurgeInfo", false, {}, 'C', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DiskRig rig(OsProfile::Win98);
        // Without the value the answer is -1, unknown, unlike the NT family test, where an empty
        // key gives 10.
        if (c.present) rig.machine.fakeRegistry.SetValue(kBitBucket, "PurgeInfo", platform::kRegBinary, c.info);
        EXPECT_EQ(RecycleMaxPct(rig.kit, c.letter), c.expected);
    }
}

TEST(FolderSums, TempAndBrowserCacheFolders) {
    DiskRig rig;
    auto& storage = rig.machine.fakeStorage;
    storage.AddVolume('C', 1 << 30, 2u << 30);
    // Set with its trailing backslash, which TempPath must hand back unchanged.
    rig.machine.fakePaths.tempPath = "C:\\TEMP\\";
    storage.AddFile("C:\\TEMP\\A.TMP", 1);
    storage.AddFile("C:\\TEMP\\SUB\\B.TMP", 1025);
    storage.AddFile("C:\\TEMP\\SUB\\DEEPER\\C.TMP", 4096);
    // Dot names are skipped for files and folders alike. Both of these are large, so counting
    // either would be plain to see in the sum.
    storage.AddFile("C:\\TEMP\\.lock", 100000);
    storage.AddFile("C:\\TEMP\\.cache\\D.TMP", 100000);
    // Unlike the recycle bin, this sum descends through the subfolders. Each file is rounded up: 1
    // byte to 1 KB, 1025 to 2, 4096 to 4.
    EXPECT_EQ(TempFileUsage(rig.kit), 1 + 2 + 4);
    EXPECT_EQ(TempPath(rig.kit), "C:\\TEMP\\");
    EXPECT_EQ(FolderSizeKB(rig.kit, "C:\\TEMP\\SUB"), 6u) << "with and without the trailing backslash";
    // A missing folder counts as 0 here, where RecycleCurrent answers -1.
    EXPECT_EQ(FolderSizeKB(rig.kit, "C:\\NOWHERE"), 0u);
    EXPECT_EQ(storage.OpenSearches(), 0);

    // The browser cache: path from Shell Folders, limit from HKCU, else HKLM, else 0.
    EXPECT_EQ(IeCachePath(rig.kit), "");
    // Must come before the registry values are added: without a cache path the usage is 0, not the
    // size of some other folder.
    EXPECT_EQ(IeCacheCurrent(rig.kit), 0);
    EXPECT_EQ(IeCacheMax(rig.kit), 0);
    auto& reg = rig.machine.fakeRegistry;
    reg.SetString("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Cache",
                  "C:\\WINDOWS\\Temporary Internet Files");
    storage.AddFile("C:\\WINDOWS\\Temporary Internet Files\\Content.IE5\\X1\\PAGE.HTM", 3000);
    EXPECT_EQ(IeCachePath(rig.kit), "C:\\WINDOWS\\Temporary Internet Files");
    // The page lies two folders below the cache path and its 3000 bytes round up to 3 KB.
    EXPECT_EQ(IeCacheCurrent(rig.kit), 3);
    // The machine-wide limit goes in first to show it used alone. The user's limit, added next,
    // must then take over.
    reg.SetDword("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content",
                 "CacheLimit", 40000);
    EXPECT_EQ(IeCacheMax(rig.kit), 40000);
    reg.SetDword("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content",
                 "CacheLimit", 51200);
    EXPECT_EQ(IeCacheMax(rig.kit), 51200);

    // The files under C:\TEMP are still there, so 0 shows that an empty path is not replaced by a
    // folder used before.
    rig.machine.fakePaths.tempPath = "";
    EXPECT_EQ(TempPath(rig.kit), "");
    EXPECT_EQ(TempFileUsage(rig.kit), 0);
    EXPECT_EQ(reg.OpenKeys(), 0);
}

}  // namespace
}  // namespace fnd::disk
