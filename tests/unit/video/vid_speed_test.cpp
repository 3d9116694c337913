// The drawing test against the recording canvas: windows, call sequence and arguments, the
// pixel count and the score, the colour tables, and the failure paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "video/vid_speed.h"
#include "video_machine.h"

namespace fnd::video {
namespace {

using fake::FakeGraphics;
using platform::Handle;
using testing::CaseName;
using testing::VideoRig;

// The client area in pixels that BenchRig's sizes lead to; the expected counts are multiples of
// it. It has to follow any change of the work area or the caption height.
constexpr std::uint32_t kArea = 1000 * 700;

// A work area of 1000 x 720 whose captioned window has a client area of 1000 x 700, and a
// clock that moves one microsecond per drawing call.
struct BenchRig : VideoRig {
    // The 720 rows less the 20 of the caption leave 700 for the client area. The clock callback
    // captures this, so a rig must stay where it was built and not be copied or moved.
    BenchRig() {
        machine.fakeGraphics.workArea = {0, 0, 1000, 720};
        machine.fakeGraphics.captionHeight = 20;
        machine.fakeGraphics.onDraw = [this] { machine.fakeTiming.AdvanceNs(1000); };
    }
    // The result is empty when no time was measured and 0 when no test could run. The state
    // belongs to the rig, so a second Run continues with what the first one left.
    std::optional<float> Run() { return MeasureVidSpeed(kit, state); }
    FakeGraphics& g() { return machine.fakeGraphics; }
    // The windows are found by title in the canvas's records, which still works after a run has
    // destroyed them.
    Handle TestWindow() { return g().WindowTitled(kTestWindowTitle); }
    Handle CaptionWindow() { return g().WindowTitled(kCaptionWindowTitle); }
    // Picks calls by the window behind their context. Drawing into the DIB test's memory bitmap is
    // left out this way, although it uses PatBlt and DrawTextA as well.
    std::vector<FakeGraphics::Call> Calls(const std::string& name, Handle window) {
        std::vector<FakeGraphics::Call> out;
        for (const auto& call : g().calls)
            if (call.name == name && g().WindowOf(call.dc) == window) out.push_back(call);
        return out;
    }
    VideoState state;
};

// The C runtime's generator, written out here on its own.
struct Lcg {
    // A separate copy lets the tests work out the expected rectangles without using the generator
    // they are checking.
    explicit Lcg(std::uint32_t seed) : state(seed) {}
    int Next() {
        // The unsigned product wraps at 32 bits, which is part of the sequence. From state 0 the
        // next state is 2531011, and its bits from 16 up give 38.
        state = state * 214013u + 2531011u;
        // Fifteen bits are kept, so the result lies between 0 and 32767 and the remainders taken
        // from it are never negative.
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    std::uint32_t state;
};

// Four numbers whose meaning depends on the list: origin and size for the pattern test, edges for
// the text test. They are 64 bits wide like the recorded arguments they are compared with.
struct Rect4 {
    std::int64_t a, b, c, d;
    bool operator==(const Rect4& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};

// The pattern test's rectangles as PatBlt gets them (origin, width, height), both passes.
std::vector<Rect4> ExpectedPatternBlits(int w, int h) {
    // Seeded once for all 1000 rectangles, so the second pass goes on where the first one stopped.
    Lcg r(0xCAFEF00D);
    std::vector<Rect4> out;
    for (int i = 0; i < 1000; ++i) {
        // Declarators are evaluated from left to right, so both x values are drawn before both y
        // values. Putting the calls into a function's argument list would lose that guarantee.
        const int x1 = r.Next() % w, x2 = r.Next() % w, y1 = r.Next() % h, y2 = r.Next() % h;
        // The number is thrown away but must be drawn, or each later rectangle would be one step
        // off.
        r.Next();  // the brush
        // The corners come in any order: x1 = 900 and x2 = 300 give an origin of 300 and a width
        // of 600. Equal coordinates give a zero size and still count as a call.
        out.push_back({std::min(x1, x2), std::min(y1, y2), std::abs(x1 - x2), std::abs(y1 - y2)});
    }
    return out;
}

// The text test's rectangles (left, top, right, bottom), as they come.
std::vector<Rect4> ExpectedTextRects(int w, int h) {
    // The text test starts again from the same seed, so its first rectangle is made from the same
    // four numbers as the first pattern rectangle.
    Lcg r(0xCAFEF00D);
    std::vector<Rect4> out;
    for (int i = 0; i < 750; ++i) {
        const int left = r.Next() % w, right = r.Next() % w, top = r.Next() % h, bottom = r.Next() % h;
        for (int n = 0; n < 6; ++n) r.Next();  // offset, three colours, italic, underline
        // The short circuit decides how many numbers are used: one if the first is odd, two if
        // only the second is odd, three if both are even. A rectangle thus takes 11 to 13 numbers
        // in all.
        if (!(r.Next() & 1) && !(r.Next() & 1)) r.Next();
        out.push_back({left, top, right, bottom});
    }
    return out;
}

// Adds up the areas of either kind of rectangle. With extent it multiplies width by height;
// without it, it uses the distance between the edges: left 900, top 100, right 300 and bottom 400
// give 300 x 600 = 180000, whatever the signs. The sum is unsigned 32-bit like the pixel count.
std::uint32_t Sum(const std::vector<Rect4>& rects, bool extent) {
    std::uint32_t sum = 0;
    for (const Rect4& r : rects)
        sum += extent ? static_cast<std::uint32_t>(r.c * r.d)
                      : static_cast<std::uint32_t>(std::llabs((r.b - r.d) * (r.a - r.c)));
    return sum;
}

TEST(VidSpeed, PixelCountFor1000By700) {
    BenchRig rig;
    // The state is filled in as a side effect of the run, so the counts below are read only after
    // this call.
    const auto speed = rig.Run();
    ASSERT_TRUE(speed.has_value());
    const std::uint32_t pattern = Sum(ExpectedPatternBlits(1000, 700), true);
    const std::uint32_t text = Sum(ExpectedTextRects(1000, 700), false);
    EXPECT_EQ(rig.state.testArea, kArea);
    // The fixed part is 288 full areas of 700000 pixels, the total of the factors 204, 51, 30, 2
    // and 1 in the next array. Only the random rectangles come on top.
    EXPECT_EQ(rig.state.pixelCount, 201600000u + pattern + text);
    const std::uint32_t perTest[] = {204 * kArea, 51 * kArea, 30 * kArea, 2 * kArea + pattern, kArea + text};
    for (int i = 0; i < kTestCount; ++i) EXPECT_EQ(rig.state.lastRun.pixels[i], perTest[i]) << kTestCaptions[i];
    EXPECT_GT(*speed, 0.0f);
    // The score is millions of pixels per second: 210000000 pixels in 0.5 seconds would give 420.
    // The expected value is worked out in double and narrowed at the end.
    EXPECT_FLOAT_EQ(*speed, static_cast<float>(rig.state.pixelCount * 0.000001 / rig.state.totalTime));
    // The total time must be the sum of the separate tests, so time spent on windows and captions
    // between them stays out of the score.
    double summed = 0.0;
    for (double s : rig.state.lastRun.seconds) summed += s;
    EXPECT_DOUBLE_EQ(rig.state.totalTime, summed);
    EXPECT_TRUE(rig.g().faults.empty()) << rig.g().faults.front();
}

// What the pattern test draws is the rectangle it counts; the text test frames and draws the
// rectangle it counts, unordered as drawn.
TEST(VidSpeed, PatternAndTextRectanglesFromTheFixedSeed) {
    BenchRig rig;
    // The scroll test continues from whatever state the generator is in.
    rig.machine.Shared<VideoProcess>().random.Seed(12345);
    rig.Run();
    // The raster operation is the fifth argument. Only the two pattern operations are kept, so
    // other fills of the test window do not disturb the comparison.
    std::vector<Rect4> blits;
    for (const auto& call : rig.Calls("PatBlt", rig.TestWindow()))
        if (call.args[4] == platform::kPatCopy || call.args[4] == platform::kPatInvert)
            blits.push_back({call.args[0], call.args[1], call.args[2], call.args[3]});
    // The lists are compared in order, so one number too many or too few from the generator shifts
    // all later rectangles and fails here.
    EXPECT_EQ(blits, ExpectedPatternBlits(1000, 700));
    // Both lists come from the same run, which allows the outline and the text to be compared pair
    // by pair at the end.
    std::vector<Rect4> frames, drawn;
    for (const auto& call : rig.Calls("FrameRect", rig.TestWindow()))
        frames.push_back({call.args[0], call.args[1], call.args[2], call.args[3]});
    EXPECT_EQ(frames, ExpectedTextRects(1000, 700));
    for (const auto& call : rig.Calls("DrawTextA", rig.TestWindow())) {
        drawn.push_back({call.args[1], call.args[2], call.args[3], call.args[4]});
        EXPECT_EQ(call.args[5], 0x40010);
        // The count passed to the call must match the text, since DrawTextA with a count does not
        // look for a terminator.
        EXPECT_EQ(static_cast<std::size_t>(call.args[0]), call.text.size());
        EXPECT_NE(std::strstr(kShortText, call.text.c_str()), nullptr);
        // The text starts at most 39 characters into a text of 251, so at least 212 characters are
        // left.
        EXPECT_GE(call.text.size(), 251u - 39u);
    }
    EXPECT_EQ(drawn, frames);
}

TEST(VidSpeed, SameCountOnEveryRun) {
    BenchRig rig;
    rig.Run();
    const std::uint32_t first = rig.state.pixelCount;
    // A different seed before the second run proves that the count does not depend on where the
    // generator stood. The scroll test does use that state, but not for anything that is counted.
    rig.machine.Shared<VideoProcess>().random.Seed(0xDEADBEEF);
    rig.Run();
    EXPECT_EQ(rig.state.pixelCount, first);
    // Both runs share one machine and therefore one process state, which is what remembers the
    // registration.
    EXPECT_EQ(rig.g().registered.size(), 1u) << "the class is registered once per process";
}

TEST(VidSpeed, WindowsAndFocus) {
    BenchRig rig;
    rig.Run();
    FakeGraphics& g = rig.g();
    ASSERT_EQ(g.registered.size(), 1u);
    EXPECT_EQ(g.registeredNames[0], "Fennodyne");
    EXPECT_EQ(g.registered[0].style, 0x000Bu);  // CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS
    EXPECT_EQ(g.registered[0].backgroundColor, 6);
    EXPECT_TRUE(g.registered[0].arrowCursor);
    const Handle test = rig.TestWindow();
    const Handle caption = rig.CaptionWindow();
    // Both handles must be real before they are used as keys, or the checks would read a window
    // that was never made.
    ASSERT_NE(test, 0u);
    ASSERT_NE(caption, 0u);
    const FakeGraphics::Window& t = g.windows[test];
    EXPECT_EQ(t.className, "Fennodyne");
    EXPECT_EQ(t.exStyle, 8u);
    EXPECT_EQ(t.style, 0x90C00000u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    // The outer size is the whole work area; the caption's 20 rows come off it only in the client
    // area.
    EXPECT_EQ(t.width, 1000);
    EXPECT_EQ(t.height, 720);
    const FakeGraphics::Window& c = g.windows[caption];
    EXPECT_EQ(c.exStyle, 8u);
    EXPECT_EQ(c.style, 0x90C00000u);
    EXPECT_EQ(c.x, 100);
    EXPECT_EQ(c.y, 100);
    // With the same 20-row caption this leaves a client area of 100 x 80, the size that the
    // caption test expects to see whitened.
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 100);
    // The focus goes to each new window in turn and at the end back to 0x0F0C, the window that had
    // it before the run.
    std::vector<std::int64_t> focus;
    for (const auto& call : g.calls)
        if (call.name == "SetFocus") focus.push_back(call.args[0]);
    EXPECT_EQ(focus, (std::vector<std::int64_t>{static_cast<std::int64_t>(test), static_cast<std::int64_t>(caption),
                                                0x0F0C}));
    EXPECT_EQ(g.focus, 0x0F0Cu);
    // Nothing made during the run may outlive it: no window, no context and no drawing object.
    EXPECT_EQ(g.AliveWindows(), 0);
    EXPECT_EQ(g.openDcs, 0);
    EXPECT_EQ(g.LiveObjects(), 0);
    // The stored handles are cleared as well, so a later run cannot pick up a destroyed window.
    EXPECT_EQ(rig.state.testWindow, 0u);
    EXPECT_EQ(rig.state.captionWindow, 0u);
    EXPECT_TRUE(g.faults.empty()) << g.faults.front();
}

// The window manager's part of a run, in order: windows made, the tests (whose captions read
// the caption window's client area), the teardown and the focus given back.
TEST(VidSpeed, WindowCallSequence) {
    BenchRig rig;
    rig.Run();
    // Calls outside this list are ignored, so the sequence stays valid when only the drawing
    // changes.
    const std::vector<std::string> windowCalls = {"GetWorkArea", "RegisterClassExA", "CreateWindowExA", "GetClientRect",
                                                  "SetFocus",    "DestroyWindow",    "IsWindow"};
    std::vector<std::string> seen;
    for (const auto& call : rig.g().calls)
        for (const std::string& name : windowCalls)
            if (call.name == name) seen.push_back(name);
    // The test window's client area is read before the caption window exists, because the tests
    // need its size. Both windows are made before either one gets the focus.
    std::vector<std::string> expected = {"GetWorkArea", "RegisterClassExA", "CreateWindowExA", "GetClientRect",
                                         "CreateWindowExA", "SetFocus", "SetFocus"};
    for (int i = 0; i < kTestCount; ++i) expected.push_back("GetClientRect");
    // After the two windows are gone, IsWindow checks that the earlier focus window still exists
    // before the focus is given back to it.
    expected.insert(expected.end(), {"DestroyWindow", "DestroyWindow", "IsWindow", "SetFocus"});
    EXPECT_EQ(seen, expected);
    // The display values come first, from the screen's context.
    ASSERT_FALSE(rig.g().calls.empty());
    EXPECT_EQ(rig.g().calls[0].name, "GetDC");
    EXPECT_EQ(rig.g().calls[0].args[0], 0);
}

// One frame of the DIB test: a new brush replaces (and deletes) the last, the memory bitmap is
// filled, numbered and copied to the window.
TEST(VidSpeed, DibFrameSequence) {
    BenchRig rig;
    rig.Run();
    const auto& calls = rig.g().calls;
    // The first solid brush of the run marks the start of frame 0; the frames are then found by
    // counting calls from there.
    std::size_t first = 0;
    while (first < calls.size() && calls[first].name != "CreateSolidBrush") ++first;
    // The last index used is first + 7 x 49 + 6, which is first + 349, so this assertion keeps the
    // loop inside the list.
    ASSERT_LT(first + 7 * 50, calls.size());
    // The new brush is selected before the old one is deleted, since GDI does not delete an object
    // that is still selected into a context.
    const std::vector<std::string> frame = {"CreateSolidBrush", "SelectObject", "DeleteObject", "PatBlt",
                                            "SetTextColor",     "DrawTextA",    "BitBlt"};
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        for (std::size_t k = 0; k < frame.size(); ++k) EXPECT_EQ(calls[first + 7 * i + k].name, frame[k]);
        // In 50 frames this goes from 0 to 98, so the brush moves from white to (157, 157, 255)
        // while the number's colour moves from black to (98, 98, 0).
        const std::int64_t c = (2 * i) & 0xFF;
        EXPECT_EQ(calls[first + 7 * i].args[0], platform::Rgb(255 - c, 255 - c, 255));
        EXPECT_EQ(calls[first + 7 * i + 3].args, (std::vector<std::int64_t>{0, 0, 1000, 700, platform::kPatCopy}));
        EXPECT_EQ(calls[first + 7 * i + 4].args[0], platform::Rgb(c, c, 0));
        EXPECT_EQ(calls[first + 7 * i + 5].text, std::to_string(i));
        EXPECT_EQ(calls[first + 7 * i + 5].args[5], 0x40011);
        // Only this last step reaches the window; the fill and the number before it are drawn in
        // memory, so a frame appears as one copy.
        const auto& blit = calls[first + 7 * i + 6];
        EXPECT_EQ(rig.g().WindowOf(blit.dc), rig.TestWindow());
        EXPECT_EQ(blit.args[2], 1000);
        EXPECT_EQ(blit.args[3], 700);
        EXPECT_EQ(blit.args[7], platform::kSrcCopy);
    }
}

// Each caption is shown in the caption window before its test takes the test window's context.
TEST(VidSpeed, CaptionsBeforeTheirTests) {
    BenchRig rig;
    rig.Run();
    FakeGraphics& g = rig.g();
    const Handle test = rig.TestWindow();
    const Handle caption = rig.CaptionWindow();
    // Captions and context requests go into one list, which is what makes their order relative to
    // each other visible.
    std::vector<std::string> events;
    for (const auto& call : g.calls) {
        if (call.name == "DrawTextA" && g.WindowOf(call.dc) == caption) {
            events.push_back(call.text);
            EXPECT_EQ(call.args[5], 0x40010);
        }
        // Each test takes the test window's context exactly once, so one "test" entry stands for
        // one test. Other contexts do not match the handle.
        if (call.name == "GetDC" && call.args[0] == static_cast<std::int64_t>(test)) events.push_back("test");
    }
    std::vector<std::string> expected;
    for (const char* text : kTestCaptions) expected.insert(expected.end(), {text, "test"});
    EXPECT_EQ(events, expected);
    // The caption window is whitened over its whole client area first.
    const auto whites = rig.Calls("PatBlt", caption);
    // One whitening for each of the five captions; without it a new caption would be drawn over
    // the one before.
    ASSERT_EQ(whites.size(), 5u);
    EXPECT_EQ(whites[0].args, (std::vector<std::int64_t>{0, 0, 100, 80, platform::kWhiteness}));
}

// Every object a test makes is gone when the test gives its context back.
TEST(VidSpeed, EachTestDeletesWhatItMade) {
    BenchRig rig;
    rig.Run();
    // Counted so that the check in the loop cannot pass merely because no release was recorded.
    int testReleases = 0;
    for (const auto& release : rig.g().releases)
        if (release.window == rig.TestWindow()) {
            ++testReleases;
            // The number of live objects was recorded at the moment of the release, so an object
            // deleted only later, by the next test or the teardown, would still show here.
            EXPECT_EQ(release.liveObjects, 0) << "after test " << testReleases;
        }
    EXPECT_EQ(testReleases, kTestCount);
}

TEST(VidSpeed, FontsAndScrolledText) {
    BenchRig rig;
    rig.Run();
    FakeGraphics& g = rig.g();
    // The first four fonts belong to the scrolled text, two faces at two heights each. The list
    // also fixes the order in which the tests make their fonts.
    const std::vector<std::string> faces = {"Arial", "Arial", "Times New Roman", "Times New Roman", "Arial",
                                            "Times New Roman"};
    // The 700 equals the client height of this rig; the other heights do not change with the
    // window.
    const std::vector<std::int32_t> heights = {20, 40, 20, 40, 700, 30};
    EXPECT_EQ(g.fontFaces, faces);
    ASSERT_EQ(g.fontsMade.size(), heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const platform::FontSpec& f = g.fontsMade[i];
        EXPECT_EQ(f.height, heights[i]);
        // Joining the fields with OR gives zero only if each of them is zero, so one check covers
        // them all.
        EXPECT_EQ(f.width | f.escapement | f.orientation | f.weight, 0);
        EXPECT_EQ(f.italic | f.underline | f.strikeOut | f.pitchAndFamily, 0u);
        EXPECT_EQ(f.charSet, 1u);
        EXPECT_EQ(f.outPrecision, 4u);
        EXPECT_EQ(f.clipPrecision, 0x20u);
        EXPECT_EQ(f.quality, 2u);
    }
    // 50 lines per font, each 430 characters of the long text from an offset below 40, at
    // the bottom line, then the whole client area scrolled up by the line height.
    const auto lines = rig.Calls("TextOutA", rig.TestWindow());
    const auto scrolls = rig.Calls("ScrollDC", rig.TestWindow());
    // Four fonts with 50 lines each. The assertions come first because the loop indexes both lists
    // with the same counter.
    ASSERT_EQ(lines.size(), 200u);
    ASSERT_EQ(scrolls.size(), 200u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The height alternates with each group of 50 lines: 0 to 49 and 100 to 149 use the 20
        // font, the others the 40 font.
        const std::int64_t height = i < 50 || (i >= 100 && i < 150) ? 20 : 40;
        // 20 gives a line of 22 and a y of 678; 40 gives 44 and 656.
        const std::int64_t line = height + height / 10;  // the canvas's tmHeight + tmExternalLeading
        EXPECT_EQ(lines[i].args, (std::vector<std::int64_t>{0, 700 - line, 430}));
        const char* at = std::strstr(kLongText, lines[i].text.c_str());
        ASSERT_NE(at, nullptr);
        // The pointer difference is the offset at which the text was found in the long text.
        EXPECT_LT(at - kLongText, 40);
        // The negative distance moves the picture up, which clears the bottom line for the next
        // text.
        EXPECT_EQ(scrolls[i].args, (std::vector<std::int64_t>{0, -line, 0, 0, 1000, 700}));
    }
    // Colours by palette index 0 to 14, and index 0 again after each font's pass.
    int resets = 0;
    // Text colours from several tests are in this list. Only palette index colours, marked by 01
    // in the top byte, are held to the range of 15.
    for (const auto& call : rig.Calls("SetTextColor", rig.TestWindow())) {
        if (call.args[0] == platform::PaletteIndex(0)) ++resets;
        if ((call.args[0] & 0xFF000000) == 0x01000000) {
            EXPECT_LT(call.args[0] & 0xFFFF, 15);
        }
    }
    // Index 0 also comes up inside the colour cycle, so one reset for each of the four fonts is a
    // lower limit and not an exact count.
    EXPECT_GE(resets, 4);
}

TEST(VidSpeed, LineDrawing) {
    BenchRig rig;
    rig.Run();
    const auto lines = rig.Calls("LineTo", rig.TestWindow());
    // 6 passes of 1000 vertical, 700 horizontal and 720 star lines.
    ASSERT_EQ(lines.size(), 6u * (1000 + 700 + 720));
    // LineTo records only the end point: vertical lines end at the bottom edge, and from entry
    // 1000 on the horizontal ones end at the right edge.
    EXPECT_EQ(lines[0].args, (std::vector<std::int64_t>{0, 700}));
    EXPECT_EQ(lines[999].args, (std::vector<std::int64_t>{999, 700}));
    EXPECT_EQ(lines[1000].args, (std::vector<std::int64_t>{1000, 0}));
    EXPECT_EQ(lines[1700].args, (std::vector<std::int64_t>{1000, 350}));  // a = 0: (cos 0 + 1) × 500
    // a = 900 is a little short of a quarter turn (a / 572.96 radians): both ends truncate.
    EXPECT_EQ(lines[1700 + 180].args, (std::vector<std::int64_t>{500, 699}));
    const auto arcs = rig.Calls("Arc", rig.TestWindow());
    // Three passes of 500 insets, with two arcs for each inset.
    ASSERT_EQ(arcs.size(), 3u * 500 * 2);
    EXPECT_EQ(arcs[0].args, (std::vector<std::int64_t>{0, 0, 1000, 700, 1000, 350, 0, 350}));
    // The second arc swaps the start and end points of the first, so together they close the
    // ellipse.
    EXPECT_EQ(arcs[1].args, (std::vector<std::int64_t>{0, 0, 1000, 700, 0, 350, 1000, 350}));
    // Entry 999 is the second arc at inset 499: 1000 - 499 is 501 and 700 - 499 is 201. Past an
    // inset of 350 the bottom edge lies above the top one, while the start and end points stay
    // where they were.
    EXPECT_EQ(arcs[999].args, (std::vector<std::int64_t>{499, 499, 501, 201, 0, 350, 1000, 350}));
    std::vector<std::int64_t> penColours;
    for (const auto& call : rig.g().calls)
        if (call.name == "CreatePen") penColours.push_back(call.args[2]);
    // A pen is made for each star line and for each pair of arcs, 4320 + 1500 = 5820 in all. The
    // straight vertical and horizontal lines make none.
    ASSERT_EQ(penColours.size(), 6u * 720 + 3u * 500);
    EXPECT_EQ(penColours[1], platform::PaletteIndex(1));
    // The colours repeat after 15 pens, as with the text colours.
    EXPECT_EQ(penColours[15], platform::PaletteIndex(0));
}

// --- the DIB test's bitmap and colour table -------------------------------------------------------

struct DibCase {
    const char* label;
    std::int32_t bitsPixel;
    bool palette;
    std::uint16_t bitCount;
    std::uint32_t clrUsed;
    int halftones;
    bool tooSmall;  // the debugger line about the palette
};

class DibColours : public ::testing::TestWithParam<DibCase> {};

TEST_P(DibColours, HeaderAndTable) {
    const DibCase& c = GetParam();
    BenchRig rig;
    if (c.palette)
        rig.g().UsePaletteDisplay();
    else
        rig.g().UseDepth(c.bitsPixel);
    // A colour count of -1 is what a device reports when it has no usable count. This row needs it
    // so that the colour table has no source to fill from.
    if (c.bitsPixel == 8 && !c.palette) rig.g().caps[platform::kNumColors] = -1;
    rig.Run();
    ASSERT_EQ(rig.g().dibs.size(), 1u);
    const auto& dib = rig.g().dibs[0];
    EXPECT_EQ(dib.header.biSize, 40u);
    EXPECT_EQ(dib.header.biWidth, 1000);
    EXPECT_EQ(dib.header.biHeight, 700);
    EXPECT_EQ(dib.header.biPlanes, 1);
    EXPECT_EQ(dib.header.biBitCount, c.bitCount);
    EXPECT_EQ(dib.header.biCompression, 0u);
    // Each row of pixels is rounded up to a multiple of four bytes. At 1 bit, 1000 pixels need 125
    // bytes; (1000 + 31) >> 3 is 128, so the image takes 128 x 700 = 89600 bytes.
    EXPECT_EQ(dib.header.biSizeImage, (((c.bitCount * 1000u + 31) >> 3) & ~3u) * 700u);
    EXPECT_EQ(dib.header.biClrUsed, c.clrUsed);
    EXPECT_EQ(dib.header.biClrImportant, 0u);
    EXPECT_EQ(rig.g().halftonePalettes, c.halftones);
    // The debugger line must appear exactly once when the palette is too small and not at all
    // otherwise.
    EXPECT_EQ(rig.g().debugOutput.size(), c.tooSmall ? 1u : 0u);
    if (c.tooSmall) {
        EXPECT_EQ(rig.g().debugOutput[0], "FillColorTable: Palette is too small\r\n");
    }
    if (c.palette) {
        // The halftone palette's entries, red and blue swapped into table order.
        ASSERT_EQ(dib.colours.size(), 256u);
        // Red and blue of this entry differ, so a table filled without the swap would fail.
        EXPECT_EQ(dib.colours[10].rgbRed, 10);
        EXPECT_EQ(dib.colours[10].rgbGreen, 245);
        EXPECT_EQ(dib.colours[10].rgbBlue, 70);
        int paletteSelects = 0;
        for (const auto& call : rig.g().calls) paletteSelects += call.name == "SelectPalette";
        EXPECT_EQ(paletteSelects, 4) << "into both contexts and back again";
    }
    if (c.bitsPixel == 4) {
        // 16 colours: the first 8 and the last 8 of the system palette's 16.
        const auto& system = rig.g().systemPalette;
        ASSERT_EQ(dib.colours.size(), 16u);
        // Entries 7 and 8 lie on either side of the join between the two halves, where a wrong
        // offset would show first.
        EXPECT_EQ(dib.colours[7].rgbRed, system[7].peRed);
        EXPECT_EQ(dib.colours[8].rgbRed, system[8].peRed);
        EXPECT_EQ(dib.colours[15].rgbBlue, system[15].peBlue);
    }
    if (c.bitsPixel == 1) {
        ASSERT_EQ(dib.colours.size(), 2u);
        // OR over the channels is zero only for pure black, and AND over them is 0xFF only for
        // pure white.
        EXPECT_EQ(dib.colours[0].rgbRed | dib.colours[0].rgbGreen | dib.colours[0].rgbBlue, 0);
        EXPECT_EQ(dib.colours[1].rgbRed & dib.colours[1].rgbGreen & dib.colours[1].rgbBlue, 0xFF);
    }
    EXPECT_EQ(rig.g().LiveObjects(), 0);
    EXPECT_TRUE(rig.g().faults.empty()) << rig.g().faults.front();
}

// The number of used colours is 0 above 8 bits, where pixels hold their colour directly. The last
// row also has 0, but because the table could not be filled: it is still 8 bits deep and writes
// the debugger line.
const DibCase kDibCases[] = {
    {"a 256-entry palette: 8 bits and the halftone table", 8, true, 8, 256, 1, false},
    {"32 bits, no palette", 32, false, 32, 0, 0, false},
    {"24 bits, no palette", 24, false, 24, 0, 0, false},
    {"16 bits, no palette", 16, false, 16, 0, 0, false},
    {"4 bits without a palette: 16 system colours", 4, false, 4, 16, 0, false},
    {"1 bit without a palette: black and white", 1, false, 1, 2, 0, false},
    {"8 bits without a palette or colour count: an all-black table", 8, false, 8, 0, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, DibColours, ::testing::ValuesIn(kDibCases),
                         [](const ::testing::TestParamInfo<DibCase>& info) { return CaseName(info.param.label); });

// One call of FillColorTable: how many colours are wanted, where they can come from, and how many
// must be reported as written.
struct FillCase {
    const char* label;
    int n;
    bool withPalette;
    int systemColours;  // NUMCOLORS without a palette
    int expected;
    bool tooSmall;
};

class FillColorTableCases : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillColorTableCases, Count) {
    const FillCase& c = GetParam();
    fake::FakeMachine machine;
    FakeGraphics& g = machine.fakeGraphics;
    g.caps[platform::kNumColors] = c.systemColours;
    g.systemPalette.clear();
    // Red counts up and blue counts down, so the colour of a table entry tells which system entry
    // it was copied from.
    for (int i = 0; i < 256; ++i)
        g.systemPalette.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 0});
    const Handle dc = g.GetDC(0);
    const Handle palette = c.withPalette ? g.CreateHalftonePalette(dc) : 0;
    // Zeroed and sized for the largest request that is accepted, 256 entries.
    platform::RgbQuad table[256] = {};
    EXPECT_EQ(FillColorTable(g, dc, table, palette, c.n), c.expected);
    EXPECT_EQ(g.debugOutput.size(), c.tooSmall ? 1u : 0u);
    if (!c.withPalette && c.expected > 16) {
        // With 20 colours the last entry is 19, so red is 19 and blue is 255 - 19 = 236, the same
        // as 256 - 20.
        EXPECT_EQ(table[c.expected - 1].rgbRed, c.expected - 1);
        EXPECT_EQ(table[c.expected - 1].rgbBlue, 256 - c.expected);
    }
    if (!c.withPalette && c.expected == 16) {
        // With 20 system colours, table entry 8 comes from system entry 12 and entry 15 from entry
        // 19; system entries 8 to 11 are left out.
        EXPECT_EQ(table[8].rgbRed, c.systemColours - 8);  // the last eight follow the first eight
        EXPECT_EQ(table[15].rgbRed, c.systemColours - 1);
    }
}

// The requests for 1 and 257 colours fail although a palette is at hand, so the range is checked
// whatever the source. Two colours need no source at all. Without a palette the system must have
// at least 16 colours; 12 and -1 both end with 0 and the debugger line.
const FillCase kFillCases[] = {
    {"one colour: nothing", 1, true, 20, 0, false},
    {"more than 256: nothing", 257, true, 20, 0, false},
    {"two colours: black and white without a source", 2, false, 0, 2, false},
    {"the halftone palette's 256", 256, true, 0, 256, false},
    {"fewer wanted than the palette has", 100, true, 0, 100, false},
    {"20 system colours for 256 wanted", 256, false, 20, 20, false},
    {"16 system colours: first and last eight", 16, false, 20, 16, false},
    {"fewer than 16 colours: the debugger line", 256, false, 12, 0, true},
    {"no colour count at all", 256, false, -1, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FillColorTableCases, ::testing::ValuesIn(kFillCases),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return CaseName(info.param.label); });

// The count of 256 is a valid one, so the 0 here is not the result of the range check that the
// table above covers.
TEST(FillColorTableTable, NoTable) {
    fake::FakeMachine machine;
    EXPECT_EQ(FillColorTable(machine.fakeGraphics, 0, nullptr, 0, 256), 0);
}

// --- failures ---------------------------------------------------------------------------------------

TEST(VidSpeedFailures, NoTimerLeavesTheValueUnwritten) {
    BenchRig rig;
    // All tests still draw, but each takes zero seconds. Dividing by that total would give no
    // usable score, so the result is empty.
    rig.g().onDraw = nullptr;  // the clock never moves
    EXPECT_FALSE(rig.Run().has_value());
    EXPECT_EQ(rig.state.totalTime, 0.0);
    EXPECT_EQ(rig.g().AliveWindows(), 0);
    // The pixels are counted all the same: the 288 full areas plus the random rectangles, hence
    // more than the fixed part.
    EXPECT_GT(rig.state.pixelCount, 201600000u);
}

TEST(VidSpeedFailures, TestWindowNotCreated) {
    BenchRig rig;
    rig.g().failWindowTitle = kTestWindowTitle;
    const auto speed = rig.Run();
    ASSERT_TRUE(speed.has_value());
    // A failed window gives a score of 0, while a clock that does not move gives no value; callers
    // have to tell the two apart.
    EXPECT_EQ(*speed, 0.0f);
    ASSERT_EQ(rig.machine.fakeUi.boxes.size(), 1u);
    EXPECT_EQ(rig.machine.fakeUi.boxes[0].text, "Window creation failed");
    EXPECT_EQ(rig.machine.fakeUi.boxes[0].caption, "ROVevav");
    EXPECT_EQ(rig.machine.fakeUi.boxes[0].style, platform::kMbOk);
    // The area stays 0 because there is no client area to read.
    EXPECT_EQ(rig.state.testArea, 0u);
    EXPECT_TRUE(rig.Calls("PatBlt", 0).empty());
    // This looks at the whole list whatever the context, so drawing into a memory bitmap is ruled
    // out too.
    for (const auto& call : rig.g().calls) EXPECT_NE(call.name, "PatBlt");
    EXPECT_EQ(rig.g().AliveWindows(), 0);
    EXPECT_TRUE(rig.g().faults.empty()) << rig.g().faults.front();
}

TEST(VidSpeedFailures, NoCaptionWindow) {
    BenchRig rig;
    rig.g().failWindowTitle = kCaptionWindowTitle;
    const auto speed = rig.Run();
    ASSERT_TRUE(speed.has_value());
    // The caption window only announces the tests, so they run and are scored without it.
    EXPECT_GT(*speed, 0.0f);
    std::vector<std::int64_t> focus;
    for (const auto& call : rig.g().calls)
        if (call.name == "SetFocus") focus.push_back(call.args[0]);
    // The step that would focus the caption window is missing, and the earlier window still gets
    // the focus back.
    EXPECT_EQ(focus, (std::vector<std::int64_t>{static_cast<std::int64_t>(rig.TestWindow()), 0x0F0C}));
    EXPECT_EQ(rig.g().AliveWindows(), 0);
    EXPECT_TRUE(rig.g().faults.empty()) << rig.g().faults.front();
}

TEST(VidSpeedFailures, DestroyFailureBeepsAndGoesOn) {
    BenchRig rig;
    rig.g().failDestroyWindow = true;
    EXPECT_TRUE(rig.Run().has_value());
    // One beep for each of the two windows that could not be destroyed.
    EXPECT_EQ(rig.machine.fakeUi.beeps, (std::vector<std::uint32_t>{0, 0}));
    // The handles are cleared even though the windows still exist, and the focus is restored as
    // after a normal run.
    EXPECT_EQ(rig.state.testWindow, 0u);
    EXPECT_EQ(rig.state.captionWindow, 0u);
    EXPECT_EQ(rig.g().focus, 0x0F0Cu);
}

// A work area that leaves the window no client area: no test runs (they would draw random
// positions below a zero width).
TEST(VidSpeedFailures, NoClientArea) {
    BenchRig rig;
    // The height of 20 less the caption's 20 leaves a client height of 0, while the width stays
    // 300. One zero side is enough to stop the tests, since a random number modulo 0 is undefined.
    rig.g().workArea = {0, 0, 300, 20};
    const auto speed = rig.Run();
    ASSERT_TRUE(speed.has_value());
    // The result is 0 and not empty, the same as when the test window could not be made.
    EXPECT_EQ(*speed, 0.0f);
    for (const auto& call : rig.g().calls) EXPECT_NE(call.name, "PatBlt");
    EXPECT_EQ(rig.g().AliveWindows(), 0);
}

}  // namespace
}  // namespace fnd::video
