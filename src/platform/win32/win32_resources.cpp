// String resources of the component's own module, which is found from an address inside it:
// the allocation that holds this code is the module's image (VirtualQuery answers this on
// every Windows version, where GetModuleHandleExA only exists from Windows XP).
#include <windows.h>

#include "platform/win32/win32_resources.h"

namespace fnd::platform {

namespace {

HMODULE OwnModule() {
    MEMORY_BASIC_INFORMATION memory = {};
    if (!::VirtualQuery(reinterpret_cast<LPCVOID>(&OwnModule), &memory, sizeof memory)) return nullptr;
    return static_cast<HMODULE>(memory.AllocationBase);
}

class Win32ResourcesArea final : public Resources {
public:
    int LoadStringA(std::uint32_t id, char* buffer, int size) override {
        if (!buffer || size <= 0) return 0;
        buffer[0] = '\0';
        const HMODULE module = OwnModule();
        if (!module) return 0;
        const int length = ::LoadStringA(module, id, buffer, size);
        return length > 0 ? length : 0;
    }
};

}  // namespace

Resources& Win32Resources() {
    static Win32ResourcesArea area;
    return area;
}

}  // namespace fnd::platform
