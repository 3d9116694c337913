// One logical drive of a disk object: its space, cluster size, file system, type, volume name
// and serial, gathered by CalcFreeSpace and recalculated lazily by the getters.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"

namespace fnd::disk {

constexpr std::size_t kDrivePathSize = 256;  // room for 255 characters
constexpr std::int32_t kDefaultBlockCount = 2048;

// The per-object drive state, with the initial values of a new object.
struct DriveState {
    char drivePath[kDrivePathSize] = "C:\\";
    std::uint32_t freeKB = 0;
    std::uint32_t totalKB = 0;
    std::uint32_t clusterBytes = 0;
    std::int32_t freeMB = 0;   // from the 64-bit query; 0 when it was not made
    std::int32_t totalMB = 0;  // likewise
    std::uint32_t volumeSerial = 0;
    std::uint32_t maxComponentLength = 0;
    std::uint32_t fileSystemFlags = 0;
    char volumeName[256] = {};
    char fileSystemName[20] = {};
    // Throughput test parameters.
    std::int32_t blockCount = kDefaultBlockCount;
    std::int32_t cached = 1;
};

// The text of a GetDriveTypeA result.
const char* DriveTypeText(std::uint32_t type);

class Drive {
public:
    explicit Drive(ProbeKit& kit) : kit_(kit) {}

    const DriveState& state() const { return state_; }
    ProbeKit& kit() { return kit_; }

    const char* DrivePath() const { return state_.drivePath; }
    // Stores the path cut to 255 characters and upper-cased (CharUpperA), and resets everything
    // else.
    void SetDrivePath(const char* path);

    void CalcFreeSpace();

    std::int32_t Used();
    std::int32_t Free();
    std::int32_t Size();
    std::int16_t ClusterSizeKB();
    std::string PartType();
    std::string VolName();
    std::int32_t VolSer();
    std::string DriveType();

    // The free KB CalcFreeSpace found (the throughput test's space check).
    std::uint32_t FreeKB() const { return state_.freeKB; }
    void SetTestParameters(std::int32_t blocks, std::int32_t cached) {
        state_.blockCount = blocks;
        state_.cached = cached;
    }

private:
    // The build number by which the 64-bit query and the FAT32 request are decided.
    void FamilyAndBuild(bool* nt, std::uint32_t* major, std::uint32_t* build);
    void RealFat32ClusterSize();

    ProbeKit& kit_;
    DriveState state_;
};

}  // namespace fnd::disk
