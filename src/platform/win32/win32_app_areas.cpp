// EnumProcesses, EnumProcessModules and GetModuleFileNameExA of the process-status library
// and the Toolhelp snapshot calls, each through the address found for it; OpenProcess,
// EnumWindows, GetWindowTextA, the shell link object and ExpandEnvironmentStringsA.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include "platform/win32/win32_app_areas.h"

namespace fnd::platform {

namespace {

using EnumProcessesProc = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
using EnumProcessModulesProc = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleFileNameExAProc = DWORD(WINAPI*)(HANDLE, HMODULE, LPSTR, DWORD);
using CreateToolhelp32SnapshotProc = HANDLE(WINAPI*)(DWORD, DWORD);
using Process32Proc = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);

static_assert(sizeof(PROCESSENTRY32) == kProcessEntrySize, "PROCESSENTRY32 layout");

// Gives an address looked up elsewhere its real signature. Nothing checks the match or a zero
// address, so the caller must have resolved the very function that the method names.
template <class Proc>
Proc As(ProcAddress address) {
    return reinterpret_cast<Proc>(address);
}

HANDLE ToHandle(Handle h) { return reinterpret_cast<HANDLE>(h); }

// Keeps no state: the caller supplies the function address on every call and owns the handles it
// gets back, which go to CloseHandle.
class Win32ProcessListArea final : public ProcessList {
public:
    bool EnumProcesses(ProcAddress proc, std::uint32_t* ids, std::uint32_t bytes, std::uint32_t* returned) override {
        // The count comes back in bytes, not ids: 12 means three processes. It is stored even when
        // the call fails, and is then 0 unless the function set it.
        DWORD done = 0;
        const BOOL ok = As<EnumProcessesProc>(proc)(reinterpret_cast<DWORD*>(ids), bytes, &done);
        *returned = done;
        return ok != FALSE;
    }

    bool EnumProcessModules(ProcAddress proc, Handle process, Handle* modules, std::uint32_t bytes,
                            std::uint32_t* needed) override {
        // Room for as many handles as `bytes` holds; the caller's array is of Handle.
        const DWORD count = bytes / sizeof(HMODULE);
        HMODULE local[1] = {};
        // Only room for exactly one module handle is served. With 4-byte handles, 4 bytes give a
        // count of 1 and go ahead, while 8 give 2 and are refused before the call, leaving *needed
        // untouched.
        if (count != 1) return false;
        DWORD want = 0;
        const BOOL ok = As<EnumProcessModulesProc>(proc)(ToHandle(process), local, sizeof local, &want);
        *needed = want;
        // On failure the caller's slot keeps its old value, although *needed has already been
        // written.
        if (ok) modules[0] = reinterpret_cast<Handle>(local[0]);
        return ok != FALSE;
    }

    std::uint32_t GetModuleFileNameExA(ProcAddress proc, Handle process, Handle module, char* name,
                                       std::uint32_t size) override {
        return As<GetModuleFileNameExAProc>(proc)(ToHandle(process), reinterpret_cast<HMODULE>(module), name, size);
    }

    Handle CreateToolhelp32Snapshot(ProcAddress proc, std::uint32_t flags, std::uint32_t processId) override {
        const HANDLE snapshot = As<CreateToolhelp32SnapshotProc>(proc)(flags, processId);
        // Toolhelp reports failure as -1, while Handle uses zero for "none", so the value is
        // translated and callers can test for zero.
        return snapshot == INVALID_HANDLE_VALUE ? 0 : reinterpret_cast<Handle>(snapshot);
    }

    bool Process32First(ProcAddress proc, Handle snapshot, ProcessEntry* entry) override {
        return Walk(proc, snapshot, entry);
    }
    bool Process32Next(ProcAddress proc, Handle snapshot, ProcessEntry* entry) override {
        return Walk(proc, snapshot, entry);
    }

    Handle OpenProcess(std::uint32_t access, std::uint32_t processId) override {
        return reinterpret_cast<Handle>(::OpenProcess(access, FALSE, processId));
    }

