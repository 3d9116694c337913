#include "disk/disk_table.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/registry_walk.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/storage.h"

namespace fnd::disk {
namespace {

// The order must match the field array in DiskDetailText, since one index serves both.
constexpr const char* kDetailNames[kDiskDetails] = {
    "Type", "Product", "Serial", "Revision", "CapacityMB", "DriveLetters", "Removable", "DMAUsed", "IDEMaster",
};

constexpr const char* kConfigManagerEnum = "Config Manager\\Enum";
constexpr const char* kScsiDeviceMap = "HKLM\\HARDWARE\\DEVICEMAP\\Scsi";
constexpr int kDeviceMapDepth = 4;  // port, bus, target, logical unit
constexpr const char* kSmartDevice = "\\\\.\\SMARTVSD";
constexpr const char* kSmartDriverFile = "\\SMARTVSD.VXD";
constexpr const char* kSmartDriverInstalled = "\\IOSUBSYS\\SMARTVSD.VXD";

// SENDCMDINPARAMS without its one-byte buffer, SENDCMDOUTPARAMS before the data.
constexpr std::uint32_t kSendCmdInSize = 32;
constexpr std::uint32_t kSendCmdOutHeader = 16;
// Size of GETVERSIONINPARAMS: four single bytes, a 4-byte capability mask and four reserved 4-byte
// values.
constexpr std::uint32_t kGetVersionSize = 24;
constexpr std::uint8_t kSmartCommand = 0xB0;
constexpr std::uint8_t kSmartEnableOperations = 0xD8;
constexpr std::uint32_t kExtentsBufferSize = 1024;
// A DISK_EXTENT is a 4-byte disk number, 4 bytes of padding and two 8-byte values. The array
// starts at offset 8, after the count and its padding, so ten extents end at byte 248 of the
// 1024-byte buffer.
constexpr std::uint32_t kExtentSize = 24;
constexpr std::uint32_t kMaxExtents = 10;

template <std::size_t N>
void Set(char (&field)[N], const char* text) {
    // Longer text is cut to N - 1 characters so the terminator fits: a 16-byte field keeps 15.
    const std::size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

template <std::size_t N>
void AppendLetter(char (&field)[N], char letter) {
    const std::size_t length = std::strlen(field);
    // Needs room for the letter and a new terminator; when the field is full the letter is
    // dropped.
    if (length + 1 < N) {
        field[length] = letter;
        field[length + 1] = '\0';
    }
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    // A text shorter than the prefix fails at its terminator, so nothing past its end is read. The
    // unsigned char casts matter because toupper is undefined for negative char values.
    for (; *prefix; ++text, ++prefix)
        if (std::toupper(static_cast<unsigned char>(*text)) != std::toupper(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // The loop stops at the end of the shorter string; the two are equal only if both ended there.
    return *a == *b;
}

std::uint32_t Read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// A text value into `buffer` (terminated; empty when missing).
bool QueryText(platform::Registry& registry, platform::Handle key, const char* name, char* buffer,
               std::uint32_t size) {
    std::memset(buffer, 0, size);
    // One byte is held back, so the zero fill leaves a terminator even when the registry value is
    // stored without one.
    std::uint32_t count = size - 1;
    if (registry.RegQueryValueExA(key, name, nullptr, reinterpret_cast<std::uint8_t*>(buffer), &count) ==
        platform::kErrorSuccess)
        return true;
    // A failed query may have left part of a value behind; clearing again keeps the promise of an
    // empty text.
    std::memset(buffer, 0, size);
    return false;
}

// One byte of a value as "%d"; 0 when missing.
template <std::size_t N>
void QueryByteFlag(platform::Registry& registry, platform::Handle key, const char* name, char (&field)[N]) {
    std::uint8_t byte = 0;
    // A value longer than one byte does not fit, so the query fails and the flag becomes "0".
    std::uint32_t count = 1;
    if (registry.RegQueryValueExA(key, name, nullptr, &byte, &count) != platform::kErrorSuccess) byte = 0;
    std::snprintf(field, N, "%d", byte);
}

// Takes the next free slot and counts it at once, so call it only when the disk is certain to be
// kept. Returns null when all 20 slots are taken. The array never moves, so the pointer stays
// valid as more records are added.
DiskRecord* NewRecord(DiskTable& table) {
    if (table.count >= kMaxDisks) return nullptr;
    DiskRecord* record = &table.records[table.count++];
    *record = DiskRecord{};
    return record;
}

// --- Windows 95/98/Me ---------------------------------------------------------------------

void AddPnpDisk(ProbeKit& kit, DiskTable& table, platform::Handle configKey, const char* name) {
    // Two keys are involved: the dynamic-data entry names the hardware key, and that name leads to
    // the static description under HKLM\Enum.
    platform::Registry& registry = *kit.machine().registry;
    platform::Handle deviceKey = 0;
    if (registry.RegOpenKeyExA(configKey, name, platform::kKeyRead, &deviceKey) != platform::kErrorSuccess) return;
    char hardwareKey[256];
    QueryText(registry, deviceKey, "HardWareKey", hardwareKey, sizeof hardwareKey);
    registry.RegCloseKey(deviceKey);

    const std::string enumPath = std::string("Enum\\") + hardwareKey;
    platform::Handle key = 0;
    if (registry.RegOpenKeyExA(platform::kHkeyLocalMachine, enumPath.c_str(), platform::kKeyRead, &key) !=
        platform::kErrorSuccess)
        return;
    char text[256], letters[256];
    const bool disk = QueryText(registry, key, "Class", text, sizeof text) && EqualNoCase(text, "diskdrive");
    const bool lettered = QueryText(registry, key, "CurrentDriveLetterAssignment", letters, sizeof letters);
    // CurrentDriveLetterAssignment lists letters in a row, such as "CD" for a disk with two
    // volumes. Looking at the first is enough to turn away floppy drives, which hold A or B.
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0])));
    DiskRecord* record = nullptr;
    if (disk && lettered && first != 'A' && first != 'B') record = NewRecord(table);
    if (!record) {
        registry.RegCloseKey(key);
        return;
    }

