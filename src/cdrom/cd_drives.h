// The optical drives of the machine: a process-wide table of up to 16 drives, filled by the
// first enumCD of an object, through the storage pass-through path (the CD-ROM device
// interfaces, on Windows 2000 and XP) and through the ASPI layer when it is installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/probe_kit.h"
#include "platform/libraries.h"
#include "platform/machine.h"
#include "platform/storage.h"
#include "platform/types.h"

namespace fnd::cdrom {

constexpr int kMaxCdDrives = 16;
constexpr std::size_t kCapabilitiesSize = 22;
constexpr std::size_t kModelSize = 30;
constexpr std::size_t kRevisionSize = 8;

// SCSI peripheral device types recorded.
constexpr std::uint8_t kDeviceTypeWorm = 4;
constexpr std::uint8_t kDeviceTypeCdrom = 5;

struct CdDriveRecord {
    std::uint8_t adapter = 0;
    std::uint8_t target = 0;
    std::uint8_t lun = 0;
    std::uint8_t deviceType = 0;
    // The first bytes of mode page 0x2A (capabilities and mechanical status), page code first.
    std::uint8_t capabilities[kCapabilitiesSize] = {};
    char model[kModelSize] = {};
    char revision[kRevisionSize] = {};
};

// Process-wide: shared by every CDDrive object; an enumeration rewrites entries 0 ... n-1.
struct CdDriveTable {
    CdDriveRecord records[kMaxCdDrives];
};
CdDriveTable& GetCdDriveTable(platform::Machine& machine);
// Held while the table is scanned and while a selected record is read.
platform::CriticalSection& CdDriveTableLock(platform::Machine& machine);

// Process-wide ASPI state: the library, its entry points, the one execute request block and
// the one data buffer every command uses.
constexpr std::size_t kAspiDataSize = 128;
struct AspiState {
    platform::Handle module = 0;
    platform::ProcAddress supportInfo = 0;
    platform::ProcAddress sendCommand = 0;
    alignas(16) std::uint8_t block[80] = {};
    alignas(16) std::uint8_t data[kAspiDataSize] = {};
};

// The state of one CDDrive object.
struct CdDriveState {
    std::int16_t selected = 0;
    std::int32_t count = 0;
    bool enumerated = false;
    bool aspiAvailable = false;
};

// Values derived from a record's capabilities page.
std::int16_t CapabilityMask(const CdDriveRecord& record);
std::int16_t MaxReadSpeed(const CdDriveRecord& record);
std::int16_t MaxWriteSpeed(const CdDriveRecord& record);

// The members: enumCD scans on the object's first call and answers 1 when `index` names a
// drive it found, else 0. The getters read the selected drive: null when the selection is
// negative or not below the object's count (also before the first enumCD).
std::int16_t EnumCD(ProbeKit& kit, CdDriveState& state, std::int16_t index);
const CdDriveRecord* SelectedDrive(platform::Machine& machine, const CdDriveState& state);

// --- the ASPI path ------------------------------------------------------------------------
// ASPI status bytes.
constexpr std::uint8_t kSsPending = 0x00;
constexpr std::uint8_t kSsComp = 0x01;
constexpr std::uint8_t kSsNoDevice = 0x82;

// The text of an ASPI status ("Unknown error" for one not listed).
const char* AspiStatusText(std::uint8_t status);

// Loads "wnaspi32.dll" with its two entry points into the process state: 1, or 0 when the
// library or an entry point is missing. Each success takes one more reference.
int InitAspiDll(platform::Machine& machine);

// Sends `block` (with `data` for an execute block) and waits up to 5 s, in 10 ms sleeps, for
// its status byte to leave 0. The final status (0 when still pending).
std::uint8_t SendAspi32AndWait(platform::Machine& machine, std::uint8_t* block, std::uint8_t* data);

// Fills the shared execute block for `cdb` (6 or 10 bytes) to the shared data buffer and
// sends it; the final status.
std::uint8_t ExecAspiScsiCommand(platform::Machine& machine, const std::uint8_t* cdb, std::uint8_t cdbLength,
                                 std::uint8_t adapter, std::uint8_t target, std::uint8_t lun);

// Every adapter x target x LUN: optical drives into the table from entry 0; the count.
int ScanAspiDrives(platform::Machine& machine);

// INQUIRY and MODE SENSE page 0x2A to the device at the record's address: true when it is an
// optical drive, with the record filled.
bool InquireAspiDevice(platform::Machine& machine, CdDriveRecord& record);

// The `n` bytes of `source` without their trailing bytes that are at most 32 as signed 8-bit
// values (controls, blanks and every byte from 0x80), stopping early at a NUL. `out` holds
// n + 1 characters.
void CopyTrimmed(char* out, const std::uint8_t* source, std::size_t n);

// --- the pass-through path ----------------------------------------------------------------
constexpr std::uint32_t kIoctlStorageQueryProperty = 0x002D1400u;
constexpr std::uint32_t kIoctlScsiPassThrough = 0x0004D004u;
constexpr std::uint32_t kStorageQuerySize = 12;
constexpr std::uint32_t kDescriptorBufferSize = 512;
constexpr std::uint32_t kPassThroughDataLength = 192;

// The SCSI_PASS_THROUGH block of a 32-bit or a 64-bit process, then its 32-byte sense area and
// its data area, in one buffer.
struct PassThroughBlockLayout {
    platform::ScsiPassThroughLayout block;
    std::uint32_t senseOffset;
    std::uint32_t dataOffset;
    std::uint32_t bufferSize;
};
constexpr PassThroughBlockLayout kPassThroughBlock32 = {platform::kScsiPassThrough32, 48, 80, 80 + kPassThroughDataLength};
constexpr PassThroughBlockLayout kPassThroughBlock64 = {platform::kScsiPassThrough64, 64, 96, 96 + kPassThroughDataLength};
constexpr PassThroughBlockLayout kPassThroughBlock = platform::kProcess64 ? kPassThroughBlock64 : kPassThroughBlock32;
// This process's figures.
constexpr std::uint32_t kPassThroughSize = kPassThroughBlock.block.size;
constexpr std::uint32_t kPassThroughBufferSize = kPassThroughBlock.bufferSize;
constexpr std::uint32_t kPassThroughSenseOffset = kPassThroughBlock.senseOffset;
constexpr std::uint32_t kPassThroughDataOffset = kPassThroughBlock.dataOffset;

// The SCSI_PASS_THROUGH block with its sense and data areas, asking for MODE SENSE(6) of page
// 0x2A, in the given layout (`block` holds layout.bufferSize bytes), or in this process's.
void BuildPassThroughBlock(std::uint8_t* block, const PassThroughBlockLayout& layout);
void BuildPassThroughBlock(std::uint8_t (&block)[kPassThroughBufferSize]);

// The CD-ROM device interfaces: drives into the table from entry 0 until the first interface
// that fails; the count.
int ScanCdromInterfaces(platform::Machine& machine);

// Interface `n` of `set` into table entry n: 1 when the entry now holds a drive with a valid
// capabilities page.
int ProbeCdromInterface(platform::Machine& machine, platform::Handle set, std::uint32_t n);

// A text of a storage device descriptor: the bytes at `offset` up to the first byte below 0x20,
// at most 63, never past the `length` bytes answered. Empty when the offset is 0 or outside.
std::string ExtractDescriptorText(const std::uint8_t* answer, std::uint32_t length, std::uint32_t offset);

// --- the trace channel ----------------------------------------------------------------------
void CdTrace(platform::Machine& machine, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace fnd::cdrom
