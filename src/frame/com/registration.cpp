// Self-registration: the registry content of every class under HKEY_CLASSES_ROOT and the
// embedded type library. Each build writes the registry view of its own process (a 32-bit DLL
// on 64-bit Windows the 32-bit one, a 64-bit DLL the 64-bit one) and its own platform's entry
// of the type library (win32 or win64), so it never changes what the other build registered.
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>

#include "Fennodyne_h.h"
#include "frame/com/class_table.h"
#include "frame/com/module.h"

namespace fnd::com {
namespace {

HRESULT FromWin32(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error); }

// The text takes 38 characters, 36 for the digits and hyphens and 2 for the braces, so with the
// terminator it needs 39 bytes; callers pass 40.
void GuidText(const GUID& guid, char* text, size_t size) {
    std::snprintf(text, size, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

// Creates HKCR\<key> with its default value and, optionally, one named value.
HRESULT WriteKey(const char* key, const char* value, const char* name = nullptr, const char* named = nullptr) {
    HKEY handle = nullptr;
    LONG error = RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                 nullptr, &handle, nullptr);
    if (error != ERROR_SUCCESS) return FromWin32(error);
    // A null value leaves the default value unset, so the key merely exists. The sizes passed here
    // and below include the terminator, as REG_SZ data requires.
    if (value) {
        error = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>(std::strlen(value) + 1));
    }
    // Reached only if the default value was written or skipped. When a name is given, its text
    // must not be null, because its length is measured.
    if (error == ERROR_SUCCESS && name) {
        error = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(named),
                               static_cast<DWORD>(std::strlen(named) + 1));
    }
    RegCloseKey(handle);
    return FromWin32(error);
}

