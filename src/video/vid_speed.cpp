/*
 * Measures drawing speed in millions of pixels per second by timing five GDI routines in a topmost
 * window. MeasureVidSpeed reads the display's capabilities, opens a test and a caption window,
 * runs the routines one by one through the kit's TimeCall and divides the pixels counted by the
 * seconds taken. A routine receives only the machine as context, so it finds its VideoState
 * through the `running` pointer in the shared VideoProcess, which has to be set before the first
 * routine starts. The routines add to one pixelCount, mostly whole client areas rather than pixels
 * really touched. VideoProcess also holds the random generator and the flag for the registered
 * window class.
 */
#include "video/vid_speed.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui.h"

namespace fnd::video {

// A macro because literals can only be joined at compile time: both texts below start with it. A
// literal and its terminator must fit the declared array size, so a longer text needs larger sizes
// too.
#define FND_SHORT_TEXT                                                                                          \
    "WE THE PEOPLE of the United States, in Order to form a more perfect Union, establish Justice, insure "     \
    "domestic Tranquility, provide for the common defence, promote the general Welfare, and secure the "        \
    "Blessings of Liberty to ourselves and our Posterity,"

const char kShortText[252] = FND_SHORT_TEXT;
const char kLongText[470] = FND_SHORT_TEXT
    "do ordain and establish this Constitution for the United States of America.\nArticle I\nSection 1. All "
    "legislative Powers herein granted shall be vested in a Congress of the United States, which shall consist "
    "of a Senate";

#undef FND_SHORT_TEXT

namespace {

using platform::Graphics;
using platform::Handle;
using platform::Rect;

constexpr int kScrollLines = 50;
// The start offset is at most 39, so a line reads up to index 39 + 430 - 1 = 468, inside the
// 470-byte array. Raising this or the offset range needs a longer text.
constexpr int kScrollRun = 430;  // characters drawn from the long text per line
constexpr int kDibFrames = 50;
constexpr int kPatternBlits = 500;
constexpr int kTextDraws = 750;
// In radians, a shade under pi/1800: 900 steps give 1.57079, just short of a quarter turn.
constexpr double kTenthDegree = 0.0017453225356045797;
constexpr std::uint32_t kTextFormat = platform::kDtWordBreak | platform::kDtWordEllipsis;  // 0x40010

// MeasureVidSpeed and the routines must get the same object here, since one sets `running` and the
// others read it.
VideoProcess& Process(platform::Machine& machine) { return machine.Shared<VideoProcess>(); }

// What a test routine reaches: the machine it was given and the benchmark running on it.
struct Test {
    // Dereferences `running`, so a Test may exist only while MeasureVidSpeed has a run under way.
    // The client rectangle starts at 0,0, which makes its right and bottom the width and height.
    explicit Test(void* context)
        : machine(*static_cast<platform::Machine*>(context)),
          g(*machine.graphics),
          s(*Process(machine).running),
          random(Process(machine).random),
          W(s.testRect.right),
          H(s.testRect.bottom),
          dc(g.GetDC(s.testWindow)) {}
    // Objects selected into the dc have to be put back before the Test goes out of scope.
    ~Test() { g.ReleaseDC(s.testWindow, dc); }
    // A copy would release the same device context twice.
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    void Count(std::uint32_t n) { s.pixelCount += n; }
    void CountArea() { Count(s.testArea); }
    void Whiten(Handle target) { g.PatBlt(target, 0, 0, W, H, platform::kWhiteness); }
    // `n` must not be 0; MeasureVidSpeed turns away a window with an empty client area before any
    // routine gets here.
    int RandomBelow(int n) { return random.Next() % n; }

