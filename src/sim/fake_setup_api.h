// A simulated setup API and configuration manager: the present devices, each of a class with
// its registry properties (as SetupDiGetDeviceRegistryPropertyA answers them: the data, or
// ERROR_INSUFFICIENT_BUFFER with the size needed) and its device-node status and problem, and
// the present device interfaces by class with their device paths. A set made for every class
// holds every device, one made for a class its devices, one made with DIGCF_DEVICEINTERFACE the
// interfaces of its class. Failures can be injected. Each call is checked to come through the
// address of its own entry point (see `wrongAddress`), and every set made must be destroyed
// (see `OpenLists`).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/fake_libraries.h"
#include "platform/setup_api.h"

namespace fnd::fake {

// The entry points of "setupapi.dll" and "cfgmgr32.dll".
std::vector<std::string> SetupApiExports();
std::vector<std::string> CfgMgrExports();

class FakeSetupApi : public platform::SetupApi {
public:
    struct Device {
        platform::Guid classGuid;
        std::map<std::uint32_t, std::vector<std::uint8_t>> properties;
        std::uint32_t status = 0;
        std::uint32_t problem = 0;
        std::uint32_t statusResult = platform::kCrSuccess;
        // Properties that always fail with ERROR_INSUFFICIENT_BUFFER and report this size
        // (0, or no more than the buffer given, as some systems do).
        std::map<std::uint32_t, std::uint32_t> stuck;

        Device& Text(std::uint32_t property, const std::string& text);  // with terminator
        Device& Texts(std::uint32_t property, const std::vector<std::string>& texts);  // REG_MULTI_SZ
        Device& Number(std::uint32_t property, std::uint32_t value);
    };
    struct Interface {
        platform::Guid classGuid;
        std::string path;
    };

    explicit FakeSetupApi(const FakeLibraries& libraries) : libraries_(libraries) {}

    // Adds a present device of the class; its instance handle follows from its position.
    Device& AddDevice(const platform::Guid& classGuid = {});
    std::vector<Device> devices;
    std::vector<Interface> interfaces;  // present ones, in member order

    // Failures.
    bool listFails = false;  // SetupDiGetClassDevsA answers INVALID_HANDLE_VALUE with `listError`
    long listError = 0;
    // Every property read of every device fails with ERROR_INSUFFICIENT_BUFFER and asks for
    // this many bytes (0: no such quirk), as a broken driver store may.
    std::uint32_t stuckRequiredSize = 0;
    int enumFailsAt = -1;  // SetupDiEnumDeviceInterfaces of this index fails with `enumError`
    long enumError = 0;
    int detailFailsAt = -1;  // the interface detail of this index fails with `detailError`
    long detailError = 0;

    // What was asked.
    std::vector<std::uint32_t> classDevsFlags;  // of every SetupDiGetClassDevsA, in order
    std::vector<platform::Guid> classesAsked;   // likewise (a zero GUID for none)
    bool classDevsArgumentsNull = true;         // no enumerator and no window on every call
    std::vector<std::uint32_t> detailCbSizes;   // cbSize of every detail buffer handed in
    bool wrongGuid = false;  // interfaces asked of a set made for another class, or for no interfaces
    bool wrongAddress = false;
    int listsMade = 0;
    int propertyCalls = 0;
    int statusCalls = 0;
    int OpenLists() const { return static_cast<int>(sets_.size()); }

    platform::Handle SetupDiGetClassDevsA(platform::ProcAddress proc, const platform::Guid* classGuid,
                                          const char* enumerator, platform::Handle parent, std::uint32_t flags,
                                          long* error) override;
    bool SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle set, std::uint32_t index,
                               platform::SpDevinfoData* data, long* error) override;
    bool SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle set,
                                           const platform::SpDevinfoData& data, std::uint32_t property,
                                           std::uint32_t* type, std::uint8_t* buffer, std::uint32_t size,
                                           std::uint32_t* required, long* error) override;
    bool SetupDiEnumDeviceInterfaces(platform::ProcAddress proc, platform::Handle set, const platform::Guid& guid,
                                     std::uint32_t index, platform::DeviceInterfaceData* data, long* error) override;
    bool SetupDiGetDeviceInterfaceDetailA(platform::ProcAddress proc, platform::Handle set,
                                          platform::DeviceInterfaceData* data, void* detail, std::uint32_t size,
                                          std::uint32_t* required, long* error) override;
    bool SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle set) override;
    std::uint32_t CM_Get_DevNode_Status(platform::ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                        std::uint32_t devInst, std::uint32_t flags) override;

private:
    struct Set {
        bool ofInterfaces = false;
        platform::Guid classGuid;
        std::vector<std::size_t> members;  // positions in `devices` or `interfaces`
    };
    void Check(platform::ProcAddress proc, const char* entry);
    const Set* Find(platform::Handle set) const;
    const FakeLibraries& libraries_;
    std::map<platform::Handle, Set> sets_;
    platform::Handle next_ = 0x6100;
    int stuckAnswers_ = 0;
};

}  // namespace fnd::fake