    // Other prefixes leave the type empty unless the flags below settle it.
    if (StartsWithNoCase(hardwareKey, "ESDI"))
        Set(record->type, "IDE");
    else if (StartsWithNoCase(hardwareKey, "SCSI"))
        Set(record->type, "SCSI");

    char product[512];
    // Limited to 256 bytes, so at most 255 characters. The product identifier adds at most 255
    // more, and with the terminator that makes 511 of the 512 bytes.
    QueryText(registry, key, "Manufacturer", product, 256);
    QueryText(registry, key, "ProductId", text, sizeof text);
    std::strcat(product, text);
    // The general description is used only if both manufacturer and product identifier are missing
    // or empty.
    if (product[0] == '\0') QueryText(registry, key, "DeviceDesc", product, 256);
    Set(record->product, product);
    QueryText(registry, key, "RevisionLevel", text, sizeof text);
    if (text[0] == '\0') QueryText(registry, key, "HWRevision", text, sizeof text);
    Set(record->revision, text);
    Set(record->driveLetters, letters);

    QueryByteFlag(registry, key, "Removable", record->removable);
    QueryByteFlag(registry, key, "DMACurrentlyUsed", record->dmaUsed);
    QueryByteFlag(registry, key, "IDEMaster", record->ideMaster);
    // Must follow the flag queries. It overrides the type from the key prefix, so a disk listed
    // under SCSI with the IDE master or DMA flag set counts as IDE and can receive an IDENTIFY
    // answer in GiveIdentities.
    if (record->ideMaster[0] == '1' || record->dmaUsed[0] == '1') Set(record->type, "IDE");
    registry.RegCloseKey(key);
}

// Pairs the IDE records, in table order, with the positions that answered as ATA disks, in
// position order. No common key links the two, so the order decides: with kinds 2, 1, 0, 1 the
// first IDE record gets position 1 and the second gets position 3. IDE records left over when the
// positions run out keep their registry texts.
void GiveIdentities(DiskTable& table, const AtaIdentity slots[4]) {
    int next = 0;
    for (int i = 0; i < table.count; ++i) {
        DiskRecord& record = table.records[i];
        if (std::strcmp(record.type, "IDE") != 0) continue;
        while (next < 4 && slots[next].kind != 1) ++next;
        if (next >= 4) return;
        const AtaIdentity& id = slots[next++];
        // Replaces the registry's product and revision. Serial number and capacity are filled
        // nowhere else.
        Set(record.product, id.model.c_str());
        Set(record.revision, id.firmware.c_str());
        Set(record.serial, id.serial.c_str());
        std::snprintf(record.capacityMB, sizeof record.capacityMB, "%lu", static_cast<unsigned long>(id.capacityMB));
    }
}

void BuildFromPnp(ProbeKit& kit, DiskTable& table) {
    platform::Registry& registry = *kit.machine().registry;
    platform::Handle configKey = 0;
    if (registry.RegOpenKeyExA(platform::kHkeyDynData, kConfigManagerEnum, platform::kKeyRead, &configKey) !=
        platform::kErrorSuccess)
        return;
    for (std::uint32_t index = 0;; ++index) {
        char name[256];
        // The call overwrites the count with the length of the name, so it is set again for each
        // key.
        std::uint32_t chars = sizeof name;
        const long result = registry.RegEnumKeyExA(configKey, index, name, &chars);
        // A name too long for the buffer is skipped, and the next index is tried; treating it as
        // the end would lose the keys behind it.
        if (result == platform::kErrorMoreData) continue;
        if (result != platform::kErrorSuccess) break;
        AddPnpDisk(kit, table, configKey, name);
    }
    registry.RegCloseKey(configKey);

    AtaIdentity slots[4];
    // Runs after the enumeration because it completes existing records and adds none. If the
    // driver gives no answer, the registry texts stand.
    if (SmartIdentify(kit, slots)) GiveIdentities(table, slots);
}

// --- NT family ----------------------------------------------------------------------------

struct DeviceMapWalk {
    ProbeKit* kit;
    DiskTable* table;
};

bool DeviceMapVisitor(const char* path, const char* valueName, void* context) {
    auto& walk = *static_cast<DeviceMapWalk*>(context);
    ProbeKit& kit = *walk.kit;
    DiskTable& table = *walk.table;
    // Taken before a Type value can add a record, so Driver and DMAEnabled values go to the record
    // created last. While there is none, they change only the table's own fields.
    DiskRecord* current = table.current >= 0 ? &table.records[table.current] : nullptr;
    if (std::strcmp(valueName, "Type") == 0) {
        char type[1025];
        if (!kit.ReadRegPath(path, "Type", type, sizeof type - 1) || std::strcmp(type, "DiskPeripheral") != 0)
            return true;
        char identifier[1025];
        // Both values are read before NewRecord, so an entry without an identifier uses up no
        // slot.
        if (!kit.ReadRegPath(path, "Identifier", identifier, sizeof identifier - 1)) return true;
        DiskRecord* record = NewRecord(table);
        if (!record) return true;
        table.current = table.count - 1;
        Set(record->product, identifier);
    } else if (std::strcmp(valueName, "Driver") == 0) {
        kit.ReadRegPath(path, "Driver", table.driverName, sizeof table.driverName - 1);
        if (current) {
            // The test is case-sensitive: "atapi" gives IDE, while a driver such as "aic78xx"
            // gives SCSI.
            const bool ide = std::strstr(table.driverName, "ide") || std::strstr(table.driverName, "atapi");
            Set(current->type, ide ? "IDE" : "SCSI");
        }
    } else if (std::strcmp(valueName, "DMAEnabled") == 0) {
        kit.ReadRegPathLength(path, "DMAEnabled", &table.dma, sizeof table.dma);
        if (current) std::snprintf(current->dmaUsed, sizeof current->dmaUsed, "%d", static_cast<int>(table.dma));
    }
    return true;
}

void LettersByDiskExtents(ProbeKit& kit, DiskTable& table) {
    platform::Storage& storage = *kit.machine().storage;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', '\0'};
        // Only fixed drives are opened; removable, optical and network letters are passed over
        // before a device handle is requested.
        if (storage.GetDriveTypeA(root) != platform::kDriveFixed) continue;
        char volume[8];
        std::snprintf(volume, sizeof volume, "\\\\.\\%c:", letter);
        const platform::Handle device =
            storage.CreateFileA(volume, platform::kFileGenericRead,
                                platform::kFileShareReadMode | platform::kFileShareWriteMode,
                                platform::kFileOpenExisting, 0);
        if (!device) continue;
        std::uint8_t extents[kExtentsBufferSize] = {};
        std::uint32_t returned = 0;
        const bool got = storage.DeviceIoControl(device, platform::kIoctlVolumeGetVolumeDiskExtents, nullptr, 0,
                                                 extents, sizeof extents, &returned);
        // Closed before the result is tested, so both outcomes release the handle.
        storage.CloseHandle(device);
        if (!got) continue;
        std::uint32_t count = Read32(extents);
        // The count comes from the returned data; the cap keeps the reads below inside the buffer.
        if (count > kMaxExtents) count = kMaxExtents;
        for (std::uint32_t i = 0; i < count; ++i) {
            // The disk number serves directly as a record index, and numbers without a record are
            // ignored. A volume spanning disks 0 and 1 adds its letter to both records.
            const std::uint32_t disk = Read32(extents + 8 + kExtentSize * i);
            if (disk < static_cast<std::uint32_t>(table.count)) AppendLetter(table.records[disk].driveLetters, letter);
        }
    }
}

