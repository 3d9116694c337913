// A client of the sys class's application inventory under Wine: opens the consent gate through
// the exported Enable3, creates Fennodyne.sys and runs the steps asked for through IDispatch,
// printing one "Name=value" line per read ("Name=!0x80004005" for a failed call).
//
//   appsclient.exe <path of Fennodyne.dll> <step>...
//
// Steps:
//   Name, Name(3)            property get or method call, a number argument as a short
//   Name=7                   property put of a long (printed as "put Name=ok")
//   list                     enumApps(0), (1), ... until it answers 0: one line per program,
//                            "app=" and its eleven details joined by "|"
//   link:<lnk>;<target>      makes the shortcut file <lnk> to <target> (IShellLinkA)
//   ini:<key>;<text>         writes <key> of WIN.INI's [windows] section ("-": removes it)
//   inival:<key>             reads it: "ini=<text>", "ini=-" when it is not there
//   times:<file>             the file's creation, last-access and last-write times in local
//                            time, as "MM/DD/YYYY HH:MM" joined by "|"
//   window:<title>           1 when a top-level window has this title (waits up to 10 s)
// In the texts of the steps "\t" stands for a tab.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

// Only a backslash directly followed by "t" is replaced; any other backslash, including one at the
// very end, is copied as it is. For example, the four characters of a\tb come out as three: a, a
// tab, b.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
            out += '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Passing -1 makes the API count the terminator too, so "sys" gives a length of 4 and a string of
// 3. The second call writes its terminator onto the string's own. Empty text (length 1) and a
// failed conversion (0) both give an empty string.
std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], length);
    return out;
}

// Takes the length from the BSTR itself, so no terminator is counted. A null BSTR has length 0 and
// gives an empty string.
std::string Narrow(BSTR text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// Calls `name` with the arguments given (numbers as shorts, else strings): the result in
// `*out` as text, or the failure.
HRESULT Call(IDispatch* object, const std::string& name, WORD kind, std::vector<VARIANT> args, std::string* out) {
    std::wstring wide = Wide(name);
    // GetIDsOfNames takes non-const name pointers, hence the writable local copy of the name.
    LPOLESTR names[] = {&wide[0]};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // DISPPARAMS expects arguments last first. The callers here pass at most one, so no reversal
    // is done; a second argument would need it.
    DISPPARAMS params = {args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    DISPID put = DISPID_PROPERTYPUT;
    // Automation requires the new value of a property put to be a named argument with the id
    // DISPID_PROPERTYPUT.
    if (kind == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, kind == DISPATCH_PROPERTYPUT ? nullptr : &result,
                        &exception, nullptr);
    for (VARIANT& v : args) VariantClear(&v);
    // The strings in EXCEPINFO belong to the caller and are freed here, after the deferred fill-in
    // has had its chance to set them. An object that reports only wCode leaves scode at 0, which
    // becomes E_FAIL so that the call still counts as failed.
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        hr = exception.scode ? exception.scode : E_FAIL;
    }
    if (FAILED(hr)) return hr;
    // A put leaves `*out` alone. Other results are turned into text in place, so a short 3 becomes
    // "3"; when that conversion fails, `*out` keeps what it had and the call still succeeds.
    if (kind != DISPATCH_PROPERTYPUT) {
        if (result.vt == VT_BSTR) {
            *out = Narrow(result.bstrVal);
        } else if (SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR))) {
            *out = Narrow(result.bstrVal);
        }
    }
    VariantClear(&result);
    return S_OK;
}

VARIANT Short(short value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

void Print(const std::string& name, HRESULT hr, const std::string& value) {
    if (FAILED(hr))
        std::printf("%s=!0x%08lX\n", name.c_str(), static_cast<unsigned long>(hr));
    else
        std::printf("%s=%s\n", name.c_str(), value.c_str());
}

// The first "=" decides before any "(" is looked for: "Name=7" is a put, "Name(3)" a call and
// plain "Name" a get.
void Member(IDispatch* sys, const std::string& step) {
    std::string value;
    const std::size_t equals = step.find('=');
    if (equals != std::string::npos) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = std::atol(step.c_str() + equals + 1);
        Print("put " + step.substr(0, equals), Call(sys, step.substr(0, equals), DISPATCH_PROPERTYPUT, {v}, &value),
              "ok");
        return;
    }
    const std::size_t open = step.find('(');
    if (open == std::string::npos) {
        Print(step, Call(sys, step, DISPATCH_PROPERTYGET, {}, &value), value);
        return;
    }
    // atoi stops at the closing parenthesis, so "(3)" gives 3, and text that is no number gives 0.
    const short argument = static_cast<short>(std::atoi(step.c_str() + open + 1));
    // Both flags are set because the step's text does not tell a method from a property that takes
    // an argument.
    Print(step, Call(sys, step.substr(0, open), DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Short(argument)}, &value),
          value);
}

