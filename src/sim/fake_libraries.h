// Simulated run-time libraries: modules by name with the entry points they export, load
// bookkeeping, and the Performance Data Helper with scripted answers.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/libraries.h"
#include "platform/pdh.h"

namespace fnd::fake {

class FakeLibraries : public platform::Libraries {
public:
    // Makes a library loadable with these entry points (names compared exactly).
    void AddModule(const std::string& name, const std::vector<std::string>& exports);
    void RemoveExport(const std::string& module, const std::string& entry);

    // The entry point an address stands for ("" for none).
    std::string EntryName(platform::ProcAddress address) const;
    // Loads not yet freed, for every module together.
    int OpenLoads() const { return openLoads_; }
    int loadCalls = 0;
    int freeCalls = 0;

    platform::Handle LoadLibraryA(const char* name) override;
    platform::ProcAddress GetProcAddress(platform::Handle module, const char* name) override;
    bool FreeLibrary(platform::Handle module) override;

private:
    struct Module {
        std::string name;
        std::set<std::string> exports;
    };
    std::vector<Module> modules_;  // handle = index + kFirstHandle
    std::map<platform::ProcAddress, std::string> addresses_;
    int openLoads_ = 0;
    static constexpr platform::Handle kFirstHandle = 0x10000000;
};

// Entry points of "pdh.dll" the processor load uses.
std::vector<std::string> PdhExports();

// PDH calls with scripted statuses and counter value. It checks that each call comes through
// the address of its own entry point (see `wrongAddress`).
class FakePdh : public platform::Pdh {
public:
    explicit FakePdh(const FakeLibraries& libraries) : libraries_(libraries) {}

    long openQueryStatus = 0;
    long addCounterStatus = 0;
    long formattedStatus = 0;
    std::int32_t counterValue = 0;

    std::vector<std::string> counterPaths;
    std::vector<std::uint32_t> formats;
    int collects = 0;
    int openQueries = 0;  // queries opened and not yet closed
    bool wrongAddress = false;

    long PdhOpenQueryA(platform::ProcAddress proc, const char* dataSource, std::uintptr_t userData,
                       platform::Handle* query) override;
    long PdhAddCounterA(platform::ProcAddress proc, platform::Handle query, const char* counterPath,
                        std::uintptr_t userData, platform::Handle* counter) override;
    long PdhCollectQueryData(platform::ProcAddress proc, platform::Handle query) override;
    long PdhGetFormattedCounterValue(platform::ProcAddress proc, platform::Handle counter, std::uint32_t format,
                                     std::uint32_t* type, platform::PdhFmtCounterValue* value) override;
    long PdhCloseQuery(platform::ProcAddress proc, platform::Handle query) override;

private:
    void Check(platform::ProcAddress proc, const char* name);
    const FakeLibraries& libraries_;
};

}  // namespace fnd::fake
