// Simulated setup API device sets of the display class: devices with the registry properties
// they have, every set opened counted, each call checked to come through the address of its
// own "setupapi.dll" entry point.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake/fake_libraries.h"
#include "platform/display_devices.h"

namespace fnd::fake {

// The entry points of "setupapi.dll" the display lookup uses.
std::vector<std::string> SetupApiDisplayExports();

class FakeDisplayDevices : public platform::DisplayDevices {
public:
    explicit FakeDisplayDevices(const FakeLibraries& libraries) : libraries_(libraries) {}

    struct Device {
        std::map<std::uint32_t, std::string> properties;  // by SPDRP number; the text without terminator
    };
    std::vector<Device> devices;  // of the display class, present ones, in member order

    bool classDevsFail = false;  // SetupDiGetClassDevsA answers INVALID_HANDLE_VALUE
    // A property read that always fails with ERROR_INSUFFICIENT_BUFFER and asks for this many
    // bytes (0: no such quirk), as a broken driver store may.
    std::uint32_t stuckRequiredSize = 0;

    int openSets = 0;  // sets made and not destroyed
    int propertyCalls = 0;
    std::vector<platform::Guid> classesAsked;
    std::vector<std::uint32_t> flagsAsked;
    bool wrongAddress = false;

    platform::Handle SetupDiGetClassDevsA(platform::ProcAddress proc, const platform::Guid* classGuid,
                                          const char* enumerator, std::uint32_t flags) override;
    bool SetupDiEnumDeviceInfo(platform::ProcAddress proc, platform::Handle set, std::uint32_t index,
                               platform::DevInfoData* data) override;
    bool SetupDiGetDeviceRegistryPropertyA(platform::ProcAddress proc, platform::Handle set,
                                           platform::DevInfoData* data, std::uint32_t property,
                                           std::uint32_t* type, std::uint8_t* buffer, std::uint32_t size,
                                           std::uint32_t* required, long* lastError) override;
    bool SetupDiDestroyDeviceInfoList(platform::ProcAddress proc, platform::Handle set) override;

private:
    void Check(platform::ProcAddress proc, const char* name);
    const FakeLibraries& libraries_;
};

}  // namespace fnd::fake
