// System configuration probes of the sys class: risky display, boot and disk settings, the
// portable-machine test, the Windows 95 family's paging and disk-cache settings, free system
// resources and the screen's font families. Each reads the settings afresh at every call.
#pragma once

#include <cstdint>
#include <string>

namespace fnd {

class ProbeKit;

// Bits of ConfigFlags.
constexpr std::int32_t kFlagSafeMode = 0x01;       // WIN.INI [windows] SafeMode not 0
constexpr std::int32_t kFlagNoMmio = 0x02;         // SYSTEM.INI [display] Mmio=0
constexpr std::int32_t kFlagSoftwareCursor = 0x04; // SYSTEM.INI [display] SwCursor not 0
constexpr std::int32_t kFlagFloppyFastBoot = 0x10; // FloppyFastBoot is 1
constexpr std::int32_t kFlagNoDrives = 0x20;       // Explorer policy NoDrives not 0
constexpr std::int32_t kFlagPagingOff = 0x40;      // SYSTEM.INI [386enh] paging=off
constexpr std::int32_t kFlagNoIde = 0x80;          // IOS NOIDE not 0

// The bit set above (0x08 is never set).
std::int32_t ConfigFlags(ProbeKit& kit);

// 1 when the firmware's chassis type is a portable one, or, with no chassis type, when the
// system buses include PCMCIA; else 0.
std::int32_t IsLaptop(ProbeKit& kit);

// 1 when the floppy controller's fast-boot setting in the current hardware profile is 1.
std::int32_t FloppyFastBoot(ProbeKit& kit);

// SYSTEM.INI's [386enh] and [vcache] entries on the Windows 95 family; 0 or the empty text on
// the NT family, where nothing is read.
std::string PagingDrive(ProbeKit& kit);
std::int32_t MinPagingFileSize(ProbeKit& kit);
std::int32_t MaxPagingFileSize(ProbeKit& kit);
std::int32_t MaxPhysPage(ProbeKit& kit);  // hexadecimal in the file
std::int32_t MinFileCache(ProbeKit& kit);
std::int32_t MaxFileCache(ProbeKit& kit);

// Results of FreeSystemResources besides the percentage.
constexpr std::int16_t kResourcesOnNt = 90;
constexpr std::int16_t kResourcesNoLibrary = -1;
constexpr std::int16_t kResourcesNoEntryPoint = -2;

// The percentage of free system resources of `kind` from "SYSRES.DLL" (Windows 95 family), 90
// on the NT family, -1 without the library, -2 without its entry point.
std::int16_t FreeSystemResources(ProbeKit& kit, std::int16_t kind);

// The number of font families of the screen.
std::int16_t NumFonts(ProbeKit& kit);

}  // namespace fnd