void LettersByDosDevices(ProbeKit& kit, DiskTable& table) {
    platform::Storage& storage = *kit.machine().storage;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[] = {letter, ':', '\0'};
        char target[1024] = {};
        // Unmapped letters are skipped. The zero fill and the size less one keep the target
        // terminated for the searches below.
        if (!storage.QueryDosDeviceA(name, target, sizeof target - 1)) continue;
        const char* match = std::strstr(target, "HardDiskVolume");
        if (!match) match = std::strstr(target, "Harddisk");
        if (!match) continue;
        const int disk = std::atoi(match + 8);
        if (disk >= 0 && disk < table.count) AppendLetter(table.records[disk].driveLetters, letter);
    }
}

void BuildFromDeviceMap(ProbeKit& kit, DiskTable& table) {
    table.driverName[0] = '\0';
    table.dma = 0;
    DeviceMapWalk walk{&kit, &table};
    // The walk must finish before letters are assigned, because both letter functions check disk
    // numbers against table.count.
    WalkRegistryTree(kit, kScsiDeviceMap, kDeviceMapDepth, DeviceMapVisitor, &walk);
    if (kit.preWin2000)
        LettersByDosDevices(kit, table);
    else
        LettersByDiskExtents(kit, table);
}

}  // namespace

DiskTable& GetDiskTable(platform::Machine& machine) { return machine.Shared<DiskTable>(); }

