/*
 * Simulates a screen with maps of windows, device contexts and GDI objects, so that drawing code
 * can run and be checked afterwards. Calls on a device context look it up through Use, which notes
 * misuse as a fault, and log themselves through Record; drawing calls do both through Drew, which
 * also fires the onDraw hook. Closed contexts, destroyed windows and deleted objects stay in their
 * maps with a flag cleared, which is how a stale handle is recognised. The stock objects made by
 * the constructor are what GetDC and CreateCompatibleDC select into new contexts.
 */
#include "sim/fake_graphics.h"

#include <cstdlib>
#include <cstring>

namespace fnd::fake {

namespace {

using platform::Handle;

// These are indices for GetStockObject, not handles; stock_ maps them to the handles that the
// constructor gets from NewObject.
constexpr int kBlackPen = 7;
constexpr int kSystemFont = 13;
constexpr int kDefaultPalette = 15;
constexpr int kDefaultBitmap = 21;  // the 1 x 1 bitmap a new memory context holds

}  // namespace

FakeGraphics::FakeGraphics() {
    // The starting display is true colour: a colour count of -1 means more colours than the value
    // can express, and an index with no entry here reads as 0 in GetDeviceCaps.
    caps = {{platform::kHorzRes, 1024}, {platform::kVertRes, 768}, {platform::kBitsPixel, 32},
            {platform::kPlanes, 1},     {platform::kRasterCaps, 0xBE99}, {platform::kNumColors, -1}};
    // Twenty distinct colours that fit a byte without wrapping: entry 19 is (228, 27, 95).
    // Distinct values let a test tell which entry was read.
    for (int i = 0; i < 20; ++i)
        systemPalette.push_back({static_cast<std::uint8_t>(i * 12), static_cast<std::uint8_t>(255 - i * 12),
                                 static_cast<std::uint8_t>(i * 5), 0});
    const struct {
        int index;
        Kind kind;
    } stock[] = {{0, Kind::Brush},          {1, Kind::Brush},        {2, Kind::Brush},
                 {3, Kind::Brush},          {4, Kind::Brush},        {5, Kind::Brush},
                 {6, Kind::Pen},            {kBlackPen, Kind::Pen},  {kSystemFont, Kind::Font},
                 {kDefaultPalette, Kind::Palette}, {kDefaultBitmap, Kind::Bitmap}};
    // The objects are made here once and shared by all contexts; the stock flag keeps them out of
    // LiveObjects and makes DeleteObject leave them alone.
    for (const auto& s : stock) {
        Object object;
        object.kind = s.kind;
        object.stock = true;
        // Twenty value-initialised entries, so that GetObjectA reports a count of 20 for the
        // default palette.
        if (s.kind == Kind::Palette) object.entries.assign(20, platform::PaletteEntry{});
        // GetTextMetricsA derives its numbers from the selected font, so the default font needs a
        // real height: 16 gives an ascent of 12 and a descent of 4.
        if (s.kind == Kind::Font) {
            object.font.lfHeight = 16;
            std::strcpy(object.font.lfFaceName, "System");
        }
        stock_[s.index] = NewObject(object);
    }
}

// Changes only the answers of GetDeviceCaps. The raster capabilities differ from the true colour
// value in bit 0x0100 alone, the one that announces a palette device; systemPalette keeps its
// contents.
void FakeGraphics::UsePaletteDisplay() {
    caps[platform::kBitsPixel] = 8;
    caps[platform::kRasterCaps] = 0xBF99;
    caps[platform::kSizePalette] = 256;
    caps[platform::kNumReserved] = 20;
    caps[platform::kNumColors] = 20;
}

// Also undoes UsePaletteDisplay, because it clears the palette bit and zeroes the palette size and
// reserved count.
void FakeGraphics::UseDepth(std::int32_t bitsPixel) {
    caps[platform::kBitsPixel] = bitsPixel;
    caps[platform::kRasterCaps] = 0xBE99;
    caps[platform::kSizePalette] = 0;
    caps[platform::kNumReserved] = 0;
    // Up to 8 bits the count is a power of two, so 4 gives 16 and 8 gives 256; deeper displays
    // report -1.
    caps[platform::kNumColors] = bitsPixel <= 8 ? (1 << bitsPixel) : -1;
}

// Takes the object by value and moves it into the map. Handles go up by 4 from 0x2000 and are not
// reused, so a deleted object's handle can't come to mean a newer object.
Handle FakeGraphics::NewObject(Object object) {
    const Handle handle = nextObject_;
    nextObject_ += 4;
    objects_[handle] = std::move(object);
    return handle;
}

// Walks the whole map, since deleted objects remain in it with alive cleared. The result is
// computed afresh at each call, so there is no counter to keep in step.
int FakeGraphics::LiveObjects() const {
    int live = 0;
    for (const auto& [handle, object] : objects_)
        if (!object.stock && object.alive) ++live;
    return live;
}

int FakeGraphics::AliveWindows() const {
    int alive = 0;
    for (const auto& [handle, window] : windows)
        if (window.alive) ++alive;
    return alive;
}

// Works from the recorded calls, so anything done while record was false is absent. Calls without
// a context are stored with dc 0 and therefore appear only in the unfiltered list.
std::vector<std::string> FakeGraphics::CallNames(Handle dc) const {
    std::vector<std::string> names;
    for (const Call& call : calls)
        if (dc == 0 || call.dc == dc) names.push_back(call.name);
    return names;
}

// Still answers for a released context, because its entry is kept; a handle that was never given
// out yields 0, the same as the screen.
Handle FakeGraphics::WindowOf(Handle dc) const {
    const auto it = dcs_.find(dc);
    return it == dcs_.end() ? 0 : it->second.window;
}

// Handles grow with each window and the map is ordered by handle, so among equal titles the first
// one created wins, even if it has been destroyed.
Handle FakeGraphics::WindowTitled(const std::string& title) const {
    for (const auto& [handle, window] : windows)
        if (window.title == title) return handle;
    return 0;
}

// The gate for calls on a context. The returned pointer refers into dcs_, whose nodes stay put
// when other contexts are added, and callers that need the state must check it for null.
FakeGraphics::Dc* FakeGraphics::Use(Handle dc, const char* call) {
    const auto it = dcs_.find(dc);
    if (it == dcs_.end() || !it->second.open) {
        Fault(std::string(call) + " on a device context that is not open");
        return nullptr;
    }
    // A destroyed window adds a fault but the context is still returned, so the caller carries on
    // and its call has its usual effect.
    if (it->second.window && !windows[it->second.window].alive)
        Fault(std::string(call) + " on the context of a destroyed window");
    return &it->second;
}

// Only the call log depends on the record flag; faults, counters and object state are kept either
// way.
void FakeGraphics::Record(const char* name, Handle dc, std::vector<std::int64_t> args, std::string text) {
    if (record) calls.push_back({name, dc, std::move(args), std::move(text)});
}

// The result of Use is ignored, so a draw on a closed context is logged as well as faulted.
void FakeGraphics::Drew(const char* name, Handle dc, std::vector<std::int64_t> args, std::string text) {
    Use(dc, name);
    Record(name, dc, std::move(args), std::move(text));
    // Runs last, so the hook already finds the current call in the log, and it runs even when
    // recording is off.
    if (onDraw) onDraw();
}

// Closed contexts are skipped: what was selected into a context no longer blocks deletion once
// that context is released. Palettes are compared separately because they have their own field
// rather than a slot in the selected map.
bool FakeGraphics::SelectedSomewhere(Handle object) const {
    for (const auto& [handle, dc] : dcs_) {
        if (!dc.open) continue;
        if (dc.palette == object) return true;
        for (const auto& [kind, selected] : dc.selected)
            if (selected == object) return true;
    }
    return false;
}

Handle FakeGraphics::GetDC(Handle window) {
    // Window 0 asks for the screen and passes. The count test comes first because indexing the map
    // with an unknown handle would insert a window there.
    if (window && (!windows.count(window) || !windows[window].alive)) {
        Fault("GetDC of a window that does not exist");
        return 0;
    }
    const Handle handle = nextDc_++;
    Dc dc;
    // No bitmap slot is filled here, in contrast to a memory context; SelectObject refuses bitmaps
    // for window contexts.
    dc.window = window;
    dc.selected = {{Kind::Pen, stock_[kBlackPen]}, {Kind::Brush, stock_[platform::kWhiteBrush]},
                   {Kind::Font, stock_[kSystemFont]}};
    dc.palette = stock_[kDefaultPalette];
    dcs_[handle] = dc;
    ++openDcs;
    // Screen contexts are counted in both counters, and ReleaseDC takes them off both again.
    if (!window) ++screenDcs;
    Record("GetDC", handle, {static_cast<std::int64_t>(window)});
    return handle;
}

// Mismatches of window or context type are noted as faults, but the context is closed all the
// same. Only a context that isn't open returns 0, which keeps the counters from dropping twice for
// one handle.
int FakeGraphics::ReleaseDC(Handle window, Handle dc) {
    Dc* d = Use(dc, "ReleaseDC");
    Record("ReleaseDC", dc, {static_cast<std::int64_t>(window)});
    if (!d) return 0;
    if (d->memory) Fault("ReleaseDC of a memory context");
    if (d->window != window) Fault("ReleaseDC with another window than GetDC's");
    d->open = false;
    --openDcs;
    if (!d->window) --screenDcs;
    // The count is taken at this point so that a test can see which objects were still undeleted
    // when the context went back.
    releases.push_back({window, LiveObjects()});
    return 1;
}

// A bad context is faulted yet the capability is still answered, since caps belongs to the display
// and not to a context.
std::int32_t FakeGraphics::GetDeviceCaps(Handle dc, int index) {
    Use(dc, "GetDeviceCaps");
    Record("GetDeviceCaps", dc, {index});
    const auto it = caps.find(index);
    return it == caps.end() ? 0 : it->second;
}

bool FakeGraphics::GetWorkArea(platform::Rect* rect) {
    Record("GetWorkArea", 0, {});
    *rect = workArea;
    return true;
}

std::uint16_t FakeGraphics::RegisterClassExA(const platform::WindowClass& windowClass) {
    Record("RegisterClassExA", 0, {windowClass.style}, windowClass.className ? windowClass.className : "");
    // The name is copied into a string of its own, so that later lookups don't depend on the
    // caller's pointer staying valid.
    const std::string name = windowClass.className ? windowClass.className : "";
    for (const std::string& existing : registeredNames)
        if (existing == name) return 0;  // ERROR_CLASS_ALREADY_EXISTS
    registered.push_back(windowClass);
    registeredNames.push_back(name);
    // The first class gets 0xC001, because the class is already in the list when its size is read;
    // 0 stays free to mean failure.
    return static_cast<std::uint16_t>(0xC000 + registered.size());
}

Handle FakeGraphics::CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                                     std::uint32_t style, int x, int y, int width, int height) {
    const std::string cls = className ? className : "";
    const std::string name = title ? title : "";
    // Logged before any check, so failed attempts show up among the calls too.
    Record("CreateWindowExA", 0, {exStyle, style, x, y, width, height}, name);
    bool known = false;
    for (const std::string& existing : registeredNames) known = known || existing == cls;
    if (!known) Fault("CreateWindowExA of an unregistered class " + cls);
    // An empty failWindowTitle means no title is singled out, so untitled windows aren't failed by
    // default. A failure uses up no handle and adds no window.
    if (failCreateWindow || (!failWindowTitle.empty() && failWindowTitle == name) || !known) return 0;
    const Handle handle = nextWindow_;
    nextWindow_ += 0x10;
    windows[handle] = Window{cls, name, exStyle, style, x, y, width, height, true};
    return handle;
}

