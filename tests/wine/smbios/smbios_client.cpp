// A client of the sys class's firmware members under Wine: opens the consent gate through the
// exported Enable3, creates Fennodyne.sys and prints one "name=value" line per request (line
// feeds in values shown as \n).
//
//   smbiosclient.exe <path of Fennodyne.dll> <request>...
//
// Requests: BIOS make model serial comp_name BUS BIOSID PSN; MemoryType (of Fennodyne.memory,
// whose note carries the firmware error text); q=<structure>|<i>|<item> for
// SMBIOSstring; null for SMBIOSstring with null names; first.us (the time of this process's
// first SMBIOSstring, acquisition included); spawn.us (the time of starting this program once
// more and waiting for it, a bare process start); tmp=<folder> (sets TMP and TEMP of this
// process, so the component's temporary files go there).
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

// Loads the component, opens its gate, makes one Isys object and then walks the remaining
// arguments in order, each turned into a call on that object, a timing or a change of environment.
// Most branches leave an HRESULT and a BSTR that meet at Print, which writes the line and frees
// the string; branches that print their own line skip it with continue. Order matters: a tmp=
// request affects what comes after it, and first.us measures a first call only if no earlier
// request asked for SMBIOSstring. A lone "noop" argument makes the process end at once, which
// spawn.us relies on.
std::string Narrow(BSTR text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// Returns a new BSTR that the caller must free. The -1 makes the length count the terminator, so
// "Vendor" gives 7; passing c_str() to SysAllocString stops at that terminator, and the BSTR is 6
// characters long.
BSTR Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &w[0], length);
    return SysAllocString(w.c_str());
}