const char* DiskDetailNameOf(int detail) {
    return detail >= 0 && detail < kDiskDetails ? kDetailNames[detail] : "";
}

const char* DiskDetailText(const DiskRecord& r, int detail) {
    // Same order as kDetailNames. The pointer returned leads into the record and is valid only as
    // long as the record is.
    const char* fields[kDiskDetails] = {r.type,         r.product,   r.serial,  r.revision, r.capacityMB,
                                        r.driveLetters, r.removable, r.dmaUsed, r.ideMaster};
    return detail >= 0 && detail < kDiskDetails ? fields[detail] : "";
}

// Positions are identified one by one, and a position that is absent or fails keeps kind 0. True
// therefore means that the driver answered the version request, not that a disk was found. The
// array is cleared first, so earlier contents do not survive a failure.
bool SmartIdentify(ProbeKit& kit, AtaIdentity slots[4]) {
    for (int i = 0; i < 4; ++i) slots[i] = AtaIdentity{};
    platform::Machine& machine = kit.machine();
    platform::Storage& storage = *machine.storage;
    const platform::Handle driver = storage.CreateFileA(kSmartDevice, 0, 0, platform::kFileCreateNew, 0);
    if (!driver) {
        char system[260] = {};
        const std::uint32_t length = machine.paths->GetSystemDirectoryA(system, sizeof system);
        // A result of 0 is a failure, and one as large as the buffer means the path did not fit;
        // in both cases nothing is copied.
        if (length && length < sizeof system) {
            const std::string from = std::string(system) + kSmartDriverFile;
            const std::string to = std::string(system) + kSmartDriverInstalled;
            storage.CopyFileA(from.c_str(), to.c_str(), true);
        }
        return false;
    }
    std::uint8_t version[kGetVersionSize] = {};
    std::uint32_t returned = 0;
    if (!storage.DeviceIoControl(driver, platform::kSmartGetVersion, nullptr, 0, version, sizeof version, &returned)) {
        storage.CloseHandle(driver);
        return false;
    }
    const std::uint8_t map = version[3];  // bIDEDeviceMap
    for (int d = 0; d < 4; ++d) {
        // Bits 0 to 3 mark the positions in use, and bits 4 to 7 mark those that are ATAPI. A map
        // of 0x15 means an ATAPI device at position 0 and an ATA disk at position 2.
        if (!(map & (1u << d))) continue;
        const bool atapi = (map & (1u << (d + 4))) != 0;
        // Odd positions are the second drive on their channel, which bit 4 of the drive/head
        // register selects.
        const std::uint8_t head = (d & 1) ? 0xB0 : 0xA0;
        std::uint8_t in[kSendCmdInSize] = {};
        std::uint8_t command = kAtaIdentifyPacketDevice;
        if (!atapi) {
            // SMART ENABLE OPERATIONS first; its answer does not matter.
            in[4] = kSmartEnableOperations;
            in[5] = 1;
            in[6] = 1;
            in[7] = 0x4F;
            in[8] = 0xC2;
            in[9] = head;
            in[10] = kSmartCommand;
            in[12] = static_cast<std::uint8_t>(d);
            std::uint8_t status[kSendCmdOutHeader] = {};
            storage.DeviceIoControl(driver, platform::kSmartSendDriveCommand, in, sizeof in, status, sizeof status,
                                    &returned);
            command = kAtaIdentifyDevice;
        }
        // Removes the features and cylinder values of the SMART command, which must not go out
        // with IDENTIFY.
        std::memset(in, 0, sizeof in);
        // The size is stored low byte first: 512 becomes 0x00, 0x02.
        in[0] = static_cast<std::uint8_t>(kIdentifySize & 0xFF);  // cBufferSize 512
        in[1] = static_cast<std::uint8_t>(kIdentifySize >> 8);
        in[5] = 1;
        in[6] = 1;
        in[9] = head;
        in[10] = command;
        in[12] = static_cast<std::uint8_t>(d);
        std::uint8_t out[kSendCmdOutHeader + kIdentifySize] = {};
        // The IDENTIFY data starts after the 16-byte header, and the command sent tells the
        // decoder whether to work out a capacity.
        if (storage.DeviceIoControl(driver, platform::kSmartRcvDriveData, in, sizeof in, out, sizeof out, &returned))
            slots[d] = DecodeIdentify(out + kSendCmdOutHeader, command);
    }
    storage.CloseHandle(driver);
    return true;
}

