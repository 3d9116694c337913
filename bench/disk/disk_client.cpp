// A client of the disk class under Wine: opens the consent gate through the exported Enable3,
// creates Fennodyne.disk and runs the steps asked for through IDispatch, printing one
// "Name=value" line per read ("Name=!0x80004005" for a failed call) and a "put Name: ok" or
// "call Name: ok" line per write or method call.
//
//   diskclient.exe <path of Fennodyne.dll> <step>...
//
// Steps: Name (property get), Name(3) (property get with a short argument), Name=text
// (property put), Name() (method call), and volatile:subkey;name;value, which writes a value
// (text, or dword:N) under HKEY_LOCAL_MACHINE in volatile keys (the device map is volatile,
// so the registry tools cannot add to it), and strings:first-last, which prints the module's
// string resources first to last one after the other ("strings:first-last=text", line feeds
// as \n).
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

// volatile:subkey;name;value
void WriteVolatile(const std::string& step) {
    const std::string form = step.substr(9);
    const std::size_t first = form.find(';'), second = form.find(';', first + 1);
    if (first == std::string::npos || second == std::string::npos) return PrintFailure(step, E_INVALIDARG);
    const std::string subkey = form.substr(0, first), name = form.substr(first + 1, second - first - 1);
    const std::string text = form.substr(second + 1);
    HKEY key = HKEY_LOCAL_MACHINE;
    std::size_t start = 0;
    LONG status = ERROR_SUCCESS;
    while (status == ERROR_SUCCESS && start <= subkey.size()) {
        const std::size_t end = subkey.find('\\', start);
        const std::string part = subkey.substr(start, end == std::string::npos ? std::string::npos : end - start);
        HKEY child = nullptr;
        status = RegCreateKeyExA(key, part.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &child,
                                 nullptr);
        if (key != HKEY_LOCAL_MACHINE) RegCloseKey(key);
        key = child;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (status != ERROR_SUCCESS) return PrintFailure(step, HRESULT_FROM_WIN32(status));
    if (text.rfind("dword:", 0) == 0) {
        const DWORD value = std::strtoul(text.c_str() + 6, nullptr, 16);
        status = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else {
        status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return PrintFailure(step, HRESULT_FROM_WIN32(status));
    std::printf("volatile %s: ok\n", name.c_str());
}

// strings:first-last
void PrintStrings(HMODULE module, const std::string& step) {
    const unsigned long first = std::strtoul(step.c_str() + 8, nullptr, 10);
    const std::size_t dash = step.find('-');
    const unsigned long last = dash == std::string::npos ? first : std::strtoul(step.c_str() + dash + 1, nullptr, 10);
    std::string text;
    for (unsigned long id = first; id <= last; ++id) {
        char buffer[4096];
        if (LoadStringA(module, id, buffer, sizeof buffer) > 0) text += buffer;
    }
    std::string shown;
    for (char c : text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::printf("%s=%s\n", step.c_str(), shown.c_str());
}

// Runs one step against the object.
void Step(HMODULE module, IDispatch* object, const std::string& step) {
    if (step.rfind("volatile:", 0) == 0) return WriteVolatile(step);
    if (step.rfind("strings:", 0) == 0) return PrintStrings(module, step);
    std::string name = step, argument;
    WORD kind = DISPATCH_PROPERTYGET;
    bool hasArgument = false;
    const std::size_t equals = step.find('=');
    const std::size_t paren = step.find('(');
    if (equals != std::string::npos) {
        name = step.substr(0, equals);
        argument = step.substr(equals + 1);
        kind = DISPATCH_PROPERTYPUT;
    } else if (paren != std::string::npos && step.back() == ')') {
        name = step.substr(0, paren);
        argument = step.substr(paren + 1, step.size() - paren - 2);
        if (argument.empty())
            kind = DISPATCH_METHOD;
        else
            hasArgument = true;
    }
    std::wstring wideName = Wide(name);
    LPOLESTR names[] = {&wideName[0]};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return PrintFailure(step, hr);

    VARIANT arg;
    VariantInit(&arg);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {nullptr, nullptr, 0, 0};
    if (kind == DISPATCH_PROPERTYPUT) {
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocString(Wide(argument).c_str());
        params = {&arg, &putId, 1, 1};
    } else if (hasArgument) {
        arg.vt = VT_I2;
        arg.iVal = static_cast<SHORT>(std::atoi(argument.c_str()));
        params = {&arg, nullptr, 1, 0};
    }
    VARIANT result;
    VariantInit(&result);
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &result, nullptr, nullptr);
    VariantClear(&arg);
    if (FAILED(hr)) return PrintFailure(step, hr);
    if (kind != DISPATCH_PROPERTYGET) {
        std::printf("%s %s: ok\n", kind == DISPATCH_PROPERTYPUT ? "put" : "call", name.c_str());
        return;
    }
    fnd::client::PrintResult(step, result);
    VariantClear(&result);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: diskclient <Fennodyne.dll> <step>...\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 4;
    component.enable3();
    CoInitialize(nullptr);
    IDispatch* disk = nullptr;
    if (FAILED(fnd::client::CreateServed(component, CLSID_disk, IID_IDispatch, "Fennodyne.disk",
                                         reinterpret_cast<void**>(&disk))))
        return 4;
    for (int i = 2; i < argc; ++i) Step(component.module, disk, argv[i]);
    disk->Release();
    CoUninitialize();
    return 0;
}
