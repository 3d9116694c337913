/*
 * Finds the text that describes the display adapter and reads the screen's mode. VideoDescription
 * picks one of three lookups by Windows family: a walk through the registry's device enumeration,
 * the NT device map, or the setup library loaded at run time. The lookups return plain text and
 * keep nothing between calls. The mode functions borrow the screen's device context through
 * WithScreen and store what they read in the caller's DisplayCaps. QueryDisplayCaps fills that
 * whole record in one go, which the drawing test relies on.
 */
#include "video/display.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/setup_api.h"
#include "platform/graphics.h"
#include "platform/libraries.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace fnd::video {

namespace {

constexpr std::uint32_t kTextBuffer = 256;
constexpr std::uint32_t kFirstEnumIndex = 2;  // the scan skips the first two subkeys
constexpr std::uint32_t kLastEnumIndex = 999;
// In bytes, so the device map text holds at most 119 ANSI characters or 59 UTF-16 units.
constexpr std::uint32_t kDeviceMapBuffer = 120;

// The loop ends at the shorter string's terminator, so the last comparison is true only if both
// ended together: "display" matches "Display", but "Displays" does not. The casts matter because
// tolower is undefined for negative char values.
bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// Reads at most `size` bytes of a value into `buffer`; a missing or larger value leaves the
// buffer as it was.
bool QueryInto(platform::Registry& registry, platform::Handle key, const char* name, void* buffer,
               std::uint32_t size) {
    // In and out: the call reads the room from it and writes the stored size back, hence a copy.
    // The value's type is not asked for.
    std::uint32_t count = size;
    return registry.RegQueryValueExA(key, name, nullptr, static_cast<std::uint8_t*>(buffer), &count) ==
           platform::kErrorSuccess;
}

}  // namespace

// Follows each enumerated node's HardWareKey to its key under HKLM\Enum and looks for class
// "Display". The result is empty when the enumeration key can't be opened or no display device
// turns up.
std::string DescriptionFromConfigManager(platform::Machine& machine) {
    platform::Registry& registry = *machine.registry;
    platform::Handle enumKey = 0;
    if (registry.RegOpenKeyExA(platform::kHkeyDynData, "Config Manager\\Enum", platform::kKeyRead, &enumKey) !=
        platform::kErrorSuccess)
        return std::string();
    // One terminator byte beyond each 256-byte read keeps a full-length value a string.
    char className[kTextBuffer + 1] = {};
    char description[kTextBuffer + 1] = {};
    std::uint32_t problem = 0;
    std::string result;
    for (std::uint32_t index = kFirstEnumIndex; index <= kLastEnumIndex; ++index) {
        char subkey[kTextBuffer] = {};
        std::uint32_t chars = sizeof subkey;
        // A failed enumeration ends the scan, normally because the index is past the last subkey.
        // The failures further down concern one node and just move on to the next. `chars` is set
        // anew in each round because the call overwrites it with the name's length.
        if (registry.RegEnumKeyExA(enumKey, index, subkey, &chars) != platform::kErrorSuccess) break;
        platform::Handle node = 0;
        if (registry.RegOpenKeyExA(enumKey, subkey, platform::kKeyRead, &node) != platform::kErrorSuccess) continue;
        char hardwareKey[kTextBuffer + 1] = {};
        const bool haveHardwareKey = QueryInto(registry, node, "HardWareKey", hardwareKey, kTextBuffer);
        // Closed before the result is tested, so that the `continue` below leaves no key open.
        registry.RegCloseKey(node);
        if (!haveHardwareKey) continue;
        char path[kTextBuffer + 1] = {};
        std::snprintf(path, sizeof path, "Enum\\%s", hardwareKey);
        platform::Handle device = 0;
        if (registry.RegOpenKeyExA(platform::kHkeyLocalMachine, path, platform::kKeyRead, &device) !=
            platform::kErrorSuccess)
            continue;
        QueryInto(registry, device, "Class", className, kTextBuffer);
        QueryInto(registry, device, "Problem", &problem, sizeof problem);
        bool found = false;
        if (EqualsNoCase(className, "Display")) {
            QueryInto(registry, device, "DeviceDesc", description, kTextBuffer);
            // Stored even when the device reports a problem, as a fallback: the scan goes on, a
            // later display device replaces the text, and if none follows this one is returned.
            // Only a display device with problem 0 stops the scan.
            result = description;
            found = problem == 0;
        }
        registry.RegCloseKey(device);
        if (found) break;
    }
    registry.RegCloseKey(enumKey);
    return result;
}

