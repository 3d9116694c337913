// Simulated drives and files: volumes with sizes, file systems, labels and serials; folders
// holding files; file handles that reject misaligned transfers with FILE_FLAG_NO_BUFFERING as
// Windows does; the vwin32 device, the SMART driver with IDE positions answering IDENTIFY,
// volume disk extents, DOS device names and file copies. Failures can be injected.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage.h"

namespace fnd::fake {

class FakeStorage : public platform::Storage {
public:
    struct Volume {
        std::uint32_t driveType = platform::kDriveFixed;
        bool ready = true;                // GetDiskFreeSpaceA answers
        std::uint32_t sectorsPerCluster = 8;
        std::uint32_t bytesPerSector = 512;
        std::uint32_t freeClusters = 0;
        std::uint32_t totalClusters = 0;
        bool exAnswers = true;            // GetDiskFreeSpaceExA succeeds
        std::uint64_t freeBytes = 0;      // what the 64-bit query reports
        std::uint64_t totalBytes = 0;
        std::string label;
        std::uint32_t serial = 0;
        std::string fileSystem = "NTFS";
        bool volumeInformation = true;    // GetVolumeInformationA answers
        // The vwin32 extended free space answer (sectors per cluster, bytes per sector); none:
        // the call returns with the carry flag set.
        std::optional<std::pair<std::uint32_t, std::uint32_t>> realCluster;
        bool readOnly = false;
        std::vector<std::uint32_t> diskExtents;  // disk numbers of IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS
        bool extentsAnswer = true;
    };

    // A volume with `freeBytes` and `totalBytes` as whole 512-byte sectors in 4 KB clusters
    // (both the 32-bit and the 64-bit query).
    Volume& AddVolume(char letter, std::uint64_t freeBytes, std::uint64_t totalBytes,
                      const std::string& fileSystem = "NTFS");
    Volume& volume(char letter) { return volumes_[Upper(letter)]; }
    bool HasVolume(char letter) const { return volumes_.count(Upper(letter)) != 0; }

    // Folders and files (paths like "C:\\RECYCLED\\A.TXT"; folders are created on the way).
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, std::uint64_t size);
    void AddFileData(const std::string& path, const std::vector<std::uint8_t>& data);
    bool Exists(const std::string& path) const;
    // A file's times (UTC); a file added without them has kDefaultFileTime for all three.
    void SetFileTimes(const std::string& path, platform::FileTime creation, platform::FileTime lastAccess,
                      platform::FileTime lastWrite);
    // Attribute bits a folder listing reports besides the folder bit (a directory link's
    // FILE_ATTRIBUTE_REPARSE_POINT, ...).
    void SetExtraAttributes(const std::string& path, std::uint32_t attributes);
    static constexpr platform::FileTime kDefaultFileTime{0x4CE5E000u, 0x01C12C94u};  // 2001-08-24 12:00:00
    std::vector<std::uint8_t> FileData(const std::string& path) const;
    // Files (not folders) whose name begins with `prefix` (upper-case compare).
    std::vector<std::string> FilesStartingWith(const std::string& prefix) const;

    // The SMART driver ("\\\\.\\SMARTVSD"): present or not, GET_VERSION answers or not, and
    // the 512 bytes each IDE position 0-3 answers (ATAPI positions answer 0xA1, others 0xEC).
    bool smartPresent = false;
    bool smartVersionAnswers = true;
    std::array<std::optional<std::vector<std::uint8_t>>, 4> idePositions;
    std::array<bool, 4> ideAtapi = {false, false, false, false};
    bool vwin32Present = true;

    // Short (8.3) forms of existing paths, by path as added (upper-case compare). An existing
    // path without one answers its own text, as a volume without short names does.
    std::map<std::string, std::string> shortNames;

    // DOS device names ("C:" -> "\\Device\\Harddisk0\\Partition1").
    std::map<std::string, std::string> dosDevices;

    // Injected failures (counts from 1; 0 = never).
    int failWriteNumber = 0;  // the n-th WriteFile of the process fails
    int failSeekNumber = 0;   // the n-th SetFilePointer fails
    int failReadNumber = 0;
    bool tempFileNameFails = false;
    bool openFails = false;   // CreateFileA of an ordinary file fails

