// The screen, windows and drawing (user32 and gdi32): device contexts and their capabilities,
// the work area, a window class and top-most windows, and the GDI calls the drawing test makes.
// Structures mirror their Win32 layouts; colours are COLORREF values (0x00BBGGRR, or
// PALETTEINDEX(n) = 0x01000000 | n).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

// GetDeviceCaps indexes.
constexpr int kHorzRes = 8;
constexpr int kVertRes = 10;
constexpr int kBitsPixel = 12;
constexpr int kPlanes = 14;
constexpr int kNumColors = 24;
constexpr int kRasterCaps = 38;
constexpr int kSizePalette = 104;
constexpr int kNumReserved = 106;
constexpr std::int32_t kRcPalette = 0x0100;

// Raster operations.
constexpr std::uint32_t kWhiteness = 0x00FF0062;
constexpr std::uint32_t kPatCopy = 0x00F00021;
constexpr std::uint32_t kPatInvert = 0x005A0049;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// DrawTextA formats.
constexpr std::uint32_t kDtCenter = 0x00000001;
constexpr std::uint32_t kDtWordBreak = 0x00000010;
constexpr std::uint32_t kDtWordEllipsis = 0x00040000;

// Stock objects.
constexpr int kWhiteBrush = 0;
constexpr int kLtGrayBrush = 1;
constexpr int kGrayBrush = 2;
constexpr int kDkGrayBrush = 3;
constexpr int kBlackBrush = 4;
constexpr int kWhitePen = 6;

constexpr int kTransparent = 1;  // SetBkMode
constexpr int kPsSolid = 0;      // CreatePen
constexpr std::uint32_t kDibRgbColors = 0;
constexpr std::uint32_t kBiRgb = 0;

// Window styles and class styles.
constexpr std::uint32_t kWsExTopmost = 0x00000008;
constexpr std::uint32_t kWsPopupVisibleCaption = 0x90C00000;  // WS_POPUP | WS_VISIBLE | WS_CAPTION
constexpr std::uint32_t kCsVRedraw = 0x0001;
constexpr std::uint32_t kCsHRedraw = 0x0002;
constexpr std::uint32_t kCsDblClks = 0x0008;
constexpr int kColorWindow = 5;

constexpr std::uint32_t Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(blue) << 16);
}
constexpr std::uint32_t PaletteIndex(std::uint32_t index) { return 0x01000000u | index; }

// RECT.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The first fields of TEXTMETRICA: the text test needs the line height only.
struct TextMetrics {
    std::int32_t tmHeight = 0;
    std::int32_t tmAscent = 0;
    std::int32_t tmDescent = 0;
    std::int32_t tmInternalLeading = 0;
    std::int32_t tmExternalLeading = 0;
};

// LOGFONTA (60 bytes).
struct LogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
constexpr int kLogFontSize = 60;

// The arguments of CreateFontA after the height.
struct FontSpec {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint32_t italic = 0;
    std::uint32_t underline = 0;
    std::uint32_t strikeOut = 0;
    std::uint32_t charSet = 0;
    std::uint32_t outPrecision = 0;
    std::uint32_t clipPrecision = 0;
    std::uint32_t quality = 0;
    std::uint32_t pitchAndFamily = 0;
    const char* face = nullptr;
};

// PALETTEENTRY and RGBQUAD.
struct PaletteEntry {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};
struct RgbQuad {
    std::uint8_t rgbBlue = 0;
    std::uint8_t rgbGreen = 0;
    std::uint8_t rgbRed = 0;
    std::uint8_t rgbReserved = 0;
};

// BITMAPINFOHEADER (40 bytes); in a BITMAPINFO the colour table (RgbQuad) follows it.
struct BitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;

// What RegisterClassExA is given; the window procedure is always the default processing
// (DefWindowProcA), the instance the component's module.
struct WindowClass {
    std::uint32_t style = 0;
    const char* className = nullptr;
    int backgroundColor = 0;  // hbrBackground = (HBRUSH)(COLOR_xxx + 1): this is the COLOR_xxx + 1
    bool arrowCursor = false;
};

class Graphics {
public:
    virtual ~Graphics() = default;

