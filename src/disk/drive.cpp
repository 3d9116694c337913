/*
 * Collects the space, cluster and volume figures of one drive in a DriveState and serves them in
 * rounded units. SetDrivePath starts a new state, CalcFreeSpace fills it from the system, and most
 * getters run that calculation themselves while the field they test is still zero or empty. Space
 * is asked for with the 32-bit call first and then, where the Windows version allows, with the
 * 64-bit one, whose results replace the earlier ones.
 */
#include "disk/drive.h"

#include <cstring>

#include "platform/libraries.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "platform/version.h"

namespace fnd::disk {
namespace {

constexpr const char* kKernel32 = "kernel32.dll";
constexpr const char* kVwin32Device = "\\\\.\\vwin32";
constexpr std::uint32_t kGetExtFreeSpace = 0x7303;  // MS-DOS: extended free space
constexpr std::uint32_t kExtFreeSpaceSize = 44;

// GetDriveTypeA results and their texts.
constexpr const char* kDriveTypeTexts[] = {
    "Unknown", "No root directory", "Removable", "Hard disk", "Remote network", "CD-ROM", "RAM disk",
};

std::uint32_t Read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Needs a size of at least 1. Reads no further than size - 1 bytes of the source, so a 256-byte
// buffer keeps 255 characters and the terminator.
void CopyCut(char* to, std::size_t size, const char* from) {
    const std::size_t length = strnlen(from, size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

const char* DriveTypeText(std::uint32_t type) {
    if (type >= 1 && type < sizeof kDriveTypeTexts / sizeof kDriveTypeTexts[0]) return kDriveTypeTexts[type];
    return kDriveTypeTexts[0];
}

void Drive::SetDrivePath(const char* path) {
    // The path is copied into a separate state before state_ is replaced, so `path` may point into
    // the current state's own buffer. Null becomes an empty path, not the default C:\.
    DriveState fresh;
    CopyCut(fresh.drivePath, sizeof fresh.drivePath, path ? path : "");
    kit_.machine().text->CharUpperA(fresh.drivePath);
    state_ = fresh;
}

void Drive::FamilyAndBuild(bool* nt, std::uint32_t* major, std::uint32_t* build) {
    platform::Machine& machine = kit_.machine();
    // The top bit is clear on the NT family, the low byte is the major version and the high word
    // the build: 0x0A280105 gives NT, major 5, build 2600.
    const std::uint32_t version = machine.version->GetVersion();
    *nt = (version & 0x80000000u) == 0;
    *major = version & 0xFF;
    if (*nt) {
        *build = version >> 16;
    } else if (*major >= 4) {
        platform::OsVersionInfo info;
        // On 95/98/Me the high word of dwBuildNumber repeats the version, so it is masked off:
        // 0x040A07CE becomes 1998.
        machine.version->GetVersionExA(&info, false);
        *build = info.dwBuildNumber & 0xFFFF;
    } else {
        *build = (version >> 16) & 0x7FFF;
    }
}

void Drive::CalcFreeSpace() {
    platform::Machine& machine = kit_.machine();
    platform::Storage& storage = *machine.storage;
    state_.freeMB = 0;
    state_.totalMB = 0;

    std::uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!storage.GetDiskFreeSpaceA(state_.drivePath, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                   &totalClusters)) {
        // The MB figures are already zero here, so a failed query leaves no space figure of an
        // earlier call behind; the volume name and serial keep their values.
        state_.freeKB = state_.totalKB = state_.clusterBytes = 0;
        return;
    }
    // 32-bit products that wrap, as the system's own arithmetic does.
    state_.freeKB = (freeClusters * bytesPerSector * sectorsPerCluster) >> 10;
    state_.totalKB = (totalClusters * bytesPerSector * sectorsPerCluster) >> 10;
    state_.clusterBytes = bytesPerSector * sectorsPerCluster;

    bool nt = false;
    std::uint32_t major = 0, build = 0;
    FamilyAndBuild(&nt, &major, &build);
    // GetDiskFreeSpaceExA exists from NT 4 and from the second Windows 95 release on, whose builds
    // lie above 1000 (the first was 950).
    const bool query64 = nt ? major >= 4 : build > 1000;

    if (query64) {
        const platform::Handle kernel = machine.libraries->LoadLibraryA(kKernel32);
        if (kernel) {
            const platform::ProcAddress proc =
                machine.libraries->GetProcAddress(kernel, platform::kGetDiskFreeSpaceExName);
            std::uint64_t available = 0, total = 0, totalFree = 0;
            if (proc && storage.GetDiskFreeSpaceExA(proc, state_.drivePath, &available, &total, &totalFree)) {
                // totalFree, not the quota-bound `available`, is kept. With less than 1 MB free,
                // freeMB stays 0, which sends Free and Used back to the KB figures.
                state_.freeKB = static_cast<std::uint32_t>(totalFree >> 10);
                state_.totalKB = static_cast<std::uint32_t>(total >> 10);
                state_.freeMB = static_cast<std::int32_t>(totalFree >> 20);
                state_.totalMB = static_cast<std::int32_t>(total >> 20);
            }
            machine.libraries->FreeLibrary(kernel);
        }
    }

    storage.GetVolumeInformationA(state_.drivePath, state_.volumeName, sizeof state_.volumeName,
                                  &state_.volumeSerial, &state_.maxComponentLength, &state_.fileSystemFlags,
                                  state_.fileSystemName, sizeof state_.fileSystemName);
    state_.volumeName[sizeof state_.volumeName - 1] = '\0';
    state_.fileSystemName[sizeof state_.fileSystemName - 1] = '\0';

    // Has to follow GetVolumeInformationA, which supplies the name compared here, and the
    // assignment of clusterBytes above, which it may overwrite.
    if (!nt && build > 1000 && std::strcmp(state_.fileSystemName, "FAT32") == 0) RealFat32ClusterSize();
}

// GetDiskFreeSpaceA reports adjusted cluster figures on large FAT32 volumes; the MS-DOS
// extended free space function of the vwin32 device has the real ones.
void Drive::RealFat32ClusterSize() {
    platform::Storage& storage = *kit_.machine().storage;
    const platform::Handle device =
        storage.CreateFileA(kVwin32Device, 0, 0, platform::kFileOpenExisting, platform::kFileFlagDeleteOnClose);
    if (!device) return;
    std::uint8_t result[kExtFreeSpaceSize] = {};
    platform::DiocRegisters registers;
    registers.reg_EAX = kGetExtFreeSpace;
    registers.reg_ECX = kExtFreeSpaceSize;
    // Carry is set beforehand so that a call which leaves the flags untouched counts as failed.
    registers.reg_Flags = platform::kCarryFlag;
    if (storage.DeviceIoControlDioc(device, platform::kVwin32DiocDosDriveInfo, &registers, state_.drivePath,
                                    result) &&
        !(registers.reg_Flags & platform::kCarryFlag)) {
        state_.clusterBytes = Read32(result + 4) * Read32(result + 8);
    }
    storage.CloseHandle(device);
}

std::int32_t Drive::Free() {
    // Zero doubles as "not calculated yet", so a full drive is queried again at each call. The KB
    // fallback rounds to the nearest MB: 1535 KB gives 1, 1536 KB gives 2.
    if (state_.freeKB == 0) CalcFreeSpace();
    if (state_.freeMB) return state_.freeMB;
    return static_cast<std::int32_t>((state_.freeKB + 512u) >> 10);
}

std::int32_t Drive::Used() {
    if (state_.freeKB == 0) CalcFreeSpace();
    if (state_.freeMB) return state_.totalMB - state_.freeMB;
    return static_cast<std::int32_t>((state_.totalKB - state_.freeKB + 512u) >> 10);
}

std::int32_t Drive::Size() {
    if (state_.totalKB == 0) CalcFreeSpace();
    if (state_.totalMB) return state_.totalMB;
    if (state_.totalKB == 0) return 0;
    return static_cast<std::int32_t>((state_.totalKB + 512u) >> 10);
}

std::int16_t Drive::ClusterSizeKB() {
    if (state_.clusterBytes == 0) CalcFreeSpace();
    return static_cast<std::int16_t>((state_.clusterBytes + 512u) >> 10);
}

std::string Drive::PartType() {
    if (state_.fileSystemName[0] == '\0') CalcFreeSpace();
    return state_.fileSystemName;
}

std::string Drive::VolName() {
    // An unlabelled volume has an empty name and is therefore queried again at each call.
    if (state_.volumeName[0] == '\0') CalcFreeSpace();
    return state_.volumeName;
}

std::int32_t Drive::VolSer() {
    if (state_.volumeSerial == 0) CalcFreeSpace();
    return static_cast<std::int32_t>(state_.volumeSerial);
}

std::string Drive::DriveType() { return DriveTypeText(kit_.machine().storage->GetDriveTypeA(state_.drivePath)); }

}  // namespace fnd::disk
