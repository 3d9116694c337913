// A client of the video class under Wine: opens the consent gate through the exported Enable3,
// creates Fennodyne.video and prints the members asked for, one "Name=value" line each
// ("Name=!0x80004005" for a failed call).
//
//   videoclient.exe [--prompt] <path of Fennodyne.dll> <member>...
//
// With --prompt the gate is not opened: the first member shows the component's consent prompt.
// Members: VideoDesc VidHoriz VidVert VidBpp VidSpeed, and the program's own:
//   system.caps     the screen's HORZRES, VERTRES and BITSPIXEL × PLANES read here;
//   system.gdi      the process's count of GDI objects;
//   VidSpeed.watch  VidSpeed while a second thread looks for the test window: whether it was
//                   seen during the call and whether it is left afterwards, and the GDI object
//                   count before and after the call;
//   system.gdi.types  the live GDI objects by type number ("type:count ...").
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

std::string Narrow(BSTR text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

void PrintText(const char* name, HRESULT hr, BSTR value) {
    if (FAILED(hr))
        std::printf("%s=!0x%08lX\n", name, static_cast<unsigned long>(hr));
    else if (!value)
        std::printf("%s=(null)\n", name);
    else
        std::printf("%s=%s\n", name, Narrow(value).c_str());
    SysFreeString(value);
}

template <class T>
void PrintNumber(const char* name, HRESULT hr, T value, const char* format) {
    if (FAILED(hr)) {
        std::printf("%s=!0x%08lX\n", name, static_cast<unsigned long>(hr));
        return;
    }
    std::printf("%s=", name);
    std::printf(format, value);
    std::printf("\n");
}

// GetGuiResources where it answers; otherwise (Wine leaves it a stub) the GDI handle table
// is walked by index, which Wine resolves for a handle without its upper word.
long GdiObjects() {
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted) return static_cast<long>(counted);
    long live = 0;
    for (ULONG_PTR index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++live;
    return live;
}

// The live GDI objects by type ("type:count ..."), from the same walk.
std::string GdiTypes() {
    long counts[32] = {};
    for (ULONG_PTR index = 1; index < 0x10000; ++index) {
        const DWORD type = GetObjectType(reinterpret_cast<HGDIOBJ>(index));
        if (type && type < 32) ++counts[type];
    }
    std::string out;
    for (int type = 1; type < 32; ++type)
        if (counts[type]) out += std::to_string(type) + ":" + std::to_string(counts[type]) + " ";
    return out;
}

struct Watch {
    volatile LONG stop = 0;
    volatile LONG seen = 0;
};

DWORD WINAPI LookForTestWindow(void* context) {
    Watch* watch = static_cast<Watch*>(context);
    while (!watch->stop) {
        if (FindWindowA("Fennodyne", "Fennodyne Video Test")) InterlockedExchange(&watch->seen, 1);
        Sleep(5);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool prompt = argc > 1 && std::string(argv[1]) == "--prompt";
    if (prompt) --argc, ++argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: videoclient [--prompt] <Fennodyne.dll> <member>...\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 3;
    if (!prompt) component.enable3();
    CoInitialize(nullptr);
    Ivideo* video = nullptr;
    HRESULT hr =
        fnd::client::CreateServed(component, CLSID_video, IID_Ivideo, "Fennodyne.video", reinterpret_cast<void**>(&video));
    if (FAILED(hr)) return 4;
    for (int i = 2; i < argc; ++i) {
        const std::string member = argv[i];
        BSTR text = nullptr;
        short s = 0;
        float f = -1.0f;
        if (member == "VideoDesc") {
            hr = video->get_VideoDesc(&text);
            PrintText("VideoDesc", hr, text);
        } else if (member == "VidHoriz") {
            hr = video->get_VidHoriz(&s);
            PrintNumber("VidHoriz", hr, s, "%d");
        } else if (member == "VidVert") {
            hr = video->get_VidVert(&s);
            PrintNumber("VidVert", hr, s, "%d");
        } else if (member == "VidBpp") {
            hr = video->get_VidBpp(&s);
            PrintNumber("VidBpp", hr, s, "%d");
        } else if (member == "VidSpeed") {
            hr = video->get_VidSpeed(&f);
            PrintNumber("VidSpeed", hr, f, "%.3f");
        } else if (member == "VidSpeed.watch") {
            Watch watch;
            const long before = GdiObjects();
            HANDLE thread = CreateThread(nullptr, 0, LookForTestWindow, &watch, 0, nullptr);
            hr = video->get_VidSpeed(&f);
            InterlockedExchange(&watch.stop, 1);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            const long after = GdiObjects();
            PrintNumber("VidSpeed", hr, f, "%.3f");
            std::printf("window.seen=%ld\nwindow.after=%d\ngdi.before=%ld\ngdi.after=%ld\n", watch.seen,
                        FindWindowA("Fennodyne", "Fennodyne Video Test") ? 1 : 0, before, after);
        } else if (member == "system.caps") {
            HDC dc = GetDC(nullptr);
            std::printf("system.horz=%d\nsystem.vert=%d\nsystem.bpp=%d\n", GetDeviceCaps(dc, HORZRES),
                        GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES));
            ReleaseDC(nullptr, dc);
        } else if (member == "system.gdi") {
            std::printf("system.gdi=%ld\n", GdiObjects());
        } else if (member == "system.gdi.types") {
            std::printf("system.gdi.types=%s\n", GdiTypes().c_str());
        } else {
            std::printf("%s=!unknown\n", member.c_str());
        }
    }
    video->Release();
    CoUninitialize();
    return 0;
}
