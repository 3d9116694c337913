// A client of the sys class's configuration probes and browser settings under Wine: opens the
// consent gate through the exported Enable3, creates Fennodyne.sys and runs the steps asked
// for through IDispatch, printing one "Name=value" line per read ("Name=!0x80004005" for a
// failed call, with the member's own result).
//
//   probesclient.exe <path of Fennodyne.dll> <step>...
//
// Steps:
//   Name, Name(3), Name(a|1|b)       property get, with arguments: numbers as shorts, other
//                                    texts as strings
//   set:ROOT\key;name;dword:N        write a value (also sz:text, or "delete" to remove it),
//                                    noting what was there before in the journal file
//   restore                          put back everything the journal holds, newest first, and
//                                    remove the keys the writes created
//   ref:fonts                        the number of font families EnumFontFamiliesA reports
//                                    for the screen in this process
//   ref:ip                           the first address gethostbyname(gethostname()) gives here
//                                    (the resolver only: nothing is sent)
//   ref:sysdir                       GetSystemDirectoryA
// The journal is the file named by FND_PROBES_JOURNAL. With --refuse as the first step the
// consent gate is not opened: a thread of the client answers every consent prompt with Cancel
// and the count of prompts answered is printed last ("prompts=N").
#include <winsock.h>
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

// Passing -1 makes the length include the terminator: "abc" reports 4 and the string is sized 3.
// The second call then writes its NUL onto the string's own terminator. Empty text reports 1 and
// skips that call.
std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], length);
    return out;
}

