// comclient registered / unregistered: the registry content of the eight classes, read back
// key by key, and the type library registration.
#include "comclient.h"

namespace client {
namespace {

// Result of reading one string value: found, and the text.
struct Value {
    // Holds the error of the step that stopped ReadValue, the open or the query. Use type and text
    // only when it is ERROR_SUCCESS.
    LONG status = ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    std::string text;
};

// Any failure to open the key for reading counts as absent, not just a missing key.
bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// A null name reads the key's default value. On failure the text stays empty and status says why.
Value ReadValue(const std::string& path, const char* name) {
    Value v;
    HKEY key = nullptr;
    v.status = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
    if (v.status != ERROR_SUCCESS) return v;
    char buffer[1024] = {};
    // One byte is held back, so the zero-filled buffer still ends in a NUL when the stored data
    // has none. Data over 1023 bytes makes the query fail with ERROR_MORE_DATA.
    DWORD size = sizeof buffer - 1;
    v.status = RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (v.status == ERROR_SUCCESS) v.text = buffer;
    return v;
}

// A string value: the key exists, the value is REG_SZ and equal (case-insensitively when asked).
void ExpectString(const std::string& name, const std::string& path, const char* value, const std::string& want,
                  bool anyCase = false) {
    Value v = ReadValue(path, value);
    bool same = anyCase ? lstrcmpiA(v.text.c_str(), want.c_str()) == 0 : v.text == want;
    std::string where = "HKCR\\" + path + (value ? std::string(" value ") + value : std::string(" default"));
    if (v.status != ERROR_SUCCESS) {
        // A failed read reports its error code here, so it can't be mistaken for a value that
        // exists but is empty.
        Report(name, false, where + Format(": error %ld", v.status));
    } else {
        Report(name, v.type == REG_SZ && same,
               where + Format(": type %lu '%s', expected REG_SZ '%s'", v.type, v.text.c_str(), want.c_str()));
    }
}

// Checks both directions. The detail text describes the failing case, so with present set it says
// the key is missing.
void ExpectKey(const std::string& name, const std::string& path, bool present) {
    Report(name, KeyExists(path) == present, "HKCR\\" + path + (present ? " is missing" : " is still there"));
}

// Works on its own copy. The call takes a length, so an empty string passes zero characters and
// comes back unchanged.
std::string Lower(std::string s) {
    CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// Strips the "\\?\" prefix some type library paths come with.
std::string PlainPath(std::string path) {
    // For example, \\?\C:\x.dll becomes C:\x.dll; a path without the prefix is left as it is.
    if (path.compare(0, 4, "\\\\?\\") == 0) path.erase(0, 4);
    return path;
}

}  // namespace

void RunRegistry(bool registered, bool otherPlatformStays) {
    const std::string libid = GuidText(LIBID_FENNODYNELib);
    // The type library's file entry of this program's platform, and of the other one.
#if defined(_WIN64)
    const std::string platform = "win64", otherPlatform = "win32";
#else
    const std::string platform = "win32", otherPlatform = "win64";
#endif
    const std::string module = DllPath();
    for (const ClassInfo& c : kClasses) {
        const std::string progid = std::string("Fennodyne.") + c.name;
        const std::string versioned = progid + ".1";
        const std::string clsid = "CLSID\\" + GuidText(*c.clsid);
        const std::string n = std::string("registry-") + c.name;
        if (!registered && otherPlatformStays) {
            // This view's class key is gone; the ProgID keys, one for both views, stay and
            // still name the class for the other build.
            ExpectKey(n + "-removed " + clsid, clsid, false);
            ExpectString(n + "-kept-progid-clsid", progid + "\\CLSID", nullptr, GuidText(*c.clsid));
            ExpectString(n + "-kept-versioned-progid-clsid", versioned + "\\CLSID", nullptr, GuidText(*c.clsid));
            continue;
        }
        if (!registered) {
            // Every key of the class is gone.
            const std::string keys[] = {versioned, progid, clsid};
            for (const std::string& k : keys) ExpectKey(n + "-removed " + k, k, false);
            continue;
        }
        ExpectString(n + "-versioned-progid", versioned, nullptr, c.description);
        ExpectString(n + "-versioned-progid-clsid", versioned + "\\CLSID", nullptr, GuidText(*c.clsid));
        ExpectString(n + "-progid", progid, nullptr, c.description);
        ExpectString(n + "-progid-clsid", progid + "\\CLSID", nullptr, GuidText(*c.clsid));
        ExpectString(n + "-progid-curver", progid + "\\CurVer", nullptr, versioned);
        ExpectString(n + "-clsid", clsid, nullptr, c.description);
        ExpectString(n + "-clsid-progid", clsid + "\\ProgID", nullptr, versioned);
        ExpectString(n + "-clsid-versionindependentprogid", clsid + "\\VersionIndependentProgID", nullptr, progid);
        ExpectKey(n + "-clsid-programmable", clsid + "\\Programmable", true);
        // The module's full path as it was loaded; letter case may differ.
        ExpectString(n + "-inprocserver32", clsid + "\\InprocServer32", nullptr, module, true);
        ExpectString(n + "-threadingmodel", clsid + "\\InprocServer32", "ThreadingModel", "Apartment");
        ExpectString(n + "-typelib", clsid + "\\TypeLib", nullptr, libid);
        // ProgIDs lead to the class through the COM runtime.
        CLSID found{};
        HRESULT hr = CLSIDFromProgID(std::wstring(progid.begin(), progid.end()).c_str(), &found);
        Report(n + "-clsidfromprogid", hr == S_OK && IsEqualCLSID(found, *c.clsid), Hex(hr) + " " + GuidText(found));
    }

    // The shared parent key always stays.
    ExpectKey("registry-hkcr-clsid-kept", "CLSID", true);

    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_FENNODYNELib, 1, 0, LOCALE_NEUTRAL, &lib);
    if (registered) {
        Report("typelib-loadregtypelib", hr == S_OK && lib, Hex(hr));
        BSTR path = nullptr;
        hr = QueryPathOfRegTypeLib(LIBID_FENNODYNELib, 1, 0, LOCALE_NEUTRAL, &path);
        std::string found = PlainPath(Narrow(path));
        Report("typelib-path", hr == S_OK && Lower(found) == Lower(module),
               Format("%s '%s', expected '%s'", Hex(hr).c_str(), found.c_str(), module.c_str()));
        SysFreeString(path);
        // The library's own keys: the module as the file of its platform (win32 or win64), its
        // folder as help folder (a key both platforms share: the last registration's).
        const std::string version = "TypeLib\\" + libid + "\\1.0";
        Value file = ReadValue(version + "\\0\\" + platform, nullptr);
        Report("typelib-" + platform + "-path", Lower(PlainPath(file.text)) == Lower(module),
               Format("HKCR\\%s\\0\\%s '%s' (error %ld)", version.c_str(), platform.c_str(), file.text.c_str(),
                      file.status));
        Value help = ReadValue(version + "\\HELPDIR", nullptr);
        std::string folder = module.substr(0, module.rfind('\\'));
        std::string helpDir = PlainPath(help.text);
        if (!helpDir.empty() && helpDir.back() == '\\') helpDir.pop_back();
        Report("typelib-helpdir", Lower(helpDir) == Lower(folder),
               Format("HKCR\\%s\\HELPDIR '%s' (error %ld), expected '%s'", version.c_str(), help.text.c_str(),
                      help.status, folder.c_str()));
        if (lib) {
            TLIBATTR* attr = nullptr;
            if (SUCCEEDED(lib->GetLibAttr(&attr))) {
                Report("typelib-version", attr->wMajorVerNum == 1 && attr->wMinorVerNum == 0,
                       Format("%u.%u", attr->wMajorVerNum, attr->wMinorVerNum));
                lib->ReleaseTLibAttr(attr);
            }
        }
    } else if (otherPlatformStays) {
        // The other platform's build is still registered: only this platform's file entry
        // goes (LoadRegTypeLib may then find the other one, as Windows lets it).
        const std::string lcid = "TypeLib\\" + libid + "\\1.0\\0\\";
        ExpectKey("typelib-" + platform + "-removed", lcid + platform, false);
        ExpectKey("typelib-" + otherPlatform + "-kept", lcid + otherPlatform, true);
    } else {
        Report("typelib-unregistered", FAILED(hr), "LoadRegTypeLib still finds it: " + Hex(hr));
        ExpectKey("typelib-key-removed", "TypeLib\\" + libid + "\\1.0", false);
    }
    if (lib) lib->Release();
}

}  // namespace client
