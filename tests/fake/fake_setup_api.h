// A simulated setup API and configuration manager: a list of present devices, each with its
// registry properties (as SetupDiGetDeviceRegistryPropertyA answers them: the data, or
// ERROR_INSUFFICIENT_BUFFER with the size needed) and its device-node status and problem.
// Each call is checked to come through the address of its own entry point (see
// `wrongAddress`), and every list made must be destroyed (see `OpenLists`).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake/fake_libraries.h"
#include "platform/setup_api.h"

namespace fnd::fake {

// The entry points the device inventory resolves from "setupapi.dll" and "cfgmgr32.dll".
std::vector<std::string> SetupApiExports();
std::vector<std::string> CfgMgrExports();

class FakeSetupApi : public platform::SetupApi {
public:
    struct Device {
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

    explicit FakeSetupApi(const FakeLibraries& libraries) : libraries_(libraries) {}

    // Adds a present device; its instance handle is its position.
    Device& AddDevice();
    std::vector<Device> devices;

    bool listFails = false;  // SetupDiGetClassDevsA answers INVALID_HANDLE_VALUE
    bool wrongAddress = false;
    std::uint32_t classDevsFlags = 0;
    bool classDevsArgumentsNull = true;  // no enumerator and no window on every call
    int listsMade = 0;
    int propertyCalls = 0;
    int statusCalls = 0;
    int OpenLists() const { return openLists_; }

    platform::Handle SetupDiGetClassDevsA(platform::ProcAddress proc, const char* enumerator, platform::Handle parent,
                                          std::uint32_t flags) override;
    long SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle list, std::uint32_t index,
                               platform::SpDevinfoData* data) override;
    long SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle list,
                                           const platform::SpDevinfoData& data, std::uint32_t property,
                                           std::uint32_t* type, std::uint8_t* buffer, std::uint32_t size,
                                           std::uint32_t* required) override;
    bool SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle list) override;
    std::uint32_t CM_Get_DevNode_Status(platform::ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                        std::uint32_t devInst, std::uint32_t flags) override;

private:
    void Check(platform::ProcAddress proc, const char* entry);
    const FakeLibraries& libraries_;
    int openLists_ = 0;
};

}  // namespace fnd::fake
