#include "sim/fake_setup_api.h"

#include <cstring>

namespace fnd::fake {

namespace {

constexpr std::uint32_t kFirstDevInst = 0x100;      // instance handle of the first device
constexpr std::uintptr_t kFirstInterface = 0x100;   // Reserved of the first interface
constexpr long kNoDevice = static_cast<long>(0xE000020Bu);  // ERROR_NO_SUCH_DEVINST
constexpr std::uint32_t kCrNoSuchDevnode = 0x0D;     // CR_NO_SUCH_DEVNODE
// A caller that keeps asking for a stuck property is let go after this many answers, so its
// test fails instead of hanging.
constexpr int kStuckAnswersLimit = 100;

bool SameGuid(const platform::Guid& a, const platform::Guid& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::uint32_t Read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

bool Fail(long* error, long number) {
    if (error) *error = number;
    return false;
}

}  // namespace

std::vector<std::string> SetupApiExports() {
    return {"SetupDiGetClassDevsA",         "SetupDiGetDeviceRegistryPropertyA", "SetupDiEnumDeviceInfo",
            "SetupDiDestroyDeviceInfoList", "SetupDiOpenDevRegKey",              "SetupDiEnumDeviceInterfaces",
            "SetupDiGetDeviceInterfaceDetailA"};
}

std::vector<std::string> CfgMgrExports() { return {"CM_Get_DevNode_Status"}; }

FakeSetupApi::Device& FakeSetupApi::Device::Text(std::uint32_t property, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    properties[property] = data;
    return *this;
}

FakeSetupApi::Device& FakeSetupApi::Device::Texts(std::uint32_t property, const std::vector<std::string>& texts) {
    std::vector<std::uint8_t> data;
    for (const std::string& text : texts) {
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
    }
    data.push_back(0);
    properties[property] = data;
    return *this;
}

FakeSetupApi::Device& FakeSetupApi::Device::Number(std::uint32_t property, std::uint32_t value) {
    properties[property] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return *this;
}

FakeSetupApi::Device& FakeSetupApi::AddDevice(const platform::Guid& classGuid) {
    devices.emplace_back();
    devices.back().classGuid = classGuid;
    return devices.back();
}

void FakeSetupApi::Check(platform::ProcAddress proc, const char* entry) {
    if (libraries_.EntryName(proc) != entry) wrongAddress = true;
}

const FakeSetupApi::Set* FakeSetupApi::Find(platform::Handle set) const {
    auto it = sets_.find(set);
    return it == sets_.end() ? nullptr : &it->second;
}

// --- device information sets ----------------------------------------------------------------

platform::Handle FakeSetupApi::SetupDiGetClassDevsA(platform::ProcAddress proc, const platform::Guid* classGuid,
                                                    const char* enumerator, platform::Handle parent,
                                                    std::uint32_t flags, long* error) {
    Check(proc, "setupapi.dll!SetupDiGetClassDevsA");
    classDevsFlags.push_back(flags);
    classesAsked.push_back(classGuid ? *classGuid : platform::Guid{});
    if (enumerator || parent) classDevsArgumentsNull = false;
    const bool allClasses = (flags & platform::kDigcfAllClasses) != 0;
    if (listFails || (!classGuid && !allClasses)) {
        if (error) *error = listFails ? listError : platform::kErrorInvalidParameter;
        return platform::kInvalidDeviceList;
    }
    Set made;
    made.ofInterfaces = (flags & platform::kDigcfDeviceInterface) != 0;
    if (classGuid) made.classGuid = *classGuid;
    if (made.ofInterfaces) {
        for (std::size_t i = 0; i < interfaces.size(); ++i)
            if (allClasses || SameGuid(interfaces[i].classGuid, made.classGuid)) made.members.push_back(i);
    } else {
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (allClasses || SameGuid(devices[i].classGuid, made.classGuid)) made.members.push_back(i);
    }
    ++listsMade;
    const platform::Handle handle = next_++;
    sets_[handle] = made;
    return handle;
}

bool FakeSetupApi::SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle set, std::uint32_t index,
                                         platform::SpDevinfoData* data, long* error) {
    Check(proc, "setupapi.dll!SetupDiEnumDeviceInfo");
    const Set* s = Find(set);
    if (!s) return Fail(error, platform::kErrorInvalidHandle);
    if (!data || data->cbSize != platform::kSpDevinfoDataSize) return Fail(error, platform::kErrorInvalidParameter);
    if (s->ofInterfaces || index >= s->members.size()) return Fail(error, platform::kErrorNoMoreItems);
    const std::size_t position = s->members[index];
    data->ClassGuid = devices[position].classGuid;
    data->DevInst = kFirstDevInst + static_cast<std::uint32_t>(position);
    return true;
}

bool FakeSetupApi::SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle set,
                                                     const platform::SpDevinfoData& data, std::uint32_t property,
                                                     std::uint32_t* type, std::uint8_t* buffer, std::uint32_t size,
                                                     std::uint32_t* required, long* error) {
    Check(proc, "setupapi.dll!SetupDiGetDeviceRegistryPropertyA");
    ++propertyCalls;
    if (!Find(set)) return Fail(error, platform::kErrorInvalidHandle);
    if (data.DevInst < kFirstDevInst || data.DevInst - kFirstDevInst >= devices.size()) return Fail(error, kNoDevice);
    const Device& device = devices[data.DevInst - kFirstDevInst];
    auto stuck = device.stuck.find(property);
    if (stuckRequiredSize || stuck != device.stuck.end()) {
        if (++stuckAnswers_ > kStuckAnswersLimit) return Fail(error, platform::kErrorInvalidData);
        if (required) *required = stuckRequiredSize ? stuckRequiredSize : stuck->second;
        return Fail(error, platform::kErrorInsufficientBuffer);
    }
    auto it = device.properties.find(property);
    if (it == device.properties.end()) return Fail(error, platform::kErrorInvalidData);
    const auto& value = it->second;
    if (type) *type = property == platform::kSpdrpHardwareId ? 7u : property == platform::kSpdrpConfigFlags ? 4u : 1u;
    if (required) *required = static_cast<std::uint32_t>(value.size());
    if (!buffer || size < value.size()) return Fail(error, platform::kErrorInsufficientBuffer);
    std::memcpy(buffer, value.data(), value.size());
    return true;
}