    // What was asked.
    struct Transfer {
        bool write;
        std::uint32_t position;
        std::uint32_t size;
        std::uint32_t flags;  // of the handle
    };
    std::vector<Transfer> transfers;
    std::vector<std::uint32_t> seeks;  // positions asked
    std::vector<std::string> deleted;
    std::vector<std::uint32_t> errorModes;
    struct Copy {
        std::string from, to;
        bool failIfExists;
    };
    std::vector<Copy> copies;
    std::vector<std::vector<std::uint8_t>> smartCommands;  // input blocks of SEND and RCV, in order
    std::vector<std::uint32_t> smartCodes;
    std::vector<platform::DiocRegisters> diocCalls;
    std::vector<std::string> diocPaths;  // the text EDX pointed at
    std::vector<std::string> openedNames;
    std::vector<std::uint32_t> openFlags;
    std::vector<std::string> freeSpaceRoots;
    int exQueries = 0;
    long lastError = 0;

    int OpenHandles() const { return static_cast<int>(handles_.size()); }
    int OpenSearches() const { return static_cast<int>(searches_.size()); }

    bool GetDiskFreeSpaceA(const char* root, std::uint32_t* sectorsPerCluster, std::uint32_t* bytesPerSector,
                           std::uint32_t* freeClusters, std::uint32_t* totalClusters) override;
    bool GetDiskFreeSpaceExA(platform::ProcAddress proc, const char* root, std::uint64_t* availableToCaller,
                             std::uint64_t* totalBytes, std::uint64_t* totalFreeBytes) override;
    bool GetVolumeInformationA(const char* root, char* volumeName, std::uint32_t volumeNameSize,
                               std::uint32_t* serial, std::uint32_t* maxComponentLength,
                               std::uint32_t* fileSystemFlags, char* fileSystemName,
                               std::uint32_t fileSystemNameSize) override;
    std::uint32_t GetDriveTypeA(const char* root) override;
    std::uint32_t GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique,
                                   char* name) override;
    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                                 std::uint32_t disposition, std::uint32_t flagsAndAttributes) override;
    bool ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) override;
    bool WriteFile(platform::Handle file, const void* buffer, std::uint32_t size, std::uint32_t* done) override;
    std::uint32_t SetFilePointer(platform::Handle file, std::int32_t distance, std::uint32_t origin) override;
    bool GetFileTime(platform::Handle file, platform::FileTime* creation, platform::FileTime* lastAccess,
                     platform::FileTime* lastWrite) override;
    std::uint32_t GetFileSize(platform::Handle file, std::uint32_t* high) override;
    bool CloseHandle(platform::Handle handle) override;
    bool DeleteFileA(const char* name) override;
    platform::Handle FindFirstFileA(const char* pattern, platform::FindData* data) override;
    bool FindNextFileA(platform::Handle search, platform::FindData* data) override;
    bool FindClose(platform::Handle search) override;
    bool DeviceIoControl(platform::Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* returned) override;
    bool DeviceIoControlDioc(platform::Handle device, std::uint32_t code, platform::DiocRegisters* registers,
                             const void* edxBuffer, void* ediBuffer) override;
    std::uint32_t QueryDosDeviceA(const char* name, char* target, std::uint32_t size) override;
    bool CopyFileA(const char* from, const char* to, bool failIfExists) override;
    std::uint32_t SetErrorMode(std::uint32_t mode) override;
    std::uint32_t GetShortPathNameA(const char* longPath, char* shortPath, std::uint32_t size) override;

private:
    struct Entry {
        bool folder = false;
        std::uint64_t size = 0;
        std::vector<std::uint8_t> data;  // when the contents matter (files written or added with data)
        bool hasData = false;
        platform::FileTime creation = kDefaultFileTime;
        platform::FileTime lastAccess = kDefaultFileTime;
        platform::FileTime lastWrite = kDefaultFileTime;
        std::uint32_t extraAttributes = 0;
    };
    enum class Kind { File, Vwin32, Smart, Volume };
    struct Open {
        Kind kind = Kind::File;
        std::string path;  // upper-case key
        std::uint32_t flags = 0;
        std::uint32_t position = 0;
        char letter = 0;
    };

    static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
    static std::string Key(const std::string& path);
    static std::string Parent(const std::string& key);
    Volume* VolumeOf(const std::string& path);
    bool Fail(long error) {
        lastError = error;
        return false;
    }

    std::map<char, Volume> volumes_;
    std::map<std::string, Entry> entries_;  // by upper-case path
    std::map<platform::Handle, Open> handles_;
    std::map<platform::Handle, std::vector<platform::FindData>> searches_;
    platform::Handle next_ = 0x4000;
    std::uint32_t nextUnique_ = 0x1A2B;
    std::uint32_t errorMode_ = 0;
    int writes_ = 0, seeks_ = 0, reads_ = 0;
};

}  // namespace fnd::fake
