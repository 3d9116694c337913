// Simulated fonts of the screen and the system-resources library of the Windows 95 family.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/fake_libraries.h"
#include "platform/fonts.h"
#include "platform/sysres.h"

namespace fnd::fake {

// The screen's font families, each with its font type bits.
class FakeFonts : public platform::Fonts {
public:
    struct Family {
        std::string name;
        std::uint32_t type = 0;
    };
    std::vector<Family> families;
    bool noDc = false;  // GetDC fails

    int OpenDcs() const { return openDcs_; }
    int callbacks = 0;

    platform::Handle GetDC(platform::Handle window) override;
    bool ReleaseDC(platform::Handle window, platform::Handle dc) override;
    int EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                          std::intptr_t context) override;

private:
    int openDcs_ = 0;
    static constexpr platform::Handle kScreenDc = 0xDC00;
};

// Entry points of "SYSRES.DLL".
std::vector<std::string> SysResExports();

// GetFreeSystemResources32: the percentage free of each kind (0 for any other kind). It checks
// that the call comes through the address of its own entry point.
class FakeSysRes : public platform::SysRes {
public:
    explicit FakeSysRes(const FakeLibraries& libraries) : libraries_(libraries) {}

    std::map<std::int32_t, std::uint16_t> freeByKind;
    std::vector<std::int32_t> kinds;  // asked for, in order
    bool wrongAddress = false;

    void GetFreeSystemResources32(platform::ProcAddress proc, std::int32_t kind, std::uint16_t* result) override;

private:
    const FakeLibraries& libraries_;
};

}  // namespace fnd::fake
