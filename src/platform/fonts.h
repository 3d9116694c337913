// Font families of a device context (user32 GetDC/ReleaseDC, gdi32 EnumFontFamiliesA).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

// Font type bits of the enumeration callback.
constexpr std::uint32_t kRasterFontType = 0x1;
constexpr std::uint32_t kDeviceFontType = 0x2;
constexpr std::uint32_t kTrueTypeFontType = 0x4;

// One callback per font (per family when no family is named): the face name, the font type
// bits and the caller's value. Zero stops the enumeration.
using FontFamilyProc = int (*)(const char* faceName, std::uint32_t fontType, std::intptr_t context);

class Fonts {
public:
    virtual ~Fonts() = default;

    // GetDC(window): 0 for the screen when `window` is 0; 0 on failure.
    virtual Handle GetDC(Handle window) = 0;
    // ReleaseDC(window, dc): true when it was released.
    virtual bool ReleaseDC(Handle window, Handle dc) = 0;
    // EnumFontFamiliesA(dc, family, proc, context): the last callback result (0 when none ran).
    // A null family enumerates one font of each family.
    virtual int EnumFontFamiliesA(Handle dc, const char* family, FontFamilyProc proc, std::intptr_t context) = 0;
};

}  // namespace fnd::platform
