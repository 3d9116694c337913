// A client of the memory class under Wine: opens the consent gate through the exported
// Enable3, creates Fennodyne.memory and prints the members asked for, one "Name=value" line
// each ("Name=!0x80004005" for a failed call, "Name=(null)" for a null string).
//
//   memclient.exe [--prompt] <path of Fennodyne.dll> <member>...
//
// With --prompt the gate is not opened: the first member shows the component's consent prompt.
// Members: RAM MemSpeed RAMInstalled MemorySlots MaxMemoryModuleSize FreeMemorySlots
// MemoryType MemoryDetail:<name> MemoryDetail.null, and three of the program's own:
// system.ram and system.ram.status (the RAM formula over GlobalMemoryStatusEx and over
// GlobalMemoryStatus, here in the client) and phases (the throughput test's code linked into
// this program, timed with the precision counter at time-critical priority as the component
// does, printing its three phase rates).
//
// The object must come from the module the program loaded: one registered from elsewhere would
// be another build, with a gate of its own.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

#include "Fennodyne_h.h"
#include "memory/mem_speed.h"
#include "wine/component_client.h"

namespace {

std::string Narrow(BSTR text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// Line feeds inside a text are shown as "\n" so that every answer stays on one line.
void PrintText(const std::string& name, HRESULT hr, BSTR value) {
    if (FAILED(hr)) {
        std::printf("%s=!0x%08lX\n", name.c_str(), static_cast<unsigned long>(hr));
    } else if (!value) {
        std::printf("%s=(null)\n", name.c_str());
    } else {
        std::string text;
        for (char c : Narrow(value)) text += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::printf("%s=%s\n", name.c_str(), text.c_str());
    }
    SysFreeString(value);
}

void PrintNumber(const char* name, HRESULT hr, double value, const char* format) {
    if (FAILED(hr)) {
        std::printf("%s=!0x%08lX\n", name, static_cast<unsigned long>(hr));
        return;
    }
    std::printf("%s=", name);
    std::printf(format, value);
    std::printf("\n");
}

double TimeCritical(fnd::TestRoutine routine, void* context) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    QueryPerformanceCounter(&start);
    routine(context);
    QueryPerformanceCounter(&end);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void* PageAligned(void* block) {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<void*>((address + fnd::memory::kPageBytes - 1) &
                                   ~static_cast<std::uintptr_t>(fnd::memory::kPageBytes - 1));
}

void PrintPhases() {
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, fnd::memory::kSpeedBlockBytes);
    HGLOBAL second = GlobalAlloc(GMEM_FIXED, fnd::memory::kSpeedBlockBytes);
    if (!first || !second) {
        std::printf("phases=!alloc\n");
    } else {
        fnd::memory::MemSpeedState state;
        const float result = fnd::memory::RunMemSpeed(state, TimeCritical, PageAligned(first), PageAligned(second));
        std::printf("phases.amount_kb=%d\nphases.read=%.1f\nphases.write=%.1f\nphases.copy=%.1f\nphases.memspeed=%.1f\n",
                    static_cast<int>(state.testAmountKb), state.readRate, state.writeRate, state.copyRate, result);
    }
    if (first) GlobalFree(first);
    if (second) GlobalFree(second);
}

// Loads the module, opens the gate (unless the prompt is to answer for it) and creates the
// object through the COM runtime.
Imemory* CreateMemory(const char* dll, bool prompt) {
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(dll, &component)) return nullptr;
    if (!prompt) component.enable3();
    CoInitialize(nullptr);
    Imemory* memory = nullptr;
    fnd::client::CreateServed(component, CLSID_memory, IID_Imemory, "Fennodyne.memory",
                              reinterpret_cast<void**>(&memory));
    return memory;
}

}  // namespace

int main(int argc, char** argv) {
    const bool prompt = argc > 1 && std::string(argv[1]) == "--prompt";
    if (prompt) --argc, ++argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: memclient [--prompt] <Fennodyne.dll> <member>...\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    Imemory* memory = nullptr;
    for (int i = 2; i < argc && !memory; ++i) {
        const std::string member = argv[i];
        if (member.rfind("system.", 0) != 0 && member != "phases" && !(memory = CreateMemory(argv[1], prompt)))
            return 4;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string member = argv[i];
        BSTR text = nullptr;
        short s = 0;
        float f = 0.0f;
        HRESULT hr = S_OK;
        if (member == "RAM") {
            hr = memory->get_RAM(&s);
            PrintNumber("RAM", hr, s, "%.0f");
        } else if (member == "MemSpeed") {
            hr = memory->get_MemSpeed(&f);
            PrintNumber("MemSpeed", hr, f, "%.3f");
        } else if (member == "RAMInstalled") {
            hr = memory->get_RAMInstalled(&s);
            PrintNumber("RAMInstalled", hr, s, "%.0f");
        } else if (member == "MemorySlots") {
            hr = memory->get_MemorySlots(&s);
            PrintNumber("MemorySlots", hr, s, "%.0f");
        } else if (member == "MaxMemoryModuleSize") {
            hr = memory->get_MaxMemoryModuleSize(&s);
            PrintNumber("MaxMemoryModuleSize", hr, s, "%.0f");
        } else if (member == "FreeMemorySlots") {
            hr = memory->get_FreeMemorySlots(&s);
            PrintNumber("FreeMemorySlots", hr, s, "%.0f");
        } else if (member == "MemoryType") {
            hr = memory->get_MemoryType(&text);
            PrintText("MemoryType", hr, text);
        } else if (member.rfind("MemoryDetail:", 0) == 0) {
            const std::string item = member.substr(13);
            std::wstring wide(item.begin(), item.end());
            BSTR in = SysAllocString(wide.c_str());
            hr = memory->MemoryDetail(in, &text);
            SysFreeString(in);
            PrintText("MemoryDetail." + item, hr, text);
        } else if (member == "MemoryDetail.null") {
            hr = memory->MemoryDetail(nullptr, &text);
            PrintText(member, hr, text);
        } else if (member == "system.ram") {
            MEMORYSTATUSEX status{};
            status.dwLength = sizeof status;
            GlobalMemoryStatusEx(&status);
            const double mb = (static_cast<double>(status.ullTotalPhys) + 1047552.0) / 1048576.0;
            std::printf("system.ram=%ld\n", mb > 32767.0 ? 32767L : static_cast<long>(mb));
        } else if (member == "system.ram.status") {
            MEMORYSTATUS status{};
            status.dwLength = sizeof status;
            GlobalMemoryStatus(&status);
            const double mb = (static_cast<double>(status.dwTotalPhys) + 1047552.0) / 1048576.0;
            std::printf("system.ram.status=%ld\n", static_cast<long>(mb));
        } else if (member == "phases") {
            PrintPhases();
        } else {
            std::printf("%s=!unknown\n", member.c_str());
        }
    }
    if (memory) {
        memory->Release();
        CoUninitialize();
    }
    return 0;
}
