// For the Win32 client programs of the tests and benchmarks: load one build of the component,
// open its consent gate and create its objects, refusing an object that another registered
// build serves.
#pragma once

#include <windows.h>

#include <cstdio>

namespace fnd::client {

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