bool FakeGraphics::DestroyWindow(Handle window) {
    Record("DestroyWindow", 0, {static_cast<std::int64_t>(window)});
    const auto it = windows.find(window);
    if (it == windows.end() || !it->second.alive) {
        Fault("DestroyWindow of a window that does not exist");
        return false;
    }
    // The simulated failure leaves the window alive with its focus, and comes before the check for
    // open contexts, so that check adds no faults then.
    if (failDestroyWindow) return false;
    // One fault is added for each context still open on the window; the window is destroyed
    // regardless.
    for (const auto& [handle, dc] : dcs_)
        if (dc.open && dc.window == window) Fault("window destroyed with its device context still taken");
    // The entry stays in the map, which lets Use, GetDC and a second DestroyWindow tell that the
    // window is gone.
    it->second.alive = false;
    if (focus == window) focus = 0;
    return true;
}

bool FakeGraphics::IsWindow(Handle window) {
    Record("IsWindow", 0, {static_cast<std::int64_t>(window)});
    if (window == 0) return false;
    const auto it = windows.find(window);
    if (it != windows.end()) return it->second.alive;
    return window == 0x0F0C;  // the window that had the focus before the test
}

// The handle is stored without a check, so focus can be set to 0 or to any other value, and the
// previous one is returned for restoring later.
Handle FakeGraphics::SetFocus(Handle window) {
    Record("SetFocus", 0, {static_cast<std::int64_t>(window)});
    const Handle before = focus;
    focus = window;
    return before;
}

