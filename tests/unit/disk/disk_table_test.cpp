// The physical disk table on both families: the Plug and Play registry with the SMART step on
// Windows 95/98/Me, the SCSI device map with the disks' drive letters on the NT family, and
// the selection members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk/disk_table.h"
#include "disk_machine.h"
#include "frame/registry_walk.h"

namespace fnd::disk {
namespace {

using fake::OsProfile;
using testing::DiskRig;

// 512 bytes of IDENTIFY DEVICE data.
std::vector<std::uint8_t> Identify(const char* model, const char* serial, const char* firmware,
                                   std::uint16_t cylinders, std::uint16_t heads, std::uint16_t sectors) {
    // Starts zeroed, so words that no call below writes read as 0 and the buffer keeps its fixed
    // size of 512 bytes.
    std::vector<std::uint8_t> id(512, 0);
    // Identity words are stored low byte first, so word i takes bytes 2 * i and 2 * i + 1: word 1
    // = 16383 (0x3FFF) puts FF in byte 2 and 3F in byte 3.
    auto word = [&](int i, std::uint16_t v) {
        id[2 * i] = static_cast<std::uint8_t>(v);
        id[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // ATA text packs two characters per word with the first in the high byte, which leaves each
    // pair swapped in memory: "WDC " is stored as "DW C". Short values are padded with spaces and
    // long ones cut to length. The length must be even, because each pass reads padded[i + 1].
    auto text = [&](int first, std::size_t length, const char* value) {
        std::string padded(value);
        padded.resize(length, ' ');
        for (std::size_t i = 0; i < length; i += 2)
            word(first + static_cast<int>(i / 2),
                 static_cast<std::uint16_t>((static_cast<std::uint8_t>(padded[i]) << 8) |
                                            static_cast<std::uint8_t>(padded[i + 1])));
    };
    // The fields must not overlap: the serial takes words 10 to 19, the firmware 23 to 26 and the
    // model 27 to 46, two characters to a word.
    text(10, 20, serial);
    text(23, 8, firmware);
    text(27, 40, model);
    // The geometry is the sole source of a size in this buffer. A position built with zeros here
    // describes a device without a cylinder, head and sector geometry.
    word(1, cylinders);
    word(3, heads);
    word(6, sectors);
    return id;
}

// A null in one of the optional texts, or -1 in a flag, leaves the registry value out entirely,
// which is a different input from an empty text or a 0. The key and class are written
// unconditionally and must not be null.
struct PnpDisk {
    const char* hardwareKey;
    const char* deviceClass;
    const char* letters;  // null: no CurrentDriveLetterAssignment
    const char* manufacturer;
    const char* productId;
    const char* description;
    const char* revision;
    const char* hwRevision;
    int removable, dma, ideMaster;  // -1: value missing
};

// One Config Manager entry and its Enum key.
void AddPnpDisk(fake::FakeRegistry& reg, int index, const PnpDisk& d) {
    // The index keeps the entries apart (C1000, C1001 and so on), so each disk of a test needs its
    // own. The HardWareKey value is the link from this entry to the Enum key that holds the disk's
    // description.
    const std::string cm = "HKEY_DYN_DATA\\Config Manager\\Enum\\C" + std::to_string(1000 + index);
    reg.SetString(cm, "HardWareKey", d.hardwareKey);
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\Enum\\") + d.hardwareKey;
    reg.SetString(key, "Class", d.deviceClass);
    if (d.letters) reg.SetString(key, "CurrentDriveLetterAssignment", d.letters);
    if (d.manufacturer) reg.SetString(key, "Manufacturer", d.manufacturer);
    if (d.productId) reg.SetString(key, "ProductId", d.productId);
    if (d.description) reg.SetString(key, "DeviceDesc", d.description);
    if (d.revision) reg.SetString(key, "RevisionLevel", d.revision);
    if (d.hwRevision) reg.SetString(key, "HWRevision", d.hwRevision);
    // A flag is one binary byte, not a DWORD, and a negative value writes nothing, so a test can
    // tell a missing flag from a cleared one.
    auto flag = [&](const char* name, int value) {
        if (value >= 0) reg.SetValue(key, name, platform::kRegBinary, {static_cast<std::uint8_t>(value)});
    };
    flag("Removable", d.removable);
    flag("DMACurrentlyUsed", d.dma);
    flag("IDEMaster", d.ideMaster);
}

// Gathers one detail across the records in table order. Comparing the whole list therefore checks
// the number and order of the records along with their texts.
std::vector<std::string> Detail(platform::Machine& machine, int detail) {
    std::vector<std::string> values;
    const DiskTable& table = GetDiskTable(machine);
    for (int i = 0; i < table.count; ++i) values.push_back(DiskDetailText(table.records[i], detail));
    return values;
}

using Texts = std::vector<std::string>;

// Eight entries go in and four records come out, for the letters CD, E, F and H. The entries under
// FLOP and OTHER, the one without letters and the one of class CDROM give none. The accepted
// classes differ in case ("DiskDrive", "DISKDRIVE"), so the comparison must ignore it.
TEST(DiskTable95, PlugAndPlayRecordsWithAtaIdentities) {
    DiskRig rig(OsProfile::Win98);
    auto& reg = rig.machine.fakeRegistry;
    int n = 0;
    // The registry texts here are meant to lose: product and revision "Q0.0" are replaced by the
    // model and firmware of the ATA identity.
    AddPnpDisk(reg, n++, {"ESDI\\GENERIC_IDE__DISK_TYPE47_\\MF&CHILD0000", "DiskDrive", "CD", "GENERIC",
                          " IDE  DISK TYPE47", nullptr, "Q0.0", nullptr, 0, 1, 1});
    AddPnpDisk(reg, n++, {"FLOP\\GENERIC_NEC__FLOPPY_DISK_\\ROOT", "diskdrive", "A", "GENERIC", "FLOPPY", nullptr,
                          nullptr, nullptr, 1, 0, -1});
    // Without a manufacturer and product id the description becomes the product, and HWRevision
    // stands in for the missing RevisionLevel. Being SCSI, this record keeps these texts and takes
    // no IDE position.
    AddPnpDisk(reg, n++, {"SCSI\\IOMEGA__ZIP_100\\MF", "DISKDRIVE", "E", nullptr, nullptr, "IOMEGA ZIP 100", nullptr,
                          "D.13", 1, 0, 0});
    AddPnpDisk(reg, n++, {"ESDI\\SECOND", "diskdrive", "F", "MAKER", "X", nullptr, nullptr, nullptr, 0, 0, 0});
    AddPnpDisk(reg, n++, {"ESDI\\NOLETTER", "diskdrive", nullptr, "M", "P", nullptr, nullptr, nullptr, 0, 0, 0});
    AddPnpDisk(reg, n++, {"ESDI\\CDROM", "CDROM", "G", "M", "P", nullptr, nullptr, nullptr, 0, 0, 0});
    AddPnpDisk(reg, n++, {"OTHER\\THING", "diskdrive", "b", "M", "P", nullptr, nullptr, nullptr, 0, 0, 0});
    // Neither texts nor the first two flags exist here, so this record shows what missing values
    // turn into: empty texts, and "0" for Removable and DMAUsed.
    AddPnpDisk(reg, n++, {"PCMCIA\\CARD", "diskdrive", "H", nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1, 1});

    auto& storage = rig.machine.fakeStorage;
    storage.smartPresent = true;
    // The serial is right-aligned with leading spaces, which must be gone from the reported text.
    storage.idePositions[0] = Identify("WDC WD200BB-00AUA1", "  WD-WMAES1234567890", "18.20D18", 16383, 16, 63);
    // An ATAPI device sits between the two disks on purpose. It is identified but must not be
    // handed to a disk record, or the record for F would get the DVD drive's texts.
    storage.idePositions[1] = Identify("TOSHIBA DVD-ROM", "X", "1.0", 0, 0, 0);
    storage.ideAtapi[1] = true;
    storage.idePositions[2] = Identify("ST320410A", "5FB3QF34", "3.39", 16383, 16, 63);

    // This call builds the table that Detail reads below, so a failure here makes the remaining
    // checks pointless and ends the test.
    ASSERT_EQ(DiskInfo(rig.kit, 0), 1);
    EXPECT_EQ(Detail(rig.machine, 0), (Texts{"IDE", "SCSI", "IDE", "IDE"}));
    // IDE records take the ATA positions in order: CD gets position 0, F skips the ATAPI device
    // and gets position 2, and H is left without one. The SCSI record in between uses up no
    // position.
    EXPECT_EQ(Detail(rig.machine, 1),
              (Texts{"WDC WD200BB-00AUA1", "IOMEGA ZIP 100", "ST320410A", ""}))
        << "the fourth IDE record finds no ATA slot left";
    EXPECT_EQ(Detail(rig.machine, 2), (Texts{"WD-WMAES1234567890", "", "5FB3QF34", ""}));
    EXPECT_EQ(Detail(rig.machine, 3), (Texts{"18.20D18", "D.13", "3.39", ""}));
    // The capacity comes from the geometry: 16383 * 16 * 63 = 16514064 sectors of 512 bytes, which
    // is 8063.5 MB and is cut to 8063. A record without an identity has an empty text, not "0".
    EXPECT_EQ(Detail(rig.machine, 4), (Texts{"8063", "", "8063", ""}));
    EXPECT_EQ(Detail(rig.machine, 5), (Texts{"CD", "E", "F", "H"}));
    EXPECT_EQ(Detail(rig.machine, 6), (Texts{"0", "1", "0", "0"}));
    EXPECT_EQ(Detail(rig.machine, 7), (Texts{"1", "0", "0", "0"}));
    EXPECT_EQ(Detail(rig.machine, 8), (Texts{"1", "0", "0", "1"}));

    // The SMART commands: enable then IDENTIFY DEVICE for ATA positions, IDENTIFY PACKET
    // DEVICE alone for ATAPI ones, with the drive/head byte of the position.
    const auto& commands = storage.smartCommands;
    // Two commands for each of the two ATA disks and one for the ATAPI device make five. The size
    // is asserted first because the loop indexes expected by the same count.
    ASSERT_EQ(commands.size(), 5u);
    struct Expected {
        std::uint8_t features, command, head, drive;
        // In the head byte, bit 4 selects the second device of a channel, so position 1 has 0xB0
        // while position 2, the first device of the next channel, is back at 0xA0. The enabling
        // command returns no data, hence its buffer size of 0.
        std::uint32_t bufferSize;
    } expected[] = {{0xD8, 0xB0, 0xA0, 0, 0}, {0, 0xEC, 0xA0, 0, 512}, {0, 0xA1, 0xB0, 1, 512},
                    {0xD8, 0xB0, 0xA0, 2, 0}, {0, 0xEC, 0xA0, 2, 512}};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        // The offsets follow the SMART driver's input block: the buffer size in bytes 0 to 3, then
        // the task file registers from byte 4 (features 4, cylinder 7 and 8, drive/head 9, command
        // 10), then the drive number in byte 12.
        EXPECT_EQ(commands[i][4], expected[i].features);
        EXPECT_EQ(commands[i][10], expected[i].command);
        EXPECT_EQ(commands[i][9], expected[i].head);
        EXPECT_EQ(commands[i][12], expected[i].drive);
        EXPECT_EQ(commands[i][0] | (commands[i][1] << 8), static_cast<int>(expected[i].bufferSize));
        // SMART commands need the signature 4F/C2 in the cylinder registers, or the drive rejects
        // them. The identify commands carry no such requirement, so it is checked for the enabling
        // rows alone.
        if (expected[i].features == 0xD8) {
            EXPECT_EQ(commands[i][7], 0x4F);
            EXPECT_EQ(commands[i][8], 0xC2);
        }
    }
    EXPECT_EQ(storage.OpenHandles(), 0);
    EXPECT_EQ(reg.OpenKeys(), 0);
}

TEST(DiskTable95, WithoutTheSmartDriverTheDriverIsCopiedAndRegistryTextsStay) {
    DiskRig rig(OsProfile::WinMe);
    AddPnpDisk(rig.machine.fakeRegistry, 0,
               {"ESDI\\DISK", "diskdrive", "C", "GENERIC", " IDE DISK", nullptr, "REV1", nullptr, 0, 1, 1});
    // Both paths of the expected copy are built from this directory, so it has to be set before
    // the table is built.
    rig.machine.fakePaths.systemDirectory = "C:\\WINDOWS\\SYSTEM";
    rig.machine.fakeStorage.AddVolume('C', 1 << 30, 2u << 30, "FAT32");
    rig.machine.fakeStorage.AddFile("C:\\WINDOWS\\SYSTEM\\SMARTVSD.VXD", 20000);
    ASSERT_EQ(DiskInfo(rig.kit, 0), 1);
    // Manufacturer and product id are joined with a single space, although the product id already
    // begins with one.
    EXPECT_EQ(Detail(rig.machine, 1), Texts{"GENERIC IDE DISK"});
    EXPECT_EQ(Detail(rig.machine, 3), Texts{"REV1"});
    // Serial and capacity have no registry source in this test, so without an identity they stay
    // empty while product and revision survive.
    EXPECT_EQ(Detail(rig.machine, 2), Texts{""});
    EXPECT_EQ(Detail(rig.machine, 4), Texts{""});
    const auto& copies = rig.machine.fakeStorage.copies;
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].from, "C:\\WINDOWS\\SYSTEM\\SMARTVSD.VXD");
    EXPECT_EQ(copies[0].to, "C:\\WINDOWS\\SYSTEM\\IOSUBSYS\\SMARTVSD.VXD");
    // With this flag a copy does not overwrite a driver file that is already in the target folder.
    EXPECT_TRUE(copies[0].failIfExists);
    EXPECT_TRUE(rig.machine.fakeStorage.Exists("C:\\WINDOWS\\SYSTEM\\IOSUBSYS\\SMARTVSD.VXD"));
}

TEST(DiskTable95, AtMostTwentyRecords) {
    DiskRig rig(OsProfile::Win95);
    for (int i = 0; i < 25; ++i) {
        const std::string key = "SCSI\\DISK" + std::to_string(i);
        // PnpDisk holds bare pointers into key. That works because key outlives the call, which
        // copies the texts into strings and registry values.
        AddPnpDisk(rig.machine.fakeRegistry, i,
                   {key.c_str(), "diskdrive", "C", "M", key.c_str(), nullptr, nullptr, nullptr, 0, 0, 0});
    }
    // Index 19 is the last one the limit allows. Entries 20 to 24 are valid disks too, so it is
    // the limit and not their content that drops them.
    EXPECT_EQ(DiskInfo(rig.kit, 19), 1);
    EXPECT_EQ(GetDiskTable(rig.machine).count, 20);
    EXPECT_EQ(DiskInfo(rig.kit, 20), 0);
    // Reaching the limit with entries still to come must not leave a key open.
    EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);
}