// The length comes from the BSTR itself, so embedded NULs are kept. A null or empty BSTR has
// length 0 and gives an empty string.
std::string Narrow(BSTR text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

void PrintFailure(const std::string& name, HRESULT hr) {
    std::printf("%s=!0x%08lX\n", name.c_str(), static_cast<unsigned long>(hr));
}

// --- registry writes with a journal -------------------------------------------------------

bool SplitRoot(const std::string& path, HKEY* root, std::string* subkey) {
    // HKCU\Software\X splits into HKCU and Software\X. Without a backslash the whole text is the
    // root name and the subkey is empty.
    const std::size_t slash = path.find('\\');
    const std::string name = path.substr(0, slash);
    *subkey = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    // The match is case-sensitive. Each accepted name has four letters, and SetValue relies on
    // that when it cuts the root name out of the path.
    if (name == "HKLM") *root = HKEY_LOCAL_MACHINE;
    else if (name == "HKCU") *root = HKEY_CURRENT_USER;
    else if (name == "HKCR") *root = HKEY_CLASSES_ROOT;
    else if (name == "HKCC") *root = HKEY_CURRENT_CONFIG;
    else return false;
    return true;
}

// Two digits a byte, so 1f 00 becomes "1f00". Empty data becomes "-" because an empty last field
// would vanish when Restore splits the line at tabs, leaving it one field short.
std::string Hex(const std::vector<BYTE>& data) {
    std::string text;
    char two[3];
    for (BYTE b : data) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text.empty() ? "-" : text;
}

// Reverses Hex, including "-" for no data. Digits are taken in pairs, and a single one left over
// is ignored.
std::vector<BYTE> Unhex(const std::string& text) {
    std::vector<BYTE> data;
    if (text == "-") return data;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) data.push_back(static_cast<BYTE>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return data;
}

// Empty when the variable is not set; SetValue refuses to write in that case, since the change
// could not be undone.
std::string JournalPath() {
    const char* path = std::getenv("FND_PROBES_JOURNAL");
    return path ? path : "";
}

// Journal lines: "key<TAB>path" for a key the writes created, "value<TAB>path<TAB>name<TAB>
// type<TAB>hex" for a value as it was (type "none" when it was missing).
void Journal(const std::string& line) {
    // Opened for appending and closed again for each line, so a note is written out before the
    // step goes on, and notes of earlier runs stay in place.
    std::ofstream out(JournalPath(), std::ios::app);
    out << line << "\n";
}

// Opens `subkey` of `root`, creating each missing part and noting it in the journal.
LONG OpenCreating(HKEY root, const std::string& rootName, const std::string& subkey, HKEY* key) {
    HKEY current = root;
    std::string done = rootName;
    std::size_t start = 0;
    LONG status = ERROR_SUCCESS;
    // Walks the path one part at a time: for A\B it opens or creates A, then B inside it. Creating
    // the full path in one call would make missing parents without reporting which ones were new.
    while (start <= subkey.size()) {
        const std::size_t end = subkey.find('\\', start);
        const std::string part = subkey.substr(start, end == std::string::npos ? std::string::npos : end - start);
        HKEY child = nullptr;
        DWORD disposition = 0;
        status = RegCreateKeyExA(current, part.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disposition);
        // The parent handle is closed before the status is tested, so a failure leaks nothing. The
        // predefined root was not opened here and is left alone.
        if (current != root) RegCloseKey(current);
        if (status != ERROR_SUCCESS) return status;
        done += "\\" + part;
        // Only keys that did not exist are noted, parents before children. Restore reads backwards
        // and so deletes the children first.
        if (disposition == REG_CREATED_NEW_KEY) Journal("key\t" + done);
        current = child;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    *key = current;
    // On success the caller owns the handle of the last part and must close it.
    return status;
}

void SetValue(const std::string& step) {
    const std::string form = step.substr(4);
    const std::size_t first = form.find(';'), second = form.find(';', first + 1);
    if (first == std::string::npos || second == std::string::npos || JournalPath().empty())
        return PrintFailure(step, E_INVALIDARG);
    const std::string path = form.substr(0, first), name = form.substr(first + 1, second - first - 1);
    const std::string data = form.substr(second + 1);
    HKEY root = nullptr;
    std::string subkey;
    if (!SplitRoot(path, &root, &subkey)) return PrintFailure(step, E_INVALIDARG);
    HKEY key = nullptr;
    LONG status = OpenCreating(root, path.substr(0, 4), subkey, &key);
    if (status != ERROR_SUCCESS) return PrintFailure(step, HRESULT_FROM_WIN32(status));
    DWORD type = 0, size = 0;
    std::vector<BYTE> old;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        old.resize(size);
        RegQueryValueExA(key, name.c_str(), nullptr, &type, old.data(), &size);
        old.resize(size);
        Journal("value\t" + path + "\t" + name + "\t" + std::to_string(type) + "\t" + Hex(old));
    } else {
        Journal("value\t" + path + "\t" + name + "\tnone\t-");
    }
    if (data == "delete") {
        status = RegDeleteValueA(key, name.c_str());
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    } else if (data.rfind("dword:", 0) == 0) {
        const DWORD value = std::strtoul(data.c_str() + 6, nullptr, 16);
        status = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else if (data.rfind("sz:", 0) == 0) {
        const std::string text = data.substr(3);
        status = RegSetValueExA(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    } else {
        status = ERROR_INVALID_PARAMETER;
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return PrintFailure(step, HRESULT_FROM_WIN32(status));
    std::printf("set %s: ok\n", name.c_str());
}

void Restore() {
    std::ifstream in(JournalPath());
    std::vector<std::string> lines;
    // A missing journal reads as no lines, so a restore with nothing to undo ends with "restore:
    // ok".
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    int problems = 0;
    // Newest first matters when one value was set twice. If it was 1 and became 2, then 3, the
    // journal holds 1, 2; going backwards writes 2, then 1, and ends at the original.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::vector<std::string> f;
        std::stringstream fields(*it);
        for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
        HKEY root = nullptr;
        std::string subkey;
        // A damaged line is counted and skipped, so the remaining lines are still restored.
        if (f.size() < 2 || !SplitRoot(f[1], &root, &subkey)) {
            ++problems;
            continue;
        }
        if (f[0] == "key") {
            // RegDeleteKeyA refuses a key that still has subkeys, which is why the children noted
            // later have to go first.
            if (RegDeleteKeyA(root, subkey.c_str()) != ERROR_SUCCESS) ++problems;
            continue;
        }
        if (f.size() < 5) {
            ++problems;
            continue;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
            ++problems;
            continue;
        }
        const char* name = f[2].empty() ? nullptr : f[2].c_str();
        if (f[3] == "none") {
            // The result is not counted, because the value may be gone already, for instance after
            // a delete step on a missing value.
            RegDeleteValueA(key, name);
        } else {
            const std::vector<BYTE> data = Unhex(f[4]);
            // The type is the decimal number SetValue noted, and the bytes go back raw, so types
            // that the set step can't write itself are restored as well.
            if (RegSetValueExA(key, name, 0, std::strtoul(f[3].c_str(), nullptr, 10), data.data(),
                               static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
                ++problems;
        }
        RegCloseKey(key);
    }
    if (problems == 0) {
        // The journal is removed only when every line went back; otherwise it stays on disk with
        // the original values.
        std::remove(JournalPath().c_str());
        std::printf("restore: ok\n");
    } else {
        std::printf("restore=!%d\n", problems);
    }
}

// --- what this process sees itself ------------------------------------------------------------

int CALLBACK CountFamily(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count) {
    // The last parameter carries the address of the counter in Reference.
    ++*reinterpret_cast<int*>(count);
    // A nonzero result keeps the enumeration going; 0 would end it at the first family.
    return 1;
}

void Reference(const std::string& step) {
    if (step == "ref:fonts") {
        HDC dc = GetDC(nullptr);
        int count = 0;
        if (dc) {
            // A null family name makes GDI report one font for each family, so the number of
            // callbacks is the number of families.
            EnumFontFamiliesA(dc, nullptr, reinterpret_cast<FONTENUMPROCA>(CountFamily), reinterpret_cast<LPARAM>(&count));
            ReleaseDC(nullptr, dc);
        }
        std::printf("%s=%d\n", step.c_str(), count);
    } else if (step == "ref:ip") {
        std::string dotted;
        WSADATA data;
        // Requests Winsock 1.1, the interface winsock.h declares. WSACleanup runs only after a
        // successful startup.
        if (WSAStartup(0x0101, &data) == 0) {
            char name[256] = {};
            if (gethostname(name, sizeof name) == 0) {
                const hostent* host = gethostbyname(name);
                if (host && host->h_addr_list && host->h_addr_list[0]) {
                    in_addr address;
                    std::memcpy(&address, host->h_addr_list[0], 4);
                    // inet_ntoa returns a buffer owned by Winsock, so the text is copied into the
                    // string before WSACleanup.
                    dotted = inet_ntoa(address);
                }
            }
            WSACleanup();
        }
        // A failure at any stage leaves the text empty and prints "ref:ip=" with nothing after it.
        std::printf("%s=%s\n", step.c_str(), dotted.c_str());
    } else if (step == "ref:sysdir") {
        char folder[MAX_PATH] = {};
        GetSystemDirectoryA(folder, sizeof folder);
        std::printf("%s=%s\n", step.c_str(), folder);
    } else {
        PrintFailure(step, E_INVALIDARG);
    }
}

// --- members ------------------------------------------------------------------------------

void Get(IDispatch* object, const std::string& step) {
    // Resolves the name to a DISPID, packs the arguments, reads the property through Invoke and
    // prints the result as text. Output lines carry the step as typed, arguments included.
    std::string name = step;
    std::vector<std::string> arguments;
    const std::size_t paren = step.find('(');
    if (paren != std::string::npos && step.back() == ')') {
        name = step.substr(0, paren);
        // The length leaves out both brackets: Name(3) has 7 characters with the bracket at index
        // 4, so 7 - 4 - 2 keeps the single character 3.
        std::stringstream list(step.substr(paren + 1, step.size() - paren - 2));
        for (std::string a; std::getline(list, a, '|');) arguments.push_back(a);
    }
    std::wstring wideName = Wide(name);
    // GetIDsOfNames takes non-const strings, so it gets a pointer into a writable copy that
    // outlives the call.
    LPOLESTR names[] = {&wideName[0]};
    DISPID id = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return PrintFailure(step, hr);
    // Arguments go last first; a number is a short, anything else a string.
    std::vector<VARIANT> args(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // For a|1|b this puts a in args[2], 1 in args[1] and b in args[0].
        VARIANT& v = args[arguments.size() - 1 - i];
        VariantInit(&v);
        const std::string& a = arguments[i];
        char* end = nullptr;
        const long number = std::strtol(a.c_str(), &end, 10);
        // The number must use up the whole text: 12 is passed as a short, while 12x and an empty
        // argument stay strings.
        if (!a.empty() && *end == '\0') {
            v.vt = VT_I2;
            v.iVal = static_cast<SHORT>(number);
        } else {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(Wide(a).c_str());
        }
    }
    DISPPARAMS params = {args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result, &exception, nullptr);
    // The arguments still belong to the caller after Invoke; clearing them frees the strings
    // allocated above.
    for (VARIANT& v : args) VariantClear(&v);
    // A member's own failure comes back as an exception carrying its result.
    if (hr == DISP_E_EXCEPTION) {
        // An object may put off filling in the exception until asked, so this has to run before
        // the strings and scode are read.
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        // Without a failing scode, hr stays DISP_E_EXCEPTION and the step is still printed as a
        // failure.
        if (FAILED(exception.scode)) hr = exception.scode;
    }
    if (FAILED(hr)) return PrintFailure(step, hr);
    VARIANT text;
    VariantInit(&text);
    // Converting to a string lets numbers and texts share one output form. A type that can't be
    // converted prints its variant type number instead.
    if (SUCCEEDED(VariantChangeType(&text, &result, 0, VT_BSTR)))
        std::printf("%s=%s\n", step.c_str(), Narrow(text.bstrVal).c_str());
    else
        std::printf("%s=?vt%d\n", step.c_str(), result.vt);
    VariantClear(&text);
    VariantClear(&result);
}

// Presses Cancel on every consent prompt of this process until told to stop.
volatile LONG stopRefusing = 0;
// Raised by the refusing thread and read by main after it has waited for that thread.
volatile LONG promptsRefused = 0;
DWORD WINAPI RefusePrompts(LPVOID) {
    while (!stopRefusing) {
        HWND box = FindWindowA("#32770", "Fennodyne Utility");
        // The dialog window exists before it is shown, so an invisible one is left for a later
        // pass.
        if (box && IsWindowVisible(box)) {
            // Posted rather than sent, so this thread doesn't block inside the prompt's own
            // message handling.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            while (IsWindow(box) && !stopRefusing) Sleep(5);
            // Counted after the wait for the window to close, which keeps one prompt from being
            // answered and counted again on the next pass.
            InterlockedIncrement(&promptsRefused);
        }
        Sleep(5);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: probesclient <Fennodyne.dll> <step>...\n");
        return 2;
    }
    // Without buffering, lines already printed survive if a later step brings the process down.
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<std::string> steps(argv + 2, argv + argc);
    const bool refuse = !steps.empty() && steps.front() == "--refuse";
    if (refuse) steps.erase(steps.begin());
    // Steps that only touch the registry or ask the system need no component, so a restore works
    // even when the DLL can't be loaded.
    bool needsObject = false;
    for (const std::string& s : steps)
        if (s.rfind("set:", 0) != 0 && s != "restore" && s.rfind("ref:", 0) != 0) needsObject = true;
    fnd::client::Component component;
    IDispatch* sys = nullptr;
    if (needsObject) {
        if (!fnd::client::LoadComponent(argv[1], &component)) return 4;
        // With --refuse the gate stays closed, so that the members raise the prompts the refusing
        // thread is there to answer.
        if (!refuse) component.enable3();
        CoInitialize(nullptr);
        if (FAILED(fnd::client::CreateServed(component, CLSID_sys, IID_IDispatch, "Fennodyne.sys",
                                             reinterpret_cast<void**>(&sys))))
            return 4;
    }
    // A step that raises a prompt holds the main thread until it is answered, so the answers must
    // come from a second thread.
    HANDLE refuser = refuse ? CreateThread(nullptr, 0, RefusePrompts, nullptr, 0, nullptr) : nullptr;
    // Steps run in the order given. A failed one prints its line and the next still runs.
    for (const std::string& step : steps) {
        if (step.rfind("set:", 0) == 0)
            SetValue(step);
        else if (step == "restore")
            Restore();
        else if (step.rfind("ref:", 0) == 0)
            Reference(step);
        else
            Get(sys, step);
    }
    if (refuser) {
        // The flag ends both the search loop and the wait for a closing window. Main waits up to
        // five seconds before it reads the count.
        stopRefusing = 1;
        WaitForSingleObject(refuser, 5000);
        CloseHandle(refuser);
        std::printf("prompts=%ld\n", static_cast<long>(promptsRefused));
    }
    // The object exists only if COM was initialized above, and it must be released before COM
    // shuts down.
    if (sys) {
        sys->Release();
        CoUninitialize();
    }
    // The exit code is 0 even if steps failed; callers have to look for "=!" in the output.
    return 0;
}
