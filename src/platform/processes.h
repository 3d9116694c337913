// Starting outside programs and waiting for them (kernel32).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

constexpr std::uint32_t kCreateNoWindow = 0x08000000;
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 0x102;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr std::uint32_t kStillActive = 259;
constexpr std::uint32_t kStdOutputHandle = static_cast<std::uint32_t>(-11);
constexpr std::uint32_t kFileTypeUnknown = 0;

// PROCESS_INFORMATION.
struct ProcessInformation {
    Handle hProcess = 0;
    Handle hThread = 0;
    std::uint32_t dwProcessId = 0;
    std::uint32_t dwThreadId = 0;
};

class Processes {
public:
    virtual ~Processes() = default;

    // CreateProcessA(applicationName, commandLine, NULL, NULL, FALSE, creationFlags, NULL, NULL,
    // &startup, info) with a zeroed STARTUPINFOA whose cb is set: inherited environment and
    // current folder, no handles inherited. `applicationName` may be null (the first word of
    // the command line is then searched for). On success the caller closes both handles.
    virtual bool CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t creationFlags,
                                ProcessInformation* info) = 0;

    // WaitForSingleObject(handle, ms): kWaitObject0, kWaitTimeout or kWaitFailed.
    virtual std::uint32_t WaitForSingleObject(Handle handle, std::uint32_t ms) = 0;

    // GetExitCodeProcess: kStillActive while the process runs.
    virtual bool GetExitCodeProcess(Handle process, std::uint32_t* exitCode) = 0;

    // TerminateProcess(process, exitCode).
    virtual bool TerminateProcess(Handle process, std::uint32_t exitCode) = 0;

    // CloseHandle of a process or thread handle.
    virtual bool CloseHandle(Handle handle) = 0;

    // GetFileType(GetStdHandle(which)): kFileTypeUnknown when the process has no such handle
    // (a program without a console).
    virtual std::uint32_t GetStdHandleFileType(std::uint32_t which) = 0;
};

}  // namespace fnd::platform
