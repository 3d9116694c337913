// A client of the sys class's Windows version and file members under Wine: opens the consent
// gate through the exported Enable3, creates Fennodyne.sys and runs the steps asked for through
// IDispatch, one line each.
//
//   versionclient.exe <path of Fennodyne.dll> <step>...
//
// Steps:
//   Name              property get                        -> Name=value
//   Name(arg)         get or method call with an argument -> Name(arg)=value
//   Name=value        property put                        -> put Name: ok
//   Name(arg)=value   indexed property put                -> put Name(arg): ok
// An argument is a short when it is a number, <null> for a null BSTR, else a BSTR (quotes
// around it are dropped). Dates and floating-point values print with six decimals; a failed
// call prints Name=!0xHRESULT.
//   os                GetVersionExA with the extended record, as this process sees it:
//                     os.major= os.minor= os.build= os.platform= os.csd= os.spmajor=
//                     os.spminor= os.suite= os.product=
//   rtl               RtlGetVersion, as the system is: rtl.major= rtl.minor= rtl.build=
//                     rtl.product=
//   native            the machine's architecture: native.wow64process2= (IsWow64Process2's
//                     native machine, or "-" without it) native.arch= (GetNativeSystemInfo)
//   local:<seconds>   seconds since 1970 as this process's local time:
//                     local:<seconds>=YYYY-MM-DD hh:mm:ss
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

using fnd::client::Narrow;
using fnd::client::PrintFailure;
using fnd::client::Wide;

void PrintVersion() {
    OSVERSIONINFOEXA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v))) {
        std::printf("os=!%lu\n", GetLastError());
        return;
    }
    std::printf("os.major=%lu\nos.minor=%lu\nos.build=%lu\nos.platform=%lu\nos.csd=%s\n", v.dwMajorVersion,
                v.dwMinorVersion, v.dwBuildNumber, v.dwPlatformId, v.szCSDVersion);
    std::printf("os.spmajor=%u\nos.spminor=%u\nos.suite=%u\nos.product=%u\n", v.wServicePackMajor,
                v.wServicePackMinor, v.wSuiteMask, v.wProductType);
}

void PrintTrueVersion() {
    using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    const auto proc = reinterpret_cast<RtlGetVersionProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!proc || proc(&v) != 0) {
        std::printf("rtl=!\n");
        return;
    }
    std::printf("rtl.major=%lu\nrtl.minor=%lu\nrtl.build=%lu\nrtl.product=%u\n", v.dwMajorVersion, v.dwMinorVersion,
                v.dwBuildNumber, v.wProductType);
}

void PrintNative() {
    using IsWow64Process2Proc = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    using GetNativeSystemInfoProc = void(WINAPI*)(SYSTEM_INFO*);
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    const auto wow = reinterpret_cast<IsWow64Process2Proc>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "IsWow64Process2")));
    USHORT process = 0, native = 0;
    if (wow && wow(GetCurrentProcess(), &process, &native))
        std::printf("native.wow64process2=0x%04X\n", native);
    else
        std::printf("native.wow64process2=-\n");
    const auto info = reinterpret_cast<GetNativeSystemInfoProc>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "GetNativeSystemInfo")));
    SYSTEM_INFO si{};
    if (info) info(&si);
    std::printf("native.arch=%u\n", info ? si.wProcessorArchitecture : 0xFFFFu);
}

void PrintLocal(const std::string& step) {
    const unsigned long long seconds = std::strtoull(step.c_str() + 6, nullptr, 10);
    const unsigned long long ticks = (seconds + 11644473600ull) * 10000000ull;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, local{};
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) {
        std::printf("%s=!%lu\n", step.c_str(), GetLastError());
        return;
    }
    std::printf("%s=%04u-%02u-%02u %02u:%02u:%02u\n", step.c_str(), t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
}

void SetArgument(const std::string& text, VARIANT* arg) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == 0) {
        arg->vt = VT_I2;
        arg->iVal = static_cast<SHORT>(number);
    } else if (text == "<null>") {
        arg->vt = VT_BSTR;
        arg->bstrVal = nullptr;
    } else {
        std::string unquoted = text;
        if (unquoted.size() >= 2 && unquoted.front() == '"' && unquoted.back() == '"')
            unquoted = unquoted.substr(1, unquoted.size() - 2);
        arg->vt = VT_BSTR;
        arg->bstrVal = SysAllocString(Wide(unquoted).c_str());
    }
}

void Step(IDispatch* object, const std::string& step) {
    if (step == "os") return PrintVersion();
    if (step == "rtl") return PrintTrueVersion();
    if (step == "native") return PrintNative();
    if (step.rfind("local:", 0) == 0) return PrintLocal(step);
    std::string head = step, value;
    bool put = false;
    const std::size_t paren = step.find('(');
    const std::size_t close = paren == std::string::npos ? std::string::npos : step.find(')', paren);
    const std::size_t equals = step.find('=', close == std::string::npos ? 0 : close);
    if (equals != std::string::npos) {
        head = step.substr(0, equals);
        value = step.substr(equals + 1);
        put = true;
    }
    std::string name = head, argument;
    bool hasArgument = false;
    if (paren != std::string::npos && paren < head.size() && head.back() == ')') {
        name = head.substr(0, paren);
        argument = head.substr(paren + 1, head.size() - paren - 2);
        hasArgument = true;
    }
    std::wstring wideName = Wide(name);
    LPOLESTR names[] = {&wideName[0]};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return PrintFailure(step, hr);

    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {nullptr, nullptr, 0, 0};
    WORD kind = DISPATCH_PROPERTYGET;
    if (put) {
        // The value is the last argument, which comes first in the array.
        args[0].vt = VT_BSTR;
        args[0].bstrVal = SysAllocString(Wide(value).c_str());
        if (hasArgument) SetArgument(argument, &args[1]);
        params = {args, &putId, static_cast<UINT>(hasArgument ? 2 : 1), 1};
        kind = DISPATCH_PROPERTYPUT;
    } else if (hasArgument) {
        if (!argument.empty()) {
            SetArgument(argument, &args[0]);
            params = {args, nullptr, 1, 0};
        }
        kind = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    }
    VARIANT result;
    VariantInit(&result);
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &result, nullptr, nullptr);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    if (FAILED(hr)) return PrintFailure(step, hr);
    if (put) {
        std::printf("put %s: ok\n", head.c_str());
        return;
    }
    fnd::client::PrintResult(step, result);
    VariantClear(&result);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: versionclient <Fennodyne.dll> <step>...\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 4;
    component.enable3();
    CoInitialize(nullptr);
    IDispatch* sys = nullptr;
    if (FAILED(fnd::client::CreateServed(component, CLSID_sys, IID_IDispatch, "Fennodyne.sys",
                                         reinterpret_cast<void**>(&sys))))
        return 4;
    for (int i = 2; i < argc; ++i) Step(sys, argv[i]);
    sys->Release();
    CoUninitialize();
    return 0;
}
