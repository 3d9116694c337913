/*
 * Keeps a folder, a file name and a small cache of that file's times and size. Setting the folder
 * or the name only zeroes the cache; the file is opened later, when LastWriteDate or Size meets a
 * zero field or FileVersion has found version information. When the open fails in the first two,
 * every cached field gets all bits set, which later calls take as the answer instead of trying
 * again.
 */
#include "sys/file_info.h"

#include <vector>

#include "platform/file_version.h"
#include "platform/paths.h"
#include "platform/storage.h"
#include "sys/version_info.h"

namespace fnd {

namespace {

constexpr std::uint32_t kDirectorySize = 256;
constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

bool IsZero(const platform::FileTime& t) { return t.dwLowDateTime == 0 && t.dwHighDateTime == 0; }
bool IsAllBits(const platform::FileTime& t) { return t.dwLowDateTime == kAllBits && t.dwHighDateTime == kAllBits; }

// Takes the Paths member to call as a pointer, so that the Windows and the system directory share
// one length check.
std::string Directory(std::uint32_t (platform::Paths::*get)(char*, std::uint32_t), platform::Paths& paths) {
    char folder[kDirectorySize] = {};
    const std::uint32_t length = (paths.*get)(folder, sizeof folder);
    // A failed call, or one that needed more room than there is, leaves no folder.
    if (length == 0 || length >= sizeof folder) return std::string();
    return folder;
}

}  // namespace

void FileInfo::ClearCache() {
    state_.creation = platform::FileTime{};
    state_.lastAccess = platform::FileTime{};
    state_.lastWrite = platform::FileTime{};
    state_.size = 0;
}

void FileInfo::SetNotFound() {
    const platform::FileTime all{kAllBits, kAllBits};
    state_.creation = all;
    state_.lastAccess = all;
    state_.lastWrite = all;
    state_.size = kAllBits;
}

// An anchored folder ends in a backslash: "drivers" under a system directory of
// C:\WINDOWS\system32 gives C:\WINDOWS\system32\drivers\. Without an anchor the value must bring
// its own last backslash, because FullName puts nothing between folder and name.
void FileInfo::SetPath(int flags, const std::string& value) {
    platform::Paths& paths = *kit_.machine().paths;
    if (flags == kFilePathUnderWindows || flags == kFilePathUnderSystem) {
        std::string path = Directory(flags == kFilePathUnderWindows ? &platform::Paths::GetWindowsDirectoryA
                                                                      : &platform::Paths::GetSystemDirectoryA,
                                     paths);
        path += "\\";
        if (!value.empty()) path += value + "\\";
        state_.path = path;
    } else {
        state_.path = value;
    }
    ClearCache();
}

void FileInfo::SetName(const std::string& value) {
    state_.name = value;
    ClearCache();
}

std::string FileInfo::FullName() const {
    std::string full = state_.path + state_.name;
    if (full.size() > kFullFileNameLength) full.resize(kFullFileNameLength);
    return full;
}

bool FileInfo::ReadFile() {
    platform::Storage& storage = *kit_.machine().storage;
    const std::string full = FullName();
    const platform::Handle file = storage.CreateFileA(full.c_str(), platform::kFileGenericRead,
                                                      platform::kFileShareReadMode, platform::kFileOpenExisting,
                                                      platform::kFileAttributeNormal);
    if (!file) return false;
    platform::FileTime creation, lastAccess, lastWrite;
    // The times are replaced together or not at all; if they cannot be read, the method still goes
    // on to the size and returns true, since its result tells only whether the file opened.
    if (storage.GetFileTime(file, &creation, &lastAccess, &lastWrite)) {
        state_.creation = creation;
        state_.lastAccess = lastAccess;
        state_.lastWrite = lastWrite;
    }
    state_.size = storage.GetFileSize(file, nullptr);
    storage.CloseHandle(file);
    return true;
}

std::string FileInfo::FileVersion() {
    const std::string full = FullName();
    std::vector<std::uint8_t> block;
    const VersionBlockRead read = ReadVersionBlock(kit_.machine(), full.c_str(), &block);
    if (read == VersionBlockRead::kNone) {
        SetNotFound();
        return kFileNotFoundText;
    }
    // The result is not needed: the version block has already been found, and the answer below
    // does not depend on the times or the size.
    ReadFile();
    if (read == VersionBlockRead::kFailed) return kVersionInfoNotFoundText;
    char text[kVersionStringSize];
    GetVersionString(kit_.machine(), block.data(), "FileVersion", text, sizeof text);
    return text;
}

std::string FileInfo::VersionString(const char* stringName) {
    const std::string full = FullName();
    std::vector<std::uint8_t> block;
    const VersionBlockRead read = ReadVersionBlock(kit_.machine(), full.c_str(), &block);
    if (read == VersionBlockRead::kNone) return kFileNotFoundText;
    if (read == VersionBlockRead::kFailed) return kVersionInfoNotFoundText;
    char text[kVersionStringSize];
    GetVersionString(kit_.machine(), block.data(), stringName, text, sizeof text);
    return text;
}

double FileInfo::LastWriteDate() {
    // Zero means not read yet, so the file is opened at most once here; the all-ones marker from a
    // failed open is not zero and goes straight to the 0.0 below.
    if (IsZero(state_.lastWrite) && !ReadFile()) SetNotFound();
    if (IsAllBits(state_.lastWrite)) return 0.0;
    return kit_.FileTimeToDate(state_.lastWrite);
}

std::int32_t FileInfo::Size() {
    // An empty file really has size 0, which looks like "not read yet", so it is opened again at
    // each call. The all-ones marker becomes -1 in the signed cast.
    if (state_.size == 0 && !ReadFile()) SetNotFound();
    return static_cast<std::int32_t>(state_.size);
}

}  // namespace fnd
