/*
 * Answers memory queries from preset structures and backs global blocks with malloc, noting the
 * arguments of each call. blocks_ maps every live handle to the pointer malloc returned, which
 * GlobalFree and the destructor need because the two addresses differ.
 */
#include "sim/fake_memory.h"

#include <algorithm>
#include <cstdlib>

namespace fnd::fake {

FakeMemory::FakeMemory() {
    status.dwTotalPhys = 256u * 1024 * 1024;
    status.dwAvailPhys = 128u * 1024 * 1024;
}

FakeMemory::~FakeMemory() {
    for (auto& block : blocks_) std::free(block.second);
}

void FakeMemory::GlobalMemoryStatus(platform::MemoryStatus* out) {
    ++statusCalls;
    lastStatusLength = out->dwLength;
    // Kept aside because the structure copy overwrites the caller's dwLength.
    const std::uint32_t length = out->dwLength;
    *out = status;
    out->dwLength = length;
}

bool FakeMemory::GlobalMemoryStatusEx(platform::ProcAddress proc, platform::MemoryStatusEx* out) {
    ++statusExCalls;
    lastStatusExProc = proc;
    lastStatusExLength = out->dwLength;
    if (proc == 0) return false;
    if (out->dwLength != platform::kMemoryStatusExSize || !statusExResult) return false;
    *out = statusEx;
    out->dwLength = platform::kMemoryStatusExSize;
    return true;
}

platform::Handle FakeMemory::GlobalAlloc(std::uint32_t flags, std::uint32_t bytes) {
    ++allocations;
    lastAllocFlags = flags;
    lastAllocBytes = bytes;
    // The counter has already been raised, so the first call is number 1 and a list of {2} fails
    // only the second.
    if (std::find(failingAllocations.begin(), failingAllocations.end(), allocations) != failingAllocations.end())
        return 0;
    // Deliberately off a page boundary, as a real heap block usually is.
    void* memory = std::malloc(static_cast<std::size_t>(bytes) + 64);
    if (memory == nullptr) return 0;
    // The caller's part starts 48 bytes in: for 100 bytes malloc gets 164, which leaves 16 spare
    // behind it.
    const platform::Handle handle = reinterpret_cast<platform::Handle>(memory) + 48;
    blocks_[handle] = memory;
    handedOut.push_back(handle);
    return handle;
}

platform::Handle FakeMemory::GlobalFree(platform::Handle block) {
    auto it = blocks_.find(block);
    // An unknown or already freed block is handed back, which is how GlobalFree reports failure.
    if (it == blocks_.end()) return block;
    std::free(it->second);
    blocks_.erase(it);
    return 0;
}

}  // namespace fnd::fake
