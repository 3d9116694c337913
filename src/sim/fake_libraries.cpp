/*
 * Simulates the loading of dynamic libraries and, on top of it, the PDH performance counter
 * functions. FakeLibraries holds named modules with their export names and hands out made-up
 * addresses, remembering which entry each one stands for. FakePdh receives such an address with
 * each call and looks it up again to verify that the caller resolved the right function. A module
 * named pdh.dll therefore has to be added, and its entries resolved through GetProcAddress, before
 * the PDH calls count as correctly addressed.
 */
#include "sim/fake_libraries.h"

#include <algorithm>
#include <cctype>

namespace fnd::fake {

namespace {

std::string Lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

constexpr platform::Handle kQuery = 0x5100;
constexpr platform::Handle kCounter = 0x5200;

}  // namespace

void FakeLibraries::AddModule(const std::string& name, const std::vector<std::string>& exports) {
    Module module{Lower(name), std::set<std::string>(exports.begin(), exports.end())};
    for (Module& existing : modules_)
        if (existing.name == module.name) {
            // Replaced in place, so the module keeps its index and a handle already given out
            // stays valid.
            existing = module;
            return;
        }
    modules_.push_back(module);
}

void FakeLibraries::RemoveExport(const std::string& module, const std::string& entry) {
    // Addresses handed out earlier keep their names in addresses_; only later lookups fail.
    for (Module& existing : modules_)
        if (existing.name == Lower(module)) existing.exports.erase(entry);
}

std::string FakeLibraries::EntryName(platform::ProcAddress address) const {
    auto it = addresses_.find(address);
    return it == addresses_.end() ? std::string() : it->second;
}

platform::Handle FakeLibraries::LoadLibraryA(const char* name) {
    ++loadCalls;
    if (!name) return 0;
    const std::string wanted = Lower(name);
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].name == wanted) {
            ++openLoads_;
            // The handle is the module's position plus a base, so modules_ must not be reordered
            // or shortened while handles are in use.
            return kFirstHandle + i;
        }
    return 0;
}

platform::ProcAddress FakeLibraries::GetProcAddress(platform::Handle module, const char* name) {
    // The lower bound is tested first, since the unsigned subtraction would wrap for a smaller
    // handle.
    if (module < kFirstHandle || module - kFirstHandle >= modules_.size() || !name) return 0;
    const Module& m = modules_[module - kFirstHandle];
    if (!m.exports.count(name)) return 0;
    // Asking twice for one entry gives the same address. New ones are spaced 16 apart: 0x7000,
    // then 0x7010.
    for (const auto& [address, entry] : addresses_)
        if (entry == m.name + "!" + name) return address;
    const platform::ProcAddress address = 0x7000 + addresses_.size() * 16;
    addresses_[address] = m.name + "!" + name;
    return address;
}

bool FakeLibraries::FreeLibrary(platform::Handle module) {
    ++freeCalls;
    // One count covers the loads of all modules, so it shows whether loads and frees balance in
    // total, not per module.
    if (module < kFirstHandle || module - kFirstHandle >= modules_.size() || openLoads_ == 0) return false;
    --openLoads_;
    return true;
}

std::vector<std::string> PdhExports() {
    return {"PdhOpenQueryA", "PdhAddCounterA", "PdhCloseQuery", "PdhCollectQueryData",
            "PdhGetFormattedCounterValue"};
}

// The flag is only ever set here, and the call goes on, so a test reads it once at the end.
void FakePdh::Check(platform::ProcAddress proc, const char* name) {
    if (libraries_.EntryName(proc) != std::string("pdh.dll!") + name) wrongAddress = true;
}

long FakePdh::PdhOpenQueryA(platform::ProcAddress proc, const char*, std::uintptr_t, platform::Handle* query) {
    Check(proc, "PdhOpenQueryA");
    // A set status fails the call before the count rises, and leaves the caller's handle
    // unwritten.
    if (openQueryStatus != 0) return openQueryStatus;
    ++openQueries;
    *query = kQuery;
    return 0;
}

long FakePdh::PdhAddCounterA(platform::ProcAddress proc, platform::Handle query, const char* counterPath,
                             std::uintptr_t, platform::Handle* counter) {
    Check(proc, "PdhAddCounterA");
    if (query != kQuery) return platform::kPdhInvalidHandle;
    // The path is kept before the status is applied, so failed attempts can be examined as well.
    counterPaths.push_back(counterPath ? counterPath : "");
    if (addCounterStatus != 0) return addCounterStatus;
    *counter = kCounter;
    return 0;
}

long FakePdh::PdhCollectQueryData(platform::ProcAddress proc, platform::Handle query) {
    Check(proc, "PdhCollectQueryData");
    if (query != kQuery) return platform::kPdhInvalidHandle;
    ++collects;
    return 0;
}

long FakePdh::PdhGetFormattedCounterValue(platform::ProcAddress proc, platform::Handle counter, std::uint32_t format,
                                          std::uint32_t* type, platform::PdhFmtCounterValue* value) {
    Check(proc, "PdhGetFormattedCounterValue");
    if (counter != kCounter) return platform::kPdhInvalidHandle;
    // The format is noted but doesn't affect the result. The type is written even when a failure
    // status is set, whereas the value is filled in on success only.
    formats.push_back(format);
    if (type) *type = 0x21510500u;
    if (formattedStatus != 0) return formattedStatus;
    value->CStatus = 0;
    value->longValue = counterValue;
    value->doubleValue = counterValue;
    return 0;
}

long FakePdh::PdhCloseQuery(platform::ProcAddress proc, platform::Handle query) {
    Check(proc, "PdhCloseQuery");
    // Closing more often than opening reports an invalid handle and keeps the count from going
    // below zero.
    if (query != kQuery || openQueries == 0) return platform::kPdhInvalidHandle;
    --openQueries;
    return 0;
}

}  // namespace fnd::fake