// Takes ownership of value on success. On failure the string is neither read nor freed, and the
// code is printed after "=!", so E_FAIL shows as "=!0x80004005".
void Print(const std::string& name, HRESULT hr, BSTR value) {
    if (FAILED(hr)) {
        std::printf("%s=!0x%08lX\n", name.c_str(), static_cast<unsigned long>(hr));
        return;
    }
    std::string text = Narrow(value);
    SysFreeString(value);
    std::string shown;
    for (char c : text) {
        // Escaping line feeds keeps a multi-line value on one output line, so a reader can split
        // the output by line.
        if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    std::printf("%s=%s\n", name.c_str(), shown.c_str());
}

// The tick difference is turned into a double before scaling, so the factor 1e6 cannot overflow an
// integer. At 10,000,000 ticks a second, 25,000 ticks give 2500.
double Microseconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(b.QuadPart - a.QuadPart) * 1e6 / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    // Must stay ahead of the component load: the child started by spawn.us has to measure a bare
    // process start and nothing else.
    if (argc == 2 && std::strcmp(argv[1], "noop") == 0) return 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: smbiosclient <Fennodyne.dll> <request>...\n");
        return 2;
    }
    // Unbuffered output keeps the lines already printed even if a later request brings the process
    // down.
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 3;
    // The gate is opened before the object is created, so every request runs with it open.
    component.enable3();
    CoInitialize(nullptr);
    Isys* sys = nullptr;
    HRESULT hr = fnd::client::CreateServed(component, CLSID_sys, IID_Isys, "Fennodyne.sys", reinterpret_cast<void**>(&sys));
    if (FAILED(hr)) return 4;
    for (int i = 2; i < argc; ++i) {
        const std::string r = argv[i];
        // Reset for each request, so a call that sets no string leaves null, which Narrow turns
        // into an empty value.
        BSTR text = nullptr;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (r.rfind("tmp=", 0) == 0) {
            SetEnvironmentVariableA("TMP", r.c_str() + 4);
            SetEnvironmentVariableA("TEMP", r.c_str() + 4);
            char path[MAX_PATH] = {};
            // GetTempPathA looks at TMP before TEMP, so the printed path shows the folder that now
            // applies to this process.
            GetTempPathA(MAX_PATH, path);
            std::printf("temppath=%s\n", path);
            continue;
        } else if (r == "BIOS") {
            hr = sys->get_BIOS(&text);
        } else if (r == "make") {
            hr = sys->get_make(&text);
        } else if (r == "model") {
            hr = sys->get_model(&text);
        } else if (r == "serial") {
            hr = sys->get_serial(&text);
        } else if (r == "comp_name") {
            hr = sys->get_comp_name(&text);
        } else if (r == "BUS") {
            hr = sys->get_BUS(&text);
        } else if (r == "BIOSID") {
            hr = sys->get_BIOSID(&text);
        } else if (r == "PSN") {
            hr = sys->get_PSN(&text);
        } else if (r == "MemoryType") {
            Imemory* memory = nullptr;
            // Goes through COM's own class lookup, unlike the sys object. If creation fails, that
            // HRESULT is what gets printed; otherwise the property's result replaces it.
            hr = CoCreateInstance(CLSID_memory, nullptr, CLSCTX_INPROC_SERVER, IID_Imemory,
                                  reinterpret_cast<void**>(&memory));
            if (SUCCEEDED(hr) && memory) {
                hr = memory->get_MemoryType(&text);
                memory->Release();
            }
        } else if (r == "null") {
            hr = sys->get_SMBIOSstring(nullptr, 1, nullptr, &text);
        } else if (r.rfind("q=", 0) == 0) {
            // For "q=BIOS|1|Vendor" a is 6 and b is 8, giving structure "BIOS", index "1" and item
            // "Vendor". The item runs to the end of the argument, so it may itself contain a bar.
            const std::size_t a = r.find('|', 2), b = r.find('|', a + 1);
            if (a == std::string::npos || b == std::string::npos) {
                std::printf("%s=!usage\n", r.c_str());
                continue;
            }
            BSTR structure = Wide(r.substr(2, a - 2));
            BSTR item = Wide(r.substr(b + 1));
            hr = sys->get_SMBIOSstring(structure, static_cast<short>(std::atoi(r.substr(a + 1, b - a - 1).c_str())), item,
                                       &text);
            SysFreeString(structure);
            SysFreeString(item);
        } else if (r == "first.us") {
            // Both strings are built before the clock starts, leaving just the call inside the
            // measured span. The HRESULT is not printed, so a failed call still yields a time.
            BSTR structure = Wide("BIOS"), item = Wide("Vendor");
            LARGE_INTEGER t0, t1;
            QueryPerformanceCounter(&t0);
            hr = sys->get_SMBIOSstring(structure, 1, item, &text);
            QueryPerformanceCounter(&t1);
            SysFreeString(structure);
            SysFreeString(item);
            SysFreeString(text);
            std::printf("first.us=%.0f\n", Microseconds(t0, t1));
            continue;
        } else if (r == "spawn.us") {
            char self[MAX_PATH];
            GetModuleFileNameA(nullptr, self, MAX_PATH);
            // The quotes keep a path with blanks as one argument, so the child sees exactly two
            // arguments and takes the noop exit.
            std::string line = std::string("\"") + self + "\" noop";
            STARTUPINFOA si;
            std::memset(&si, 0, sizeof si);
            si.cb = sizeof si;
            PROCESS_INFORMATION pi;
            LARGE_INTEGER t0, t1;
            QueryPerformanceCounter(&t0);
            if (CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
                // The wait is capped at 20 seconds; a child that hangs shows up as a figure near
                // 20000000.
                WaitForSingleObject(pi.hProcess, 20000);
                QueryPerformanceCounter(&t1);
                CloseHandle(pi.hProcess);
                CloseHandle(pi.hThread);
                std::printf("spawn.us=%.0f\n", Microseconds(t0, t1));
            } else {
                std::printf("spawn.us=!%lu\n", GetLastError());
            }
            continue;
        } else {
            std::printf("%s=!unknown\n", r.c_str());
            continue;
        }
        Print(r, hr, text);
    }
    // The object has to go before CoUninitialize, which may unload the library holding its code.
    sys->Release();
    CoUninitialize();
    return 0;
}
