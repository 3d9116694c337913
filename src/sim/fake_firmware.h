// Simulated firmware: the first megabyte of a Windows 95/98/Me machine, the firmware reader
// program of the NT family with its temporary output files, profile (INI) files and the
// computer name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/computer_name.h"
#include "platform/critical_section.h"
#include "platform/low_memory.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/temp_files.h"

namespace fnd::fake {

// 1 MiB of low memory, all zero and readable until a test writes or hides pages.
class FakeLowMemory : public platform::LowMemory {
public:
    FakeLowMemory();

    bool ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) override;

    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // Makes the 4 KiB page holding `address` fault.
    void HidePage(std::uint32_t address) { hidden_.insert(address >> 12); }
    // A DMI entry point at `address` for a table at `tableAddress` of `length` bytes, with a
    // correct checksum unless `badChecksum`.
    void PlaceEntryPoint(std::uint32_t address, std::uint32_t tableAddress, std::uint16_t length,
                         bool badChecksum = false);
    // A table at `tableAddress` with its entry point at `entryAddress`.
    void PlaceTable(const std::vector<std::uint8_t>& table, std::uint32_t entryAddress = 0xF0000,
                    std::uint32_t tableAddress = 0xE0000);

    int reads = 0;

private:
    std::vector<std::uint8_t> image_;
    std::set<std::uint32_t> hidden_;
};

// What the reader program does when started with one command word.
struct ReaderOutcome {
    bool starts = true;                               // CreateProcessA succeeds
    std::uint32_t waitResult = platform::kWaitObject0;  // kWaitTimeout: still running after the wait
    bool exitCodeReadable = true;
    std::uint32_t exitCode = 0;
    bool writesFile = true;
    std::string output;                               // the output file's bytes
    bool readFails = false;                           // ReadFile of the output fails
};

// The reader program, the processes it runs as, and the temporary folder it writes into.
class FakeBiosReader : public platform::Processes, public platform::TempFiles {
public:
    FakeBiosReader() = default;
    // Also takes the temporary-files slot of a machine (the processes slot is the caller's).
    explicit FakeBiosReader(platform::TempFiles*& tempFilesSlot) { tempFilesSlot = this; }

    // The reader answers "RAW" with these table bytes (exit code 0).
    void HoldTable(const std::vector<std::uint8_t>& table) {
        outcomes["RAW"] = ReaderOutcome{};
        outcomes["RAW"].output.assign(table.begin(), table.end());
    }

    // Processes
    bool CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t creationFlags,
                        platform::ProcessInformation* info) override;
    std::uint32_t WaitForSingleObject(platform::Handle handle, std::uint32_t ms) override;
    bool GetExitCodeProcess(platform::Handle process, std::uint32_t* exitCode) override;
    bool TerminateProcess(platform::Handle process, std::uint32_t exitCode) override;
    bool CloseHandle(platform::Handle handle) override;
    std::uint32_t GetStdHandleFileType(std::uint32_t which) override;
    // TempFiles
    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                                 std::uint32_t disposition, long* error) override;
    bool ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) override;
    bool CloseFile(platform::Handle file) override;
    bool DeleteFileA(const char* name) override;
    bool RtlGenRandom(void* buffer, std::uint32_t size) override;

    std::map<std::string, ReaderOutcome> outcomes;  // by command word; a missing word fails to start
    // Called while a started reader runs (from the caller's wait, before it returns), with the
    // command word and the process id: what another thread may do meanwhile.
    std::function<void(const std::string& word, std::uint32_t processId)> whileRunning;
    std::uint32_t stdOutputType = platform::kFileTypeUnknown;
    bool randomAvailable = true;

    // What happened.
    std::vector<std::string> applicationNames;  // "" for a null application name
    std::vector<std::string> commandLines;
    std::vector<std::uint32_t> creationFlags;
    std::vector<std::uint32_t> waits;           // the time-outs waited with
    int terminated = 0;
    std::map<std::string, std::string> files;   // the files now in the temporary folder
    std::vector<std::string> deleted;
    int openHandles() const { return static_cast<int>(open_.size()); }

private:
    struct Process {
        std::string word;
        std::uint32_t id = 0;
        std::uint32_t waitResult = 0;
        bool exitCodeReadable = true;
        std::uint32_t exitCode = 0;
        bool running = false;
    };
    struct OpenFile {
        std::string name;
        bool readFails = false;
        std::size_t position = 0;
    };
    // Calls from several threads take turns (the hook runs outside it).
    platform::CriticalSection lock_;
    std::uint32_t next_ = 0x100;
    std::uint32_t nextProcessId_ = 1000;
    std::map<platform::Handle, Process> processes_;
    std::map<platform::Handle, OpenFile> filesOpen_;
    std::set<platform::Handle> open_;
    std::set<std::string> failingReads_;
    std::uint32_t randomState_ = 0x12345678;
};

// Profile files by name (case ignored): section -> key -> value.
class FakeProfile : public platform::Profile {
public:
    std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                           char* buffer, std::uint32_t size, const char* fileName) override;
    std::uint32_t GetPrivateProfileIntA(const char* section, const char* key, std::int32_t defaultValue,
                                        const char* fileName) override;

    void Set(const std::string& file, const std::string& section, const std::string& key, const std::string& value);

private:
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> files_;
};

class FakeComputerName : public platform::ComputerName {
public:
    bool GetComputerNameA(char* buffer, std::uint32_t* size) override;

    std::string name = "FAKEPC";
    bool fails = false;
};

}  // namespace fnd::fake
