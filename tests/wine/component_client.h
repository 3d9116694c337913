// For the Win32 client programs of the tests and benchmarks: load one build of the component,
// open its consent gate and create its objects, refusing an object that another registered
// build serves; and the text conversions and result lines they share.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

namespace fnd::client {

// ANSI text to UTF-16 and back, through the ANSI code page.
inline std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], length);
    return out;
}
inline std::string Narrow(BSTR text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// The result lines of the step-by-step clients: "name=!0x80004005" for a failed call, and
// "name=value" for an answer (numbers of floating type with six decimals, everything else as
// its text with line feeds written as \n).
inline void PrintFailure(const std::string& name, HRESULT hr) {
    std::printf("%s=!0x%08lX\n", name.c_str(), static_cast<unsigned long>(hr));
}
inline void PrintResult(const std::string& name, VARIANT& result) {
    if (result.vt == VT_R4 || result.vt == VT_R8 || result.vt == VT_DATE) {
        const double number = result.vt == VT_R4 ? result.fltVal : result.dblVal;
        std::printf("%s=%.6f\n", name.c_str(), number);
        return;
    }
    VARIANT text;
    VariantInit(&text);
    if (SUCCEEDED(VariantChangeType(&text, &result, 0, VT_BSTR))) {
        std::string shown;
        for (char c : Narrow(text.bstrVal)) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::printf("%s=%s\n", name.c_str(), shown.c_str());
    } else {
        std::printf("%s=?vt%d\n", name.c_str(), result.vt);
    }
    VariantClear(&text);
}

struct Component {
    HMODULE module = nullptr;
    void(WINAPI* enable3)() = nullptr;
};

// Loads the module at `path` with its exported Enable3; false (and why, on stderr) when either
// is missing.
inline bool LoadComponent(const char* path, Component* component) {
    component->module = LoadLibraryA(path);
    if (!component->module) {
        std::fprintf(stderr, "cannot load %s (%lu)\n", path, GetLastError());
        return false;
    }
    component->enable3 =
        reinterpret_cast<void(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(component->module, "Enable3")));
    if (!component->enable3) {
        std::fprintf(stderr, "Enable3 is not exported by %s\n", path);
        return false;
    }
    return true;
}

// Creates `clsid` for `iid` through the COM runtime (initialised by the caller) and checks
// that the loaded module serves it, so a test measures the build it loaded.
inline HRESULT CreateServed(const Component& component, REFCLSID clsid, REFIID iid, const char* progId,
                            void** object) {
    *object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    if (FAILED(hr) || !*object) {
        std::fprintf(stderr, "CoCreateInstance(%s) failed: 0x%08lX\n", progId, static_cast<unsigned long>(hr));
        return FAILED(hr) ? hr : E_POINTER;
    }
    HMODULE server = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       *static_cast<LPCSTR*>(*object), &server);
    if (server != component.module) {
        char path[MAX_PATH] = "?";
        if (server) GetModuleFileNameA(server, path, sizeof path);
        std::fprintf(stderr, "%s is served by %s, not by the module loaded\n", progId, path);
        static_cast<IUnknown*>(*object)->Release();
        *object = nullptr;
        return E_UNEXPECTED;
    }
    return S_OK;
}

}  // namespace fnd::client
