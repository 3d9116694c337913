// A stand-in for the system-resources library of the Windows 95 family, for the tests: the
// free percentage of kind k is 40 + k, so a test sees the kind arrived and the 16-bit result
// came back. Built a second time without its entry point.
#include <windows.h>

#ifdef FND_SYSRES_ENTRY
extern "C" __declspec(dllexport) LONG WINAPI GetFreeSystemResources32(LONG kind, WORD* result) {
    if (result) *result = static_cast<WORD>(40 + kind);
    return 0;
}
#else
extern "C" __declspec(dllexport) LONG WINAPI GetFreeSystemResources(LONG kind) { return 40 + kind; }
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
