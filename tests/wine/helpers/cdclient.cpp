// A C++ client of the CDDrive class under Wine, through its interface's own table of members:
// loads the component, opens its consent gate through Enable3 (unless --ask, which leaves the
// gate to its prompt), creates Fennodyne.CDDrive and runs the steps asked for, printing one line
// per call ("name=!0x80004005" for a failed one).
//
//   cdclient.exe <path of Fennodyne.dll> [--ask] <step>...
//
// Steps: enumCD(i); get, which reads the five getters into out values holding sentinels
// (-12345, "untouched") and prints what they hold after the call; walk, which calls enumCD(0),
// enumCD(1), ... until the answer is 0 and prints "drive i=model|revision|type|read|write".
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

constexpr short kSentinel = -12345;

std::string Narrow(BSTR text) {
    if (!text) return "(null)";
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

bool Failed(const char* name, HRESULT hr) {
    if (SUCCEEDED(hr)) return false;
    std::printf("%s=!0x%08lX\n", name, static_cast<unsigned long>(hr));
    return true;
}

void PrintText(const char* name, HRESULT hr, BSTR value) {
    if (!Failed(name, hr)) std::printf("%s=%s\n", name, Narrow(value).c_str());
    SysFreeString(value);
}

void PrintShort(const char* name, HRESULT hr, short value) {
    if (!Failed(name, hr)) std::printf("%s=%d\n", name, value);
}

void Getters(ICDDrive* drive) {
    BSTR text = SysAllocString(L"untouched");
    HRESULT hr = drive->get_CDModel(&text);
    PrintText("CDModel", hr, text);
    text = SysAllocString(L"untouched");
    hr = drive->get_CDRevision(&text);
    PrintText("CDRevision", hr, text);
    short value = kSentinel;
    hr = drive->get_CDType(&value);
    PrintShort("CDType", hr, value);
    value = kSentinel;
    hr = drive->get_MaxReadSpeed(&value);
    PrintShort("MaxReadSpeed", hr, value);
    value = kSentinel;
    hr = drive->get_MaxWriteSpeed(&value);
    PrintShort("MaxWriteSpeed", hr, value);
}

void Walk(ICDDrive* drive) {
    for (short i = 0; i < 32; ++i) {
        short found = kSentinel;
        HRESULT hr = drive->enumCD(i, &found);
        if (Failed("walk", hr) || found != 1) {
            std::printf("walk=%d drives\n", i);
            return;
        }
        BSTR model = nullptr, revision = nullptr;
        short type = kSentinel, read = kSentinel, write = kSentinel;
        drive->get_CDModel(&model);
        drive->get_CDRevision(&revision);
        drive->get_CDType(&type);
        drive->get_MaxReadSpeed(&read);
        drive->get_MaxWriteSpeed(&write);
        std::printf("drive %d=%s|%s|%d|%d|%d\n", i, Narrow(model).c_str(), Narrow(revision).c_str(), type, read, write);
        SysFreeString(model);
        SysFreeString(revision);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cdclient.exe <Fennodyne.dll> [--ask] <step>...\n");
        return 2;
    }
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 3;
    int first = 2;
    if (argc > 2 && std::strcmp(argv[2], "--ask") == 0)
        ++first;
    else
        component.enable3();
    CoInitialize(nullptr);
    ICDDrive* drive = nullptr;
    HRESULT hr = fnd::client::CreateServed(component, CLSID_CDDrive, IID_ICDDrive, "Fennodyne.CDDrive",
                                           reinterpret_cast<void**>(&drive));
    if (FAILED(hr)) return 4;
    for (int i = first; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "get") {
            Getters(drive);
        } else if (step == "walk") {
            Walk(drive);
        } else if (step.rfind("enumCD(", 0) == 0) {
            short found = kSentinel;
            hr = drive->enumCD(static_cast<short>(std::atoi(step.c_str() + 7)), &found);
            PrintShort(step.c_str(), hr, found);
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    drive->Release();
    CoUninitialize();
    return 0;
}
