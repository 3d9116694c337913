/*
 * Plays a device list over the vector of devices a test fills. Opening the list yields one fixed
 * handle, enumeration turns an index into a device instance number, and property and status reads
 * use that number to find the device again. List calls fail unless a list is open, so a caller
 * that destroys its list too early sees an error. A wrong entry point is only noted in a flag; the
 * call still goes on.
 */
#include "fake/fake_setup_api.h"

#include <cstring>

namespace fnd::fake {

namespace {

constexpr platform::Handle kList = 0x6100;
constexpr std::uint32_t kNoDevice = 0xE000020Bu;   // ERROR_NO_SUCH_DEVINST
constexpr std::uint32_t kCrNoSuchDevnode = 0x0D;  // CR_NO_SUCH_DEVNODE

}  // namespace

std::vector<std::string> SetupApiExports() {
    return {"SetupDiGetClassDevsA", "SetupDiGetDeviceRegistryPropertyA", "SetupDiEnumDeviceInfo",
            "SetupDiDestroyDeviceInfoList", "SetupDiOpenDevRegKey"};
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
    // A second zero ends the whole list: "A" and "B" become 41 00 42 00 00, and an empty list is a
    // single zero byte.
    data.push_back(0);
    properties[property] = data;
    return *this;
}

FakeSetupApi::Device& FakeSetupApi::Device::Number(std::uint32_t property, std::uint32_t value) {
    // The lowest byte comes first, as in a DWORD on Windows: 0x12345678 is stored as 78 56 34 12.
    properties[property] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return *this;
}

FakeSetupApi::Device& FakeSetupApi::AddDevice() {
    devices.emplace_back();
    // The reference holds only until the next AddDevice, since the vector may move its elements
    // when it grows.
    return devices.back();
}

void FakeSetupApi::Check(platform::ProcAddress proc, const char* entry) {
    if (libraries_.EntryName(proc) != entry) wrongAddress = true;
}

platform::Handle FakeSetupApi::SetupDiGetClassDevsA(platform::ProcAddress proc, const char* enumerator,
                                                    platform::Handle parent, std::uint32_t flags) {
    Check(proc, "setupapi.dll!SetupDiGetClassDevsA");
    classDevsFlags = flags;
    // Once false it stays false, so a single call with an argument set shows at the end of a test.
    if (enumerator || parent) classDevsArgumentsNull = false;
    // A failed open leaves both counters alone, because there is no list for the caller to
    // destroy.
    if (listFails) return platform::kInvalidDeviceList;
    ++listsMade;
    ++openLists_;
    return kList;
}

long FakeSetupApi::SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle list, std::uint32_t index,
                                         platform::SpDevinfoData* data) {
    Check(proc, "setupapi.dll!SetupDiEnumDeviceInfo");
    if (list != kList || openLists_ == 0) return platform::kErrorInvalidHandle;
    // The caller must set cbSize before the call; any value but 28 is refused before the index is
    // even looked at.
    if (data->cbSize != 28) return platform::kErrorInvalidParameter;
    if (index >= devices.size()) return platform::kErrorNoMoreItems;
    // The position doubles as the instance handle. Property and status reads index `devices` with
    // it, so devices must not be reordered between the calls.
    data->devInst = index;
    data->classGuid[0] = static_cast<std::uint8_t>(index + 1);
    return platform::kErrorSuccess;
}

long FakeSetupApi::SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle list,
                                                     const platform::SpDevinfoData& data, std::uint32_t property,
                                                     std::uint32_t* type, std::uint8_t* buffer, std::uint32_t size,
                                                     std::uint32_t* required) {
    Check(proc, "setupapi.dll!SetupDiGetDeviceRegistryPropertyA");
    ++propertyCalls;
    if (list != kList || openLists_ == 0) return platform::kErrorInvalidHandle;
    if (data.devInst >= devices.size()) return static_cast<long>(kNoDevice);
    const Device& device = devices[data.devInst];
    // Looked up before the real properties, so the read fails however large the buffer is. A
    // caller that retries until the data fits would never finish.
    auto stuck = device.stuck.find(property);
    if (stuck != device.stuck.end()) {
        if (required) *required = stuck->second;
        return platform::kErrorInsufficientBuffer;
    }
    auto it = device.properties.find(property);
    if (it == device.properties.end()) return platform::kErrorInvalidData;
    const auto& value = it->second;
    // The type follows from the property number and not from the way the value was stored: 7 is
    // REG_MULTI_SZ, 4 is REG_DWORD and 1 is REG_SZ.
    if (type) *type = property == platform::kSpdrpHardwareId ? 7u : property == platform::kSpdrpConfigFlags ? 4u : 1u;
    // Set before the size check, so a first call without a buffer learns the size. The text "AB"
    // asks for 3 bytes, the terminator included.
    if (required) *required = static_cast<std::uint32_t>(value.size());
    if (!buffer || size < value.size()) return platform::kErrorInsufficientBuffer;
    std::memcpy(buffer, value.data(), value.size());
    return platform::kErrorSuccess;
}

bool FakeSetupApi::SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle list) {
    Check(proc, "setupapi.dll!SetupDiDestroyDeviceInfoList");
    // Destroying a list twice fails and leaves the count at 0 instead of taking it below.
    if (list != kList || openLists_ == 0) return false;
    --openLists_;
    return true;
}

std::uint32_t FakeSetupApi::CM_Get_DevNode_Status(platform::ProcAddress proc, std::uint32_t* status,
                                                  std::uint32_t* problem, std::uint32_t devInst, std::uint32_t flags) {
    Check(proc, "cfgmgr32.dll!CM_Get_DevNode_Status");
    ++statusCalls;
    // No list is involved here, so the status can be read after the list is destroyed.
    if (flags != 0 || devInst >= devices.size()) return kCrNoSuchDevnode;
    const Device& device = devices[devInst];
    // On a failure `status` and `problem` keep what the caller had in them.
    if (device.statusResult != platform::kCrSuccess) return device.statusResult;
    *status = device.status;
    *problem = device.problem;
    return platform::kCrSuccess;
}

}  // namespace fnd::fake
