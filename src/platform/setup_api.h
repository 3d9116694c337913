// The setup API ("setupapi.dll") and the configuration manager ("cfgmgr32.dll"), loaded at run
// time: device information sets of every class or of one (the device inventory, the display
// adapter), their registry properties and device-node status, and the device interfaces of a
// class (the optical drives). Every call goes through an entry point found with
// Libraries::GetProcAddress.
//
// The setup calls answer as the system does (a set's handle, or kInvalidDeviceList; true or
// false) and give the thread's last error after a failure through `error`, which may be null.
// The configuration manager answers CONFIGRET numbers.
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

constexpr const char* kSetupDiGetClassDevsName = "SetupDiGetClassDevsA";
constexpr const char* kSetupDiDestroyDeviceInfoListName = "SetupDiDestroyDeviceInfoList";
constexpr const char* kSetupDiEnumDeviceInterfacesName = "SetupDiEnumDeviceInterfaces";
constexpr const char* kSetupDiGetDeviceInterfaceDetailName = "SetupDiGetDeviceInterfaceDetailA";

// GUID_DEVCLASS_DISPLAY {4D36E968-E325-11CE-BFC1-08002BE10318}.
constexpr Guid kGuidDevclassDisplay = {0x4D36E968, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
// GUID_DEVINTERFACE_CDROM {53F56308-B6BF-11D0-94F2-00A0C91EFB8B}.
constexpr Guid kGuidDevinterfaceCdrom = {0x53F56308u, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// SetupDiGetClassDevsA flags.
constexpr std::uint32_t kDigcfPresent = 0x02;
constexpr std::uint32_t kDigcfAllClasses = 0x04;
constexpr std::uint32_t kDigcfDeviceInterface = 0x10;

// A device information set that could not be made (INVALID_HANDLE_VALUE).
constexpr Handle kInvalidDeviceList = kInvalidHandleValue;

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

// SP_DEVINFO_DATA (28 bytes in a 32-bit process, 32 in a 64-bit one).
constexpr std::uint32_t kSpDevinfoDataSize = kProcess64 ? 32 : 28;
struct SpDevinfoData {
    std::uint32_t cbSize = kSpDevinfoDataSize;
    Guid ClassGuid = {};
    std::uint32_t DevInst = 0;
    std::uintptr_t Reserved = 0;
};

// SP_DEVICE_INTERFACE_DATA (28 bytes in a 32-bit process, 32 in a 64-bit one).
constexpr std::uint32_t kDeviceInterfaceDataSize = kProcess64 ? 32 : 28;
struct DeviceInterfaceData {
    std::uint32_t cbSize = kDeviceInterfaceDataSize;
    Guid InterfaceClassGuid = {};
    std::uint32_t Flags = 0;
    std::uintptr_t Reserved = 0;
};

#if defined(_WIN32)
static_assert(sizeof(SpDevinfoData) == kSpDevinfoDataSize, "SP_DEVINFO_DATA layout");
static_assert(sizeof(DeviceInterfaceData) == kDeviceInterfaceDataSize, "SP_DEVICE_INTERFACE_DATA layout");
#endif

// SP_DEVICE_INTERFACE_DETAIL_DATA_A: a 32-bit cbSize (5 in a 32-bit process, 8 in a 64-bit
// one), then the device path as terminated text.
constexpr std::uint32_t kInterfaceDetailCbSize = kProcess64 ? 8 : 5;
constexpr std::uint32_t kInterfaceDetailPathOffset = 4;

class SetupApi {
public:
    virtual ~SetupApi() = default;

    // SetupDiGetClassDevsA(classGuid, enumerator, parent, flags): the set's handle, or
    // kInvalidDeviceList. `classGuid` null with kDigcfAllClasses for every class.
    virtual Handle SetupDiGetClassDevsA(ProcAddress proc, const Guid* classGuid, const char* enumerator,
                                        Handle parent, std::uint32_t flags, long* error) = 0;

    // SetupDiEnumDeviceInfo(set, index, data): false past the last device (kErrorNoMoreItems).
    // `data->cbSize` must be kSpDevinfoDataSize.
    virtual bool SetupDiEnumDeviceInfo(ProcAddress proc, Handle set, std::uint32_t index, SpDevinfoData* data,
                                       long* error) = 0;

    // SetupDiGetDeviceRegistryPropertyA(set, data, property, &type, buffer, size, &required).
    // False with kErrorInsufficientBuffer and `*required` set when the buffer (or a null one)
    // is too small, kErrorInvalidData when the device has no such property. `type` and
    // `required` may be null.
    virtual bool SetupDiGetDeviceRegistryPropertyA(ProcAddress proc, Handle set, const SpDevinfoData& data,
                                                   std::uint32_t property, std::uint32_t* type, std::uint8_t* buffer,
                                                   std::uint32_t size, std::uint32_t* required, long* error) = 0;

    // SetupDiEnumDeviceInterfaces(set, NULL, &guid, index, data): false past the last interface
    // (kErrorNoMoreItems).
    virtual bool SetupDiEnumDeviceInterfaces(ProcAddress proc, Handle set, const Guid& guid, std::uint32_t index,
                                             DeviceInterfaceData* data, long* error) = 0;

    // SetupDiGetDeviceInterfaceDetailA(set, data, detail, size, &required, NULL): `detail` is
    // an SP_DEVICE_INTERFACE_DETAIL_DATA_A of `size` bytes (null with size 0 to learn the size,
    // which fails with kErrorInsufficientBuffer). `required` may be null.
    virtual bool SetupDiGetDeviceInterfaceDetailA(ProcAddress proc, Handle set, DeviceInterfaceData* data,
                                                  void* detail, std::uint32_t size, std::uint32_t* required,
                                                  long* error) = 0;

    // SetupDiDestroyDeviceInfoList(set).
    virtual bool SetupDiDestroyDeviceInfoList(ProcAddress proc, Handle set) = 0;

    // CM_Get_DevNode_Status(&status, &problem, devInst, flags): kCrSuccess and both filled.
    virtual std::uint32_t CM_Get_DevNode_Status(ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                                std::uint32_t devInst, std::uint32_t flags) = 0;
};

}  // namespace fnd::platform
