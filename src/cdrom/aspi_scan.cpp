// The ASPI path: every host adapter, target and logical unit asked with INQUIRY, and each
// optical drive found with MODE SENSE for its capabilities page.
#include <cstring>

#include "cdrom/cd_drives.h"
#include "platform/aspi.h"
#include "platform/timing.h"

namespace fnd::cdrom {
namespace {

// SRB_HAInquiry.
constexpr std::uint8_t kScHaInquiry = 0;
// Both request blocks keep the adapter number at this offset, so the adapter inquiry and the
// execute command share the constant.
constexpr std::size_t kHaIdOffset = 2;
constexpr std::size_t kHaIdentifierOffset = 26;
constexpr std::size_t kHaUniqueOffset = 42;
constexpr std::size_t kHaIdentifierSize = 16;

// SRB_ExecSCSICmd.
constexpr std::uint8_t kScExecScsiCmd = 2;
constexpr std::uint8_t kSrbDirIn = 0x08;
// The sense bytes follow the 16-byte command area: 48 + 16 + 14 = 78, which fits the 80-byte block
// of AspiState.
constexpr std::uint8_t kSenseLength = 14;
constexpr std::size_t kCmdOffset = 0;
constexpr std::size_t kStatusOffset = 1;
constexpr std::size_t kFlagsOffset = 3;
constexpr std::size_t kTargetOffset = 8;
constexpr std::size_t kLunOffset = 9;
constexpr std::size_t kBufLenOffset = 12;
constexpr std::size_t kSenseLenOffset = 20;
constexpr std::size_t kCdbLenOffset = 21;
constexpr std::size_t kCdbOffset = 48;

constexpr std::uint32_t kWaitLimitMs = 5000;
constexpr std::uint32_t kPollMs = 10;
constexpr int kTargets = 8;
constexpr int kLuns = 8;

// Stores the value low byte first, as the request block wants it: 128 becomes 80 00 00 00.
void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// The addresses are stored only once both entry points are found, so after an answer of 1 the scan
// can use them without testing them again.
int InitAspiDll(platform::Machine& machine) {
    platform::Libraries& libraries = *machine.libraries;
    AspiState& aspi = machine.Shared<AspiState>();
    // A machine without an ASPI area (a 64-bit process: the interface is 32-bit only) answers
    // as one where the library is not installed.
    if (!machine.aspi) {
        CdTrace(machine, "[InitAspiDll] Cannot LoadLibrary(%s)\n", platform::kAspiLibrary);
        return 0;
    }
    const platform::Handle module = libraries.LoadLibraryA(platform::kAspiLibrary);
    if (!module) {
        CdTrace(machine, "[InitAspiDll] Cannot LoadLibrary(%s)\n", platform::kAspiLibrary);
        return 0;
    }
    const platform::ProcAddress supportInfo = libraries.GetProcAddress(module, platform::kGetAspi32SupportInfoName);
    const platform::ProcAddress sendCommand = libraries.GetProcAddress(module, platform::kSendAspi32CommandName);
    if (!supportInfo || !sendCommand) {
        CdTrace(machine, "[InitAspiDLL] Cannot GetProcAddress()\n");
        libraries.FreeLibrary(module);
        aspi.module = 0;
        aspi.supportInfo = aspi.sendCommand = 0;
        return 0;
    }
    // The library reference is kept on success, because the two addresses are valid only while the
    // library stays loaded.
    aspi.module = module;
    aspi.supportInfo = supportInfo;
    aspi.sendCommand = sendCommand;
    return 1;
}

// Needs the entry point stored by InitAspiDll and a block whose status byte starts at 0, the value
// the loop waits on. The adapter inquiry passes null for `data`, as its answer comes back in the
// block itself.
std::uint8_t SendAspi32AndWait(platform::Machine& machine, std::uint8_t* block, std::uint8_t* data) {
    platform::Timing& timing = *machine.timing;
    machine.aspi->SendASPI32Command(machine.Shared<AspiState>().sendCommand, block, data);
    // The layer completes the block in its own time, possibly from another thread.
    volatile const std::uint8_t* status = block + kStatusOffset;
    // The elapsed time is an unsigned difference, which stays right when the tick counter wraps:
    // from 0xFFFFFFF0 to 0x00000010 is 0x20, or 32 ms.
    const std::uint32_t start = timing.GetTickCount();
    while (*status == kSsPending && timing.GetTickCount() - start < kWaitLimitMs) timing.Sleep(kPollMs);
    const std::uint8_t final = *status;
    // An empty address normally answers "no device", so a scan does not trace that status. A
    // timeout is traced: the status is still 0 and shows as "Pending".
    if (final != kSsComp && final != kSsNoDevice)
        CdTrace(machine, "[SendAspi32AndWait] Returning %s (0x%02X)\n", AspiStatusText(final), final);
    return final;
}

std::uint8_t ExecAspiScsiCommand(platform::Machine& machine, const std::uint8_t* cdb, std::uint8_t cdbLength,
                                 std::uint8_t adapter, std::uint8_t target, std::uint8_t lun) {
    AspiState& aspi = machine.Shared<AspiState>();
    std::uint8_t* block = aspi.block;
    // Clearing the block also puts the status byte back to pending; the previous command's final
    // status would otherwise still stand there.
    std::memset(block, 0, sizeof aspi.block);
    block[kCmdOffset] = kScExecScsiCmd;
    block[kHaIdOffset] = adapter;
    block[kFlagsOffset] = kSrbDirIn;
    block[kTargetOffset] = target;
    block[kLunOffset] = lun;
    Put32(block + kBufLenOffset, static_cast<std::uint32_t>(kAspiDataSize));
    block[kSenseLenOffset] = kSenseLength;
    block[kCdbLenOffset] = cdbLength;
    std::memcpy(block + kCdbOffset, cdb, cdbLength);
    return SendAspi32AndWait(machine, block, aspi.data);
}

void CopyTrimmed(char* out, const std::uint8_t* source, std::size_t n) {
    while (n > 0 && static_cast<std::int8_t>(source[n - 1]) <= 32) --n;
    std::size_t i = 0;
    // For eight bytes holding "ACME" and four blanks, n has dropped to 4 here and the terminator
    // goes to out[4]. Eight blanks give an empty text.
    for (; i < n && source[i] != 0; ++i) out[i] = static_cast<char>(source[i]);
    out[i] = '\0';
}

// Both commands answer into the same shared buffer, so the INQUIRY texts are copied out before
// MODE SENSE is sent. On false the record may already hold a type and texts; the caller must not
// count it.
bool InquireAspiDevice(platform::Machine& machine, CdDriveRecord& record) {
    std::uint8_t* data = machine.Shared<AspiState>().data;
    // The unit number goes into the top three bits of the command's second byte: unit 3 gives
    // 0x60.
    const std::uint8_t lunBits = static_cast<std::uint8_t>(record.lun << 5);

    std::memset(data, 0, kAspiDataSize);
    const std::uint8_t inquiry[6] = {0x12, lunBits, 0x00, 0x00, 0x80, 0x00};
    if (ExecAspiScsiCommand(machine, inquiry, 6, record.adapter, record.target, record.lun) != kSsComp) return false;
    // The low five bits are the device type. An answer of 0x7F, no device at this unit, gives 0x1F
    // and is refused below.
    const std::uint8_t type = data[0] & 0x1F;
    if (type != kDeviceTypeCdrom && type != kDeviceTypeWorm) return false;
    record.deviceType = type;

    char vendor[9], product[17], revision[5];
    CopyTrimmed(vendor, data + 8, 8);
    CopyTrimmed(product, data + 16, 16);
    CopyTrimmed(revision, data + 32, 4);
    // At most 8 + 1 + 16 = 25 characters, so the model fits its 30-byte field with the terminator.
    std::snprintf(record.model, sizeof record.model, "%s %s", vendor, product);
    std::snprintf(record.revision, sizeof record.revision, "%s", revision);

    // Without this, leftover INQUIRY bytes at 8 and 9 would pass for a capabilities page in the
    // test below.
    std::memset(data, 0, kAspiDataSize);
    std::uint8_t modeSense[10] = {0x5A, lunBits, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};
    if (ExecAspiScsiCommand(machine, modeSense, 10, record.adapter, record.target, record.lun) == kSsComp &&
        (data[8] != 0 || data[9] != 0)) {
        // The ten-byte command's answer starts with an 8-byte header, so the page begins at 8 when
        // no block descriptor precedes it.
        std::memcpy(record.capabilities, data + 8, kCapabilitiesSize);
        return true;
    }
    // The same command in six bytes, into the buffer as the ten-byte answer left it: the page
    // stands at 16 when a drive put one 8-byte block descriptor before it.
    modeSense[0] = 0x1A;
    if (ExecAspiScsiCommand(machine, modeSense, 6, record.adapter, record.target, record.lun) != kSsComp) return false;
    std::memcpy(record.capabilities, data + 16, kCapabilitiesSize);
    return true;
}

int ScanAspiDrives(platform::Machine& machine) {
    const AspiState& aspi = machine.Shared<AspiState>();
    const std::uint32_t info = machine.aspi->GetASPI32SupportInfo(aspi.supportInfo);
    // The support word holds the status in its second byte and the adapter count in its lowest:
    // 0x0102 means status 1, complete, with two adapters.
    const std::uint8_t status = static_cast<std::uint8_t>(info >> 8);
    if (status != kSsComp) {
        CdTrace(machine, "ASPI not installed correctly:\r\n-->%s", AspiStatusText(status));
        return 0;
    }
    const int adapters = static_cast<int>(info & 0xFF);
    CdDriveTable& table = GetCdDriveTable(machine);
    int count = 0;
    for (int a = 0; a < adapters; ++a) {
        std::uint8_t inquiry[platform::kSrbHaInquirySize] = {};
        inquiry[kCmdOffset] = kScHaInquiry;
        inquiry[kHaIdOffset] = static_cast<std::uint8_t>(a);
        SendAspi32AndWait(machine, inquiry, nullptr);
        char identifier[kHaIdentifierSize + 1] = {};
        std::memcpy(identifier, inquiry + kHaIdentifierOffset, kHaIdentifierSize);
        const std::uint8_t* unique = inquiry + kHaUniqueOffset;
        CdTrace(machine, "Adapter %d  Id '%s'  Unique %02x %02x %02x %02x\n", a, identifier, unique[0], unique[1],
                unique[2], unique[3]);

        for (int t = 0; t < kTargets; ++t)
            for (int l = 0; l < kLuns && count < kMaxCdDrives; ++l) {
                // Each address is tried in the first free entry. A device that is refused leaves
                // the count alone, so the next address overwrites the entry and the drives found
                // stay contiguous.
                CdDriveRecord& record = table.records[count];
                record.adapter = static_cast<std::uint8_t>(a);
                record.target = static_cast<std::uint8_t>(t);
                record.lun = static_cast<std::uint8_t>(l);
                if (InquireAspiDevice(machine, record)) ++count;
            }
    }
    return count;
}

}  // namespace fnd::cdrom