// A device-map unit key with a disk (or another peripheral) below port/bus/target.
void AddUnit(fake::FakeRegistry& reg, const std::string& port, const std::string& target, const char* type,
             const char* identifier) {
    // Bus and logical unit are fixed, so two units in one test differ by port or target alone.
    const std::string key =
        "HKLM\\HARDWARE\\DEVICEMAP\\Scsi\\" + port + "\\Scsi Bus 0\\" + target + "\\Logical Unit Id 0";
    // A null identifier leaves the value out but still writes the type, giving a disk peripheral
    // that has no name.
    if (identifier) reg.SetString(key, "Identifier", identifier);
    reg.SetString(key, "Type", type);
}

TEST(DiskTableNt, DeviceMapAndVolumeDiskExtents) {
    DiskRig rig(OsProfile::WinXP);
    auto& reg = rig.machine.fakeRegistry;
    // Port 0: two disks, then the port's own values.
    AddUnit(reg, "Scsi Port 0", "Target Id 0", "DiskPeripheral", "MAXTOR 6L080J4");
    AddUnit(reg, "Scsi Port 0", "Target Id 1", "DiskPeripheral", "ST380011A");
    // These values sit on the port key itself. The walk reports subkeys before values, so they
    // arrive after both disks of the port have been recorded and reach the latest record,
    // ST380011A.
    reg.SetString("HKLM\\HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", "Driver", "atapi");
    reg.SetDword("HKLM\\HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", "DMAEnabled", 1);
    // Port 1: a CD-ROM only; its driver goes to the record made before it.
    AddUnit(reg, "Scsi Port 1", "Target Id 0", "CdRomPeripheral", "TOSHIBA DVD-ROM");
    // This port adds no record, so the latest one is still ST380011A and its type changes from IDE
    // ("atapi") to SCSI ("aic78xx").
    reg.SetString("HKLM\\HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 1", "Driver", "aic78xx");
    // Port 2: a disk without an identifier is not listed; one with is.
    AddUnit(reg, "Scsi Port 2", "Target Id 0", "DiskPeripheral", nullptr);
    // The unnamed disk on target 0 takes no record number, so this one becomes record 2, the
    // number that the extents of E refer to.
    AddUnit(reg, "Scsi Port 2", "Target Id 1", "DiskPeripheral", "IBM DDYS-T36950N");
    reg.SetString("HKLM\\HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 2", "Driver", "aic78xx");

    auto& storage = rig.machine.fakeStorage;
    // Extents are physical disk numbers and are matched to record indexes. D lies on disks 0 and 1
    // and must therefore show up in two records.
    storage.AddVolume('C', 1 << 30, 2u << 30).diskExtents = {0};
    storage.AddVolume('D', 1 << 30, 2u << 30).diskExtents = {0, 1};  // spans two disks
    storage.AddVolume('E', 1 << 30, 2u << 30).diskExtents = {2};
    storage.AddVolume('F', 1 << 30, 2u << 30).diskExtents = {7};  // no such record
    auto& cd = storage.AddVolume('G', 0, 0);
    // The extents name an existing record, so it is the drive type that keeps G out of the
    // letters.
    cd.driveType = platform::kDriveCdrom;
    cd.diskExtents = {1};
    // The extents query fails for H, which must leave the letter out without disturbing the
    // others.
    storage.AddVolume('H', 1 << 30, 2u << 30).extentsAnswer = false;

    ASSERT_EQ(DiskInfo(rig.kit, 0), 1);
    EXPECT_EQ(Detail(rig.machine, 1), (Texts{"MAXTOR 6L080J4", "ST380011A", "IBM DDYS-T36950N"}));
    EXPECT_EQ(Detail(rig.machine, 0), (Texts{"", "SCSI", "SCSI"}))
        << "the port's driver reaches only the last record created before it";
    // DMAEnabled of port 0 went to record 1 by the same rule as the driver. Port 1 has no such
    // value, so nothing replaces the "1".
    EXPECT_EQ(Detail(rig.machine, 7), (Texts{"", "1", ""}));
    EXPECT_EQ(Detail(rig.machine, 5), (Texts{"CD", "D", "E"}));
    EXPECT_EQ(Detail(rig.machine, 2), (Texts{"", "", ""}));
    EXPECT_EQ(storage.OpenHandles(), 0);
    EXPECT_EQ(reg.OpenKeys(), 0);
}

