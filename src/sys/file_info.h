// The file a sys object looks at: a folder (which can be anchored at the Windows or the system
// directory) and a file name, and what is read of the file: its version strings, its size and
// its last-write time, with the times and size kept until another file is chosen.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"
#include "platform/types.h"

namespace fnd {

// FilePath put flags: the folder is taken under the Windows or the system directory.
constexpr int kFilePathUnderWindows = 1;
constexpr int kFilePathUnderSystem = 2;

// The longest full file name, in characters.
constexpr std::size_t kFullFileNameLength = 255;

// The answers of a file without version information and of a failed read of it.
constexpr const char* kFileNotFoundText = "File not found";
constexpr const char* kVersionInfoNotFoundText = "Version info not found";

// The per-object state. The cache is clear (all zero), read, or not found (every bit of the
// times and of the size set).
struct FileState {
    std::string path;
    std::string name;
    platform::FileTime creation;
    platform::FileTime lastAccess;
    platform::FileTime lastWrite;  // zero: not read yet
    std::uint32_t size = 0;        // zero: not read yet
};

class FileInfo {
public:
    explicit FileInfo(ProbeKit& kit) : kit_(kit) {}

    const FileState& state() const { return state_; }

    const std::string& Path() const { return state_.path; }
    const std::string& Name() const { return state_.name; }
    // The folder by `flags` (see above; any other value takes `value` as it is). Clears the cache.
    void SetPath(int flags, const std::string& value);
    // Clears the cache.
    void SetName(const std::string& value);

    // The path followed directly by the name, cut to kFullFileNameLength characters.
    std::string FullName() const;

    // The version string "FileVersion", or one of the two messages. Refreshes the cache from
    // the file, or sets it to not found when the file carries no version information.
    std::string FileVersion();
    // A version string ("ProductName", "CompanyName", "FileDescription") or one of the two
    // messages; the cache is neither read nor changed.
    std::string VersionString(const char* stringName);

    // The last-write time as a local automation date; 0.0 when the file cannot be opened.
    double LastWriteDate();
    // The size in bytes, -1 when the file cannot be opened.
    std::int32_t Size();

private:
    void ClearCache();
    void SetNotFound();
    // Opens the file for reading; true (and the cache filled) when it opened.
    bool ReadFile();

    ProbeKit& kit_;
    FileState state_;
};

}  // namespace fnd
