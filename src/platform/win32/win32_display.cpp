// The screen, window and GDI operations of the drawing test.
#include <windows.h>

#include <cstring>

#include "platform/win32/win32_display.h"

namespace fnd::platform {

namespace {

// Carries the drawing test's calls to user32 and GDI, turning integer handles into Windows types
// and back. The size checks here back the pointer casts that let the program's own structures go
// straight to Windows without copying. A window class is registered before a window of it is
// created, and both use the module found by OwnModule. The area keeps no state, so the caller
// tracks each device context, window and GDI object and gives it back through the matching
// release, destroy or delete call.
static_assert(sizeof(RECT) == sizeof(Rect), "RECT layout");
// CreateFontIndirectA reads the caller's LogFont in place. Only the sizes are compared, so a
// change in field order would still compile.
static_assert(sizeof(LOGFONTA) == kLogFontSize && sizeof(LogFont) == kLogFontSize, "LOGFONTA layout");
static_assert(sizeof(PALETTEENTRY) == sizeof(PaletteEntry), "PALETTEENTRY layout");
static_assert(sizeof(BITMAPINFOHEADER) == kBitmapInfoHeaderSize && sizeof(BitmapInfoHeader) == kBitmapInfoHeaderSize,
              "BITMAPINFOHEADER layout");

// These casts check nothing. A zero handle becomes a null one, which some calls accept with a
// special meaning.
HDC Dc(Handle dc) { return reinterpret_cast<HDC>(dc); }
HWND Wnd(Handle window) { return reinterpret_cast<HWND>(window); }
HGDIOBJ Obj(Handle object) { return reinterpret_cast<HGDIOBJ>(object); }
template <class T>
Handle H(T handle) {
    return reinterpret_cast<Handle>(handle);
}

// The module this code is linked into: windows of the test class belong to it.
HINSTANCE OwnModule() {
    MEMORY_BASIC_INFORMATION info{};
    // Asks which memory region holds this very function. For a loaded image the allocation base is
    // the module handle, so the answer is right in a DLL as well, where GetModuleHandle(NULL)
    // would name the executable. If the query fails, the zeroed structure yields null.
    VirtualQuery(reinterpret_cast<const void*>(&OwnModule), &info, sizeof info);
    return static_cast<HINSTANCE>(info.AllocationBase);
}

class Win32GraphicsArea final : public Graphics {
public:
    // Window 0 asks for the device context of the whole screen. Pass the same window value to
    // ReleaseDC.
    Handle GetDC(Handle window) override { return H(::GetDC(Wnd(window))); }
    int ReleaseDC(Handle window, Handle dc) override { return ::ReleaseDC(Wnd(window), Dc(dc)); }
    std::int32_t GetDeviceCaps(Handle dc, int index) override { return ::GetDeviceCaps(Dc(dc), index); }

    bool GetWorkArea(Rect* rect) override {
        // The work area is the primary monitor without the taskbar and docked toolbars.
        return ::SystemParametersInfoA(SPI_GETWORKAREA, 0, reinterpret_cast<RECT*>(rect), 0) != 0;
    }

    std::uint16_t RegisterClassExA(const WindowClass& windowClass) override {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = windowClass.style;
        // The windows have no behaviour of their own: default processing answers every message,
        // and whatever is drawn comes from the caller through a device context.
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = OwnModule();
        wc.hCursor = windowClass.arrowCursor ? ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)) : nullptr;
        // Windows reads a small value here as a system colour index plus one, so COLOR_WINDOW (5)
        // must arrive as 6. Zero means no background brush, and the background is then not erased.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(windowClass.backgroundColor));
        wc.lpszClassName = windowClass.className;
        // Zero means failure, which includes registering a class name this module has already
        // registered.
        return ::RegisterClassExA(&wc);
    }

