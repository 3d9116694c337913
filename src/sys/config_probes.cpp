/*
 * Answers single questions about a machine's configuration from INI files, the registry, firmware
 * tables, a helper library and the screen's fonts, which it reaches through the ProbeKit's
 * machine. A source that is absent or can't be read yields a default or a fixed code. Settings of
 * the Windows 95 family first ask Nt, so on the NT family they return before opening anything.
 * ConfigFlags gathers several settings into one bit mask, using FloppyFastBoot for one of them,
 * and IsLaptop combines the firmware query with the bus probe.
 */
#include "sys/config_probes.h"

#include <cstdlib>
#include <cstring>

#include "frame/probe_kit.h"
#include "frame/registry.h"
#include "platform/fonts.h"
#include "platform/libraries.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sysres.h"
#include "smbios/smbios.h"
#include "sys/identity.h"

namespace fnd {
namespace {

constexpr const char* kWinIni = "WIN.INI";
constexpr const char* kSystemIni = "SYSTEM.INI";
constexpr const char* kExplorerPolicies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char* kIosKey = "System\\CurrentControlSet\\Services\\VXD\\IOS";
constexpr const char* kFloppyKey = "Enum\\BIOS\\*pnp0700";

// Chassis types of portable machines. The firmware tables name type 0x0B "Hand Held": both
// spellings count.
constexpr const char* kPortableChassis[] = {"Portable", "LapTop", "Notebook", "HandHeld", "Hand Held", "SubNotebook"};

// Folds only ASCII A to Z, so the result doesn't depend on the locale. A shorter text differs at
// its terminator: "Note" against "Notebook" compares 0 with 'b' and gives false.
bool SameText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        const unsigned char lx = (x >= 'A' && x <= 'Z') ? x + 32 : x, ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (lx != ly) return false;
        if (x == 0) return true;
    }
}

std::uint32_t ProfileInt(ProbeKit& kit, const char* file, const char* section, const char* key, std::int32_t dflt) {
    platform::Profile* profile = kit.machine().profile;
    return profile ? profile->GetPrivateProfileIntA(section, key, dflt, file) : static_cast<std::uint32_t>(dflt);
}

// An entry as text into `buffer` of `size` bytes (at most size - 1 characters).
void ProfileText(ProbeKit& kit, const char* file, const char* section, const char* key, const char* dflt,
                 char* buffer, std::uint32_t size) {
    platform::Profile* profile = kit.machine().profile;
    if (profile) {
        profile->GetPrivateProfileStringA(section, key, dflt, buffer, size, file);
    } else {
        std::strncpy(buffer, dflt, size - 1);
    }
    // strncpy writes no terminator when the default fills its whole count, so the last byte is set
    // here. `size` must be at least 1.
    buffer[size - 1] = '\0';
}

bool Nt(ProbeKit& kit) { return kit.DetectOs(); }

// A result of 0 can mean the NT family, a missing entry or a stored 0; callers can't tell them
// apart.
std::int32_t Win95Int(ProbeKit& kit, const char* section, const char* key) {
    if (Nt(kit)) return 0;
    return static_cast<std::int32_t>(ProfileInt(kit, kSystemIni, section, key, 0));
}

struct FontCounts {
    std::int32_t raster = 0;
    std::int32_t trueType = 0;
    std::int32_t other = 0;
};

// The raster bit is tested first, so each callback raises exactly one counter.
int CountFamily(const char*, std::uint32_t fontType, std::intptr_t context) {
    FontCounts* counts = reinterpret_cast<FontCounts*>(context);
    if (fontType & platform::kRasterFontType)
        ++counts->raster;
    else if (fontType & platform::kTrueTypeFontType)
        ++counts->trueType;
    else
        ++counts->other;
    // A nonzero result keeps the enumeration going; 0 would end it after the first family.
    return 1;
}

}  // namespace

// Each test adds its own bit: SafeMode=1 together with paging=off gives 0x01 | 0x40 = 0x41.
std::int32_t ConfigFlags(ProbeKit& kit) {
    platform::Machine& m = kit.machine();
    std::int32_t flags = 0;
    if (ProfileInt(kit, kWinIni, "windows", "SafeMode", 0) != 0) flags |= kFlagSafeMode;
    // The default here is 1, because the flag stands for an explicit 0; a missing entry must leave
    // it clear.
    if (ProfileInt(kit, kSystemIni, "display", "Mmio", 1) == 0) flags |= kFlagNoMmio;
    if (ProfileInt(kit, kSystemIni, "display", "SwCursor", 0) != 0) flags |= kFlagSoftwareCursor;
    if (FloppyFastBoot(kit) == 1) flags |= kFlagFloppyFastBoot;
    std::uint32_t value = 0;
    RegGetDword(m, platform::kHkeyLocalMachine, kExplorerPolicies, "NoDrives", &value, 0);
    if (value != 0) flags |= kFlagNoDrives;
    // Holds nine characters and a terminator. A longer entry is cut, and what remains can't equal
    // "off".
    char paging[10] = {};
    ProfileText(kit, kSystemIni, "386enh", "paging", "on", paging, sizeof paging);
    if (SameText(paging, "off")) flags |= kFlagPagingOff;
    // Cleared again so that a NoDrives number can't pass for NOIDE.
    value = 0;
    RegGetDword(m, platform::kHkeyLocalMachine, kIosKey, "NOIDE", &value, 0);
    if (value != 0) flags |= kFlagNoIde;
    return flags;
}