bool FakeSetupApi::SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle set) {
    Check(proc, "setupapi.dll!SetupDiDestroyDeviceInfoList");
    return sets_.erase(set) == 1;
}

// --- device interfaces -----------------------------------------------------------------------

bool FakeSetupApi::SetupDiEnumDeviceInterfaces(platform::ProcAddress proc, platform::Handle set,
                                               const platform::Guid& guid, std::uint32_t index,
                                               platform::DeviceInterfaceData* data, long* error) {
    Check(proc, "setupapi.dll!SetupDiEnumDeviceInterfaces");
    const Set* s = Find(set);
    if (!s || data->cbSize != 28) return Fail(error, platform::kErrorInvalidParameter);
    if (!s->ofInterfaces || !SameGuid(guid, s->classGuid)) {
        wrongGuid = true;
        return Fail(error, platform::kErrorNoMoreItems);
    }
    if (static_cast<int>(index) == enumFailsAt) return Fail(error, enumError);
    if (index >= s->members.size()) return Fail(error, platform::kErrorNoMoreItems);
    data->InterfaceClassGuid = guid;
    data->Flags = 1;
    data->Reserved = kFirstInterface + s->members[index];
    return true;
}

bool FakeSetupApi::SetupDiGetDeviceInterfaceDetailA(platform::ProcAddress proc, platform::Handle set,
                                                    platform::DeviceInterfaceData* data, void* detail,
                                                    std::uint32_t size, std::uint32_t* required, long* error) {
    Check(proc, "setupapi.dll!SetupDiGetDeviceInterfaceDetailA");
    const Set* s = Find(set);
    const std::size_t position = static_cast<std::size_t>(data->Reserved - kFirstInterface);
    bool member = false;
    if (s && s->ofInterfaces)
        for (std::size_t m : s->members) member = member || m == position;
    if (!member) return Fail(error, platform::kErrorInvalidParameter);
    // The index of the interface within its set, as the caller enumerated it.
    std::size_t index = 0;
    while (s->members[index] != position) ++index;
    if (static_cast<int>(index) == detailFailsAt) return Fail(error, detailError);
    const std::string& path = interfaces[position].path;
    const std::uint32_t needed = static_cast<std::uint32_t>(platform::kInterfaceDetailPathOffset + path.size() + 1);
    if (required) *required = needed;
    if (!detail || size < needed)
        return Fail(error, detail ? platform::kErrorInvalidParameter : platform::kErrorInsufficientBuffer);
    auto* bytes = static_cast<std::uint8_t*>(detail);
    detailCbSizes.push_back(Read32(bytes));
    if (Read32(bytes) != platform::kInterfaceDetailCbSize)
        return Fail(error, platform::kErrorInvalidParameter);  // ERROR_INVALID_USER_BUFFER on Windows
    std::memcpy(bytes + platform::kInterfaceDetailPathOffset, path.c_str(), path.size() + 1);
    return true;
}

// --- configuration manager -------------------------------------------------------------------

std::uint32_t FakeSetupApi::CM_Get_DevNode_Status(platform::ProcAddress proc, std::uint32_t* status,
                                                  std::uint32_t* problem, std::uint32_t devInst, std::uint32_t flags) {
    Check(proc, "cfgmgr32.dll!CM_Get_DevNode_Status");
    ++statusCalls;
    if (flags != 0 || devInst < kFirstDevInst || devInst - kFirstDevInst >= devices.size()) return kCrNoSuchDevnode;
    const Device& device = devices[devInst - kFirstDevInst];
    if (device.statusResult != platform::kCrSuccess) return device.statusResult;
    *status = device.status;
    *problem = device.problem;
    return platform::kCrSuccess;
}

}  // namespace fnd::fake