TEST(DiskTableNt, Nt4LettersFromDosDeviceNames) {
    DiskRig rig(OsProfile::Nt4);
    auto& reg = rig.machine.fakeRegistry;
    AddUnit(reg, "Scsi Port 0", "Target Id 0", "DiskPeripheral", "DISK ZERO");
    AddUnit(reg, "Scsi Port 0", "Target Id 1", "DiskPeripheral", "DISK ONE");
    reg.SetString("HKLM\\HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port 0", "Driver", "atapi");
    auto& storage = rig.machine.fakeStorage;
    // On this system the letter is tied to its disk by the number in the device name: Harddisk0 is
    // record 0. C and E are two partitions of that disk, which gives "CE" in letter order.
    storage.dosDevices["C:"] = "\\Device\\Harddisk0\\Partition1";
    storage.dosDevices["D:"] = "\\Device\\Harddisk1\\Partition1";
    storage.dosDevices["E:"] = "\\Device\\Harddisk0\\Partition2";
    // Two names that must add no letter: a CD-ROM device, and a disk number beyond the two
    // records.
    storage.dosDevices["F:"] = "\\Device\\CdRom0";
    storage.dosDevices["G:"] = "\\Device\\Harddisk9\\Partition1";
    ASSERT_EQ(DiskInfo(rig.kit, 1), 1);
    EXPECT_EQ(Detail(rig.machine, 5), (Texts{"CE", "D"}));
    EXPECT_EQ(Detail(rig.machine, 0), (Texts{"", "IDE"}));
}

