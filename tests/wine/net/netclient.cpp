// netclient.exe DLL STEP...: the sys object of the build at DLL (created through that
// module's own class factory, so a build other than the registered one can be measured),
// with its gate opened through Enable3, running the network members in order:
//   Ping=HOST      prints "Ping(HOST)=<result>"
//   UpBandwidth    prints "UpBandwidth=<result>"
// A member that fails prints "=!0x<HRESULT>" instead of its result.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Fennodyne_h.h"
#include "component_client.h"

namespace {

using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);

std::wstring Wide(const char* text) {
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    out.resize(out.size() - 1);
    return out;
}

// The object from the loaded module's own factory.
Isys* CreateSys(HMODULE module) {
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get) {
        std::fprintf(stderr, "DllGetClassObject is not exported\n");
        return nullptr;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = get(CLSID_sys, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory) {
        std::fprintf(stderr, "DllGetClassObject(sys) failed: 0x%08lX\n", static_cast<unsigned long>(hr));
        return nullptr;
    }
    Isys* sys = nullptr;
    hr = factory->CreateInstance(nullptr, IID_Isys, reinterpret_cast<void**>(&sys));
    factory->Release();
    if (FAILED(hr) || !sys) {
        std::fprintf(stderr, "CreateInstance(Isys) failed: 0x%08lX\n", static_cast<unsigned long>(hr));
        return nullptr;
    }
    return sys;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: netclient DLL (Ping=HOST | UpBandwidth)...\n");
        return 2;
    }
    CoInitialize(nullptr);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 3;
    component.enable3();
    Isys* sys = CreateSys(component.module);
    if (!sys) return 4;
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const char* step = argv[i];
        if (std::strncmp(step, "Ping=", 5) == 0) {
            const std::wstring host = Wide(step + 5);
            BSTR site = SysAllocStringLen(host.data(), static_cast<UINT>(host.size()));
            LONG result = 0;
            const HRESULT hr = sys->Ping(site, &result);
            SysFreeString(site);
            if (FAILED(hr)) std::printf("Ping(%s)=!0x%08lX\n", step + 5, static_cast<unsigned long>(hr));
            else std::printf("Ping(%s)=%ld\n", step + 5, static_cast<long>(result));
        } else if (std::strcmp(step, "UpBandwidth") == 0) {
            short result = 0;
            const HRESULT hr = sys->get_UpBandwidth(&result);
            if (FAILED(hr)) std::printf("UpBandwidth=!0x%08lX\n", static_cast<unsigned long>(hr));
            else std::printf("UpBandwidth=%d\n", result);
        } else {
            std::fprintf(stderr, "unknown step '%s'\n", step);
            status = 2;
        }
        std::fflush(stdout);
    }
    sys->Release();
    CoUninitialize();
    return status;
}
