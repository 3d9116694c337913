// Simulated memory status and global blocks.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/memory.h"

namespace fnd::fake {

class FakeMemory : public platform::Memory {
public:
    FakeMemory();
    ~FakeMemory() override;

    // What GlobalMemoryStatus fills in (dwLength is left as the caller set it).
    platform::MemoryStatus status{};
    // What GlobalMemoryStatusEx fills in and answers.
    platform::MemoryStatusEx statusEx{};
    bool statusExResult = true;

    // GlobalAlloc answers 0 for the calls whose numbers (from 1) are listed here.
    std::vector<int> failingAllocations;

    // Calls seen.
    int statusCalls = 0;
    int statusExCalls = 0;
    std::uint32_t lastStatusLength = 0;
    std::uint32_t lastStatusExLength = 0;
    platform::ProcAddress lastStatusExProc = 0;
    int allocations = 0;
    std::uint32_t lastAllocFlags = 0xFFFFFFFFu;
    std::uint32_t lastAllocBytes = 0;

    // Every block handed out, in order.
    std::vector<platform::Handle> handedOut;
    // Blocks allocated and not yet freed.
    std::size_t liveBlocks() const { return blocks_.size(); }

    void GlobalMemoryStatus(platform::MemoryStatus* out) override;
    bool GlobalMemoryStatusEx(platform::ProcAddress proc, platform::MemoryStatusEx* out) override;
    platform::Handle GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) override;
    platform::Handle GlobalFree(platform::Handle block) override;

private:
    std::map<platform::Handle, void*> blocks_;
};

}  // namespace fnd::fake
