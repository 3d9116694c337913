// A client of the cpu class under Wine: opens the consent gate through the exported Enable3,
// creates Fennodyne.cpu and prints the members asked for, one "Name=value" line each.
//
//   cpuclient.exe <path of Fennodyne.dll> <member>...
//
// Members: CPUDesc CPUID nCPUs ClockFrequency IntSpeed BadTsc CpuLoad L1Cache L2Cache
// ExternalClock TestClockFrequency TestTime CpuInfo:<item>, and two of the program's own:
// system.processors (GetSystemInfo here), IntSpeed.plain (the same Dhrystone code linked
// into this program and scored the same way, timed with the precision counter) and
// divide.cycles (the component's divide loop timed with the time-stamp counter: processor
// cycles per division on this processor).
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Fennodyne_h.h"
#include "cpu/dhrystone.h"
#include "platform/win32/win32_cpu_areas.h"
#include "wine/component_client.h"

namespace {

// Converts in two calls, the first only measuring the length. SysStringLen is passed instead of
// -1, so no terminator is counted into the string and embedded nulls survive. A null or empty BSTR
// gives an empty string.
std::string Narrow(BSTR text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// Takes ownership of value and frees it on both paths, so a caller must not use or free the BSTR
// afterwards. A null is fine here, as SysFreeString ignores it.
void PrintText(const char* name, HRESULT hr, BSTR value) {
    if (FAILED(hr))
        std::printf("%s=!0x%08lX\n", name, static_cast<unsigned long>(hr));
    else
        std::printf("%s=%s\n", name, Narrow(value).c_str());
    SysFreeString(value);
}

// The format must match T after the default argument promotions, since printf cannot check it: a
// short travels as int and takes %d, and a float would travel as double.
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

// Every timed run starts as the component's does (ProbeKit::Time): a peek at the message
// queue, the rest of the time slice given up, the thread raised to time-critical priority for
// the run and lowered after it. So the two sides differ in where their copy of the code is,
// not in how it is timed.
double PlainIntSpeed() {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double total = 0.0;
    int runs = 0;
    do {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(0);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        QueryPerformanceCounter(&start);
        fnd::cpu::DhrystoneRun(nullptr);
        QueryPerformanceCounter(&end);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        total += static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
        ++runs;
    } while (runs < 10 && total / runs < 1.0);
    return 2000.0 / (total / runs);
}

// The best of five timings of 12000 passes, in time-stamp counts per division.
double DivideCycles() {
    fnd::platform::Processor& processor = fnd::platform::Win32Processor();
    const std::uint32_t passes = 12000;
    // Larger than any real timing, so the first run always replaces it.
    double best = 1e300;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    for (int run = 0; run < 5; ++run) {
        // CPUID is a serializing instruction: earlier work completes before the starting count is
        // read, instead of leaking into the timed span.
        processor.Cpuid(0);
        const std::uint64_t start = processor.ReadTimeStampCounter();
        processor.DivideLoop(passes);
        const std::uint64_t end = processor.ReadTimeStampCounter();
        // The divisor is the number of divisions, 14 in each pass: 12000 passes make 168000, so a
        // difference of 1680000 counts gives 10.0. The minimum is kept because interruptions can
        // only lengthen a run.
        const double cycles = static_cast<double>(end - start) / (passes * 14.0);
        if (cycles < best) best = cycles;
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    return best;
}

}  // namespace

// Exit codes tell the stages apart: 2 for usage, 3 when the module does not load, 4 when the
// object cannot be created. A member that fails or is unknown only prints its "!" line, and the
// exit code stays 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cpuclient <Fennodyne.dll> <member>...\n");
        return 2;
    }
    // Unbuffered, so the lines already printed are not lost if a later member hangs or crashes.
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 3;
    // Must come before the first member is read, or the component would show its consent prompt.
    component.enable3();
    CoInitialize(nullptr);
    Icpu* cpu = nullptr;
    HRESULT hr = fnd::client::CreateServed(component, CLSID_cpu, IID_Icpu, "Fennodyne.cpu", reinterpret_cast<void**>(&cpu));
    if (FAILED(hr)) return 4;
    for (int i = 2; i < argc; ++i) {
        const std::string member = argv[i];
        // Fresh for every member, so a failed call cannot show or free a value left by the one
        // before.
        BSTR text = nullptr;
        short s = 0;
        LONG l = 0;
        float f = 0.0f;
        double d = 0.0;
        if (member == "CPUDesc") {
            hr = cpu->get_CPUDesc(&text);
            PrintText("CPUDesc", hr, text);
        } else if (member == "CPUID") {
            hr = cpu->get_CPUID(&text);
            PrintText("CPUID", hr, text);
        } else if (member.rfind("CpuInfo:", 0) == 0) {
            // Skips the 8 characters of "CpuInfo:", so "CpuInfo:L1Cache" asks for "L1Cache" and
            // prints as "CpuInfo.L1Cache".
            const std::string item = member.substr(8);
            std::wstring wide(item.begin(), item.end());
            BSTR in = SysAllocString(wide.c_str());
            hr = cpu->CpuInfo(in, &text);
            // The input string still belongs to the caller under COM rules and is freed here,
            // while PrintText frees the returned one.
            SysFreeString(in);
            PrintText(("CpuInfo." + item).c_str(), hr, text);
        } else if (member == "nCPUs") {
            hr = cpu->get_nCPUs(&s);
            PrintNumber("nCPUs", hr, s, "%d");
        } else if (member == "ClockFrequency") {
            hr = cpu->get_ClockFrequency(&s);
            PrintNumber("ClockFrequency", hr, s, "%d");
        } else if (member == "TestClockFrequency") {
            hr = cpu->get_TestClockFrequency(&s);
            PrintNumber("TestClockFrequency", hr, s, "%d");
        } else if (member == "ExternalClock") {
            hr = cpu->get_ExternalClock(&s);
            PrintNumber("ExternalClock", hr, s, "%d");
        } else if (member == "CpuLoad") {
            hr = cpu->get_CpuLoad(&s);
            PrintNumber("CpuLoad", hr, s, "%d");
        } else if (member == "L1Cache") {
            hr = cpu->get_L1Cache(&s);
            PrintNumber("L1Cache", hr, s, "%d");
        } else if (member == "L2Cache") {
            hr = cpu->get_L2Cache(&s);
            PrintNumber("L2Cache", hr, s, "%d");
        } else if (member == "BadTsc") {
            hr = cpu->get_BadTsc(&l);
            PrintNumber("BadTsc", hr, static_cast<long>(l), "%ld");
        } else if (member == "IntSpeed") {
            hr = cpu->get_IntSpeed(&f);
            PrintNumber("IntSpeed", hr, static_cast<double>(f), "%.3f");
        } else if (member == "TestTime") {
            hr = cpu->get_TestTime(&d);
            PrintNumber("TestTime", hr, d, "%.6f");
        } else if (member == "system.processors") {
            // Asks Windows directly, giving a figure to hold against the component's nCPUs.
            SYSTEM_INFO info{};
            GetSystemInfo(&info);
            std::printf("system.processors=%lu\n", static_cast<unsigned long>(info.dwNumberOfProcessors));
        } else if (member == "divide.cycles") {
            std::printf("divide.cycles=%.2f\n", DivideCycles());
        } else if (member == "IntSpeed.plain") {
            std::printf("IntSpeed.plain=%.3f\n", PlainIntSpeed());
        } else {
            std::printf("%s=!unknown\n", member.c_str());
        }
    }
    // The interface has to be released while COM is still initialized on this thread.
    cpu->Release();
    CoUninitialize();
    return 0;
}
