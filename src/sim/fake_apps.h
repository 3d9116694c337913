// Simulated processes (the process-status library and the Toolhelp snapshot, each checking
// that its calls come through the address of their own entry point), top-level windows with
// titles, shortcut files read through the shell link object, and the environment's variables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/fake_libraries.h"
#include "platform/environment.h"
#include "platform/process_list.h"
#include "platform/shell_links.h"
#include "platform/top_windows.h"

namespace fnd::fake {

// Entry points of "PSAPI.DLL", "VDMDBG.DLL" and the Toolhelp ones of "Kernel32.DLL".
std::vector<std::string> PsapiExports();
std::vector<std::string> VdmdbgExports();
std::vector<std::string> ToolhelpExports();

class FakeProcessList : public platform::ProcessList {
public:
    explicit FakeProcessList(const FakeLibraries& libraries) : libraries_(libraries) {}

    struct Process {
        std::uint32_t id = 0;
        std::string program;   // the first module's file name (NT) and the snapshot's name (95)
        bool opens = true;     // OpenProcess succeeds
        bool modules = true;   // EnumProcessModules succeeds
    };
    std::vector<Process> processes;
    bool snapshotFails = false;

    std::vector<std::uint32_t> enumBufferSizes;  // the bytes offered to each EnumProcesses
    std::vector<std::uint32_t> openAccess;       // the rights asked at each OpenProcess
    std::vector<std::uint32_t> entrySizes;       // dwSize of each entry handed to Process32First/Next
    std::vector<std::uint32_t> moduleBytes;      // the room offered to each EnumProcessModules
    bool wrongAddress = false;
    int OpenHandles() const { return openHandles_; }

    bool EnumProcesses(platform::ProcAddress proc, std::uint32_t* ids, std::uint32_t bytes,
                       std::uint32_t* returned) override;
    bool EnumProcessModules(platform::ProcAddress proc, platform::Handle process, platform::Handle* modules,
                            std::uint32_t bytes, std::uint32_t* needed) override;
    std::uint32_t GetModuleFileNameExA(platform::ProcAddress proc, platform::Handle process, platform::Handle module,
                                       char* name, std::uint32_t size) override;
    platform::Handle CreateToolhelp32Snapshot(platform::ProcAddress proc, std::uint32_t flags,
                                              std::uint32_t processId) override;
    bool Process32First(platform::ProcAddress proc, platform::Handle snapshot, platform::ProcessEntry* entry) override;
    bool Process32Next(platform::ProcAddress proc, platform::Handle snapshot, platform::ProcessEntry* entry) override;
    platform::Handle OpenProcess(std::uint32_t access, std::uint32_t processId) override;
    bool CloseHandle(platform::Handle handle) override;

private:
    void Check(platform::ProcAddress proc, const char* entry);
    const Process* ByHandle(platform::Handle process) const;
    const FakeLibraries& libraries_;
    std::map<platform::Handle, std::size_t> open_;       // process handle -> index in `processes`
    std::map<platform::Handle, std::size_t> snapshots_;  // snapshot handle -> next entry
    platform::Handle next_ = 0x6100;
    int openHandles_ = 0;
};

// Top-level windows in Z order, each with its title ("" for none).
class FakeTopWindows : public platform::TopWindows {
public:
    std::vector<std::string> titles;
    bool EnumWindows(platform::TopWindowProc proc, std::intptr_t context) override;
    int GetWindowTextA(platform::Handle window, char* buffer, int size) override;
};

// Shortcut files by path (compared without regard to case) with their targets, and COM's
// initialisation of the thread.
class FakeShellLinks : public platform::ShellLinks {
public:
    std::map<std::string, std::string> links;  // by upper-case path
    void AddLink(const std::string& path, const std::string& target);
    bool createFails = false;
    bool getPathFails = false;
    // CoInitialize's answer when it is not S_OK or S_FALSE (RPC_E_CHANGED_MODE for a thread of
    // the multithreaded apartment, where COM stays usable); 0 for none.
    std::int32_t initializeFailure = 0;

    int initializations = 0;
    int uninitializations = 0;
    std::vector<std::string> loaded;  // the names handed to Load, narrowed
    std::vector<std::uint32_t> pathFlags;
    int OpenObjects() const { return static_cast<int>(objects_.size()); }

    std::int32_t CoInitialize() override;
    void CoUninitialize() override;
    std::int32_t CreateShellLink(platform::Handle* link) override;
    std::int32_t QueryPersistFile(platform::Handle link, platform::Handle* persist) override;
    std::int32_t Load(platform::Handle persist, const std::u16string& fileName, std::uint32_t mode) override;
    std::int32_t GetPath(platform::Handle link, char* target, int size, std::uint32_t flags) override;
    void Release(platform::Handle object) override;

private:
    struct Object {
        platform::Handle link = 0;  // the link object a persist interface belongs to; 0 for a link
        std::string target;         // loaded target (link objects)
        bool loaded = false;
    };
    std::map<platform::Handle, Object> objects_;
    platform::Handle next_ = 0x7100;
    bool multithreaded_ = false;  // the thread is in the multithreaded apartment already
};

// Variables by name (compared without regard to case).
class FakeEnvironment : public platform::Environment {
public:
    std::map<std::string, std::string> variables;  // by upper-case name
    void Set(const std::string& name, const std::string& value);
    bool fails = false;
    std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination, std::uint32_t size) override;
};

}  // namespace fnd::fake
