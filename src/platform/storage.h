// Drives, volumes, files, folders and storage devices (kernel32): free space, volume
// information, drive types, temporary file names, file handles with the cache-bypassing
// flags, folder listings, device I/O controls, DOS device names and file copies.
//
// GetDiskFreeSpaceExA is not exported by the first Windows 95 release: callers find it with
// Libraries::GetProcAddress(LoadLibraryA("kernel32.dll"), ...) and call it here through the
// address they found.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kGetDiskFreeSpaceExName = "GetDiskFreeSpaceExA";

// SCSI_PASS_THROUGH (ntddscsi.h), where its fields lie: DataBufferOffset is a ULONG_PTR, so in a
// 64-bit process it and the fields after it lie further on and the block is 56 bytes, not 44.
// (Length, the target, CDB and sense lengths, DataIn, DataTransferLength and TimeOutValue lie
// at 0, 4, 6, 7, 8, 12 and 16 in both.)
struct ScsiPassThroughLayout {
    std::uint32_t size;                // sizeof(SCSI_PASS_THROUGH), also its Length field
    std::uint32_t dataBufferOffsetAt;  // DataBufferOffset (4 or 8 bytes)
    std::uint32_t senseInfoOffsetAt;   // SenseInfoOffset (4 bytes)
    std::uint32_t cdbAt;               // Cdb[16]
};
constexpr ScsiPassThroughLayout kScsiPassThrough32 = {44, 20, 24, 28};
constexpr ScsiPassThroughLayout kScsiPassThrough64 = {56, 24, 32, 36};
// The layout of this process.
constexpr ScsiPassThroughLayout kScsiPassThrough = kProcess64 ? kScsiPassThrough64 : kScsiPassThrough32;

// GetDriveTypeA results.
constexpr std::uint32_t kDriveUnknown = 0;
constexpr std::uint32_t kDriveNoRootDir = 1;
constexpr std::uint32_t kDriveRemovable = 2;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kDriveRemote = 4;
constexpr std::uint32_t kDriveCdrom = 5;
constexpr std::uint32_t kDriveRamdisk = 6;

// CreateFileA access, sharing, dispositions and flags.
constexpr std::uint32_t kFileGenericRead = 0x80000000u;
constexpr std::uint32_t kFileGenericWrite = 0x40000000u;
constexpr std::uint32_t kFileShareReadMode = 0x1;
constexpr std::uint32_t kFileShareWriteMode = 0x2;
constexpr std::uint32_t kFileCreateNew = 1;
constexpr std::uint32_t kFileOpenExisting = 3;
constexpr std::uint32_t kFileAttributeNormal = 0x80;
constexpr std::uint32_t kFileAttributeDirectory = 0x10;
constexpr std::uint32_t kFileFlagDeleteOnClose = 0x04000000u;
constexpr std::uint32_t kFileFlagNoBuffering = 0x20000000u;
constexpr std::uint32_t kFileFlagWriteThrough = 0x80000000u;

// SetFilePointer origins; INVALID_SET_FILE_POINTER.
constexpr std::uint32_t kFileBegin = 0;
constexpr std::uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;

// SetErrorMode flags.
constexpr std::uint32_t kSemFailCriticalErrors = 0x0001;
constexpr std::uint32_t kSemNoOpenFileErrorBox = 0x8000;

// Device I/O control codes.
constexpr std::uint32_t kVwin32DiocDosDriveInfo = 6;
constexpr std::uint32_t kSmartGetVersion = 0x00074080u;
constexpr std::uint32_t kSmartSendDriveCommand = 0x0007C084u;
constexpr std::uint32_t kSmartRcvDriveData = 0x0007C088u;
constexpr std::uint32_t kIoctlVolumeGetVolumeDiskExtents = 0x00560000u;

// Windows error numbers of file operations.
constexpr long kErrorInvalidFunction = 1;
constexpr long kErrorPathNotFound = 3;
constexpr long kErrorWriteProtect = 19;
constexpr long kErrorNotReady = 21;
constexpr long kErrorDiskFull = 112;
constexpr long kErrorNoMoreFiles = 18;

// WIN32_FIND_DATAA, the fields the component reads.
struct FindData {
    std::uint32_t dwFileAttributes = 0;
    std::uint32_t nFileSizeHigh = 0;
    std::uint32_t nFileSizeLow = 0;
    char cFileName[260] = {};
};

// DIOC_REGISTERS of the vwin32 device (28 bytes: EBX, EDX, ECX, EAX, EDI, ESI, flags).
// EDX and EDI carry addresses on Windows; here they are the two buffers handed to
// DeviceIoControlDioc, which the real layer puts into the block.
struct DiocRegisters {
    std::uint32_t reg_EBX = 0;
    std::uint32_t reg_EDX = 0;
    std::uint32_t reg_ECX = 0;
    std::uint32_t reg_EAX = 0;
    std::uint32_t reg_EDI = 0;
    std::uint32_t reg_ESI = 0;
    std::uint32_t reg_Flags = 0;
};
constexpr std::uint32_t kCarryFlag = 0x0001;