bool FakeGraphics::GetClientRect(Handle window, platform::Rect* rect) {
    Record("GetClientRect", 0, {static_cast<std::int64_t>(window)});
    const auto it = windows.find(window);
    if (it == windows.end() || !it->second.alive) return false;
    // The caption style consists of two bits and both must be set; a window with just one of them,
    // such as a plain border, loses no height. With a captionHeight of 20, a captioned window 300
    // high has a client area of 280.
    const bool captioned = (it->second.style & 0x00C00000u) == 0x00C00000u;
    *rect = {0, 0, it->second.width, it->second.height - (captioned ? captionHeight : 0)};
    // A captioned window lower than its caption would otherwise get a negative client height.
    if (rect->bottom < 0) rect->bottom = 0;
    return true;
}

bool FakeGraphics::PatBlt(Handle dc, int x, int y, int width, int height, std::uint32_t rop) {
    Drew("PatBlt", dc, {x, y, width, height, rop});
    return true;
}

bool FakeGraphics::BitBlt(Handle dc, int x, int y, int width, int height, Handle source, int sourceX, int sourceY,
                          std::uint32_t rop) {
    // Source and destination are checked separately, so a blit between two closed contexts gives
    // two faults.
    Use(source, "BitBlt source");
    Drew("BitBlt", dc, {x, y, width, height, static_cast<std::int64_t>(source), sourceX, sourceY, rop});
    return true;
}