TEST(DiskTable, SelectionMembers) {
    // The steps of this test build on one another: the table and both selections live on in the
    // machine, so the order of the calls matters.
    DiskRig rig(OsProfile::Win2000);
    // Nothing found: every index answers 0 and the value is empty; the build is tried again.
    EXPECT_EQ(DiskInfo(rig.kit, 0), 0);
    EXPECT_EQ(DiskDetailValue(rig.machine), "");
    AddUnit(rig.machine.fakeRegistry, "Scsi Port 0", "Target Id 0", "DiskPeripheral", "FIRST");
    AddUnit(rig.machine.fakeRegistry, "Scsi Port 1", "Target Id 0", "DiskPeripheral", "SECOND");
    // The failed call above left no table behind, so this one finds the two units added since
    // then.
    EXPECT_EQ(DiskInfo(rig.kit, 1), 1);
    EXPECT_EQ(DiskDetail(rig.machine, 1), 1);
    EXPECT_EQ(DiskDetailValue(rig.machine), "SECOND");
    // Valid indexes run from 0 to count - 1. An invalid one answers 0 and leaves record 1
    // selected, as the value read afterwards shows.
    EXPECT_EQ(DiskInfo(rig.kit, 2), 0) << "DiskInfo(count)";
    EXPECT_EQ(DiskInfo(rig.kit, -1), 0);
    EXPECT_EQ(DiskDetailValue(rig.machine), "SECOND") << "the disk selection is kept";
    AddUnit(rig.machine.fakeRegistry, "Scsi Port 2", "Target Id 0", "DiskPeripheral", "THIRD");
    EXPECT_EQ(DiskInfo(rig.kit, 2), 0) << "a table once built is not rebuilt";

    struct Case {
        std::int16_t index;
        std::int16_t result;
        const char* name;
    } cases[] = {{8, 1, "IDEMaster"}, {9, 0, "IDEMaster"}, {-1, 0, "IDEMaster"}, {0, 1, "Type"},
                 {4, 1, "CapacityMB"}, {32767, 0, "CapacityMB"}};
    // The order of the cases matters, because a rejected index keeps the earlier selection: 9 and
    // -1 still name "IDEMaster" from index 8, and 32767 still names "CapacityMB" from index 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(DiskDetail(rig.machine, c.index), c.result);
        EXPECT_EQ(DiskDetailName(rig.machine), c.name);
    }
    const char* names[] = {"Type", "Product", "Serial", "Revision", "CapacityMB",
                           "DriveLetters", "Removable", "DMAUsed", "IDEMaster"};
    // The position in this list is the detail number that the other tests pass to Detail, so a
    // reordering would shift what they read.
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(DiskDetailNameOf(i), names[i]);
}

