// A recording canvas: a simulated screen with windows, device contexts and GDI objects that
// draws nothing but records every call with its arguments, keeps the count of live objects
// (what the process's GDI object count would show), and notes every misuse it sees: a call on
// a device context that is not open, selecting or deleting a dead object, deleting an object
// still selected into a context, a context or window left open, a draw on a destroyed window.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace fnd::fake {

class FakeGraphics : public platform::Graphics {
public:
    FakeGraphics();

    // --- the simulated display -------------------------------------------------------------
    std::map<int, std::int32_t> caps;  // GetDeviceCaps answers by index (others: 0)
    platform::Rect workArea{0, 0, 1024, 768};
    int captionHeight = 20;  // a captioned window's client area is this much shorter
    std::vector<platform::PaletteEntry> systemPalette;  // what GetSystemPaletteEntries reads
    // Makes a 256-colour display with a palette (8 bits per pixel, RC_PALETTE, SIZEPALETTE 256).
    void UsePaletteDisplay();
    void UseDepth(std::int32_t bitsPixel);  // no palette

    bool failCreateWindow = false;     // every CreateWindowExA fails
    std::string failWindowTitle;       // only the window with this title fails
    bool failDestroyWindow = false;
    platform::Handle focus = 0x0F0C;  // the window with the focus before a test; it exists

    // Called at every drawing call (PatBlt, BitBlt, DrawTextA, TextOutA, ScrollDC, FrameRect,
    // LineTo, Arc): a test moves simulated time on here.
    std::function<void()> onDraw;

    // --- what was done ----------------------------------------------------------------------
    struct Call {
        std::string name;
        platform::Handle dc = 0;
        std::vector<std::int64_t> args;
        std::string text;
    };
    std::vector<Call> calls;
    bool record = true;  // false: count only (a long run that no test reads call by call)

    struct Window {
        std::string className;
        std::string title;
        std::uint32_t exStyle = 0;
        std::uint32_t style = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool alive = true;
    };
    std::map<platform::Handle, Window> windows;
    std::vector<platform::WindowClass> registered;
    std::vector<std::string> registeredNames;
    std::vector<std::string> faults;
    std::vector<std::string> debugOutput;
    struct Dib {
        platform::BitmapInfoHeader header;
        std::vector<platform::RgbQuad> colours;  // biClrUsed entries (0: none read)
    };
    std::vector<Dib> dibs;
    std::vector<platform::FontSpec> fontsMade;  // face pointers are not kept (see fontFaces)
    std::vector<std::string> fontFaces;
    int halftonePalettes = 0;
    // Every ReleaseDC of a window's context, with the live object count at that moment.
    struct Release {
        platform::Handle window = 0;
        int liveObjects = 0;
    };
    std::vector<Release> releases;
    int openDcs = 0;
    int screenDcs = 0;  // GetDC(0) taken and not released

    // GDI objects made and not yet deleted (stock objects are not counted).
    int LiveObjects() const;
    int AliveWindows() const;
    // Names of the calls recorded, in order, for `dc` (0: all).
    std::vector<std::string> CallNames(platform::Handle dc = 0) const;
    // The window a device context draws on (0: the screen or a memory context).
    platform::Handle WindowOf(platform::Handle dc) const;
    platform::Handle WindowTitled(const std::string& title) const;

