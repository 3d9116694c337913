// The setup API ("setupapi.dll") and the configuration manager ("cfgmgr32.dll") as the device
// inventory uses them (the names, flags and error numbers here serve the device-interface and
// display-adapter areas too), called through entry points found with Libraries::GetProcAddress.
// Results of the setup calls are Win32 error numbers (the thread's last error when the call
// fails, kErrorSuccess when it succeeds); the configuration manager answers CONFIGRET numbers.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kSetupApiLibrary = "setupapi.dll";
constexpr const char* kCfgMgrLibrary = "cfgmgr32.dll";

// A GUID, field for field (the layout of the system's GUID).
struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};

// SetupDiGetClassDevsA flags.
constexpr std::uint32_t kDigcfPresent = 0x02;
constexpr std::uint32_t kDigcfAllClasses = 0x04;

// A device information set that could not be made (INVALID_HANDLE_VALUE).
constexpr Handle kInvalidDeviceList = static_cast<Handle>(-1);

// Registry properties of a device (SPDRP_*).
constexpr std::uint32_t kSpdrpDeviceDesc = 0;
constexpr std::uint32_t kSpdrpHardwareId = 1;
constexpr std::uint32_t kSpdrpClass = 7;
constexpr std::uint32_t kSpdrpClassGuid = 8;
constexpr std::uint32_t kSpdrpDriver = 9;
constexpr std::uint32_t kSpdrpConfigFlags = 10;
constexpr std::uint32_t kSpdrpMfg = 11;
constexpr std::uint32_t kSpdrpFriendlyName = 12;
constexpr std::uint32_t kSpdrpEnumeratorName = 22;

constexpr long kErrorInsufficientBuffer = 122;
constexpr long kErrorInvalidData = 13;

// CONFIGRET success.
constexpr std::uint32_t kCrSuccess = 0;

// SP_DEVINFO_DATA (28 bytes in a 32-bit process).
struct SpDevinfoData {
    std::uint32_t cbSize = 28;
    std::uint8_t classGuid[16] = {};
    std::uint32_t devInst = 0;
    std::uintptr_t reserved = 0;
};

class SetupApi {
public:
    virtual ~SetupApi() = default;

    // SetupDiGetClassDevsA(classGuid, enumerator, parent, flags) through `proc`, with no class
    // GUID. The list's handle, kInvalidDeviceList when none could be made.
    virtual Handle SetupDiGetClassDevsA(ProcAddress proc, const char* enumerator, Handle parent,
                                        std::uint32_t flags) = 0;

    // SetupDiEnumDeviceInfo(list, index, &data): kErrorSuccess and `*data` filled, else the
    // error (kErrorNoMoreItems past the last device). `data->cbSize` must be 28.
    virtual long SetupDiEnumDeviceInfo(ProcAddress proc, Handle list, std::uint32_t index, SpDevinfoData* data) = 0;

    // SetupDiGetDeviceRegistryPropertyA(list, &data, property, &type, buffer, size, &required).
    // kErrorSuccess with the property in `buffer`, or the error: kErrorInsufficientBuffer
    // with `*required` set when the buffer (or a null one) is too small. `type` and
    // `required` may be null.
    virtual long SetupDiGetDeviceRegistryPropertyA(ProcAddress proc, Handle list, const SpDevinfoData& data,
                                                   std::uint32_t property, std::uint32_t* type, std::uint8_t* buffer,
                                                   std::uint32_t size, std::uint32_t* required) = 0;

    // SetupDiDestroyDeviceInfoList(list).
    virtual bool SetupDiDestroyDeviceInfoList(ProcAddress proc, Handle list) = 0;

    // CM_Get_DevNode_Status(&status, &problem, devInst, flags): kCrSuccess and both filled.
    virtual std::uint32_t CM_Get_DevNode_Status(ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                                std::uint32_t devInst, std::uint32_t flags) = 0;
};

}  // namespace fnd::platform