    // The order of these members matters: they are initialised as declared, g from machine, W and
    // H from s, and dc from both g and s.
    platform::Machine& machine;
    Graphics& g;
    VideoState& s;
    CrtRandom& random;
    const std::int32_t W;
    const std::int32_t H;
    const Handle dc;
};

// The caller owns the font and must select it out of the device context before deleting it.
Handle MakeFont(Graphics& g, std::int32_t height, const char* face) {
    platform::FontSpec font;
    font.height = height;
    font.charSet = 1;          // DEFAULT_CHARSET
    font.outPrecision = 4;     // OUT_TT_PRECIS
    font.clipPrecision = 0x20; // CLIP_TT_ALWAYS
    font.quality = 2;          // PROOF_QUALITY
    font.face = face;
    return g.CreateFontA(font);
}

// Takes the corners in either order: rows 10 and 30 with columns 50 and 20 give -20 × 30 = -600,
// returned as 600. The product is formed in 64 bits so that it can't overflow before the sign is
// dropped.
std::uint32_t AbsoluteArea(std::int32_t a1, std::int32_t a2, std::int32_t b1, std::int32_t b2) {
    const std::int64_t area = static_cast<std::int64_t>(a1 - a2) * (b1 - b2);
    return static_cast<std::uint32_t>(area < 0 ? -area : area);
}

// Writes 50 lines at the bottom edge and scrolls the client area up after each. With the initial
// whitening that counts 51 areas per font. The font must already be selected, as the line height
// is taken from it.
void ScrollTextPass(Test& t) {
    platform::TextMetrics metrics;
    t.g.GetTextMetricsA(t.dc, &metrics);
    const std::int32_t line = metrics.tmHeight + metrics.tmExternalLeading;
    t.Whiten(t.dc);
    t.CountArea();
    char text[sizeof kLongText];
    std::memcpy(text, kLongText, sizeof text);
    for (int i = 0; i < kScrollLines; ++i) {
        t.g.SetTextColor(t.dc, platform::PaletteIndex(static_cast<std::uint32_t>(t.RandomBelow(15))));
        const int start = (t.random.Next() & 0xFF) % 40;
        t.g.TextOutA(t.dc, 0, t.H - line, text + start, kScrollRun);
        // A negative distance moves the picture up, freeing the bottom strip for the next line.
        t.g.ScrollDC(t.dc, 0, -line, &t.s.testRect);
        t.CountArea();
    }
    t.g.SetTextColor(t.dc, platform::PaletteIndex(0));
}

// Runs the pass for four fonts. Unlike the pattern and text drawing routines it doesn't seed the
// generator, so its colours and offsets go on from wherever the sequence stands.
void TestTextScrolling(void* context) {
    Test t(context);
    const struct {
        const char* face;
        std::int32_t height;
    } fonts[] = {{"Arial", 20}, {"Arial", 40}, {"Times New Roman", 20}, {"Times New Roman", 40}};
    for (const auto& f : fonts) {
        const Handle font = MakeFont(t.g, f.height, f.face);
        const Handle previous = t.g.SelectObject(t.dc, font);
        ScrollTextPass(t);
        // The font must leave the device context first, because GDI doesn't delete a selected font
        // properly.
        t.g.SelectObject(t.dc, previous);
        t.g.DeleteObject(font);
    }
}

// Composes 50 frames in an off-screen bitmap of the display's own depth and copies each to the
// window. Only the copies and the first whitening are counted, 51 areas, although the time
// includes drawing the frames.
void TestDibBlits(void* context) {
    Test t(context);
    t.Whiten(t.dc);
    t.CountArea();
    const DisplayCaps& caps = t.s.caps;
    const std::uint16_t bitCount = static_cast<std::uint16_t>(caps.planes * caps.bitsPixel);
    // A display of 8 bits or fewer without a palette still needs a colour table for its DIB:
    // one sized to the depth, from the system palette.
    std::int32_t colours = caps.paletteSize;
    const bool systemColours = colours == 0 && bitCount >= 1 && bitCount <= 8;
    // A depth of 4 gives 16 colours, a depth of 8 gives 256.
    if (systemColours) colours = 1 << bitCount;
    if (colours < 0) colours = 0;
    // Header and colour table in one block, as CreateDIBSection expects. The zero fill matters:
    // FillColorTable leaves entry 0 of a two-colour table untouched, and it has to be black.
    std::vector<std::uint8_t> info(platform::kBitmapInfoHeaderSize + 4u * static_cast<std::uint32_t>(colours), 0);
    platform::BitmapInfoHeader header;
    header.biSize = platform::kBitmapInfoHeaderSize;
    header.biWidth = t.W;
    header.biHeight = t.H;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = platform::kBiRgb;
    // Rows are padded to 4 bytes: 101 pixels at 24 bits are 2424 bits, (2424 + 31) >> 3 = 306, and
    // clearing the low two bits gives 304.
    header.biSizeImage = ((static_cast<std::uint32_t>(bitCount * t.W + 31) >> 3) & ~3u) * static_cast<std::uint32_t>(t.H);
    header.biClrUsed = static_cast<std::uint32_t>(colours);
    auto* table = reinterpret_cast<platform::RgbQuad*>(info.data() + platform::kBitmapInfoHeaderSize);
    Handle halftone = 0;
    if (caps.paletteSize != 0) {
        halftone = t.g.CreateHalftonePalette(t.dc);
        const int filled = FillColorTable(t.g, t.dc, table, halftone, caps.paletteSize);
        if (filled != caps.paletteSize) header.biClrUsed = static_cast<std::uint32_t>(filled);
    } else if (systemColours) {
        const int filled = FillColorTable(t.g, t.dc, table, 0, colours);
        if (filled != colours) header.biClrUsed = static_cast<std::uint32_t>(filled);
    }
    // Copied only now because filling the table may have changed biClrUsed. `table` points into
    // `info`, so the vector must not be resized before this.
    std::memcpy(info.data(), &header, sizeof header);

    void* bits = nullptr;
    const Handle dib = t.g.CreateDIBSection(t.dc, info.data(), platform::kDibRgbColors, &bits);
    const Handle memory = t.g.CreateCompatibleDC(t.dc);
    // If either creation failed the frames are skipped, while the clean-up after this block still
    // frees whatever was created.
    if (dib && memory) {
        const Handle firstBitmap = t.g.SelectObject(memory, dib);
        Handle windowPalette = 0, memoryPalette = 0;
        // Both contexts get the same palette, so that colour indices agree between bitmap and
        // window. The old palettes are kept because the halftone palette can't be deleted while
        // selected.
        if (halftone) {
            windowPalette = t.g.SelectPalette(t.dc, halftone, false);
            t.g.RealizePalette(t.dc);
            memoryPalette = t.g.SelectPalette(memory, halftone, false);
        }
        t.Whiten(memory);
        t.g.SetBkMode(memory, platform::kTransparent);
        // As tall as the client area, so the frame number fills the window's height.
        const Handle font = MakeFont(t.g, t.H, "Arial");
        const Handle firstFont = t.g.SelectObject(memory, font);
        for (int i = 0; i < kDibFrames; ++i) {
            // Runs from 0 to 98: the background fades from white to (157, 157, 255) while the
            // digits go from black to (98, 98, 0).
            const std::uint8_t c = static_cast<std::uint8_t>((2 * i) & 0xFF);
            const Handle brush = t.g.CreateSolidBrush(platform::Rgb(255 - c, 255 - c, 255));
            // Deletes the brush of the frame before, which the selection has just released. In the
            // first round that is the context's stock brush, and deleting a stock object does no
            // harm.
            t.g.DeleteObject(t.g.SelectObject(memory, brush));
            t.g.PatBlt(memory, 0, 0, t.W, t.H, platform::kPatCopy);
            t.g.SetTextColor(memory, platform::Rgb(c, c, 0));
            char number[12];
            std::snprintf(number, sizeof number, "%d", i);
            Rect rect = t.s.testRect;
            t.g.DrawTextA(memory, number, -1, &rect, platform::kDtCenter | kTextFormat);
            t.g.BitBlt(t.dc, 0, 0, t.W, t.H, memory, 0, 0, platform::kSrcCopy);
            t.CountArea();
        }
        // Frees the last frame's brush by putting a stock brush in its place.
        t.g.DeleteObject(t.g.SelectObject(memory, t.g.GetStockObject(platform::kWhiteBrush)));
        t.g.SelectObject(memory, firstFont);
        t.g.DeleteObject(font);
        if (halftone) {
            t.g.SelectPalette(t.dc, windowPalette, false);
            t.g.SelectPalette(memory, memoryPalette, false);
        }
        // Releases the DIB from the memory context so that it can be deleted below.
        t.g.SelectObject(memory, firstBitmap);
    }
    if (memory) t.g.DeleteDC(memory);
    if (dib) t.g.DeleteObject(dib);
    if (halftone) t.g.DeleteObject(halftone);
}

// Six passes cover the window with vertical lines, then white horizontal ones, then a fan of 720
// radii; three more draw nested ellipses. Whole areas are counted, four per pass in the first loop
// and two in the second, 30 altogether.
void TestLineDrawing(void* context) {
    Test t(context);
    const Rect& r = t.s.testRect;
    const std::int32_t cx = (r.left + r.right) / 2;
    const std::int32_t cy = (r.top + r.bottom) / 2;
    Handle startPen = 0;
    // Relies on startPen holding the context's own pen, which the first pass below stores before
    // the first call. The new pen is selected out again before it is deleted.
    const auto withNewPen = [&t, &startPen](std::uint32_t colour, auto&& draw) {
        const Handle pen = t.g.CreatePen(platform::kPsSolid, 0, colour);
        t.g.SelectObject(t.dc, pen);
        draw();
        t.g.SelectObject(t.dc, startPen);
        t.g.DeleteObject(pen);
    };
    for (int pass = 0; pass < 6; ++pass) {
        t.Whiten(t.dc);
        t.CountArea();
        for (std::int32_t x = r.left; x < r.right; ++x) {
            t.g.MoveToEx(t.dc, x, r.top);
            t.g.LineTo(t.dc, x, r.bottom);
        }
        t.CountArea();
        // Stock pens need no deletion. The pen returned here is the one withNewPen restores later,
        // in the arc passes too.
        startPen = t.g.SelectObject(t.dc, t.g.GetStockObject(platform::kWhitePen));
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            t.g.MoveToEx(t.dc, r.left, y);
            t.g.LineTo(t.dc, r.right, y);
        }
        t.g.SelectObject(t.dc, startPen);
        t.CountArea();
        // `a` counts tenths of a degree, so the radii are half a degree apart. The colour index
        // cycles through 0 to 14.
        for (int a = 0; a < 3600; a += 5) {
            const double theta = a * kTenthDegree;
            withNewPen(platform::PaletteIndex(static_cast<std::uint32_t>((a / 5) % 15)), [&] {
                t.g.MoveToEx(t.dc, cx, cy);
                // Adding 1 before scaling shifts the circle into the window: with cx 320 and cy
                // 240, angle 0 ends at (640, 240). The end points trace an ellipse that touches
                // the window's edges.
                t.g.LineTo(t.dc, static_cast<int>((std::cos(theta) + 1.0) * cx),
                           static_cast<int>((std::sin(theta) + 1.0) * cy));
            });
        }
        t.CountArea();
    }
    for (int pass = 0; pass < 3; ++pass) {
        t.Whiten(t.dc);
        t.CountArea();
        for (std::int32_t i = 0; i < cx; ++i) {
            withNewPen(platform::PaletteIndex(static_cast<std::uint32_t>(i % 15)), [&] {
                // `i` insets the ellipse on all four sides. The two calls swap start and end
                // point, so each draws one half and together they close the outline.
                t.g.Arc(t.dc, r.left + i, r.top + i, r.right - i, r.bottom - i, r.right, cy, r.left, cy);
                t.g.Arc(t.dc, r.left + i, r.top + i, r.right - i, r.bottom - i, r.left, cy, r.right, cy);
            });
        }
        t.CountArea();
    }
}

// The rectangle between the two corners is drawn, so the count is of what was drawn.
void PatternPass(Test& t, std::uint32_t rop) {
    for (int i = 0; i < kPatternBlits; ++i) {
        const std::int32_t x1 = t.RandomBelow(t.W);
        const std::int32_t x2 = t.RandomBelow(t.W);
        const std::int32_t y1 = t.RandomBelow(t.H);
        const std::int32_t y2 = t.RandomBelow(t.H);
        // Stock objects 0 to 4 are the five brushes from white to black. Being stock objects, they
        // aren't deleted.
        t.g.SelectObject(t.dc, t.g.GetStockObject(t.RandomBelow(5)));
        // PatBlt gets the smaller corner and positive sizes. Equal corners give an empty
        // rectangle, which also counts as 0.
        t.g.PatBlt(t.dc, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, std::abs(x1 - x2), std::abs(y1 - y2), rop);
        t.Count(AbsoluteArea(y1, y2, x1, x2));
    }
}

void TestPatternBlits(void* context) {
    Test t(context);
    // A fixed seed repeats the same rectangles in each run, which keeps results comparable. An
    // added or reordered random call would change all that follow.
    t.random.Seed(kPatternSeed);
    t.Whiten(t.dc);
    t.CountArea();
    // The passes keep replacing the brush, so the context's own one is saved here and put back at
    // the end.
    const Handle firstBrush = t.g.SelectObject(t.dc, t.g.GetStockObject(platform::kWhiteBrush));
    PatternPass(t, platform::kPatCopy);
    t.Whiten(t.dc);
    t.CountArea();
    PatternPass(t, platform::kPatInvert);
    t.g.SelectObject(t.dc, firstBrush);
}

// Draws 750 framed pieces of text at random places, changing the font after each. Seeded like the
// pattern test, so the sequence of places, colours and fonts repeats from run to run.
void TestTextDrawing(void* context) {
    Test t(context);
    char text[sizeof kShortText];
    std::memcpy(text, kShortText, sizeof text);
    t.random.Seed(kPatternSeed);
    t.Whiten(t.dc);
    Handle current = MakeFont(t.g, 30, "Times New Roman");
    const Handle firstFont = t.g.SelectObject(t.dc, current);
    t.CountArea();
    const Handle frame = t.g.GetStockObject(platform::kDkGrayBrush);
    for (int i = 0; i < kTextDraws; ++i) {
        Rect rect;
        rect.left = t.RandomBelow(t.W);
        rect.right = t.RandomBelow(t.W);
        rect.top = t.RandomBelow(t.H);
        rect.bottom = t.RandomBelow(t.H);
        // Starts 0 to 39 characters in and runs to the terminator, so the length differs from draw
        // to draw.
        const char* run = text + (t.random.Next() & 0xFF) % 40;
        const std::uint8_t red = static_cast<std::uint8_t>(t.random.Next() & 0xFF);
        const std::uint8_t green = static_cast<std::uint8_t>(t.random.Next() & 0xFF);
        const std::uint8_t blue = static_cast<std::uint8_t>(t.random.Next() & 0xFF);
        t.g.SetTextColor(t.dc, platform::Rgb(red, green, blue));
        t.g.FrameRect(t.dc, &rect, frame);
        t.g.DrawTextA(t.dc, run, static_cast<int>(std::strlen(run)), &rect, kTextFormat);
        t.Count(AbsoluteArea(rect.top, rect.bottom, rect.left, rect.right));
        platform::LogFont font;
        // Reads the font in use rather than a fixed template, so height changes build up from one
        // draw to the next.
        t.g.GetObjectA(current, platform::kLogFontSize, &font);
        font.lfItalic = static_cast<std::uint8_t>(t.random.Next() & 1);
        font.lfUnderline = static_cast<std::uint8_t>(t.random.Next() & 1);
        // Decided by up to three random bits: double, else halve, else back to 30, else unchanged.
        // The later bits are drawn only if the earlier ones were 0, so the number of random calls
        // varies.
        if (t.random.Next() & 1)
            font.lfHeight *= 2;
        else if (t.random.Next() & 1)
            font.lfHeight /= 2;
        else if (t.random.Next() & 1)
            font.lfHeight = 30;
        // Keeps the accumulated height in range: doubling goes 30, 60, 120, 240, 480, and 960
        // falls back to 30; halving goes 30, 15, 7, 3, and 1 falls back as well.
        if (font.lfHeight < 3 || font.lfHeight > 500) font.lfHeight = 30;
        const Handle next = t.g.CreateFontIndirectA(font);
        // Selecting the new font releases the old one, which may then be deleted.
        t.g.DeleteObject(t.g.SelectObject(t.dc, next));
        current = next;
    }
    t.g.SelectObject(t.dc, firstFont);
    t.g.DeleteObject(current);
}

// The order must match kTestCaptions and the slots of lastRun, as one index serves all three.
constexpr TestRoutine kTests[kTestCount] = {TestTextScrolling, TestDibBlits, TestLineDrawing, TestPatternBlits,
                                            TestTextDrawing};

// Called between the timed routines, so its drawing isn't measured. Without a caption window it
// does nothing and the run goes on.
void ShowTestCaption(platform::Machine& machine, VideoState& s, const char* caption) {
    if (!s.captionWindow) return;
    Graphics& g = *machine.graphics;
    const Handle dc = g.GetDC(s.captionWindow);
    Rect rect;
    g.GetClientRect(s.captionWindow, &rect);
    g.PatBlt(dc, 0, 0, rect.right, rect.bottom, platform::kWhiteness);
    g.DrawTextA(dc, caption, -1, &rect, kTextFormat);
    g.ReleaseDC(s.captionWindow, dc);
}

// Opens the test window over the whole work area and a small caption window. Only the test window
// is essential: if it fails, a message is shown, the area is set to 0 and the result is false.
bool CreateTestWindows(platform::Machine& machine, VideoState& s) {
    Graphics& g = *machine.graphics;
    Rect work;
    g.GetWorkArea(&work);
    VideoProcess& process = Process(machine);
    if (!process.classRegistered) {
        platform::WindowClass windowClass;
        windowClass.style = platform::kCsHRedraw | platform::kCsVRedraw | platform::kCsDblClks;
        windowClass.className = kTestClassName;
        windowClass.backgroundColor = platform::kColorWindow + 1;
        windowClass.arrowCursor = true;
        // Set only on success, so a failed registration is tried again in the next run, while a
        // registered class is not registered twice.
        process.classRegistered = g.RegisterClassExA(windowClass) != 0;
    }
    s.testWindow = g.CreateWindowExA(platform::kWsExTopmost, kTestClassName, kTestWindowTitle,
                                     platform::kWsPopupVisibleCaption, work.left, work.top, work.right - work.left,
                                     work.bottom - work.top);
    if (!s.testWindow) {
        machine.ui->MessageBoxA(kCreationFailedText, kCreationFailedCaption, platform::kMbOk);
        s.testArea = 0;
        return false;
    }
    s.testRect = Rect{};
    g.GetClientRect(s.testWindow, &s.testRect);
    s.testArea = static_cast<std::uint32_t>(s.testRect.right) * static_cast<std::uint32_t>(s.testRect.bottom);
    s.captionWindow = g.CreateWindowExA(platform::kWsExTopmost, kTestClassName, kCaptionWindowTitle,
                                        platform::kWsPopupVisibleCaption, 100, 100, 100, 100);
    // SetFocus returns the window that had the focus. It must be kept from this first call, since
    // the next one would return the test window.
    s.previousFocus = g.SetFocus(s.testWindow);
    if (s.captionWindow) g.SetFocus(s.captionWindow);
    return true;
}

// Clears the handles it has dealt with, so calling it again does nothing. A window that can't be
// destroyed only causes a beep.
void DestroyTestWindows(platform::Machine& machine, VideoState& s) {
    Graphics& g = *machine.graphics;
    for (Handle* window : {&s.testWindow, &s.captionWindow}) {
        if (!*window) continue;
        if (!g.DestroyWindow(*window)) machine.ui->MessageBeep(0);
        *window = 0;
    }
    // The window that had the focus may have gone during the run, hence the check.
    if (s.previousFocus && g.IsWindow(s.previousFocus)) g.SetFocus(s.previousFocus);
    s.previousFocus = 0;
}

}  // namespace