class Storage {
public:
    virtual ~Storage() = default;

    // GetDiskFreeSpaceA(root, ...): false when the drive does not exist or is not ready.
    virtual bool GetDiskFreeSpaceA(const char* root, std::uint32_t* sectorsPerCluster, std::uint32_t* bytesPerSector,
                                   std::uint32_t* freeClusters, std::uint32_t* totalClusters) = 0;

    // GetDiskFreeSpaceExA(root, &available, &total, &totalFree) through the entry point `proc`.
    virtual bool GetDiskFreeSpaceExA(ProcAddress proc, const char* root, std::uint64_t* availableToCaller,
                                     std::uint64_t* totalBytes, std::uint64_t* totalFreeBytes) = 0;

    // GetVolumeInformationA(root, name, nameSize, &serial, &maxComponent, &flags, fs, fsSize).
    virtual bool GetVolumeInformationA(const char* root, char* volumeName, std::uint32_t volumeNameSize,
                                       std::uint32_t* serial, std::uint32_t* maxComponentLength,
                                       std::uint32_t* fileSystemFlags, char* fileSystemName,
                                       std::uint32_t fileSystemNameSize) = 0;

    // GetDriveTypeA(root).
    virtual std::uint32_t GetDriveTypeA(const char* root) = 0;

    // GetTempFileNameA(folder, prefix, unique, name): with unique 0 creates a new empty file
    // and writes its name (room for 260 characters); the number used, 0 on failure.
    virtual std::uint32_t GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique,
                                           char* name) = 0;

    // CreateFileA(name, access, share, NULL, disposition, flagsAndAttributes, NULL): the
    // handle, 0 on failure (INVALID_HANDLE_VALUE). Device names ("\\.\vwin32") open devices.
    virtual Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                               std::uint32_t disposition, std::uint32_t flagsAndAttributes) = 0;

    // ReadFile / WriteFile (synchronous). With FILE_FLAG_NO_BUFFERING Windows requires the
    // buffer address, the size and the file position to be multiples of the sector size.
    virtual bool ReadFile(Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) = 0;
    virtual bool WriteFile(Handle file, const void* buffer, std::uint32_t size, std::uint32_t* done) = 0;

    // SetFilePointer(file, distance, NULL, origin): the new position, kInvalidSetFilePointer on
    // failure.
    virtual std::uint32_t SetFilePointer(Handle file, std::int32_t distance, std::uint32_t origin) = 0;

    // GetFileTime(file, &creation, &lastAccess, &lastWrite): the file's times in UTC.
    virtual bool GetFileTime(Handle file, FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) = 0;

    // GetFileSize(file, &high): the low 32 bits of the size (0xFFFFFFFF on failure), the high
    // ones in `*high` when it is given.
    virtual std::uint32_t GetFileSize(Handle file, std::uint32_t* high) = 0;

    // CloseHandle of a file or device handle.
    virtual bool CloseHandle(Handle handle) = 0;

    // DeleteFileA(name).
    virtual bool DeleteFileA(const char* name) = 0;

    // FindFirstFileA(pattern, &data): the search handle, 0 when nothing matches
    // (INVALID_HANDLE_VALUE). FindNextFileA, FindClose.
    virtual Handle FindFirstFileA(const char* pattern, FindData* data) = 0;
    virtual bool FindNextFileA(Handle search, FindData* data) = 0;
    virtual bool FindClose(Handle search) = 0;

    // DeviceIoControl(device, code, in, inSize, out, outSize, &returned, NULL).
    virtual bool DeviceIoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                                 std::uint32_t outSize, std::uint32_t* returned) = 0;

    // DeviceIoControl of the vwin32 device with a DIOC_REGISTERS block as input and output;
    // EDX points at `edxBuffer` and EDI at `ediBuffer` for the call.
    virtual bool DeviceIoControlDioc(Handle device, std::uint32_t code, DiocRegisters* registers,
                                     const void* edxBuffer, void* ediBuffer) = 0;

    // QueryDosDeviceA(name, target, size): characters written (a list of strings ending in
    // two NULs), 0 on failure.
    virtual std::uint32_t QueryDosDeviceA(const char* name, char* target, std::uint32_t size) = 0;

    // CopyFileA(from, to, failIfExists).
    virtual bool CopyFileA(const char* from, const char* to, bool failIfExists) = 0;

    // SetErrorMode(mode): the previous mode.
    virtual std::uint32_t SetErrorMode(std::uint32_t mode) = 0;

    // GetShortPathNameA(longPath, shortPath, size): the length of the short (8.3) form of an
    // existing path, written when it fits (else the size needed, terminator included); 0 when
    // the path does not exist. A part without a short name stays as it is.
    virtual std::uint32_t GetShortPathNameA(const char* longPath, char* shortPath, std::uint32_t size) = 0;
};

}  // namespace fnd::platform
