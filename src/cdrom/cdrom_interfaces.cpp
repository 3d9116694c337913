// The pass-through path of Windows 2000 and XP: the present CD-ROM device interfaces, each
// drive opened by its interface path and asked for its storage device descriptor and, through
// SCSI pass-through, for its capabilities page.
#include <cstdlib>
#include <cstring>

#include "cdrom/cd_drives.h"
#include "platform/diagnostics.h"
#include "platform/setup_api.h"
#include "platform/storage.h"
#include "platform/ui.h"

namespace fnd::cdrom {
namespace {

constexpr const char* kLoadProblem = "load problem";
constexpr std::size_t kDescriptorTextMax = 63;

// STORAGE_DEVICE_DESCRIPTOR.
constexpr std::size_t kDescriptorDeviceType = 8;
constexpr std::size_t kDescriptorVendorOffset = 12;
constexpr std::size_t kDescriptorProductOffset = 16;
constexpr std::size_t kDescriptorRevisionOffset = 20;

constexpr std::uint8_t kCapabilitiesPage = 0x2A;
// The page length does not count the page's first two bytes: 0x14 is 20, and 20 + 2 = 22, exactly
// the kCapabilitiesSize bytes copied into the record.
constexpr std::uint8_t kMinimumPageLength = 0x14;
// The page is looked for directly after this header, as it stands when the drive sends no block
// descriptor.
constexpr std::size_t kModeSense6Header = 4;

// Built byte by byte, so `at` needs no alignment: 24 00 00 00 reads as 0x24, or 36.
std::uint32_t Read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
    // A longer text is cut to leave room for the terminator: the 30-byte model field takes 29
    // characters.
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// The device path of interface `n`, or "" (with the trace) when it cannot be had.
std::string InterfacePath(platform::Machine& machine, platform::ProcAddress enumInterfaces,
                          platform::ProcAddress interfaceDetail, platform::Handle set, std::uint32_t n) {
    // Works in three steps: find the n-th interface, ask how large its detail block is, then fetch
    // the block and copy the path out of it.
    platform::SetupApi& setup = *machine.setupApi;
    platform::DeviceInterfaceData data;
    long error = 0;
    if (!setup.SetupDiEnumDeviceInterfaces(enumInterfaces, set, platform::kGuidDevinterfaceCdrom, n, &data, &error)) {
        // Running out of interfaces is the normal end of a scan, so that error is not traced.
        if (error != platform::kErrorNoMoreItems) CdTrace(machine, "SetupDiEnumDeviceInterfaces error: %d\n", static_cast<int>(error));
        return "";
    }
    // The first detail call passes no buffer and exists to learn the size. It is expected to fail
    // with "insufficient buffer", so that error alone does not stop the function.
    std::uint32_t required = 0;
    error = 0;
    if (!setup.SetupDiGetDeviceInterfaceDetailA(interfaceDetail, set, &data, nullptr, 0, &required, &error) &&
        error != platform::kErrorInsufficientBuffer) {
        CdTrace(machine, "SetupDiGetDeviceInterfaceDetail error: %d\n", static_cast<int>(error));
        return "";
    }
    // Room for cbSize and at least an empty path; one byte more keeps the path terminated.
    if (required <= platform::kInterfaceDetailPathOffset) {
        CdTrace(machine, "SetupDiGetDeviceInterfaceDetail error: %d\n", static_cast<int>(error));
        return "";
    }
    auto* detail = static_cast<std::uint8_t*>(std::calloc(required + 1, 1));
    if (!detail) {
        CdTrace(machine, "malloc interfaceDetailData failed.\n");
        return "";
    }
    // The setup API wants the fixed size of the structure here, not the size of the allocation,
    // and refuses the call otherwise.
    Put32(detail, platform::kInterfaceDetailCbSize);
    std::string path;
    if (setup.SetupDiGetDeviceInterfaceDetailA(interfaceDetail, set, &data, detail, required, nullptr, &error))
        path = reinterpret_cast<const char*>(detail + platform::kInterfaceDetailPathOffset);
    else
        CdTrace(machine, "SetupDiGetDeviceInterfaceDetail error: %d\n", static_cast<int>(error));
    std::free(detail);
    return path;
}

// The storage device descriptor into the record's identity fields.
void ReadIdentity(platform::Machine& machine, platform::Handle device, CdDriveRecord& record) {
    const std::uint8_t query[kStorageQuerySize] = {};  // StorageDeviceProperty, PropertyStandardQuery
    std::uint8_t answer[kDescriptorBufferSize] = {};
    std::uint32_t returned = 0;
    if (!machine.storage->DeviceIoControl(device, kIoctlStorageQueryProperty, query, sizeof query, answer,
                                          sizeof answer, &returned)) {
        CdTrace(machine, "IOCTL error: %d.\n\n", static_cast<int>(machine.diagnostics->GetLastError()));
        // The identity fields stay as they were and the probe goes on: whether the interface
        // counts as a drive is decided by the capabilities page alone.
        return;
    }
    // Bounds the offsets found in the answer, which come from the device: a text may not start or
    // run past the bytes returned, nor past the 512 of the buffer.
    const std::uint32_t length = returned < sizeof answer ? returned : static_cast<std::uint32_t>(sizeof answer);
    // This path has no adapter, target or unit numbers to record, so an address left by an ASPI
    // scan is cleared.
    record.adapter = record.target = record.lun = 0;
    record.deviceType = answer[kDescriptorDeviceType];
    const std::string vendor = ExtractDescriptorText(answer, length, Read32(answer + kDescriptorVendorOffset));
    const std::string product = ExtractDescriptorText(answer, length, Read32(answer + kDescriptorProductOffset));
    // The blank is added even when the vendor is empty, so a product "DVD" alone gives " DVD".
    SetText(record.model, vendor + " " + product);
    SetText(record.revision, ExtractDescriptorText(answer, length, Read32(answer + kDescriptorRevisionOffset)));
}

}  // namespace

// One buffer serves as request and answer. In a 32-bit process the sense area starts at 48, the
// data at 48 + 32 = 80, and the whole takes 80 + 192 = 272 bytes.
void BuildPassThroughBlock(std::uint8_t* block, const PassThroughBlockLayout& layout) {
    const platform::ScsiPassThroughLayout& at = layout.block;
    std::memset(block, 0, layout.bufferSize);
    Put16(block + 0, static_cast<std::uint16_t>(at.size));  // Length
    block[4] = 1;                                            // TargetId
    block[6] = 6;                                            // CdbLength
    block[7] = 32;                                           // SenseInfoLength
    block[8] = 1;                                            // DataIn: SCSI_IOCTL_DATA_IN
    Put32(block + 12, kPassThroughDataLength);               // DataTransferLength
    Put32(block + 16, 2);                                    // TimeOutValue, seconds
    // This and the sense offset count from the start of the block; they are not pointers, which is
    // why all the areas must lie in one buffer.
    Put32(block + at.dataBufferOffsetAt, layout.dataOffset);  // DataBufferOffset (its high half 0)
    Put32(block + at.senseInfoOffsetAt, layout.senseOffset);  // SenseInfoOffset
    // The fifth byte, 0xC0, is the allocation length and must agree with kPassThroughDataLength.
    // It is a single byte, so the six-byte command cannot ask for more than 255.
    const std::uint8_t cdb[6] = {0x1A, 0x00, 0x2A, 0x00, 0xC0, 0x00};  // MODE SENSE(6), page 0x2A, 192 bytes
    std::memcpy(block + at.cdbAt, cdb, sizeof cdb);
}

void BuildPassThroughBlock(std::uint8_t (&block)[kPassThroughBufferSize]) { BuildPassThroughBlock(block, kPassThroughBlock); }

std::string ExtractDescriptorText(const std::uint8_t* answer, std::uint32_t length, std::uint32_t offset) {
    std::string text;
    if (offset == 0 || offset >= length) return text;
    // With 40 bytes answered and an offset of 36, at most four characters are taken, even if no
    // terminator follows.
    for (std::uint32_t i = offset; i < length && answer[i] >= 0x20 && text.size() < kDescriptorTextMax; ++i)
        text += static_cast<char>(answer[i]);
    return text;
}

// `n` is both the interface number and the table entry, so it must be below kMaxCdDrives. The
// function takes its own reference to the library and gives it back on every path after the load.
int ProbeCdromInterface(platform::Machine& machine, platform::Handle set, std::uint32_t n) {
    platform::Libraries& libraries = *machine.libraries;
    const platform::Handle setupApi = libraries.LoadLibraryA(platform::kSetupApiLibrary);
    if (!setupApi) {
        machine.ui->MessageBoxA("couldn't load setupapi.dll", kLoadProblem, platform::kMbOk);
        return 0;
    }
    const platform::ProcAddress enumInterfaces =
        libraries.GetProcAddress(setupApi, platform::kSetupDiEnumDeviceInterfacesName);
    if (!enumInterfaces) machine.ui->MessageBoxA("couldn't load SetupDiEnumDeviceInterfaces", kLoadProblem, platform::kMbOk);
    const platform::ProcAddress interfaceDetail =
        libraries.GetProcAddress(setupApi, platform::kSetupDiGetDeviceInterfaceDetailName);
    if (!interfaceDetail)
        machine.ui->MessageBoxA("couldn't load SetupDiGetDeviceInterfaceDetailA", kLoadProblem, platform::kMbOk);
    // Tested only after both lookups, so that each missing entry point gets its own message.
    if (!enumInterfaces || !interfaceDetail) {
        libraries.FreeLibrary(setupApi);
        return 0;
    }

    int found = 0;
    const std::string path = InterfacePath(machine, enumInterfaces, interfaceDetail, set, n);
    platform::Handle device = 0;
    if (!path.empty()) {
        // The pass-through control code demands both read and write access, so a handle opened for
        // reading alone would not do. Sharing both lets other programs keep the drive open.
        device = machine.storage->CreateFileA(path.c_str(), platform::kFileGenericRead | platform::kFileGenericWrite,
                                              platform::kFileShareReadMode | platform::kFileShareWriteMode,
                                              platform::kFileOpenExisting, 0);
        if (!device) CdTrace(machine, "CreateFile error: %d\n", static_cast<int>(machine.diagnostics->GetLastError()));
    }
    if (device) {
        // The entry is written before the drive is known to be good. If the page check fails, the
        // scan stops with its count at n, which leaves this entry outside the valid range.
        CdDriveRecord& record = GetCdDriveTable(machine).records[n];
        ReadIdentity(machine, device, record);

        std::uint8_t block[kPassThroughBufferSize];
        BuildPassThroughBlock(block);
        std::uint32_t returned = 0;
        // The result is not tested, because the page bytes tell: the data area was zeroed, so a
        // command that brought nothing back leaves page code 0 and fails the check below. Only the
        // structure is passed as input, while the output covers the sense and data areas as well.
        machine.storage->DeviceIoControl(device, kIoctlScsiPassThrough, block, kPassThroughSize, block, sizeof block,
                                         &returned);
        const std::uint8_t* page = block + kPassThroughDataOffset + kModeSense6Header;
        if (page[0] == kCapabilitiesPage && page[1] >= kMinimumPageLength) {
            // In a 32-bit process the page starts at 80 + 4 = 84 and the copy ends at 106, well
            // inside the 272-byte buffer.
            std::memcpy(record.capabilities, page, kCapabilitiesSize);
            found = 1;
        } else {
            CdTrace(machine, "DeviceIoControl short buffer: 0x%x / %d bytes\n", page[0], page[1]);
        }
        machine.storage->CloseHandle(device);
    }
    libraries.FreeLibrary(setupApi);
    return found;
}

// Builds one device set and hands it to ProbeCdromInterface for each number in turn. The set and
// the library reference are held until the last probe is done.
int ScanCdromInterfaces(platform::Machine& machine) {
    platform::Libraries& libraries = *machine.libraries;
    const platform::Handle setupApi = libraries.LoadLibraryA(platform::kSetupApiLibrary);
    if (!setupApi) {
        CdTrace(machine, "setupapi.dll load failure");
        return 0;
    }
    const platform::ProcAddress classDevs = libraries.GetProcAddress(setupApi, platform::kSetupDiGetClassDevsName);
    const platform::ProcAddress destroy = libraries.GetProcAddress(setupApi, platform::kSetupDiDestroyDeviceInfoListName);
    if (!classDevs) {
        CdTrace(machine, "SetupDiGetClassDevsA GetProcAddress failure");
        libraries.FreeLibrary(setupApi);
        return 0;
    }
    // Not a reason to give up: the scan works without this entry point, and the set is then simply
    // not destroyed at the end.
    if (!destroy) CdTrace(machine, "SetupDiDestroyDeviceInfoList GetProcAddress failure");

    long error = 0;
    const platform::Handle set =
        machine.setupApi->SetupDiGetClassDevsA(classDevs, &platform::kGuidDevinterfaceCdrom, nullptr, 0,
                                               platform::kDigcfPresent | platform::kDigcfDeviceInterface, &error);
    // Both the invalid-handle value and 0 count as failure, and there is then no set to destroy.
    if (set == platform::kInvalidDeviceList || set == 0) {
        CdTrace(machine, "SetupDiGetClassDevs failed with error: %d\n", static_cast<int>(error));
        libraries.FreeLibrary(setupApi);
        return 0;
    }
    // The count doubles as the next interface number and the next table entry. If interfaces 0 and
    // 1 answer and 2 does not, the result is 2 and entries 0 and 1 are valid; an interface after
    // the failing one is not tried.
    int count = 0;
    while (count < kMaxCdDrives && ProbeCdromInterface(machine, set, static_cast<std::uint32_t>(count))) ++count;
    // Must come before the library is released, since `destroy` is an address inside it.
    if (destroy) machine.setupApi->SetupDiDestroyDeviceInfoList(destroy, set);
    libraries.FreeLibrary(setupApi);
    return count;
}

}  // namespace fnd::cdrom