// Fills up to `n` entries from `palette`, or from the system palette when that is 0, and returns
// how many were filled. 0 means that the table was left untouched.
int FillColorTable(Graphics& graphics, Handle dc, platform::RgbQuad* table, Handle palette, int n) {
    if (!table || n < 2 || n > 256) return 0;
    if (n == 2) {
        table[1].rgbBlue = table[1].rgbGreen = table[1].rgbRed = 0xFF;
        return 2;
    }
    int m = 0;
    if (palette) {
        // For a palette GetObjectA writes a 16-bit entry count; it stays 0 if the call fails.
        std::uint16_t entries = 0;
        graphics.GetObjectA(palette, sizeof entries, &entries);
        m = entries;
    } else {
        m = graphics.GetDeviceCaps(dc, platform::kNumColors);
        if (m > 256) m = 256;
        // Displays deeper than 8 bits report -1 colours.
        if (m < 0) m = 0;
    }
    std::vector<platform::PaletteEntry> source(static_cast<std::size_t>(m) + 2);
    if (m > 0) {
        if (palette)
            graphics.GetPaletteEntries(palette, 0, static_cast<std::uint32_t>(m), source.data());
        else
            graphics.GetSystemPaletteEntries(dc, 0, static_cast<std::uint32_t>(m), source.data());
    }
    const int k = m < n ? m : n;
    // Also turns away any `n` from 3 to 15, since `k` is never above `n`.
    if (k < 16) {
        graphics.OutputDebugStringA(kPaletteTooSmall);
        return 0;
    }
    const auto put = [table](int to, const platform::PaletteEntry& e) {
        table[to].rgbBlue = e.peBlue;
        table[to].rgbGreen = e.peGreen;
        table[to].rgbRed = e.peRed;
        table[to].rgbReserved = 0;
    };
    // The system's fixed colours sit at both ends of a palette, so 16 entries are taken as the
    // first and last eight: with m = 256, entries 0 to 7 and 248 to 255. With m = 16 this is a
    // plain copy.
    if (k == 16) {
        for (int i = 0; i < 8; ++i) {
            put(i, source[static_cast<std::size_t>(i)]);
            put(8 + i, source[static_cast<std::size_t>(m - 8 + i)]);
        }
    } else {
        for (int i = 0; i < k; ++i) put(i, source[static_cast<std::size_t>(i)]);
    }
    return k;
}