    // GetDC(window) (0 = the screen) and ReleaseDC(window, dc).
    virtual Handle GetDC(Handle window) = 0;
    virtual int ReleaseDC(Handle window, Handle dc) = 0;
    // GetDeviceCaps(dc, index).
    virtual std::int32_t GetDeviceCaps(Handle dc, int index) = 0;

    // SystemParametersInfoA(SPI_GETWORKAREA, 0, rect, 0).
    virtual bool GetWorkArea(Rect* rect) = 0;

    // RegisterClassExA: the class atom, 0 on failure.
    virtual std::uint16_t RegisterClassExA(const WindowClass& windowClass) = 0;
    // CreateWindowExA(exStyle, className, title, style, x, y, width, height, no parent, no menu,
    // the module's instance, no parameter): 0 on failure.
    virtual Handle CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                                   std::uint32_t style, int x, int y, int width, int height) = 0;
    virtual bool DestroyWindow(Handle window) = 0;
    virtual bool IsWindow(Handle window) = 0;
    // SetFocus(window): the window that had the focus before (0 for none).
    virtual Handle SetFocus(Handle window) = 0;
    virtual bool GetClientRect(Handle window, Rect* rect) = 0;

    // Drawing.
    virtual bool PatBlt(Handle dc, int x, int y, int width, int height, std::uint32_t rop) = 0;
    virtual bool BitBlt(Handle dc, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
                        std::uint32_t rop) = 0;
    virtual int DrawTextA(Handle dc, const char* text, int length, Rect* rect, std::uint32_t format) = 0;
    virtual bool TextOutA(Handle dc, int x, int y, const char* text, int length) = 0;
    // ScrollDC(dc, dx, dy, scroll, no clip, no region, no update rectangle).
    virtual bool ScrollDC(Handle dc, int dx, int dy, const Rect* scroll) = 0;
    virtual int FrameRect(Handle dc, const Rect* rect, Handle brush) = 0;
    // MoveToEx(dc, x, y, NULL).
    virtual bool MoveToEx(Handle dc, int x, int y) = 0;
    virtual bool LineTo(Handle dc, int x, int y) = 0;
    virtual bool Arc(Handle dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
                     int endY) = 0;

    // Objects.
    virtual Handle CreatePen(int style, int width, std::uint32_t color) = 0;
    virtual Handle CreateSolidBrush(std::uint32_t color) = 0;
    virtual Handle CreateFontA(const FontSpec& font) = 0;
    virtual Handle CreateFontIndirectA(const LogFont& font) = 0;
    // GetObjectA(object, size, buffer): the bytes written (for a palette: its 16-bit entry count).
    virtual int GetObjectA(Handle object, int size, void* buffer) = 0;
    virtual bool GetTextMetricsA(Handle dc, TextMetrics* metrics) = 0;
    virtual Handle SelectObject(Handle dc, Handle object) = 0;
    virtual bool DeleteObject(Handle object) = 0;
    virtual Handle GetStockObject(int index) = 0;
    virtual std::uint32_t SetTextColor(Handle dc, std::uint32_t color) = 0;
    virtual int SetBkMode(Handle dc, int mode) = 0;
    virtual Handle CreateCompatibleDC(Handle dc) = 0;
    virtual bool DeleteDC(Handle dc) = 0;
    // CreateDIBSection(dc, info, usage, &bits, no section, 0): `info` is a BITMAPINFO (the
    // header followed by its colour table).
    virtual Handle CreateDIBSection(Handle dc, const void* info, std::uint32_t usage, void** bits) = 0;

    // Palettes.
    virtual Handle CreateHalftonePalette(Handle dc) = 0;
    virtual Handle SelectPalette(Handle dc, Handle palette, bool forceBackground) = 0;
    virtual std::uint32_t RealizePalette(Handle dc) = 0;
    virtual std::uint32_t GetPaletteEntries(Handle palette, std::uint32_t start, std::uint32_t count,
                                            PaletteEntry* entries) = 0;
    virtual std::uint32_t GetSystemPaletteEntries(Handle dc, std::uint32_t start, std::uint32_t count,
                                                  PaletteEntry* entries) = 0;

    // OutputDebugStringA(text).
    virtual void OutputDebugStringA(const char* text) = 0;
};

}  // namespace fnd::platform