    bool CloseHandle(Handle handle) override { return ::CloseHandle(ToHandle(handle)) != FALSE; }

private:
    // Serves both First and Next, which share a signature; only the address passed in decides
    // which one runs. The position in the list lives in the snapshot, so a fresh local entry for
    // each step loses nothing.
    static bool Walk(ProcAddress proc, Handle snapshot, ProcessEntry* entry) {
        PROCESSENTRY32 e{};
        // Toolhelp rejects an entry whose dwSize is not set properly, so the caller has to fill it
        // in before the walk.
        e.dwSize = entry->dwSize;
        if (!As<Process32Proc>(proc)(ToHandle(snapshot), &e)) return false;
        entry->th32ProcessID = e.th32ProcessID;
        // Cuts a name that is too long for the caller's array and always terminates it.
        lstrcpynA(entry->szExeFile, e.szExeFile, sizeof entry->szExeFile);
        return true;
    }
};

// Carries the caller's callback and context through the single LPARAM that EnumWindows offers.
struct WindowWalk {
    TopWindowProc proc;
    std::intptr_t context;
};

// Adapts the Windows callback to TopWindowProc: a zero answer from the caller becomes FALSE and
// ends the walk.
BOOL CALLBACK OneWindow(HWND window, LPARAM lParam) {
    const WindowWalk* walk = reinterpret_cast<const WindowWalk*>(lParam);
    return walk->proc(reinterpret_cast<Handle>(window), walk->context) ? TRUE : FALSE;
}

class Win32TopWindowsArea final : public TopWindows {
public:
    bool EnumWindows(TopWindowProc proc, std::intptr_t context) override {
        // May live on the stack because EnumWindows makes all its callbacks before it returns. A
        // walk stopped by the callback also yields false, so false alone does not prove an error.
        WindowWalk walk{proc, context};
        return ::EnumWindows(OneWindow, reinterpret_cast<LPARAM>(&walk)) != FALSE;
    }
    int GetWindowTextA(Handle window, char* buffer, int size) override {
        return ::GetWindowTextA(reinterpret_cast<HWND>(window), buffer, size);
    }
};

// Drives COM through plain handles that are really interface pointers. CoInitialize comes first,
// then CreateShellLink, QueryPersistFile, Load and GetPath; each interface obtained is released
// before CoUninitialize.
class Win32ShellLinksArea final : public ShellLinks {
public:
    // S_FALSE, meaning COM was already initialized on this thread, is a success too and needs its
    // own CoUninitialize.
    std::int32_t CoInitialize() override { return ::CoInitialize(nullptr); }
    void CoUninitialize() override { ::CoUninitialize(); }

    std::int32_t CreateShellLink(Handle* link) override {
        IShellLinkA* object = nullptr;
        const HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                              reinterpret_cast<void**>(&object));
        *link = SUCCEEDED(hr) ? reinterpret_cast<Handle>(object) : 0;
        return hr;
    }

    // The second interface carries its own reference, so the caller releases both persist and
    // link.
    std::int32_t QueryPersistFile(Handle link, Handle* persist) override {
        IPersistFile* file = nullptr;
        const HRESULT hr =
            reinterpret_cast<IShellLinkA*>(link)->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        *persist = SUCCEEDED(hr) ? reinterpret_cast<Handle>(file) : 0;
        return hr;
    }

    std::int32_t Load(Handle persist, const std::u16string& fileName, std::uint32_t mode) override {
        // Copies unit by unit; wchar_t is 16 bits on Windows, so surrogate pairs pass through
        // unchanged.
        std::wstring name(fileName.begin(), fileName.end());
        return reinterpret_cast<IPersistFile*>(persist)->Load(name.c_str(), mode);
    }

    std::int32_t GetPath(Handle link, char* target, int size, std::uint32_t flags) override {
        return reinterpret_cast<IShellLinkA*>(link)->GetPath(target, size, nullptr, flags);
    }

    // Both interfaces are IUnknown at heart.
    void Release(Handle object) override { reinterpret_cast<IUnknown*>(object)->Release(); }
};

class Win32EnvironmentArea final : public Environment {
public:
    std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination, std::uint32_t size) override {
        // The result counts the terminator. A value above size is the room needed, not a length
        // written.
        return ::ExpandEnvironmentStringsA(source, destination, size);
    }
};

}  // namespace

// Built on first use and shared by all callers; it has no data members, so there is nothing to
// reset between uses.
ProcessList& Win32ProcessList() {
    static Win32ProcessListArea area;
    return area;
}

TopWindows& Win32TopWindows() {
    static Win32TopWindowsArea area;
    return area;
}

ShellLinks& Win32ShellLinks() {
    static Win32ShellLinksArea area;
    return area;
}

Environment& Win32Environment() {
    static Win32EnvironmentArea area;
    return area;
}

}  // namespace fnd::platform
