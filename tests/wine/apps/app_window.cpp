// appwindow.exe "<title>" <stop file>
//
// A running program with a titled top-level window, for the application inventory's tests. It
// writes <stop file> once its window exists and ends when that file is removed (or after two
// minutes at the latest). "\t" in the title stands for a tab.
#include <windows.h>

#include <string>

namespace {

std::string stopFile;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && GetFileAttributesA(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string title;
    for (const char* p = argv[1]; *p; ++p) {
        if (p[0] == '\\' && p[1] == 't') {
            title += '\t';
            ++p;
        } else {
            title += *p;
        }
    }
    stopFile = argv[2];
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FndAppWindow";
    if (!RegisterClassA(&windowClass)) return 3;
    HWND window = CreateWindowExA(0, "FndAppWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (!window) return 4;
    const HANDLE ready = CreateFileA(stopFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    SetTimer(window, 1, 100, nullptr);
    const DWORD start = GetTickCount();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
        if (GetTickCount() - start > 120000) DestroyWindow(window);
    }
    return 0;
}
