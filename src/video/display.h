// The display adapter and the screen mode: the adapter's description by Windows family and the
// mode read from the screen's device context.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"
#include "platform/machine.h"

namespace fnd::video {

// What a video object last read from the screen's device context.
struct DisplayCaps {
    std::int32_t bitsPixel = 0;
    std::int32_t planes = 0;
    std::uint32_t rasterCaps = 0;      // read by the drawing test only
    std::int32_t paletteSize = 0;      // SIZEPALETTE with RC_PALETTE, else 0 (drawing test only)
    std::int32_t reservedEntries = 0;  // NUMRESERVED under the same condition
    std::int32_t horzRes = 0;
    std::int32_t vertRes = 0;
};

constexpr const char* kUnidentifiedBoard = "unidentified video board";
constexpr const char* kLoadProblemCaption = "load problem";

// `VideoDesc`: the 95-family enumeration, the NT 4 device map or the setup API lookup, chosen
// by the kit's DetectOs and preWin2000.
std::string VideoDescription(ProbeKit& kit);

// The three sources on their own.
std::string DescriptionFromConfigManager(platform::Machine& machine);  // 95/98/Me
std::string DescriptionFromDeviceMap(ProbeKit& kit);                   // NT 4.0 and older
std::string DescriptionFromSetupApi(platform::Machine& machine);       // 2000 and later

// The mode getters: GetDC(NULL), GetDeviceCaps into `caps`, ReleaseDC. The value is cut to 16
// bits; the depth is BITSPIXEL × PLANES in 16-bit arithmetic.
std::int16_t ScreenWidth(platform::Machine& machine, DisplayCaps& caps);
std::int16_t ScreenHeight(platform::Machine& machine, DisplayCaps& caps);
std::int16_t ScreenDepth(platform::Machine& machine, DisplayCaps& caps);

// Everything the drawing test needs: depth, planes, raster capabilities, resolution, and the
// palette size and reserved entries when the device has a palette (else both 0).
void QueryDisplayCaps(platform::Machine& machine, DisplayCaps& caps);

}  // namespace fnd::video
