// Free space, volume information, drive types, files with the cache-bypassing flags, folder
// listings, device I/O controls (the vwin32 register block among them), DOS device names and
// file copies, over kernel32.
#include <windows.h>
#include <ntddscsi.h>

#include <cstddef>
#include <cstring>

#include "platform/win32/win32_storage.h"

namespace fnd::platform {

namespace {

using GetDiskFreeSpaceExProc = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// The vwin32 device's register block.
struct DiocRegs {
    // The order is the device's, EBX, EDX, ECX, EAX, and not alphabetical. The size check below
    // cannot notice two fields swapped: seven DWORDs make 28 bytes either way.
    DWORD reg_EBX, reg_EDX, reg_ECX, reg_EAX, reg_EDI, reg_ESI, reg_Flags;
};
static_assert(sizeof(DiocRegs) == 28, "DIOC_REGISTERS is 28 bytes");

// The pass-through block the optical drives' path builds byte by byte.
static_assert(sizeof(SCSI_PASS_THROUGH) == kScsiPassThrough.size, "SCSI_PASS_THROUGH layout");
// DataBufferOffset is pointer-sized, so it and what follows move with the kind of process: it sits
// at 20 in a 32-bit one and at 24 in a 64-bit one. That is why these offsets come from
// kScsiPassThrough.
static_assert(offsetof(SCSI_PASS_THROUGH, DataBufferOffset) == kScsiPassThrough.dataBufferOffsetAt,
              "SCSI_PASS_THROUGH layout");
static_assert(offsetof(SCSI_PASS_THROUGH, SenseInfoOffset) == kScsiPassThrough.senseInfoOffsetAt,
              "SCSI_PASS_THROUGH layout");
static_assert(offsetof(SCSI_PASS_THROUGH, Cdb) == kScsiPassThrough.cdbAt, "SCSI_PASS_THROUGH layout");
// These three fields lie before the first pointer-sized one, so the plain numbers hold in both
// kinds of process.
static_assert(offsetof(SCSI_PASS_THROUGH, DataTransferLength) == 12 && offsetof(SCSI_PASS_THROUGH, TimeOutValue) == 16 &&
                  offsetof(SCSI_PASS_THROUGH, DataIn) == 8,
              "SCSI_PASS_THROUGH layout");

// Turns Windows' failure value into the seam's 0. ToHandle does not reverse this: 0 becomes a null
// handle, so callers test for 0 first.
Handle FromHandle(HANDLE h) { return h == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<Handle>(h); }
HANDLE ToHandle(Handle h) { return reinterpret_cast<HANDLE>(h); }

void CopyFind(const WIN32_FIND_DATAA& from, FindData* to) {
    to->dwFileAttributes = from.dwFileAttributes;
    to->nFileSizeHigh = from.nFileSizeHigh;
    to->nFileSizeLow = from.nFileSizeLow;
    // The count is the destination's size, so FindData's name array must not be longer than the
    // one in WIN32_FIND_DATAA. The last byte is then forced to NUL, so the name ends even if it
    // was cut.
    std::memcpy(to->cFileName, from.cFileName, sizeof to->cFileName);
    to->cFileName[sizeof to->cFileName - 1] = '\0';
}

class Win32StorageArea final : public Storage {
public:
    bool GetDiskFreeSpaceA(const char* root, std::uint32_t* sectorsPerCluster, std::uint32_t* bytesPerSector,
                           std::uint32_t* freeClusters, std::uint32_t* totalClusters) override {
        DWORD spc = 0, bps = 0, fc = 0, tc = 0;
        // On failure the four outputs keep their old values. On success they are written without a
        // null test, so all four pointers are required.
        if (!::GetDiskFreeSpaceA(root, &spc, &bps, &fc, &tc)) return false;
        *sectorsPerCluster = spc;
        *bytesPerSector = bps;
        *freeClusters = fc;
        *totalClusters = tc;
        return true;
    }