platform::CriticalSection& DiskTableLock(platform::Machine& machine) { return machine.SharedLock<DiskTable>(); }

void BuildDiskTable(ProbeKit& kit) {
    platform::CriticalSectionGuard guard(DiskTableLock(kit.machine()));
    DiskTable& table = GetDiskTable(kit.machine());
    if (kit.DetectOs())
        BuildFromDeviceMap(kit, table);
    else
        BuildFromPnp(kit, table);
}

std::int16_t DiskInfo(ProbeKit& kit, std::int16_t index) {
    platform::CriticalSectionGuard guard(DiskTableLock(kit.machine()));
    DiskTable& table = GetDiskTable(kit.machine());
    if (table.count < 1) BuildDiskTable(kit);
    if (index < 0 || index >= table.count) return 0;
    table.selectedDisk = index;
    return 1;
}

std::int16_t DiskDetail(platform::Machine& machine, std::int16_t index) {
    if (index < 0 || index >= kDiskDetails) return 0;
    platform::CriticalSectionGuard guard(DiskTableLock(machine));
    GetDiskTable(machine).selectedDetail = index;
    return 1;
}

std::string DiskDetailName(platform::Machine& machine) {
    platform::CriticalSectionGuard guard(DiskTableLock(machine));
    return DiskDetailNameOf(GetDiskTable(machine).selectedDetail);
}

std::string DiskDetailValue(platform::Machine& machine) {
    platform::CriticalSectionGuard guard(DiskTableLock(machine));
    const DiskTable& table = GetDiskTable(machine);
    if (table.selectedDisk < 0 || table.selectedDisk >= table.count) return "";
    return DiskDetailText(table.records[table.selectedDisk], table.selectedDetail);
}

}  // namespace fnd::disk