// Deletes HKCR\<key> with everything under it; a key that is not there is not an error.
HRESULT DeleteTree(HKEY parent, const char* key) {
    // Works depth first, because RegDeleteKeyA refuses a key that still has subkeys. The recursive
    // calls pass the open handle as the parent, so the key is relative to that and not always to
    // the root.
    HKEY handle = nullptr;
    LONG error = RegOpenKeyExA(parent, key, 0, KEY_READ | KEY_WRITE, &handle);
    if (error == ERROR_FILE_NOT_FOUND) return S_OK;
    if (error != ERROR_SUCCESS) return FromWin32(error);
    char child[256];
    for (;;) {
        // Set again on each pass, because the enumeration overwrites it with the length of the
        // name it found.
        DWORD length = sizeof child;
        // The index stays 0 because each pass deletes the subkey just found and the rest move
        // down: with A, B and C, three passes each take the first one left. The fourth finds none
        // and ends the loop.
        if (RegEnumKeyExA(handle, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HRESULT hr = DeleteTree(handle, child);
        if (FAILED(hr)) {
            RegCloseKey(handle);
            return hr;
        }
    }
    RegCloseKey(handle);
    error = RegDeleteKeyA(parent, key);
    // A key that disappeared after it was opened also counts as deleted.
    return error == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(error);
}

// Clears the class's CLSID tree, then writes its keys from a table, stopping at the first failure.
// Keys already written by then stay in the registry.
HRESULT RegisterClass(const ClassEntry& entry, const char* modulePath, const char* libraryGuid) {
    char clsid[40], progId[64], versioned[64], key[128];
    GuidText(*entry.clsid, clsid, sizeof clsid);
    std::snprintf(progId, sizeof progId, "Fennodyne.%s", entry.name);
    std::snprintf(versioned, sizeof versioned, "Fennodyne.%s.1", entry.name);
    const char* d = entry.description;

    // The class key and its Programmable subkey are written afresh.
    std::snprintf(key, sizeof key, "CLSID\\%s\\Programmable", clsid);
    HRESULT hr = DeleteTree(HKEY_CLASSES_ROOT, key);
    std::snprintf(key, sizeof key, "CLSID\\%s", clsid);
    if (SUCCEEDED(hr)) hr = DeleteTree(HKEY_CLASSES_ROOT, key);

    // Every key of the class, under the versioned ProgID, the version-independent ProgID or
    // CLSID\{class GUID}, with its default value and at most one named value.
    char classKey[64];
    // Kept apart from the key buffer, which the loop below rewrites for each item while the table
    // still points at this text.
    std::snprintf(classKey, sizeof classKey, "CLSID\\%s", clsid);
    // One registry key: base and suffix joined give its path, and the other three fields go
    // straight to WriteKey.
    struct Item {
        const char* base;
        const char* suffix;
        const char* value;
        const char* name;
        const char* named;
    };
    // For "cpu", the versioned ProgID is Fennodyne.cpu.1 and the plain one is Fennodyne.cpu, whose
    // CurVer subkey names the versioned one. Both lead to the class GUID, and the class key leads
    // back to both. Programmable has no value, as its presence is what counts.
    const Item items[] = {
        {versioned, "", d, nullptr, nullptr},
        {versioned, "\\CLSID", clsid, nullptr, nullptr},
        {progId, "", d, nullptr, nullptr},
        {progId, "\\CLSID", clsid, nullptr, nullptr},
        {progId, "\\CurVer", versioned, nullptr, nullptr},
        {classKey, "", d, nullptr, nullptr},
        {classKey, "\\ProgID", versioned, nullptr, nullptr},
        {classKey, "\\VersionIndependentProgID", progId, nullptr, nullptr},
        {classKey, "\\Programmable", nullptr, nullptr, nullptr},
        {classKey, "\\InprocServer32", modulePath, "ThreadingModel", "Apartment"},
        {classKey, "\\TypeLib", libraryGuid, nullptr, nullptr},
    };
    for (const Item& item : items) {
        // Tested before the write, so a failed deletion above also keeps anything from being
        // written.
        if (FAILED(hr)) break;
        std::snprintf(key, sizeof key, "%s%s", item.base, item.suffix);
        hr = WriteKey(key, item.value, item.name, item.named);
    }
    return hr;
}

// Whether the other registry view of a 64-bit Windows has the class's server: there the
// ProgID keys are one for both views (as on Windows 7 and later) while each view has its own
// CLSID keys. A 32-bit process on 32-bit Windows has no other view.
bool OtherViewHasServer(const char* clsid) {
#if defined(_WIN64)
    const REGSAM otherView = KEY_WOW64_32KEY;
#else
    using IsWow64ProcessProc = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    const FARPROC found = kernel32 ? GetProcAddress(kernel32, "IsWow64Process") : nullptr;
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessProc>(reinterpret_cast<void (*)()>(found));
    BOOL wow64 = FALSE;
    if (!isWow64Process || !isWow64Process(GetCurrentProcess(), &wow64) || !wow64) return false;
    const REGSAM otherView = KEY_WOW64_64KEY;
#endif
    char key[128];
    std::snprintf(key, sizeof key, "CLSID\\%s\\InprocServer32", clsid);
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ | otherView, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Removes the class from this build's view. Its ProgID keys stay while the other view's build
// still serves the class, so unregistering one build never takes the other's names away.
HRESULT UnregisterClass(const ClassEntry& entry) {
    char clsid[40], key[128];
    GuidText(*entry.clsid, clsid, sizeof clsid);
    HRESULT hr = S_OK;
    if (!OtherViewHasServer(clsid)) {
        std::snprintf(key, sizeof key, "Fennodyne.%s.1", entry.name);
        hr = DeleteTree(HKEY_CLASSES_ROOT, key);
        std::snprintf(key, sizeof key, "Fennodyne.%s", entry.name);
        if (SUCCEEDED(hr)) hr = DeleteTree(HKEY_CLASSES_ROOT, key);
    }
    std::snprintf(key, sizeof key, "CLSID\\%s", clsid);
    if (SUCCEEDED(hr)) hr = DeleteTree(HKEY_CLASSES_ROOT, key);
    return hr;
}

HRESULT RegisterLibrary(const char* modulePath) {
    WCHAR path[MAX_PATH];
    // The length of -1 converts the terminator too, and a result of 0 means that the path did not
    // convert or did not fit.
    if (!MultiByteToWideChar(CP_ACP, 0, modulePath, -1, path, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLib(path, &library);
    if (FAILED(hr)) {
        // A type library beside the module: the same path with the extension ".tlb".
        WCHAR* dot = wcsrchr(path, L'.');
        // The new extension and its terminator need 5 characters from the dot on. With MAX_PATH at
        // 260, a dot at index 255 leaves exactly 5 and passes; at 256 only 4 remain, and the first
        // load error is returned.
        if (!dot || (MAX_PATH - (dot - path)) < 5) return hr;
        lstrcpyW(dot, L".tlb");
        hr = LoadTypeLib(path, &library);
        if (FAILED(hr)) return hr;
        MultiByteToWideChar(CP_ACP, 0, modulePath, -1, path, MAX_PATH);
    }
    WCHAR folder[MAX_PATH];
    lstrcpyW(folder, path);
    // Cuts the copy at its last backslash, leaving the directory that RegisterTypeLib records as
    // the help folder.
    if (WCHAR* slash = wcsrchr(folder, L'\\')) *slash = 0;
    hr = RegisterTypeLib(library, path, folder);
    library->Release();
    return hr;
}

}  // namespace
}  // namespace fnd::com

using namespace fnd::com;

STDAPI DllRegisterServer() {
    char modulePath[MAX_PATH];
    DWORD length = GetModuleFileNameA(ModuleInstance(), modulePath, MAX_PATH);
    // A length of 0 is a failure, and a length equal to the buffer size means the path was cut;
    // registering a cut path would point every class at the wrong file.
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    char libraryGuid[40];
    GuidText(LIBID_FENNODYNELib, libraryGuid, sizeof libraryGuid);
    for (int i = 0; i < kClassCount; ++i) {
        // The first failure ends registration without undoing the classes already done, and the
        // type library is then not registered.
        HRESULT hr = RegisterClass(ClassAt(i), modulePath, libraryGuid);
        if (FAILED(hr)) return hr;
    }
    return RegisterLibrary(modulePath);
}

STDAPI DllUnregisterServer() {
    for (int i = 0; i < kClassCount; ++i) {
        HRESULT hr = UnregisterClass(ClassAt(i));
        if (FAILED(hr)) return hr;
    }
#if defined(_WIN64)
    constexpr SYSKIND kPlatform = SYS_WIN64;
#else
    constexpr SYSKIND kPlatform = SYS_WIN32;
#endif
    return UnRegisterTypeLib(LIBID_FENNODYNELib, 1, 0, LOCALE_NEUTRAL, kPlatform);
}