int FakeGraphics::DrawTextA(Handle dc, const char* text, int length, platform::Rect* rect, std::uint32_t format) {
    // A negative length means the text is null-terminated; otherwise exactly that many characters
    // are taken. The log holds the length as passed along with the resulting text.
    const std::string drawn = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    Drew("DrawTextA", dc, {length, rect->left, rect->top, rect->right, rect->bottom, format}, drawn);
    // A fixed height, whatever the font, text or format; the rectangle isn't changed either.
    return 16;
}

bool FakeGraphics::TextOutA(Handle dc, int x, int y, const char* text, int length) {
    Drew("TextOutA", dc, {x, y, length}, std::string(text, static_cast<std::size_t>(length)));
    return true;
}

bool FakeGraphics::ScrollDC(Handle dc, int dx, int dy, const platform::Rect* scroll) {
    Drew("ScrollDC", dc, {dx, dy, scroll->left, scroll->top, scroll->right, scroll->bottom});
    return true;
}

int FakeGraphics::FrameRect(Handle dc, const platform::Rect* rect, Handle brush) {
    const auto it = objects_.find(brush);
    // A bad brush handle is faulted but the call is still logged as a draw.
    if (it == objects_.end() || !it->second.alive || it->second.kind != Kind::Brush) Fault("FrameRect without a brush");
    Drew("FrameRect", dc, {rect->left, rect->top, rect->right, rect->bottom, static_cast<std::int64_t>(brush)});
    return 1;
}

// Goes through Use and Record rather than Drew, as it draws nothing, so onDraw doesn't fire. The
// position isn't stored; a line's start has to be read from the preceding call in the log.
bool FakeGraphics::MoveToEx(Handle dc, int x, int y) {
    Use(dc, "MoveToEx");
    Record("MoveToEx", dc, {x, y});
    return true;
}

bool FakeGraphics::LineTo(Handle dc, int x, int y) {
    Drew("LineTo", dc, {x, y});
    return true;
}