TEST(RegistryWalk, SubkeysBeforeValuesDownToTheDepth) {
    DiskRig rig;
    auto& reg = rig.machine.fakeRegistry;
    reg.SetString("HKLM\\T", "top", "1");
    reg.SetString("HKLM\\T\\A", "a", "1");
    reg.SetString("HKLM\\T\\A\\Deep", "deep", "1");
    reg.SetString("HKLM\\T\\B", "b1", "1");
    reg.SetString("HKLM\\T\\B", "b2", "1");
    std::vector<std::string> seen;
    // Depth 1 reaches A and B but not Deep, which lies two levels down. The start key's own value
    // comes last, after those of its subkeys.
    EXPECT_TRUE(WalkRegistryTree(rig.kit, "HKLM\\T", 1, [&](const char* path, const char* name) {
        seen.push_back(std::string(path) + ":" + name);
        return true;
    }));
    EXPECT_EQ(seen, (Texts{"HKLM\\T\\A:a", "HKLM\\T\\B:b1", "HKLM\\T\\B:b2", "HKLM\\T:top"}));

    seen.clear();
    // The callback returns false on its second call, when seen holds two names. Deep comes first
    // now because depth 4 lets the walk descend to it before it reports the values of A.
    WalkRegistryTree(rig.kit, "HKLM\\T", 4, [&](const char* path, const char* name) {
        seen.push_back(std::string(path) + ":" + name);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (Texts{"HKLM\\T\\A\\Deep:deep", "HKLM\\T\\A:a"})) << "false stops the walk";

    auto never = [](const char*, const char*) { return true; };
    EXPECT_FALSE(WalkRegistryTree(rig.kit, "HKXX\\T", 1, never)) << "unknown root";
    EXPECT_FALSE(WalkRegistryTree(rig.kit, "HKLM\\Missing", 1, never));
    // Covers the stopped walk as well: leaving from inside nested keys must still close them.
    EXPECT_EQ(reg.OpenKeys(), 0);
}

}  // namespace
}  // namespace fnd::disk
