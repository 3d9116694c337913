// The setup API's device information sets ("setupapi.dll"), as the display adapter lookup
// uses them: entry points found with Libraries::GetProcAddress are called here through their
// addresses.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/setup_api.h"  // Guid, kSetupApiLibrary, kDigcfPresent, the property numbers and errors
#include "platform/types.h"

namespace fnd::platform {

// GUID_DEVCLASS_DISPLAY {4D36E968-E325-11CE-BFC1-08002BE10318}.
constexpr Guid kGuidDevclassDisplay = {0x4D36E968, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// SP_DEVINFO_DATA (28 bytes on 32-bit Windows); the caller sets cbSize.
struct DevInfoData {
    std::uint32_t cbSize = 0;
    Guid ClassGuid;
    std::uint32_t DevInst = 0;
    std::uintptr_t Reserved = 0;
};
constexpr std::uint32_t kDevInfoDataSize = 28;

class DisplayDevices {
public:
    virtual ~DisplayDevices() = default;

    // SetupDiGetClassDevsA(classGuid, enumerator, NULL, flags) through `proc`:
    // kInvalidHandleValue on failure.
    virtual Handle SetupDiGetClassDevsA(ProcAddress proc, const Guid* classGuid, const char* enumerator,
                                        std::uint32_t flags) = 0;

    // SetupDiEnumDeviceInfo(set, index, data) through `proc`. `data->cbSize` must be set.
    virtual bool SetupDiEnumDeviceInfo(ProcAddress proc, Handle set, std::uint32_t index, DevInfoData* data) = 0;

    // SetupDiGetDeviceRegistryPropertyA(set, data, property, &type, buffer, size, &required)
    // through `proc`. `type` and `required` may be null. On failure `*lastError` (when given)
    // gets GetLastError(): ERROR_INSUFFICIENT_BUFFER with `*required` set when the buffer is too
    // small, ERROR_INVALID_DATA when the device has no such property.
    virtual bool SetupDiGetDeviceRegistryPropertyA(ProcAddress proc, Handle set, DevInfoData* data,
                                                   std::uint32_t property, std::uint32_t* type,
                                                   std::uint8_t* buffer, std::uint32_t size,
                                                   std::uint32_t* required, long* lastError) = 0;

    // SetupDiDestroyDeviceInfoList(set) through `proc`.
    virtual bool SetupDiDestroyDeviceInfoList(ProcAddress proc, Handle set) = 0;
};

}  // namespace fnd::platform
