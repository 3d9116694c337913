// The logical drive: space arithmetic by family and build, the real FAT32 cluster size, the
// lazy recalculation rules, the drive path and the drive type texts.
#include <gtest/gtest.h>

#include <string>

#include "disk/drive.h"
#include "disk_machine.h"

namespace fnd::disk {
namespace {

using fake::OsProfile;
using testing::DiskRig;

TEST(DriveSpace, ArithmeticByFamilyAndBuild) {
    struct Case {
        const char* label;
        OsProfile profile;
        // What the older query answers. These cluster figures and the byte counts below are chosen
        // to differ where both exist, so the result shows which source was used.
        std::uint32_t sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
        std::uint64_t freeBytes, totalBytes;  // what the 64-bit query answers
        bool exported;                        // kernel32 has GetDiskFreeSpaceExA
        // Results are in MB. 64 * 512 * 200000 is 6553600000 bytes, or 6250 MB; less 2^32 it is
        // 2258632704, so the wrapped row expects 2154. For less than 1 MB free, 600 KB reports 1
        // while 1.5 KB reports 0. Used is size minus the reported free figure, as in 16 - 1 = 15.
        std::int32_t free, used, size;
        // Says whether the 64-bit query must really be made. The first Windows 95 rows export the
        // function and still expect false, since there the build decides and not the presence of
        // the export.
        bool queried;
    } cases[] = {
        {"1.5 KB free, Windows 95 (build 950: no 64-bit query)", OsProfile::Win95, 1, 512, 3, 4096, 0, 0, true, 0, 2,
         2, false},
        {"600 KB free, Windows 95", OsProfile::Win95, 1, 512, 1200, 4096, 0, 0, true, 1, 1, 2, false},
        {"32-bit products wrap", OsProfile::Win95, 64, 512, 200000, 200000, 0, 0, true, 2154, 0, 2154, false},
        {"Windows 98 build 1998 asks the 64-bit query", OsProfile::Win98, 64, 512, 65535, 65535, 10ull << 30,
         20ull << 30, true, 10240, 10240, 20480, true},
        {"NT 4 asks it", OsProfile::Nt4, 8, 512, 1000, 2000, 3ull << 30, 4ull << 30, true, 3072, 1024, 4096, true},
        {"XP asks it", OsProfile::WinXP, 8, 512, 1000, 2000, 100ull << 30, 300ull << 30, true, 102400, 204800,
         307200, true},
        {"the entry point missing: 32-bit figures", OsProfile::WinXP, 8, 512, 256, 1024, 100ull << 30,
         300ull << 30, false, 1, 3, 4, false},
        {"64-bit query of less than 1 MB free falls back to KB", OsProfile::WinXP, 8, 512, 0, 4096, 600 * 1024,
         16ull << 20, true, 1, 15, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh machine for each row keeps the query counter and the library loads from carrying
        // over.
        DiskRig rig(c.profile);
        // The library itself stays, so loading it succeeds and the lookup of the function fails.
        // The 32-bit figures must then be used: 256 clusters of 4096 bytes are 1 MB free.
        if (!c.exported) rig.machine.fakeLibraries.RemoveExport("kernel32.dll", "GetDiskFreeSpaceExA");
        // No path is set on the drive, so the volume has to be C, which a new object looks at.
        auto& v = rig.machine.fakeStorage.AddVolume('C', 0, 0);
        v.sectorsPerCluster = c.sectorsPerCluster;
        v.bytesPerSector = c.bytesPerSector;
        v.freeClusters = c.freeClusters;
        v.totalClusters = c.totalClusters;
        v.freeBytes = c.freeBytes;
        v.totalBytes = c.totalBytes;
        Drive drive(rig.kit);
        drive.CalcFreeSpace();
        // Checked apart from the figures, since a query that was made and then ignored would
        // otherwise go unnoticed.
        EXPECT_EQ(rig.machine.fakeStorage.exQueries > 0, c.queried && c.exported);
        EXPECT_EQ(drive.Free(), c.free);
        EXPECT_EQ(drive.Used(), c.used);
        EXPECT_EQ(drive.Size(), c.size);
        EXPECT_EQ(rig.machine.fakeLibraries.OpenLoads(), 0) << "kernel32.dll left loaded";
    }
}

TEST(DriveSpace, RealFat32ClusterOnlyOnTheWindows95Family) {
    struct Case {
        const char* label;
        OsProfile profile;
        const char* fileSystem;
        bool vwin32;
        bool answers;
        std::int16_t expected;
    } cases[] = {
        {"98, FAT32: the vwin32 figure", OsProfile::Win98, "FAT32", true, true, 4},
        {"98, FAT32, no real figure (carry set)", OsProfile::Win98, "FAT32", true, false, 32},
        {"98, FAT32, no vwin32 device", OsProfile::Win98, "FAT32", false, true, 32},
        {"98, FAT: not asked", OsProfile::Win98, "FAT", true, true, 32},
        {"95 build 950: not asked", OsProfile::Win95, "FAT32", true, true, 32},
        {"XP: not asked", OsProfile::WinXP, "FAT32", true, true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DiskRig rig(c.profile);
        auto& v = rig.machine.fakeStorage.AddVolume('C', 1ull << 30, 2ull << 30, c.fileSystem);
        // 64 * 512 bytes make the 32 KB that the ordinary query reports. The real figure is 8 *
        // 512 bytes, or 4 KB, so the expected value tells which one was used.
        v.sectorsPerCluster = 64;
        v.bytesPerSector = 512;
        // Left unset, the device opens but the request fails, and the ordinary 32 KB must stand.
        if (c.answers) v.realCluster = std::make_pair(8u, 512u);
        rig.machine.fakeStorage.vwin32Present = c.vwin32;
        Drive drive(rig.kit);
        // No CalcFreeSpace call comes before this: the getter gathers the figures itself.
        EXPECT_EQ(drive.ClusterSizeKB(), c.expected);
        EXPECT_EQ(rig.machine.fakeStorage.OpenHandles(), 0) << "the vwin32 handle stays open";
        // Rows that do not get as far as the device record no call. Where one was recorded, its
        // registers must follow the DOS call for extended free space: the function number in EAX
        // and the buffer length in ECX.
        if (!rig.machine.fakeStorage.diocCalls.empty()) {
            const platform::DiocRegisters& r = rig.machine.fakeStorage.diocCalls.front();
            EXPECT_EQ(r.reg_EAX, 0x7303u);
            EXPECT_EQ(r.reg_ECX, 44u);
            EXPECT_EQ(rig.machine.fakeStorage.diocPaths.front(), "C:\\");
        }
    }
}

TEST(DriveState, LazyRecalculation) {
    DiskRig rig;
    auto& storage = rig.machine.fakeStorage;
    // The reference stays tied to the fake volume, which lets the test change the disk behind the
    // drive object later on.
    auto& c = storage.AddVolume('C', 50ull << 20, 100ull << 20);
    c.label = "SYSTEM";
    c.serial = 0x1234ABCD;
    Drive drive(rig.kit);

    // A new object reports C:\ without any path written, and gathers once.
    EXPECT_EQ(drive.Free(), 50);
    EXPECT_EQ(drive.Size(), 100);
    EXPECT_EQ(drive.Used(), 50);
    EXPECT_EQ(drive.PartType(), "NTFS");
    EXPECT_EQ(drive.VolName(), "SYSTEM");
    EXPECT_EQ(drive.VolSer(), 0x1234ABCD);
    // Six getters have run by now and the volume was queried once, so the first of them filled the
    // state for the rest.
    EXPECT_EQ(storage.freeSpaceRoots.size(), 1u);
    EXPECT_EQ(storage.freeSpaceRoots.front(), "C:\\");

    // Values gathered are not refreshed by the getters.
    c.freeBytes = 10ull << 20;
    EXPECT_EQ(drive.Free(), 50);
    // An explicit call gathers again whatever is stored, which is how a caller gets fresh figures.
    drive.CalcFreeSpace();
    EXPECT_EQ(drive.Free(), 10);

    // A drive with no free bytes asks again on every call.
    auto& d = storage.AddVolume('D', 0, 100ull << 20);
    // Writing a path discards what was gathered for C, so the next getter looks at D. The
    // lower-case letter is stored upper-cased.
    drive.SetDrivePath("d:\\");
    EXPECT_STREQ(drive.DrivePath(), "D:\\");
    // Taken after the path write, so the difference counts the two Free calls alone. A free figure
    // of 0 cannot be told from one not gathered yet, which is why each call queries again.
    const std::size_t before = storage.freeSpaceRoots.size();
    EXPECT_EQ(drive.Free(), 0);
    EXPECT_EQ(drive.Free(), 0);
    EXPECT_EQ(storage.freeSpaceRoots.size(), before + 2);
    EXPECT_EQ(drive.Size(), 100) << "total space is there";
    (void)d;

    // A drive that is not there: zeros and empty texts, asked each time.
    drive.SetDrivePath("q:\\");
    EXPECT_EQ(drive.Free(), 0);
    EXPECT_EQ(drive.Size(), 0);
    EXPECT_EQ(drive.Used(), 0);
    EXPECT_EQ(drive.ClusterSizeKB(), 0);
    EXPECT_EQ(drive.PartType(), "");
    EXPECT_EQ(drive.VolName(), "");
}

TEST(DriveState, PathWriteResetsTheStateAndTheTestParameters) {
    DiskRig rig;
    rig.machine.fakeStorage.AddVolume('C', 50ull << 20, 100ull << 20);
    Drive drive(rig.kit);
    drive.CalcFreeSpace();
    // Both values differ from the 2048 and 1 expected after the path write, so the reset of the
    // test parameters can be seen.
    drive.SetTestParameters(256, 0);
    // In this code page E9 is a lower-case letter whose capital is C9, so a conversion limited to
    // ASCII would leave it unchanged.
    drive.SetDrivePath("c:\\dir\\\xE9t\xE9\\");
    EXPECT_STREQ(drive.DrivePath(), "C:\\DIR\\\xC9T\xC9\\") << "upper-cased in the ANSI code page";
    // Read through state() because Free() would gather first and hide the zeros left by the write.
    EXPECT_EQ(drive.state().freeKB, 0u);
    EXPECT_EQ(drive.state().totalMB, 0);
    EXPECT_EQ(drive.state().blockCount, 2048);
    EXPECT_EQ(drive.state().cached, 1);

    // The stored path is limited, not refused: 400 characters go in and the first 255 stay,
    // upper-cased.
    const std::string longPath(400, 'x');
    drive.SetDrivePath(longPath.c_str());
    EXPECT_EQ(std::string(drive.DrivePath()), std::string(255, 'X')) << "cut to 255 characters";
}

// The path is upper-cased by the system's rules for the ANSI code page (CharUpperA), so a
// two-byte code page keeps the second byte of each character as it is.
TEST(DriveState, PathIsUpperCasedByTheCodePage) {
    struct Case {
        const char* label;
        const char* written;
        // In the second row F7 and DF have no capital in the code page and stay. In the third, 82
        // 61 is one two-byte character, and turning its second byte into "A" would make it another
        // one. The literal is split after \x82 because the hex escape would otherwise take in the
        // "a".
        const char* stored;
        bool twoByteCodePage;
    } cases[] = {
        {"ASCII", "d:\\", "D:\\", false},
        {"Windows-1252 letters", "e:\\\xE0\x9A\x9C\x9E\xFF\xF7\xDF", "E:\\\xC0\x8A\x8C\x8E\x9F\xF7\xDF", false},
        {"a trail byte is not a letter", "f:\\\x82" "a\x82", "F:\\\x82" "a\x82", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DiskRig rig;
        // Makes 82 the first byte of a two-byte character. Without it the fake treats each byte as
        // a character and the "a" would be upper-cased.
        if (c.twoByteCodePage) rig.machine.fakeText.leadBytes = {0x82};
        Drive drive(rig.kit);
        drive.SetDrivePath(c.written);
        EXPECT_STREQ(drive.DrivePath(), c.stored);
    }
}

TEST(DriveType, Texts) {
    struct Case {
        // These are the return values of GetDriveType, 0 to 6. The 7 lies past the last one and
        // must fall back to the same text as 0.
        std::uint32_t type;
        const char* text;
    } cases[] = {{0, "Unknown"},        {1, "No root directory"}, {2, "Removable"}, {3, "Hard disk"},
                 {4, "Remote network"}, {5, "CD-ROM"},            {6, "RAM disk"},  {7, "Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DiskRig rig;
        rig.machine.fakeStorage.AddVolume('E', 0, 0).driveType = c.type;
        Drive drive(rig.kit);
        // Needed because a new object looks at C, which this machine does not have.
        drive.SetDrivePath("E:\\");
        EXPECT_EQ(drive.DriveType(), c.text);
    }
    // Here no volume is added at all, so the text comes from the system's answer for a letter
    // without a drive, not from a type set by the test.
    DiskRig rig;
    Drive drive(rig.kit);
    drive.SetDrivePath("M:\\");
    EXPECT_EQ(drive.DriveType(), "No root directory") << "an unmapped letter";
}

}  // namespace
}  // namespace fnd::disk
