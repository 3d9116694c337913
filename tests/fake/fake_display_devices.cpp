/*
 * Answers the setup API calls of a display device lookup from the `devices` list and records what
 * was asked. A caller opens a set, enumerates by index until false comes back, reads properties
 * through the DevInst it received, then destroys the set. The DevInst carries the position in
 * `devices`, so that list must keep its order between enumerating and reading.
 */
#include "fake/fake_display_devices.h"

#include <cstring>

namespace fnd::fake {

namespace {
// Sets share this one handle value; `openSets` alone tells how many are still open.
constexpr platform::Handle kSet = 0x5E70;
constexpr std::uint32_t kFirstDevInst = 0x100;
}  // namespace

std::vector<std::string> SetupApiDisplayExports() {
    return {"SetupDiGetClassDevsA", "SetupDiEnumDeviceInfo", "SetupDiGetDeviceRegistryPropertyA",
            "SetupDiDestroyDeviceInfoList"};
}

void FakeDisplayDevices::Check(platform::ProcAddress proc, const char* name) {
    // A mismatch is only noted and the call goes on; nothing here resets the flag.
    if (libraries_.EntryName(proc) != std::string("setupapi.dll!") + name) wrongAddress = true;
}

platform::Handle FakeDisplayDevices::SetupDiGetClassDevsA(platform::ProcAddress proc, const platform::Guid* classGuid,
                                                          const char*, std::uint32_t flags) {
    Check(proc, "SetupDiGetClassDevsA");
    classesAsked.push_back(classGuid ? *classGuid : platform::Guid{});
    flagsAsked.push_back(flags);
    // Fails before the count goes up, so a failed open leaves no set to destroy.
    if (classDevsFail) return platform::kInvalidHandleValue;
    ++openSets;
    return kSet;
}

bool FakeDisplayDevices::SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle set, std::uint32_t index,
                                               platform::DevInfoData* data) {
    Check(proc, "SetupDiEnumDeviceInfo");
    // The caller must fill in cbSize before the call, as with the real API.
    if (set != kSet || !data || data->cbSize != platform::kDevInfoDataSize) return false;
    if (index >= devices.size()) return false;
    data->ClassGuid = platform::kGuidDevclassDisplay;
    data->DevInst = kFirstDevInst + index;
    return true;
}

bool FakeDisplayDevices::SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle set,
                                                           platform::DevInfoData* data, std::uint32_t property,
                                                           std::uint32_t* type, std::uint8_t* buffer,
                                                           std::uint32_t size, std::uint32_t* required,
                                                           long* lastError) {
    Check(proc, "SetupDiGetDeviceRegistryPropertyA");
    ++propertyCalls;
    const auto fail = [lastError](long error) {
        if (lastError) *lastError = error;
        return false;
    };
    // The lower bound is tested first because the unsigned subtraction would wrap for a smaller
    // DevInst. With two devices, 0x101 is index 1 and 0x102 is refused.
    if (set != kSet || !data || data->DevInst < kFirstDevInst || data->DevInst - kFirstDevInst >= devices.size())
        return fail(platform::kErrorInvalidParameter);
    if (stuckRequiredSize) {
        // A caller that keeps asking is let go after a while, so its test fails instead of hanging.
        if (propertyCalls > 100) return fail(platform::kErrorInvalidData);
        if (required) *required = stuckRequiredSize;
        return fail(platform::kErrorInsufficientBuffer);
    }
    const Device& device = devices[data->DevInst - kFirstDevInst];
    const auto it = device.properties.find(property);
    if (it == device.properties.end()) return fail(platform::kErrorInvalidData);
    const std::uint32_t needed = static_cast<std::uint32_t>(it->second.size() + 1);
    // Size and type are given before the buffer is checked, so a first call with a null buffer
    // learns what to allocate: "ABC" asks for 4 bytes, terminator included.
    if (required) *required = needed;
    if (type) *type = platform::kRegSz;
    if (!buffer || size < needed) return fail(platform::kErrorInsufficientBuffer);
    std::memcpy(buffer, it->second.c_str(), needed);
    return true;
}

bool FakeDisplayDevices::SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle set) {
    Check(proc, "SetupDiDestroyDeviceInfoList");
    if (set != kSet || openSets == 0) return false;
    --openSets;
    return true;
}

}  // namespace fnd::fake