// Returns no value when a run is already under way or no time was measured, and 0 when there is no
// usable test window.
std::optional<float> MeasureVidSpeed(ProbeKit& kit, VideoState& state) {
    platform::Machine& machine = kit.machine();
    VideoProcess& process = Process(machine);
    // The routines reach their state through this one pointer, so a second run would pull it away
    // from the first.
    if (process.running) return std::nullopt;
    // Must come before the tests: TestDibBlits builds its bitmap from these values.
    QueryDisplayCaps(machine, state.caps);
    if (!CreateTestWindows(machine, state)) return 0.0f;
    // A window without a client area leaves the tests nothing to draw (and no range to draw
    // random positions from).
    if (state.testRect.right <= 0 || state.testRect.bottom <= 0) {
        DestroyTestWindows(machine, state);
        return 0.0f;
    }
    state.pixelCount = 0;
    state.totalTime = 0.0;
    state.lastRun = VidSpeedRun{};
    process.running = &state;
    for (int i = 0; i < kTestCount; ++i) {
        ShowTestCaption(machine, state, kTestCaptions[i]);
        // pixelCount runs on through the tests, so a test's own share is the difference.
        const std::uint32_t before = state.pixelCount;
        const double seconds = kit.TimeCall(kTests[i], &machine);
        state.lastRun.seconds[i] = seconds;
        state.lastRun.pixels[i] = state.pixelCount - before;
        state.totalTime += seconds;
    }
    // Cleared before any return below, otherwise later calls would find a run still under way.
    process.running = nullptr;
    DestroyTestWindows(machine, state);
    // Written as a negation so that a NaN total is refused too, along with zero and negative
    // times.
    if (!(state.totalTime > 0.0)) return std::nullopt;
    // 1,000,000,000 pixels in 4 seconds give 250.
    return static_cast<float>(static_cast<double>(state.pixelCount) * 0.000001 / state.totalTime);
}

}  // namespace fnd::video