void List(IDispatch* sys) {
    // The calls depend on each other: enumApps(i) picks the program, enumAppDetails(d) picks one
    // of its details, and AppDetailValue reads it. The results are compared as text, since Call
    // has already converted them.
    for (short i = 0;; ++i) {
        std::string selected;
        HRESULT hr = Call(sys, "enumApps", DISPATCH_METHOD, {Short(i)}, &selected);
        if (FAILED(hr)) return Print("enumApps(" + std::to_string(i) + ")", hr, "");
        if (selected != "1") break;
        std::string row;
        for (short d = 0; d < 11; ++d) {
            std::string ignored, value;
            Call(sys, "enumAppDetails", DISPATCH_METHOD, {Short(d)}, &ignored);
            hr = Call(sys, "AppDetailValue", DISPATCH_PROPERTYGET, {}, &value);
            // A failed read still fills its column, so the row keeps eleven fields. The code is in
            // decimal here, unlike in Print: 0x80004005 shows as "!2147500037".
            if (FAILED(hr)) value = "!" + std::to_string(static_cast<unsigned long>(hr));
            row += (d ? "|" : "") + value;
        }
        std::printf("app=%s\n", row.c_str());
    }
    // Printed only after a normal end of the list; a failed enumApps call returns before it.
    std::printf("apps=listed\n");
}

void MakeLink(const std::string& step) {
    const std::string form = step.substr(5);
    const std::size_t semicolon = form.find(';');
    const std::string link = form.substr(0, semicolon), target = form.substr(semicolon + 1);
    IShellLinkA* shell = nullptr;
    IPersistFile* file = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&shell));
    if (SUCCEEDED(hr)) hr = shell->SetPath(target.c_str());
    if (SUCCEEDED(hr)) hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) hr = file->Save(Wide(link).c_str(), TRUE);
    if (file) file->Release();
    if (shell) shell->Release();
    Print(step, hr, "ok");
}

void WriteIni(const std::string& step) {
    const std::string form = step.substr(4);
    const std::size_t semicolon = form.find(';');
    const std::string key = form.substr(0, semicolon), text = form.substr(semicolon + 1);
    const BOOL ok = WritePrivateProfileStringA("windows", key.c_str(), text == "-" ? nullptr : text.c_str(), "win.ini");
    Print(step, ok ? S_OK : HRESULT_FROM_WIN32(GetLastError()), "ok");
}

void ReadIni(const std::string& step) {
    char text[512];
    // The default "-" marks a missing key. Text beyond 511 characters is cut.
    GetPrivateProfileStringA("windows", step.substr(7).c_str(), "-", text, sizeof text, "win.ini");
    Print("ini", S_OK, text);
}

// Seconds are dropped, and a time that cannot be converted gives an empty field.
// FileTimeToLocalFileTime applies the daylight-saving offset in force now, not the one at the
// file's date.
std::string Local(const FILETIME& utc) {
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute);
    return text;
}

void Times(const std::string& step) {
    const HANDLE file = CreateFileA(step.substr(6).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME creation, access, write;
    if (file == INVALID_HANDLE_VALUE || !GetFileTime(file, &creation, &access, &write)) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        return Print("times", HRESULT_FROM_WIN32(GetLastError()), "");
    }
    CloseHandle(file);
    Print("times", S_OK, Local(creation) + "|" + Local(access) + "|" + Local(write));
}

void Window(const std::string& step) {
    const std::string title = Unescape(step.substr(7));
    bool found = false;
    // Looks before it sleeps, so an existing window is found at once; 100 tries of 100 ms make up
    // the ten seconds.
    for (int i = 0; i < 100 && !found; ++i) {
        // A null class name matches any window class, but the title must match as a whole.
        found = FindWindowA(nullptr, title.c_str()) != nullptr;
        if (!found) Sleep(100);
    }
    Print("window", S_OK, found ? "1" : "0");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: appsclient <Fennodyne.dll> <step>...\n");
        return 2;
    }
    // Unbuffered, so the lines already printed survive if a later step crashes the process.
    setvbuf(stdout, nullptr, _IONBF, 0);
    const std::vector<std::string> steps(argv + 2, argv + argc);
    CoInitialize(nullptr);
    fnd::client::Component component;
    IDispatch* sys = nullptr;
    // Creates the object at the first step that needs it, so steps on files, WIN.INI or windows
    // run without loading the DLL. Later steps share the same object and whatever state it keeps.
    // A failure to load or create ends the program with 4.
    auto object = [&]() -> IDispatch* {
        if (sys) return sys;
        if (!fnd::client::LoadComponent(argv[1], &component)) std::exit(4);
        component.enable3();
        if (FAILED(fnd::client::CreateServed(component, CLSID_sys, IID_IDispatch, "Fennodyne.sys",
                                             reinterpret_cast<void**>(&sys))))
            std::exit(4);
        return sys;
    };
    // Prefixes are tested before the fallback to Member, so an "=" inside the text of an "ini:"
    // step is not taken for a put. A failed step does not stop the run or change the exit code; it
    // shows only in its printed line.
    for (const std::string& step : steps) {
        if (step.rfind("link:", 0) == 0)
            MakeLink(step);
        else if (step.rfind("ini:", 0) == 0)
            WriteIni(step);
        else if (step.rfind("inival:", 0) == 0)
            ReadIni(step);
        else if (step.rfind("times:", 0) == 0)
            Times(step);
        else if (step.rfind("window:", 0) == 0)
            Window(step);
        else if (step == "list")
            List(object());
        else
            Member(object(), step);
    }
    // The object has to be released while COM is still initialized. It is null when no step asked
    // for it.
    if (sys) sys->Release();
    CoUninitialize();
    return 0;
}