    // `proc` is called untested, so it must be a found address. The amount available to the caller
    // can be below the total free space where disk quotas apply.
    bool GetDiskFreeSpaceExA(ProcAddress proc, const char* root, std::uint64_t* availableToCaller,
                             std::uint64_t* totalBytes, std::uint64_t* totalFreeBytes) override {
        ULARGE_INTEGER available{}, total{}, totalFree{};
        if (!reinterpret_cast<GetDiskFreeSpaceExProc>(proc)(root, &available, &total, &totalFree)) return false;
        if (availableToCaller) *availableToCaller = available.QuadPart;
        if (totalBytes) *totalBytes = total.QuadPart;
        if (totalFreeBytes) *totalFreeBytes = totalFree.QuadPart;
        return true;
    }

    bool GetVolumeInformationA(const char* root, char* volumeName, std::uint32_t volumeNameSize,
                               std::uint32_t* serial, std::uint32_t* maxComponentLength,
                               std::uint32_t* fileSystemFlags, char* fileSystemName,
                               std::uint32_t fileSystemNameSize) override {
        DWORD s = 0, m = 0, f = 0;
        const BOOL ok = ::GetVolumeInformationA(root, volumeName, volumeNameSize, &s, &m, &f, fileSystemName,
                                                fileSystemNameSize);
        // The numbers are written only on success, but the two name buffers went to Windows
        // directly, so after a failure their contents should not be relied on.
        if (ok) {
            if (serial) *serial = s;
            if (maxComponentLength) *maxComponentLength = m;
            if (fileSystemFlags) *fileSystemFlags = f;
        }
        return ok != FALSE;
    }

    std::uint32_t GetDriveTypeA(const char* root) override { return ::GetDriveTypeA(root); }

    // With unique 0 Windows picks a number and also creates the file, which the caller then has to
    // delete; any other value only builds the name. A result of 0 is failure.
    std::uint32_t GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique,
                                   char* name) override {
        return ::GetTempFileNameA(folder, prefix, unique, name);
    }

    Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                       std::uint32_t flagsAndAttributes) override {
        // Null security attributes mean child processes do not inherit the handle. Failure is 0
        // here, with the reason left in the thread's last error.
        return FromHandle(::CreateFileA(name, access, share, nullptr, disposition, flagsAndAttributes, nullptr));
    }

    bool ReadFile(Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) override {
        // Reading at the end of a file succeeds with 0 bytes, so a read loop must look at *done as
        // well as the result. For a handle opened without buffering, size and position must be
        // multiples of the sector size.
        DWORD n = 0;
        const BOOL ok = ::ReadFile(ToHandle(file), buffer, size, &n, nullptr);
        if (done) *done = n;
        return ok != FALSE;
    }

    bool WriteFile(Handle file, const void* buffer, std::uint32_t size, std::uint32_t* done) override {
        DWORD n = 0;
        const BOOL ok = ::WriteFile(ToHandle(file), buffer, size, &n, nullptr);
        if (done) *done = n;
        return ok != FALSE;
    }

    std::uint32_t SetFilePointer(Handle file, std::int32_t distance, std::uint32_t origin) override {
        // Without a high half the move is limited to a signed 32-bit distance, and 0xFFFFFFFF is
        // the failure answer.
        return ::SetFilePointer(ToHandle(file), distance, nullptr, origin);
    }

    bool GetFileTime(Handle file, FileTime* creation, FileTime* lastAccess, FileTime* lastWrite) override {
        FILETIME c{}, a{}, w{};
        if (!::GetFileTime(ToHandle(file), &c, &a, &w)) return false;
        if (creation) *creation = FileTime{c.dwLowDateTime, c.dwHighDateTime};
        if (lastAccess) *lastAccess = FileTime{a.dwLowDateTime, a.dwHighDateTime};
        if (lastWrite) *lastWrite = FileTime{w.dwLowDateTime, w.dwHighDateTime};
        return true;
    }

    std::uint32_t GetFileSize(Handle file, std::uint32_t* high) override {
        DWORD h = 0;
        // A 5 GB file gives high 1 and low 0x40000000. A low half of 0xFFFFFFFF may be a real size
        // or a failure; only the last error tells them apart.
        const DWORD low = ::GetFileSize(ToHandle(file), &h);
        if (high) *high = h;
        return low;
    }

    bool CloseHandle(Handle handle) override { return ::CloseHandle(ToHandle(handle)) != FALSE; }

    bool DeleteFileA(const char* name) override { return ::DeleteFileA(name) != FALSE; }

