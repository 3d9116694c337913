// The physical disks of the machine with nine details each, built once per process: from the
// Plug and Play registry and the ATA IDENTIFY answers of the SMART driver on Windows 95/98/Me,
// from the SCSI device map and the volumes' disk numbers on the NT family.
#pragma once

#include <cstdint>
#include <string>

#include "disk/ata_identity.h"
#include "frame/probe_kit.h"

namespace fnd::disk {

constexpr int kMaxDisks = 20;
constexpr int kDiskDetails = 9;

struct DiskRecord {
    char type[16] = {};
    char product[64] = {};
    char serial[64] = {};
    char revision[32] = {};
    char capacityMB[16] = {};
    char driveLetters[32] = {};
    char removable[4] = {};
    char dmaUsed[4] = {};
    char ideMaster[4] = {};
};

// Process-wide: the records, the selection and the state of the device-map walk.
struct DiskTable {
    DiskRecord records[kMaxDisks];
    int count = 0;
    int selectedDisk = 0;
    int selectedDetail = 0;
    int current = -1;  // the record the walk created last
    char driverName[256] = {};
    std::uint32_t dma = 0;
};

DiskTable& GetDiskTable(platform::Machine& machine);
// Held by every operation below: objects in several apartments may build and read the table at
// once.
platform::CriticalSection& DiskTableLock(platform::Machine& machine);

// The detail's name ("Type" ... "IDEMaster") and its text in a record.
const char* DiskDetailNameOf(int detail);
const char* DiskDetailText(const DiskRecord& record, int detail);

// The members: DiskInfo builds the table while it is empty and selects a disk (1) or not (0);
// DiskDetail selects a detail (1) or not (0).
std::int16_t DiskInfo(ProbeKit& kit, std::int16_t index);
std::int16_t DiskDetail(platform::Machine& machine, std::int16_t index);
std::string DiskDetailName(platform::Machine& machine);
std::string DiskDetailValue(platform::Machine& machine);

// Builds the table by the family's rules (appends to what is there).
void BuildDiskTable(ProbeKit& kit);

// The SMART step of Windows 95/98/Me: the four IDE positions identified through the SMART
// driver. False when the driver is missing (then it is copied where Windows loads it at the
// next start) or does not answer.
bool SmartIdentify(ProbeKit& kit, AtaIdentity slots[4]);

}  // namespace fnd::disk