bool FakeGraphics::Arc(Handle dc, int left, int top, int right, int bottom, int startX, int startY, int endX,
                       int endY) {
    Drew("Arc", dc, {left, top, right, bottom, startX, startY, endX, endY});
    return true;
}

Handle FakeGraphics::CreatePen(int style, int width, std::uint32_t color) {
    Record("CreatePen", 0, {style, width, color});
    Object object;
    object.kind = Kind::Pen;
    object.colour = color;
    return NewObject(object);
}

Handle FakeGraphics::CreateSolidBrush(std::uint32_t color) {
    Record("CreateSolidBrush", 0, {color});
    Object object;
    object.kind = Kind::Brush;
    object.colour = color;
    return NewObject(object);
}

Handle FakeGraphics::CreateFontA(const platform::FontSpec& font) {
    const std::string face = font.face ? font.face : "";
    Record("CreateFontA", 0,
           {font.height, font.width, font.escapement, font.orientation, font.weight, font.italic, font.underline,
            font.strikeOut, font.charSet, font.outPrecision, font.clipPrecision, font.quality, font.pitchAndFamily},
           face);
    fontsMade.push_back(font);
    // The caller's face string may not outlive this call, so the pointer is dropped from the kept
    // copy. The name goes into fontFaces at the same index.
    fontsMade.back().face = nullptr;
    fontFaces.push_back(face);
    // Escapement and orientation aren't carried into the object; they can be read from the log or
    // from fontsMade.
    Object object;
    object.kind = Kind::Font;
    object.font.lfHeight = font.height;
    object.font.lfWidth = font.width;
    object.font.lfWeight = font.weight;
    object.font.lfItalic = static_cast<std::uint8_t>(font.italic);
    object.font.lfUnderline = static_cast<std::uint8_t>(font.underline);
    object.font.lfStrikeOut = static_cast<std::uint8_t>(font.strikeOut);
    object.font.lfCharSet = static_cast<std::uint8_t>(font.charSet);
    object.font.lfOutPrecision = static_cast<std::uint8_t>(font.outPrecision);
    object.font.lfClipPrecision = static_cast<std::uint8_t>(font.clipPrecision);
    object.font.lfQuality = static_cast<std::uint8_t>(font.quality);
    object.font.lfPitchAndFamily = static_cast<std::uint8_t>(font.pitchAndFamily);
    std::strncpy(object.font.lfFaceName, face.c_str(), sizeof object.font.lfFaceName - 1);
    return NewObject(object);
}

Handle FakeGraphics::CreateFontIndirectA(const platform::LogFont& font) {
    Record("CreateFontIndirectA", 0, {font.lfHeight, font.lfItalic, font.lfUnderline}, font.lfFaceName);
    Object object;
    object.kind = Kind::Font;
    object.font = font;
    return NewObject(object);
}

int FakeGraphics::GetObjectA(Handle object, int size, void* buffer) {
    Record("GetObjectA", 0, {static_cast<std::int64_t>(object), size});
    const auto it = objects_.find(object);
    if (it == objects_.end() || !it->second.alive) {
        Fault("GetObjectA of an object that does not exist");
        return 0;
    }
    // Fonts are copied up to the smaller of the buffer and the LogFont size, so a short buffer
    // gets the leading part and the return value tells how many bytes were written.
    if (it->second.kind == Kind::Font) {
        const int n = size < platform::kLogFontSize ? size : platform::kLogFontSize;
        std::memcpy(buffer, &it->second.font, static_cast<std::size_t>(n));
        return n;
    }
    // For a palette the answer is just its entry count as 16 bits. Pens, brushes and bitmaps
    // return 0 without a fault.
    if (it->second.kind == Kind::Palette && size >= 2) {
        const std::uint16_t count = static_cast<std::uint16_t>(it->second.entries.size());
        std::memcpy(buffer, &count, 2);
        return 2;
    }
    return 0;
}

