// GetDC, ReleaseDC and EnumFontFamiliesA; GetFreeSystemResources32 through its address.
#include <windows.h>

#include "platform/win32/win32_probe_areas.h"

namespace fnd::platform {

namespace {

// Enumerates a device context's font families and reads free system resources through a looked-up
// address. For fonts, EnumFontFamiliesA passes a FontWalk through GDI's single LPARAM to
// OneFamily, which unpacks it and calls the caller's function with its context.
struct FontWalk {
    FontFamilyProc proc;
    std::intptr_t context;
};

int CALLBACK OneFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM lParam) {
    const FontWalk* walk = reinterpret_cast<const FontWalk*>(lParam);
    // The result goes back to GDI: nonzero continues and 0 ends the enumeration. The name points
    // into GDI's structure, so a callback that keeps it must copy it.
    return walk->proc(font ? font->lfFaceName : "", fontType, walk->context);
}

class Win32FontsArea final : public Fonts {
public:
    Handle GetDC(Handle window) override { return reinterpret_cast<Handle>(::GetDC(reinterpret_cast<HWND>(window))); }
    bool ReleaseDC(Handle window, Handle dc) override {
        // Needs the same window that was given to GetDC.
        return ::ReleaseDC(reinterpret_cast<HWND>(window), reinterpret_cast<HDC>(dc)) != 0;
    }
    int EnumFontFamiliesA(Handle dc, const char* family, FontFamilyProc proc, std::intptr_t context) override {
        // A local suffices because the enumeration finishes before EnumFontFamiliesA returns.
        FontWalk walk{proc, context};
        return ::EnumFontFamiliesA(reinterpret_cast<HDC>(dc), family, reinterpret_cast<FONTENUMPROCA>(OneFamily),
                                   reinterpret_cast<LPARAM>(&walk));
    }
};

using GetFreeSystemResources32Proc = LONG(WINAPI*)(LONG kind, WORD* result);

class Win32SysResArea final : public SysRes {
public:
    void GetFreeSystemResources32(ProcAddress proc, std::int32_t kind, std::uint16_t* result) override {
        // Starts at 0, which is what the caller gets if the library writes nothing.
        WORD value = 0;
        reinterpret_cast<GetFreeSystemResources32Proc>(proc)(kind, &value);
        *result = value;
    }
};

}  // namespace

Fonts& Win32Fonts() {
    static Win32FontsArea area;
    return area;
}
SysRes& Win32SysRes() {
    static Win32SysResArea area;
    return area;
}

}  // namespace fnd::platform