    Handle CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                           int x, int y, int width, int height) override {
        // Uses the same module as the registration, because Windows looks up a class by name and
        // module together. The window has no parent and no menu.
        return H(::CreateWindowExA(exStyle, className, title, style, x, y, width, height, nullptr, nullptr,
                                   OwnModule(), nullptr));
    }
    bool DestroyWindow(Handle window) override { return ::DestroyWindow(Wnd(window)) != 0; }
    bool IsWindow(Handle window) override { return ::IsWindow(Wnd(window)) != 0; }
    Handle SetFocus(Handle window) override { return H(::SetFocus(Wnd(window))); }
    bool GetClientRect(Handle window, Rect* rect) override {
        return ::GetClientRect(Wnd(window), reinterpret_cast<RECT*>(rect)) != 0;
    }

    bool PatBlt(Handle dc, int x, int y, int width, int height, std::uint32_t rop) override {
        return ::PatBlt(Dc(dc), x, y, width, height, rop) != 0;
    }
    bool BitBlt(Handle dc, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
                std::uint32_t rop) override {
        return ::BitBlt(Dc(dc), x, y, width, height, Dc(source), sourceX, sourceY, rop) != 0;
    }
    // A length of -1 means the text is null-terminated. With DT_CALCRECT nothing is drawn and the
    // rectangle is resized, which is why it is not const.
    int DrawTextA(Handle dc, const char* text, int length, Rect* rect, std::uint32_t format) override {
        return ::DrawTextA(Dc(dc), text, length, reinterpret_cast<RECT*>(rect), format);
    }
    bool TextOutA(Handle dc, int x, int y, const char* text, int length) override {
        return ::TextOutA(Dc(dc), x, y, text, length) != 0;
    }
    bool ScrollDC(Handle dc, int dx, int dy, const Rect* scroll) override {
        // No clip rectangle is set and the uncovered area is not reported, so the caller has to
        // work out what to repaint.
        return ::ScrollDC(Dc(dc), dx, dy, reinterpret_cast<const RECT*>(scroll), nullptr, nullptr, nullptr) != 0;
    }
    int FrameRect(Handle dc, const Rect* rect, Handle brush) override {
        return ::FrameRect(Dc(dc), reinterpret_cast<const RECT*>(rect), reinterpret_cast<HBRUSH>(brush));
    }
    // Sets the start of the next LineTo; the old position is dropped. LineTo leaves out its end
    // pixel: from (0,0) to (10,0) it paints x 0 to 9 and moves the position to 10.
    bool MoveToEx(Handle dc, int x, int y) override { return ::MoveToEx(Dc(dc), x, y, nullptr) != 0; }
    bool LineTo(Handle dc, int x, int y) override { return ::LineTo(Dc(dc), x, y) != 0; }
    bool Arc(Handle dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
             int endY) override {
        return ::Arc(Dc(dc), left, top, right, bottom, startX, startY, endX, endY) != 0;
    }

    Handle CreatePen(int style, int width, std::uint32_t color) override { return H(::CreatePen(style, width, color)); }
    Handle CreateSolidBrush(std::uint32_t color) override { return H(::CreateSolidBrush(color)); }
    Handle CreateFontA(const FontSpec& f) override {
        return H(::CreateFontA(f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
                               f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily,
                               f.face));
    }
    Handle CreateFontIndirectA(const LogFont& font) override {
        return H(::CreateFontIndirectA(reinterpret_cast<const LOGFONTA*>(&font)));
    }
    int GetObjectA(Handle object, int size, void* buffer) override { return ::GetObjectA(Obj(object), size, buffer); }
    bool GetTextMetricsA(Handle dc, TextMetrics* metrics) override {
        TEXTMETRICA tm{};
        // On failure the caller's metrics stay as they were. On success five fields are copied,
        // and the height is ascent plus descent, for example 13 + 3 = 16.
        if (!::GetTextMetricsA(Dc(dc), &tm)) return false;
        metrics->tmHeight = tm.tmHeight;
        metrics->tmAscent = tm.tmAscent;
        metrics->tmDescent = tm.tmDescent;
        metrics->tmInternalLeading = tm.tmInternalLeading;
        metrics->tmExternalLeading = tm.tmExternalLeading;
        return true;
    }
    // Returns the object that was selected before. Keep it and select it back before deleting the
    // new one, since GDI objects must not be deleted while selected.
    Handle SelectObject(Handle dc, Handle object) override { return H(::SelectObject(Dc(dc), Obj(object))); }
    bool DeleteObject(Handle object) override { return ::DeleteObject(Obj(object)) != 0; }
    Handle GetStockObject(int index) override { return H(::GetStockObject(index)); }
    std::uint32_t SetTextColor(Handle dc, std::uint32_t color) override { return ::SetTextColor(Dc(dc), color); }
    int SetBkMode(Handle dc, int mode) override { return ::SetBkMode(Dc(dc), mode); }
    // A new memory context starts with a 1 by 1 monochrome bitmap, so select a real bitmap before
    // drawing.
    Handle CreateCompatibleDC(Handle dc) override { return H(::CreateCompatibleDC(Dc(dc))); }
    bool DeleteDC(Handle dc) override { return ::DeleteDC(Dc(dc)) != 0; }
    Handle CreateDIBSection(Handle dc, const void* info, std::uint32_t usage, void** bits) override {
        // With no file mapping given, the system allocates the pixels. The address in *bits
        // belongs to the bitmap and dies with it at DeleteObject.
        return H(::CreateDIBSection(Dc(dc), static_cast<const BITMAPINFO*>(info), usage, bits, nullptr, 0));
    }

    Handle CreateHalftonePalette(Handle dc) override { return H(::CreateHalftonePalette(Dc(dc))); }
    // Selecting alone does not change the screen colours: RealizePalette has to follow. The old
    // palette comes back so that it can be restored before the new one is deleted.
    Handle SelectPalette(Handle dc, Handle palette, bool forceBackground) override {
        return H(::SelectPalette(Dc(dc), reinterpret_cast<HPALETTE>(palette), forceBackground));
    }
    std::uint32_t RealizePalette(Handle dc) override { return ::RealizePalette(Dc(dc)); }
    std::uint32_t GetPaletteEntries(Handle palette, std::uint32_t start, std::uint32_t count,
                                    PaletteEntry* entries) override {
        return ::GetPaletteEntries(reinterpret_cast<HPALETTE>(palette), start, count,
                                   reinterpret_cast<PALETTEENTRY*>(entries));
    }
    std::uint32_t GetSystemPaletteEntries(Handle dc, std::uint32_t start, std::uint32_t count,
                                          PaletteEntry* entries) override {
        return ::GetSystemPaletteEntries(Dc(dc), start, count, reinterpret_cast<PALETTEENTRY*>(entries));
    }

    void OutputDebugStringA(const char* text) override { ::OutputDebugStringA(text); }
};

}  // namespace

// One stateless object for the process, built on first use.
Graphics& Win32Graphics() {
    static Win32GraphicsArea area;
    return area;
}

}  // namespace fnd::platform