bool FakeGraphics::GetTextMetricsA(Handle dc, platform::TextMetrics* metrics) {
    Dc* d = Use(dc, "GetTextMetricsA");
    Record("GetTextMetricsA", dc, {});
    if (!d) return false;
    const Object& font = objects_[d->selected[Kind::Font]];
    // A font height may be negative, which in GDI asks for character height, so the sign is
    // dropped. A height of -20 gives 20, with ascent 16, descent 4 and both leadings 2.
    const std::int32_t height = std::abs(font.font.lfHeight);
    metrics->tmHeight = height;
    metrics->tmAscent = height * 4 / 5;
    // Taken as the remainder, so that ascent and descent add up to the height whatever the
    // rounding: for 13 they are 10 and 3.
    metrics->tmDescent = height - metrics->tmAscent;
    metrics->tmInternalLeading = height / 8;
    metrics->tmExternalLeading = height / 10;
    return true;
}

Handle FakeGraphics::SelectObject(Handle dc, Handle object) {
    Dc* d = Use(dc, "SelectObject");
    Record("SelectObject", dc, {static_cast<std::int64_t>(object)});
    if (!d) return 0;
    const auto it = objects_.find(object);
    if (it == objects_.end() || !it->second.alive) {
        Fault("SelectObject of an object that does not exist");
        return 0;
    }
    // Palettes are set through SelectPalette, as in GDI, so they are turned away here before a
    // slot is looked up.
    if (it->second.kind == Kind::Palette) {
        Fault("SelectObject of a palette");
        return 0;
    }
    if (it->second.kind == Kind::Bitmap && !d->memory) {
        Fault("a bitmap selected into a window's context");
        return 0;
    }
    // The object's own kind picks the slot, so selecting a pen replaces only the pen. The returned
    // handle is what the caller selects back before it can delete its own object.
    Handle& slot = d->selected[it->second.kind];
    const Handle before = slot;
    slot = object;
    return before;
}

bool FakeGraphics::DeleteObject(Handle object) {
    Record("DeleteObject", 0, {static_cast<std::int64_t>(object)});
    const auto it = objects_.find(object);
    if (it == objects_.end() || !it->second.alive) {
        Fault("DeleteObject of an object that does not exist");
        return false;
    }
    // Must come before the selection check, because stock objects are selected into fresh contexts
    // and would be faulted there.
    if (it->second.stock) return true;  // Windows ignores it
    // Refusing leaves the object alive, so it goes on counting in LiveObjects until it is
    // deselected and deleted again.
    if (SelectedSomewhere(object)) {
        Fault("DeleteObject of an object still selected into a context");
        return false;
    }
    it->second.alive = false;
    return true;
}

// Returns the same handle each time and leaves no entry in the log; an index the constructor
// didn't set up gives 0.
Handle FakeGraphics::GetStockObject(int index) {
    const auto it = stock_.find(index);
    return it == stock_.end() ? 0 : it->second;
}

std::uint32_t FakeGraphics::SetTextColor(Handle dc, std::uint32_t color) {
    Dc* d = Use(dc, "SetTextColor");
    Record("SetTextColor", dc, {color});
    if (!d) return 0xFFFFFFFFu;
    const std::uint32_t before = d->textColour;
    d->textColour = color;
    return before;
}

int FakeGraphics::SetBkMode(Handle dc, int mode) {
    Dc* d = Use(dc, "SetBkMode");
    Record("SetBkMode", dc, {mode});
    if (!d) return 0;
    const int before = d->bkMode;
    d->bkMode = mode;
    return before;
}

// The context passed in must be open, and 0 is no exception: it adds a fault, though a memory
// context is returned anyway. The new one is counted in openDcs but not in screenDcs, and is
// closed with DeleteDC.
Handle FakeGraphics::CreateCompatibleDC(Handle dc) {
    Use(dc, "CreateCompatibleDC");
    const Handle handle = nextDc_++;
    Dc memory;
    memory.memory = true;
    memory.selected = {{Kind::Pen, stock_[kBlackPen]},
                       {Kind::Brush, stock_[platform::kWhiteBrush]},
                       {Kind::Font, stock_[kSystemFont]},
                       {Kind::Bitmap, stock_[kDefaultBitmap]}};
    memory.palette = stock_[kDefaultPalette];
    dcs_[handle] = memory;
    ++openDcs;
    Record("CreateCompatibleDC", handle, {static_cast<std::int64_t>(dc)});
    return handle;
}