// Two steps: the device map names the driver's key as a kernel path, and that key holds the
// description, under one of two value names and as either ANSI or UTF-16 text. When no text is
// found the result is kUnidentifiedBoard, never an empty string.
std::string DescriptionFromDeviceMap(ProbeKit& kit) {
    char kernelPath[kDeviceMapBuffer + 1] = {};
    std::string text;
    kit.ReadRegPath("HKLM\\HARDWARE\\DEVICEMAP\\VIDEO", "\\Device\\Video0", kernelPath, kDeviceMapBuffer);
    kernelPath[kDeviceMapBuffer - 1] = '\0';  // at most 119 characters
    // \Registry\Machine\System\...: from the third backslash on, the key under HKLM.
    const char* rest = kernelPath;
    // The first round searches from the start, the later ones from one past the last hit.
    // "\Registry\Machine\System\X" gives "\Registry...", "\Machine...", then "\System\X", which
    // becomes "HKLM\System\X" below. With fewer than three backslashes `rest` turns null, the loop
    // stops and the lookup is skipped.
    for (int seen = 0; rest && seen < 3; ++seen) {
        rest = std::strchr(seen == 0 ? rest : rest + 1, '\\');
    }
    if (rest) {
        const std::string path = std::string("HKLM") + rest;
        std::uint8_t buffer[kDeviceMapBuffer + 2] = {};
        kit.ReadRegPath(path.c_str(), "Device Description", buffer, kDeviceMapBuffer);
        if (buffer[0] == 0) kit.ReadRegPath(path.c_str(), "HardwareInformation.AdapterString", buffer, kDeviceMapBuffer);
        // Tells UTF-16 from ANSI by the bytes: "AT" is 41 00 54 00 as UTF-16 but 41 54 00 as ANSI.
        // A single character fails the test in both forms and is read correctly as ANSI below.
        if (buffer[1] == 0 && buffer[2] != 0) {
            std::u16string wide;
            for (std::uint32_t i = 0; i + 1 < kDeviceMapBuffer; i += 2) {
                // Low byte first, as Windows stores UTF-16.
                const char16_t unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
                if (unit == 0 || wide.size() == (kDeviceMapBuffer / 2) - 1) break;
                wide.push_back(unit);
            }
            text = kit.machine().text->WideToAnsi(wide);
        }
        // Reached for ANSI text and also when the conversion gave nothing.
        if (text.empty()) {
            const char* ansi = reinterpret_cast<const char*>(buffer);
            text.assign(ansi, strnlen(ansi, kDeviceMapBuffer - 1));
        }
    }
    return text.empty() ? std::string(kUnidentifiedBoard) : text;
}

namespace {

// Entry points found by name; 0 means not found. They are valid only while the library stays
// loaded. destroyList may be missing, the other three are required for the lookup.
struct SetupApi {
    platform::ProcAddress getClassDevs = 0;
    platform::ProcAddress getProperty = 0;
    platform::ProcAddress enumDeviceInfo = 0;
    platform::ProcAddress destroyList = 0;
};

// The property as text; empty when the device has none. The buffer grows to the size the
// call asks for; a failure that asks for no more than the buffer already holds means the
// property is absent (asking again would only repeat it).
std::string ReadProperty(platform::SetupApi& devices, const SetupApi& api, platform::Handle set,
                         const platform::SpDevinfoData& device, std::uint32_t property) {
    std::vector<std::uint8_t> buffer;
    std::uint32_t size = 0;
    // The first call passes no buffer and learns the size, say 30; the second passes 30 bytes out
    // of 31 allocated. A retry needs a strictly larger size, so the loop can't spin on the same
    // request.
    for (;;) {
        std::uint32_t required = 0;
        long error = 0;
        if (devices.SetupDiGetDeviceRegistryPropertyA(api.getProperty, set, device, property, nullptr,
                                                      buffer.empty() ? nullptr : buffer.data(), size, &required,
                                                      &error))
            break;
        if (error != platform::kErrorInsufficientBuffer || required == 0 || required <= size) return std::string();
        size = required;
        buffer.assign(static_cast<std::size_t>(size) + 1, 0);  // one byte more: always terminated
    }
    return buffer.empty() ? std::string() : std::string(reinterpret_cast<const char*>(buffer.data()));
}

}  // namespace