    Handle FindFirstFileA(const char* pattern, FindData* data) override {
        WIN32_FIND_DATAA found{};
        const HANDLE search = ::FindFirstFileA(pattern, &found);
        // Nothing found and a failed search both give 0, and *data is not touched.
        if (search == INVALID_HANDLE_VALUE) return 0;
        CopyFind(found, data);
        return reinterpret_cast<Handle>(search);
    }

    bool FindNextFileA(Handle search, FindData* data) override {
        WIN32_FIND_DATAA found{};
        // False is also the normal end of the listing. The search stays open until FindClose,
        // which must be used instead of CloseHandle.
        if (!::FindNextFileA(ToHandle(search), &found)) return false;
        CopyFind(found, data);
        return true;
    }

    bool FindClose(Handle search) override { return ::FindClose(ToHandle(search)) != FALSE; }

    bool DeviceIoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* returned) override {
        DWORD n = 0;
        const BOOL ok =
            ::DeviceIoControl(ToHandle(device), code, const_cast<void*>(in), inSize, out, outSize, &n, nullptr);
        // Written on failure too, so the count alone does not show that the control worked.
        if (returned) *returned = n;
        return ok != FALSE;
    }

    bool DeviceIoControlDioc(Handle device, std::uint32_t code, DiocRegisters* registers, const void* edxBuffer,
                             void* ediBuffer) override {
        // The vwin32 device's registers are 32-bit: an address beyond them (possible in a
        // 64-bit process only, which never runs on the Windows 95 family that has the device)
        // is refused rather than cut.
        const std::uintptr_t edx = reinterpret_cast<std::uintptr_t>(edxBuffer);
        // Both addresses replace whatever the caller put in reg_EDX and reg_EDI, which are never
        // read.
        const std::uintptr_t edi = reinterpret_cast<std::uintptr_t>(ediBuffer);
#if defined(_WIN64)
        // Cutting 0x100000010 to 32 bits would give 0x10, another address altogether. In a 32-bit
        // process no pointer can exceed the limit, so the test is left out.
        if (edx > 0xFFFFFFFFu || edi > 0xFFFFFFFFu) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
#endif
        DiocRegs regs{registers->reg_EBX,
                      static_cast<DWORD>(edx),
                      registers->reg_ECX,
                      registers->reg_EAX,
                      static_cast<DWORD>(edi),
                      registers->reg_ESI,
                      registers->reg_Flags};
        DWORD n = 0;
        // One block serves as input and output, so the device's answers overwrite the request.
        const BOOL ok = ::DeviceIoControl(ToHandle(device), code, &regs, sizeof regs, &regs, sizeof regs, &n, nullptr);
        // EDX and EDI are not copied back, so the caller's fields keep their values. The rest is
        // copied even after a failure. A true result only means the device took the request: a DOS
        // service reports its own error in the carry flag, bit 0 of reg_Flags.
        registers->reg_EBX = regs.reg_EBX;
        registers->reg_ECX = regs.reg_ECX;
        registers->reg_EAX = regs.reg_EAX;
        registers->reg_ESI = regs.reg_ESI;
        registers->reg_Flags = regs.reg_Flags;
        return ok != FALSE;
    }

    std::uint32_t QueryDosDeviceA(const char* name, char* target, std::uint32_t size) override {
        // The answer may be several strings, each ended by NUL with one more NUL after the last,
        // so use the returned length; 0 is failure.
        return ::QueryDosDeviceA(name, target, size);
    }

    bool CopyFileA(const char* from, const char* to, bool failIfExists) override {
        return ::CopyFileA(from, to, failIfExists ? TRUE : FALSE) != FALSE;
    }

    // The mode belongs to the whole process, so a caller should keep the returned old mode and set
    // it again afterwards.
    std::uint32_t SetErrorMode(std::uint32_t mode) override { return ::SetErrorMode(mode); }

    std::uint32_t GetShortPathNameA(const char* longPath, char* shortPath, std::uint32_t size) override {
        // The result must be compared with size: for the 11 characters of C:\PROGRA~1 it is 11
        // when they fit, but 12, the room needed with the NUL, when the buffer holds 8.
        return ::GetShortPathNameA(longPath, shortPath, size);
    }
};

}  // namespace

Storage& Win32Storage() {
    static Win32StorageArea area;
    return area;
}

}  // namespace fnd::platform
