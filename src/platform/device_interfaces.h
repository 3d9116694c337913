// Device interfaces of a class through the setup API ("setupapi.dll", loaded at run time;
// platform/setup_api.h has the device list and its properties):
// the entry points found with Libraries::GetProcAddress are called here through their addresses.
#pragma once

#include <cstdint>

#include "platform/libraries.h"
#include "platform/setup_api.h"  // Guid, kSetupApiLibrary, kDigcfPresent, kErrorInsufficientBuffer
#include "platform/types.h"

namespace fnd::platform {

constexpr const char* kSetupDiGetClassDevsName = "SetupDiGetClassDevsA";
constexpr const char* kSetupDiDestroyDeviceInfoListName = "SetupDiDestroyDeviceInfoList";
constexpr const char* kSetupDiEnumDeviceInterfacesName = "SetupDiEnumDeviceInterfaces";
constexpr const char* kSetupDiGetDeviceInterfaceDetailName = "SetupDiGetDeviceInterfaceDetailA";

// GUID_DEVINTERFACE_CDROM {53F56308-B6BF-11D0-94F2-00A0C91EFB8B}.
constexpr Guid kGuidDevinterfaceCdrom = {0x53F56308u, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// SetupDiGetClassDevsA flag for device interfaces (beside kDigcfPresent).
constexpr std::uint32_t kDigcfDeviceInterface = 0x10;

// SP_DEVICE_INTERFACE_DATA (28 bytes on 32-bit Windows).
struct DeviceInterfaceData {
    std::uint32_t cbSize = 28;
    Guid InterfaceClassGuid = {};
    std::uint32_t Flags = 0;
    std::uintptr_t Reserved = 0;
};

// SP_DEVICE_INTERFACE_DETAIL_DATA_A: a 32-bit cbSize (5 on 32-bit Windows), then the device
// path as terminated text.
constexpr std::uint32_t kInterfaceDetailCbSize = 5;
constexpr std::uint32_t kInterfaceDetailPathOffset = 4;

class DeviceInterfaces {
public:
    virtual ~DeviceInterfaces() = default;

    // SetupDiGetClassDevsA(&guid, enumerator, NULL, flags) through `proc`: the device
    // information set, or 0 for INVALID_HANDLE_VALUE with `error` (may be null) = GetLastError().
    virtual Handle SetupDiGetClassDevsA(ProcAddress proc, const Guid& guid, const char* enumerator,
                                        std::uint32_t flags, long* error) = 0;

    // SetupDiEnumDeviceInterfaces(set, NULL, &guid, index, data): false with `error` set (259 =
    // ERROR_NO_MORE_ITEMS past the last interface).
    virtual bool SetupDiEnumDeviceInterfaces(ProcAddress proc, Handle set, const Guid& guid, std::uint32_t index,
                                             DeviceInterfaceData* data, long* error) = 0;

    // SetupDiGetDeviceInterfaceDetailA(set, data, detail, size, &required, NULL): `detail` is
    // an SP_DEVICE_INTERFACE_DETAIL_DATA_A of `size` bytes (null with size 0 to learn the size,
    // which fails with ERROR_INSUFFICIENT_BUFFER). False with `error` set.
    virtual bool SetupDiGetDeviceInterfaceDetailA(ProcAddress proc, Handle set, DeviceInterfaceData* data,
                                                  void* detail, std::uint32_t size, std::uint32_t* required,
                                                  long* error) = 0;

    // SetupDiDestroyDeviceInfoList(set).
    virtual bool SetupDiDestroyDeviceInfoList(ProcAddress proc, Handle set) = 0;
};

}  // namespace fnd::platform