// Loads the setup library for this one call and prefers the device's friendly name over its
// description. Failures to load the library or find an entry point are shown in a message box, and
// the result is then empty unless just destroyList is missing.
std::string DescriptionFromSetupApi(platform::Machine& machine) {
    platform::Libraries& libraries = *machine.libraries;
    platform::Ui& ui = *machine.ui;
    const auto loadProblem = [&ui](const char* name) {
        const std::string text = std::string("couldn't load ") + name;
        ui.MessageBoxA(text.c_str(), kLoadProblemCaption, platform::kMbOk);
    };
    const platform::Handle module = libraries.LoadLibraryA(platform::kSetupApiLibrary);
    if (!module) {
        loadProblem(platform::kSetupApiLibrary);
        return std::string();
    }
    SetupApi api;
    const struct {
        const char* name;
        platform::ProcAddress* address;
    } entries[] = {
        {"SetupDiGetClassDevsA", &api.getClassDevs},
        {"SetupDiGetDeviceRegistryPropertyA", &api.getProperty},
        {"SetupDiEnumDeviceInfo", &api.enumDeviceInfo},
        {"SetupDiDestroyDeviceInfoList", &api.destroyList},
    };
    // Goes on after a missing entry, so each one gets its own message.
    for (const auto& entry : entries) {
        *entry.address = libraries.GetProcAddress(module, entry.name);
        if (!*entry.address) loadProblem(entry.name);
    }
    std::string result;
    platform::SetupApi* devices = machine.setupApi;
    if (devices && api.getClassDevs && api.getProperty && api.enumDeviceInfo) {
        const platform::Handle set = devices->SetupDiGetClassDevsA(api.getClassDevs, &platform::kGuidDevclassDisplay,
                                                                   nullptr, 0, platform::kDigcfPresent, nullptr);
        if (set != platform::kInvalidDeviceList) {
            platform::SpDevinfoData device;
            // The setup API checks this size and rejects the structure if it isn't set before the
            // call.
            device.cbSize = platform::kSpDevinfoDataSize;
            // Only the first display device is looked at.
            if (devices->SetupDiEnumDeviceInfo(api.enumDeviceInfo, set, 0, &device, nullptr)) {
                const std::string description = ReadProperty(*devices, api, set, device, platform::kSpdrpDeviceDesc);
                const std::string friendly = ReadProperty(*devices, api, set, device, platform::kSpdrpFriendlyName);
                result = !friendly.empty() ? friendly : description;
            }
            if (api.destroyList) devices->SetupDiDestroyDeviceInfoList(api.destroyList, set);
        }
    }
    // Last, because the calls above, including the one that destroys the list, go through
    // addresses inside this library.
    libraries.FreeLibrary(module);
    return result;
}

// preWin2000 is looked at only once DetectOs has returned true.
std::string VideoDescription(ProbeKit& kit) {
    if (!kit.DetectOs()) return DescriptionFromConfigManager(kit.machine());
    if (kit.preWin2000) return DescriptionFromDeviceMap(kit);
    return DescriptionFromSetupApi(kit.machine());
}

namespace {

// GetDC(NULL), `read`, ReleaseDC(NULL, dc).
template <class Read>
void WithScreen(platform::Machine& machine, Read&& read) {
    platform::Graphics& graphics = *machine.graphics;
    const platform::Handle dc = graphics.GetDC(0);
    read(graphics, dc);
    graphics.ReleaseDC(0, dc);
}

}  // namespace

// `caps` keeps the full 32-bit value and only the result is cut: 1920 stays 1920, while 40000
// would come back as -25536.
std::int16_t ScreenWidth(platform::Machine& machine, DisplayCaps& caps) {
    WithScreen(machine, [&caps](platform::Graphics& g, platform::Handle dc) {
        caps.horzRes = g.GetDeviceCaps(dc, platform::kHorzRes);
    });
    return static_cast<std::int16_t>(caps.horzRes);
}

std::int16_t ScreenHeight(platform::Machine& machine, DisplayCaps& caps) {
    WithScreen(machine, [&caps](platform::Graphics& g, platform::Handle dc) {
        caps.vertRes = g.GetDeviceCaps(dc, platform::kVertRes);
    });
    return static_cast<std::int16_t>(caps.vertRes);
}

// A mode may spread its depth over planes, hence the product: 32 bits × 1 plane gives 32, 1 bit ×
// 4 planes gives 4.
std::int16_t ScreenDepth(platform::Machine& machine, DisplayCaps& caps) {
    WithScreen(machine, [&caps](platform::Graphics& g, platform::Handle dc) {
        caps.bitsPixel = g.GetDeviceCaps(dc, platform::kBitsPixel);
        caps.planes = g.GetDeviceCaps(dc, platform::kPlanes);
    });
    return static_cast<std::int16_t>(static_cast<std::int16_t>(caps.bitsPixel) * static_cast<std::int16_t>(caps.planes));
}

void QueryDisplayCaps(platform::Machine& machine, DisplayCaps& caps) {
    WithScreen(machine, [&caps](platform::Graphics& g, platform::Handle dc) {
        caps.bitsPixel = g.GetDeviceCaps(dc, platform::kBitsPixel);
        caps.planes = g.GetDeviceCaps(dc, platform::kPlanes);
        caps.rasterCaps = static_cast<std::uint32_t>(g.GetDeviceCaps(dc, platform::kRasterCaps));
        caps.horzRes = g.GetDeviceCaps(dc, platform::kHorzRes);
        caps.vertRes = g.GetDeviceCaps(dc, platform::kVertRes);
        if (caps.rasterCaps & platform::kRcPalette) {
            caps.paletteSize = g.GetDeviceCaps(dc, platform::kSizePalette);
            caps.reservedEntries = g.GetDeviceCaps(dc, platform::kNumReserved);
        } else {
            // Clears what an earlier reading may have left. TestDibBlits takes a paletteSize of 0
            // to mean that the device has no palette.
            caps.paletteSize = 0;
            caps.reservedEntries = 0;
        }
    });
}

}  // namespace fnd::video