    // --- platform::Graphics -----------------------------------------------------------------
    platform::Handle GetDC(platform::Handle window) override;
    int ReleaseDC(platform::Handle window, platform::Handle dc) override;
    std::int32_t GetDeviceCaps(platform::Handle dc, int index) override;
    bool GetWorkArea(platform::Rect* rect) override;
    std::uint16_t RegisterClassExA(const platform::WindowClass& windowClass) override;
    platform::Handle CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                                     std::uint32_t style, int x, int y, int width, int height) override;
    bool DestroyWindow(platform::Handle window) override;
    bool IsWindow(platform::Handle window) override;
    platform::Handle SetFocus(platform::Handle window) override;
    bool GetClientRect(platform::Handle window, platform::Rect* rect) override;
    bool PatBlt(platform::Handle dc, int x, int y, int width, int height, std::uint32_t rop) override;
    bool BitBlt(platform::Handle dc, int x, int y, int width, int height, platform::Handle source, int sourceX,
                int sourceY, std::uint32_t rop) override;
    int DrawTextA(platform::Handle dc, const char* text, int length, platform::Rect* rect,
                  std::uint32_t format) override;
    bool TextOutA(platform::Handle dc, int x, int y, const char* text, int length) override;
    bool ScrollDC(platform::Handle dc, int dx, int dy, const platform::Rect* scroll) override;
    int FrameRect(platform::Handle dc, const platform::Rect* rect, platform::Handle brush) override;
    bool MoveToEx(platform::Handle dc, int x, int y) override;
    bool LineTo(platform::Handle dc, int x, int y) override;
    bool Arc(platform::Handle dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
             int endY) override;
    platform::Handle CreatePen(int style, int width, std::uint32_t color) override;
    platform::Handle CreateSolidBrush(std::uint32_t color) override;
    platform::Handle CreateFontA(const platform::FontSpec& font) override;
    platform::Handle CreateFontIndirectA(const platform::LogFont& font) override;
    int GetObjectA(platform::Handle object, int size, void* buffer) override;
    bool GetTextMetricsA(platform::Handle dc, platform::TextMetrics* metrics) override;
    platform::Handle SelectObject(platform::Handle dc, platform::Handle object) override;
    bool DeleteObject(platform::Handle object) override;
    platform::Handle GetStockObject(int index) override;
    std::uint32_t SetTextColor(platform::Handle dc, std::uint32_t color) override;
    int SetBkMode(platform::Handle dc, int mode) override;
    platform::Handle CreateCompatibleDC(platform::Handle dc) override;
    bool DeleteDC(platform::Handle dc) override;
    platform::Handle CreateDIBSection(platform::Handle dc, const void* info, std::uint32_t usage,
                                      void** bits) override;
    platform::Handle CreateHalftonePalette(platform::Handle dc) override;
    platform::Handle SelectPalette(platform::Handle dc, platform::Handle palette, bool forceBackground) override;
    std::uint32_t RealizePalette(platform::Handle dc) override;
    std::uint32_t GetPaletteEntries(platform::Handle palette, std::uint32_t start, std::uint32_t count,
                                    platform::PaletteEntry* entries) override;
    std::uint32_t GetSystemPaletteEntries(platform::Handle dc, std::uint32_t start, std::uint32_t count,
                                          platform::PaletteEntry* entries) override;
    void OutputDebugStringA(const char* text) override;

    enum class Kind { Pen, Brush, Font, Bitmap, Palette };

private:
    struct Object {
        Kind kind = Kind::Pen;
        bool stock = false;
        bool alive = true;
        std::uint32_t colour = 0;
        platform::LogFont font;
        std::vector<platform::PaletteEntry> entries;
    };
    struct Dc {
        platform::Handle window = 0;
        bool memory = false;
        bool open = true;
        std::map<Kind, platform::Handle> selected;
        platform::Handle palette = 0;
        std::uint32_t textColour = 0;
        int bkMode = 2;
    };

    platform::Handle NewObject(Object object);
    Dc* Use(platform::Handle dc, const char* call);  // null (and a fault) when not open
    void Record(const char* name, platform::Handle dc, std::vector<std::int64_t> args, std::string text = {});
    void Drew(const char* name, platform::Handle dc, std::vector<std::int64_t> args, std::string text = {});
    void Fault(const std::string& what) { faults.push_back(what); }
    bool SelectedSomewhere(platform::Handle object) const;

    std::map<platform::Handle, Object> objects_;
    std::map<platform::Handle, Dc> dcs_;
    std::map<int, platform::Handle> stock_;
    platform::Handle nextObject_ = 0x2000;
    platform::Handle nextDc_ = 0x9000;
    platform::Handle nextWindow_ = 0x100010;
};

}  // namespace fnd::fake