bool FakeGraphics::DeleteDC(Handle dc) {
    Dc* d = Use(dc, "DeleteDC");
    Record("DeleteDC", dc, {});
    if (!d) return false;
    if (!d->memory) Fault("DeleteDC of a window's context");
    d->open = false;
    --openDcs;
    return true;
}

Handle FakeGraphics::CreateDIBSection(Handle dc, const void* info, std::uint32_t usage, void** bits) {
    Use(dc, "CreateDIBSection");
    Dib dib;
    // The header is copied out first because its colour count says how many table entries to read.
    // The caller's block must hold that many entries straight after the header.
    std::memcpy(&dib.header, info, sizeof dib.header);
    const auto* table = reinterpret_cast<const platform::RgbQuad*>(static_cast<const std::uint8_t*>(info) +
                                                                    platform::kBitmapInfoHeaderSize);
    dib.colours.assign(table, table + dib.header.biClrUsed);
    Record("CreateDIBSection", dc,
           {dib.header.biWidth, dib.header.biHeight, dib.header.biBitCount, dib.header.biClrUsed, usage});
    dibs.push_back(dib);
    // One 32-bit word shared by all sections stands for the pixels, so bits is non-null but has no
    // room for an image.
    static std::uint32_t pixel = 0;
    if (bits) *bits = &pixel;
    Object object;
    object.kind = Kind::Bitmap;
    return NewObject(object);
}

Handle FakeGraphics::CreateHalftonePalette(Handle dc) {
    Use(dc, "CreateHalftonePalette");
    Record("CreateHalftonePalette", dc, {});
    ++halftonePalettes;
    Object object;
    object.kind = Kind::Palette;
    // The entries follow a formula and differ from one another; number 40 is (40, 215, 24), as 280
    // wraps to 24 in the third component.
    for (int i = 0; i < 256; ++i)
        object.entries.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                  static_cast<std::uint8_t>((i * 7) & 0xFF), 0});
    return NewObject(object);
}

Handle FakeGraphics::SelectPalette(Handle dc, Handle palette, bool forceBackground) {
    Dc* d = Use(dc, "SelectPalette");
    Record("SelectPalette", dc, {static_cast<std::int64_t>(palette), forceBackground});
    const auto it = objects_.find(palette);
    // With a closed context this adds a second fault to the one from Use. The old palette stays
    // selected on failure.
    if (!d || it == objects_.end() || !it->second.alive || it->second.kind != Kind::Palette) {
        Fault("SelectPalette without a palette");
        return 0;
    }
    const Handle before = d->palette;
    d->palette = palette;
    return before;
}

std::uint32_t FakeGraphics::RealizePalette(Handle dc) {
    Use(dc, "RealizePalette");
    Record("RealizePalette", dc, {});
    return 0;
}

std::uint32_t FakeGraphics::GetPaletteEntries(Handle palette, std::uint32_t start, std::uint32_t count,
                                              platform::PaletteEntry* entries) {
    Record("GetPaletteEntries", 0, {static_cast<std::int64_t>(palette), start, count});
    const auto it = objects_.find(palette);
    if (it == objects_.end() || !it->second.alive || it->second.kind != Kind::Palette) {
        Fault("GetPaletteEntries without a palette");
        return 0;
    }
    std::uint32_t n = 0;
    // Stops at the end of the palette or at count, whichever comes first: asking for 10 entries
    // from 250 of a 256-entry palette writes 6, from the start of the buffer.
    for (std::uint32_t i = start; i < it->second.entries.size() && n < count; ++i) entries[n++] = it->second.entries[i];
    return n;
}

std::uint32_t FakeGraphics::GetSystemPaletteEntries(Handle dc, std::uint32_t start, std::uint32_t count,
                                                    platform::PaletteEntry* entries) {
    Use(dc, "GetSystemPaletteEntries");
    Record("GetSystemPaletteEntries", dc, {start, count});
    std::uint32_t n = 0;
    // Reads the public systemPalette with the same clipping, so a start past its end gives 0 and
    // writes nothing.
    for (std::uint32_t i = start; i < systemPalette.size() && n < count; ++i) entries[n++] = systemPalette[i];
    return n;
}

void FakeGraphics::OutputDebugStringA(const char* text) { debugOutput.push_back(text ? text : ""); }

}  // namespace fnd::fake
