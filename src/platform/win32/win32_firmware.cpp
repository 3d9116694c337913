// Low memory, processes, temporary files, profile files and the computer name on Windows.
#include <windows.h>

#include <cstring>

#include "platform/win32/win32_firmware.h"

namespace fnd::platform {

namespace {

// Gives the firmware and machine identity code its access to Windows: low memory, child processes,
// temporary files, profile files and the computer name. The areas are independent and hold no
// state. Results go into storage supplied by the caller, who also closes the process, thread and
// file handles received.
class Win32LowMemoryArea final : public LowMemory {
public:
    bool ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) override {
        // Subtracting after the first test cannot wrap, whereas address + size could. At 0xFFFF0
        // there are 0x10 bytes left, so size 0x10 passes and 0x11 is refused.
        if (address >= 0x100000 || size > 0x100000 - address) return false;
        // An empty read inside the range succeeds without touching the buffer.
        if (size == 0) return true;
        // On the 95/98/Me family the first megabyte is mapped at the same linear addresses;
        // elsewhere, or where a page is missing, the probe says so instead of faulting.
        const void* source = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
        if (IsBadReadPtr(source, size)) return false;
        std::memcpy(buffer, source, size);
        return true;
    }
};

class Win32ProcessesArea final : public Processes {
public:
    bool CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t creationFlags,
                        ProcessInformation* info) override {
        STARTUPINFOA startup;
        std::memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION pi;
        std::memset(&pi, 0, sizeof pi);
        // The child inherits no handles but shares the environment and current directory. On
        // failure info is left unchanged.
        if (!::CreateProcessA(applicationName, commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                              &startup, &pi))
            return false;
        // The caller now owns both handles and has to close each of them, even if it only waits
        // for the process.
        info->hProcess = reinterpret_cast<Handle>(pi.hProcess);
        info->hThread = reinterpret_cast<Handle>(pi.hThread);
        info->dwProcessId = pi.dwProcessId;
        info->dwThreadId = pi.dwThreadId;
        return true;
    }
    std::uint32_t WaitForSingleObject(Handle handle, std::uint32_t ms) override {
        return ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle), ms);
    }
    bool GetExitCodeProcess(Handle process, std::uint32_t* exitCode) override {
        DWORD code = 0;
        // A process that is still running reports 259 (STILL_ACTIVE), so wait for it to end before
        // trusting the code.
        if (!::GetExitCodeProcess(reinterpret_cast<HANDLE>(process), &code)) return false;
        *exitCode = code;
        return true;
    }
    bool TerminateProcess(Handle process, std::uint32_t exitCode) override {
        return ::TerminateProcess(reinterpret_cast<HANDLE>(process), exitCode) != 0;
    }
    bool CloseHandle(Handle handle) override { return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0; }
    std::uint32_t GetStdHandleFileType(std::uint32_t which) override {
        return ::GetFileType(::GetStdHandle(static_cast<DWORD>(which)));
    }
};

class Win32TempFilesArea final : public TempFiles {
public:
    Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share, std::uint32_t disposition,
                       long* error) override {
        HANDLE h = ::CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileA fails with -1, not zero; it is mapped to the zero that Handle uses for
        // "none". The error number is read before any other call can replace it, and *error is not
        // written on success.
        if (h == INVALID_HANDLE_VALUE) {
            if (error) *error = static_cast<long>(::GetLastError());
            return 0;
        }
        return reinterpret_cast<Handle>(h);
    }
    bool ReadFile(Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) override {
        DWORD n = 0;
        // At the end of a file the call still succeeds with 0 bytes read, so callers check the
        // count as well as the result.
        const BOOL ok = ::ReadFile(reinterpret_cast<HANDLE>(file), buffer, size, &n, nullptr);
        *read = n;
        return ok != 0;
    }
    bool CloseFile(Handle file) override { return ::CloseHandle(reinterpret_cast<HANDLE>(file)) != 0; }
    bool DeleteFileA(const char* name) override { return ::DeleteFileA(name) != 0; }
    bool RtlGenRandom(void* buffer, std::uint32_t size) override {
        // advapi32's SystemFunction036 is missing on the oldest systems: looked up at run time.
        using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
        HMODULE advapi = ::LoadLibraryA("advapi32.dll");
        if (!advapi) return false;
        auto gen = reinterpret_cast<GenRandom>(reinterpret_cast<void*>(::GetProcAddress(advapi, "SystemFunction036")));
        // Runs while the library is still loaded, because gen points into it. A missing export
        // gives false without a call.
        const bool ok = gen && gen(buffer, size);
        ::FreeLibrary(advapi);
        return ok;
    }
};

class Win32ProfileArea final : public Profile {
public:
    std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                                           std::uint32_t size, const char* fileName) override {
        return ::GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
    }
    std::uint32_t GetPrivateProfileIntA(const char* section, const char* key, std::int32_t defaultValue,
                                        const char* fileName) override {
        // The default comes back as unsigned, so -1 is seen as 0xFFFFFFFF.
        return ::GetPrivateProfileIntA(section, key, defaultValue, fileName);
    }
};

class Win32ComputerNameArea final : public ComputerName {
public:
    bool GetComputerNameA(char* buffer, std::uint32_t* size) override {
        // On entry the size is the buffer's capacity including the terminator; on success it
        // becomes the length without it. The name "PC1" needs 4 and reports 3.
        DWORD n = *size;
        const BOOL ok = ::GetComputerNameA(buffer, &n);
        *size = n;
        return ok != 0;
    }
};

}  // namespace

// Each accessor below builds its area on first use and returns that same object from then on.
LowMemory& Win32LowMemory() {
    static Win32LowMemoryArea area;
    return area;
}
Processes& Win32Processes() {
    static Win32ProcessesArea area;
    return area;
}
TempFiles& Win32TempFiles() {
    static Win32TempFilesArea area;
    return area;
}
Profile& Win32Profile() {
    static Win32ProfileArea area;
    return area;
}
ComputerName& Win32ComputerName() {
    static Win32ComputerNameArea area;
    return area;
}

}  // namespace fnd::platform
