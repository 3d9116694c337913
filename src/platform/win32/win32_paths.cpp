// The Windows, system and temporary folders.
#include <windows.h>

#include "platform/paths.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Passes folder queries straight to Windows, so the caller must check the length returned:
// "C:\Windows" gives 10 when it fits, but 11, terminator included, when the buffer is too small,
// and 0 means failure.
class Win32PathsArea final : public Paths {
public:
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override {
        return ::GetWindowsDirectoryA(buffer, size);
    }
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override {
        return ::GetSystemDirectoryA(buffer, size);
    }
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override { return ::GetTempPathA(size, buffer); }
};

}  // namespace

Paths& Win32Paths() {
    static Win32PathsArea area;
    return area;
}

}  // namespace fnd::platform
