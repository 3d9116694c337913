// Files' version information (version.dll) and the user's default language (kernel32).
#pragma once

#include <cstdint>

namespace fnd::platform {

class FileVersionInfo {
public:
    virtual ~FileVersionInfo() = default;

    // GetFileVersionInfoSizeA(name, &handle): the bytes GetFileVersionInfoA needs for the
    // file's version information, 0 when the file is missing or carries none.
    virtual std::uint32_t GetFileVersionInfoSizeA(const char* fileName) = 0;

    // GetFileVersionInfoA(name, 0, size, block): the version information into `block`.
    virtual bool GetFileVersionInfoA(const char* fileName, std::uint32_t size, void* block) = 0;

    // VerQueryValueA(block, subBlock, &value, &length). "\\" is the fixed part,
    // "\\VarFileInfo\\Translation" the translation table (length in bytes, `*value` pointing
    // into the block itself), "\\StringFileInfo\\<lang><codepage>\\<name>" one string in the
    // ANSI code page (length in characters). Key names compare without regard to case.
    // `*value` stays valid as long as the block.
    virtual bool VerQueryValueA(void* block, const char* subBlock, void** value, std::uint32_t* length) = 0;

    // GetUserDefaultLangID().
    virtual std::uint16_t GetUserDefaultLangID() = 0;
};

}  // namespace fnd::platform
