// The drawing test: a full-work-area test window and a small caption window, five GDI tests
// timed one by one, and the score in millions of nominal pixels per second.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/probe_kit.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "video/display.h"

namespace fnd::video {

constexpr const char* kTestClassName = "Fennodyne";
constexpr const char* kTestWindowTitle = "Fennodyne Video Test";
constexpr const char* kCaptionWindowTitle = "Fennodyne...";
constexpr const char* kCreationFailedText = "Window creation failed";
constexpr const char* kCreationFailedCaption = "ROVevav";
constexpr const char* kPaletteTooSmall = "FillColorTable: Palette is too small\r\n";
constexpr std::uint32_t kPatternSeed = 0xCAFEF00D;
constexpr int kTestCount = 5;

// The captions shown before each test, in the order the tests run.
constexpr const char* kTestCaptions[kTestCount] = {
    "Testing text scrolling...", "Testing DIB blits...", "Testing line drawing...", "Testing Pattern blits...",
    "Testing text drawing...",
};

// The two fixed texts: the short one (251 characters) and the long one (469), which goes on
// directly after the short one.
extern const char kShortText[252];
extern const char kLongText[470];

// The C runtime's generator: state = state × 214013 + 2531011, rand = bits 16 to 30.
struct CrtRandom {
    std::uint32_t state = 1;
    void Seed(std::uint32_t seed) { state = seed; }
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// What one run measured, test by test (in the order of kTestCaptions).
struct VidSpeedRun {
    double seconds[kTestCount] = {};
    std::uint32_t pixels[kTestCount] = {};
};

// A video object's own state: the display values and the benchmark's windows and counters.
struct VideoState {
    DisplayCaps caps;
    platform::Handle testWindow = 0;
    platform::Handle captionWindow = 0;
    platform::Handle previousFocus = 0;
    platform::Rect testRect;
    std::uint32_t testArea = 0;
    std::uint32_t pixelCount = 0;  // wraps modulo 2^32
    double totalTime = 0.0;
    VidSpeedRun lastRun;
};

// Process-wide: the window class registered once, the benchmark that is running (one at a
// time), and the calling thread's random generator, which the scroll test continues from.
struct VideoProcess {
    bool classRegistered = false;
    VideoState* running = nullptr;
    CrtRandom random;
};

// `VidSpeed`: the display values, the windows, the five tests, the teardown. The score when
// the tests took time; 0.0 when the test window could not be made (after its message box) or
// has no client area; nothing when the summed time is not positive or another run is going on.
std::optional<float> MeasureVidSpeed(ProbeKit& kit, VideoState& state);

// Fills `table` with up to `n` colours from `palette` (or, without one, from the system
// palette): the count written, 0 when the source has fewer than 16 usable colours.
int FillColorTable(platform::Graphics& graphics, platform::Handle dc, platform::RgbQuad* table,
                   platform::Handle palette, int n);

}  // namespace fnd::video