// Firmware text decides alone when there is any: "Desktop" gives 0 even on a machine with a PCMCIA
// bus.
std::int32_t IsLaptop(ProbeKit& kit) {
    const std::string chassis = SmbiosQuery(kit, "Chassis", 1, "Chassis Type");
    if (!chassis.empty()) {
        for (const char* portable : kPortableChassis)
            if (SameText(chassis.c_str(), portable)) return 1;
        return 0;
    }
    return MachineBuses(kit).find("PCMCIA") != std::string::npos ? 1 : 0;
}

std::int32_t FloppyFastBoot(ProbeKit& kit) {
    platform::Machine& m = kit.machine();
    RegKey floppy(m);
    if (!floppy.Open(platform::kHkeyCurrentConfig, kFloppyKey)) return 0;
    char name[256];
    std::uint32_t chars = sizeof name;
    // Index 0: only the first controller below the key is looked at.
    if (m.registry->RegEnumKeyExA(floppy.handle(), 0, name, &chars) != platform::kErrorSuccess) return 0;
    name[sizeof name - 1] = '\0';
    RegKey controller(m);
    if (!controller.Open(floppy.handle(), name)) return 0;
    // A short binary value reads into the low bytes of a zeroed number.
    std::uint32_t value = 0;
    // Four bytes are offered, so longer data fails the query and gives 0. The type isn't asked
    // for: a text "1" arrives as 0x31, which is 49 and not 1, and also gives 0.
    std::uint32_t size = sizeof value;
    if (m.registry->RegQueryValueExA(controller.handle(), "floppyfastboot", nullptr,
                                     reinterpret_cast<std::uint8_t*>(&value), &size) != platform::kErrorSuccess)
        return 0;
    return value == 1 ? 1 : 0;
}

std::string PagingDrive(ProbeKit& kit) {
    if (Nt(kit)) return {};
    char drive[10] = {};
    ProfileText(kit, kSystemIni, "386enh", "PagingDrive", "", drive, sizeof drive);
    return drive;
}

std::int32_t MinPagingFileSize(ProbeKit& kit) { return Win95Int(kit, "386enh", "MinPagingFileSize"); }
std::int32_t MaxPagingFileSize(ProbeKit& kit) { return Win95Int(kit, "386enh", "MaxPagingFileSize"); }
std::int32_t MinFileCache(ProbeKit& kit) { return Win95Int(kit, "vcache", "MinFileCache"); }
std::int32_t MaxFileCache(ProbeKit& kit) { return Win95Int(kit, "vcache", "MaxFileCache"); }

std::int32_t MaxPhysPage(ProbeKit& kit) {
    if (Nt(kit)) return 0;
    char text[10] = {};
    ProfileText(kit, kSystemIni, "386enh", "MaxPhysPage", "0", text, sizeof text);
    // Read as "%x" reads it: blanks, a sign and a "0x" are allowed; no digit gives 0. Nine
    // digits at most, kept to 32 bits.
    char* end = nullptr;
    // Parsed in 64 bits because unsigned long has 32 on Windows and would saturate. "3FFF" gives
    // 16383; "123456789" keeps its low 32 bits, 0x23456789.
    const unsigned long long value = std::strtoull(text, &end, 16);
    if (end == text) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int16_t FreeSystemResources(ProbeKit& kit, std::int16_t kind) {
    if (Nt(kit)) return kResourcesOnNt;
    platform::Machine& m = kit.machine();
    if (!m.libraries || !m.sysRes) return kResourcesNoLibrary;
    const platform::Handle module = m.libraries->LoadLibraryA(platform::kSysResLibrary);
    if (!module) return kResourcesNoLibrary;
    const platform::ProcAddress entry = m.libraries->GetProcAddress(module, platform::kGetFreeSystemResources32);
    // Stands unless the entry point is found. Once the library is loaded, both outcomes run on to
    // FreeLibrary, so each load is paired with one release.
    std::int16_t result = kResourcesNoEntryPoint;
    if (entry) {
        std::uint16_t value = 0;
        m.sysRes->GetFreeSystemResources32(entry, kind, &value);
        result = static_cast<std::int16_t>(value);
    }
    m.libraries->FreeLibrary(module);
    return result;
}

std::int16_t NumFonts(ProbeKit& kit) {
    platform::Fonts* fonts = kit.machine().fonts;
    if (!fonts) return 0;
    const platform::Handle dc = fonts->GetDC(0);
    if (!dc) return 0;
    FontCounts counts;
    // A null family name makes GDI report one font for each family, so callbacks count families.
    // `counts` may live on the stack because the enumeration finishes before the call returns.
    fonts->EnumFontFamiliesA(dc, nullptr, CountFamily, reinterpret_cast<std::intptr_t>(&counts));
    fonts->ReleaseDC(0, dc);
    return static_cast<std::int16_t>(counts.raster + counts.trueType + counts.other);
}

}  // namespace fnd
