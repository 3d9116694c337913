// GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA (version.dll), and
// GetUserDefaultLangID (kernel32).
#include <windows.h>

#include "platform/win32/win32_file_version.h"

namespace fnd::platform {

namespace {

// Reads version resources and the user's language: the caller asks for the size, supplies a block
// that large, has it filled, then queries values inside it.
class Win32FileVersionInfoArea final : public FileVersionInfo {
public:
    std::uint32_t GetFileVersionInfoSizeA(const char* fileName) override {
        DWORD handle = 0;
        return ::GetFileVersionInfoSizeA(fileName, &handle);
    }
    bool GetFileVersionInfoA(const char* fileName, std::uint32_t size, void* block) override {
        return ::GetFileVersionInfoA(fileName, 0, size, block) != FALSE;
    }
    bool VerQueryValueA(void* block, const char* subBlock, void** value, std::uint32_t* length) override {
        UINT len = 0;
        LPVOID p = nullptr;
        // The pointer found leads into the caller's block, so it is valid only while that block
        // lives. A miss yields null and length 0, never leftovers.
        const bool found = ::VerQueryValueA(block, subBlock, &p, &len) != FALSE;
        *value = found ? p : nullptr;
        *length = found ? len : 0;
        return found;
    }
    std::uint16_t GetUserDefaultLangID() override { return ::GetUserDefaultLangID(); }
};

}  // namespace

FileVersionInfo& Win32FileVersionInfo() {
    static Win32FileVersionInfoArea area;
    return area;
}

}  // namespace fnd::platform
