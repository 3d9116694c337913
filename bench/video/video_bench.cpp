// The drawing test's own code linked into a plain Win32 program, run against the real screen
// and timed as the component times it, printing each test's nominal pixel rate; then, in the
// same process and window size, the raw rate of the plain calls the tests are made of: PatBlt
// of the whole client area into the window, and BitBlt of a DIB section of the screen's depth
// into it, in millions of pixels per second.
//
//   videobench.exe [rounds]   (default 1; the raw calls are repeated 200 times per round)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "frame/probe_kit.h"
#include "platform/machine.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_machine.h"
#include "video/vid_speed.h"

namespace {

const char* const kTestNames[fnd::video::kTestCount] = {"scroll", "dib", "line", "pattern", "text"};

double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void RawRates(int round) {
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "videobench raw";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "raw", WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                  area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    if (!window) {
        std::printf("round.%d.raw=!window\n", round);
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const int w = client.right, h = client.bottom;
    HDC dc = GetDC(window);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES));
    if (info.bmiHeader.biBitCount <= 8) info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ first = SelectObject(memory, dib);
    PatBlt(memory, 0, 0, w, h, WHITENESS);
    const int repeats = 200;
    const double pixels = static_cast<double>(w) * h * repeats / 1e6;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < repeats; ++i) PatBlt(dc, 0, 0, w, h, (i & 1) ? WHITENESS : PATCOPY);
    GdiFlush();
    QueryPerformanceCounter(&end);
    const double pat = Seconds(start, end);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < repeats; ++i) BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    GdiFlush();
    QueryPerformanceCounter(&end);
    const double blt = Seconds(start, end);
    SelectObject(memory, first);
    DeleteDC(memory);
    DeleteObject(dib);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    std::printf("round.%d.raw.area=%dx%d\nround.%d.raw.patblt=%.1f\nround.%d.raw.bitblt=%.1f\n", round, w, h, round,
                pat > 0 ? pixels / pat : 0.0, round, blt > 0 ? pixels / blt : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::platform::Machine machine;
    machine.graphics = &fnd::platform::Win32Graphics();
    machine.timing = &fnd::platform::Win32Timing();
    machine.ui = &fnd::platform::Win32Ui();
    machine.threads = &fnd::platform::Win32Threads();
    for (int round = 1; round <= rounds; ++round) {
        fnd::ProbeKit kit(machine);
        fnd::video::VideoState state;
        const auto speed = fnd::video::MeasureVidSpeed(kit, state);
        std::printf("round.%d.area=%dx%d\nround.%d.VidSpeed=%.1f\n", round, state.testRect.right,
                    state.testRect.bottom, round, speed ? *speed : -1.0f);
        for (int i = 0; i < fnd::video::kTestCount; ++i) {
            const double s = state.lastRun.seconds[i];
            std::printf("round.%d.%s=%.1f\n", round, kTestNames[i], s > 0 ? state.lastRun.pixels[i] / s / 1e6 : 0.0);
        }
        RawRates(round);
    }
    return 0;
}
