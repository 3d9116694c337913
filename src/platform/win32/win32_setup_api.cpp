// The setup API and configuration manager entry points, called through the addresses their
// callers found with GetProcAddress.
#include <windows.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>

#include "platform/setup_api.h"
#include "platform/win32/win32_setup_api.h"

namespace fnd::platform {

namespace {

// ToGuid and FromGuid rely on this match: they copy Data4 as one run of bytes, counted from the
// destination.
static_assert(sizeof(GUID) == sizeof(Guid), "GUID layout");
static_assert(sizeof(SP_DEVINFO_DATA) == kSpDevinfoDataSize, "SP_DEVINFO_DATA layout");
static_assert(sizeof(SpDevinfoData) == sizeof(SP_DEVINFO_DATA), "SP_DEVINFO_DATA layout");
// Equal sizes alone would not show two fields changing places, so the offsets of DevInst and
// Reserved are compared as well.
static_assert(offsetof(SpDevinfoData, DevInst) == offsetof(SP_DEVINFO_DATA, DevInst), "SP_DEVINFO_DATA layout");
static_assert(offsetof(SpDevinfoData, Reserved) == offsetof(SP_DEVINFO_DATA, Reserved), "SP_DEVINFO_DATA layout");
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == kDeviceInterfaceDataSize, "SP_DEVICE_INTERFACE_DATA layout");
static_assert(sizeof(DeviceInterfaceData) == sizeof(SP_DEVICE_INTERFACE_DATA), "SP_DEVICE_INTERFACE_DATA layout");
static_assert(offsetof(DeviceInterfaceData, Reserved) == offsetof(SP_DEVICE_INTERFACE_DATA, Reserved),
              "SP_DEVICE_INTERFACE_DATA layout");
// The caller's detail buffer goes to Windows without conversion, so the seam's constants must be
// Windows' own numbers. They depend on the process: the packed 32-bit structure is 5 bytes, the
// 64-bit one 8, while the path starts at offset 4 in both.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == kInterfaceDetailCbSize,
              "SP_DEVICE_INTERFACE_DETAIL_DATA_A layout");
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == kInterfaceDetailPathOffset,
              "SP_DEVICE_INTERFACE_DETAIL_DATA_A layout");

using GetClassDevsProc = HDEVINFO(WINAPI*)(const GUID*, PCSTR, HWND, DWORD);
using EnumDeviceInfoProc = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
using GetPropertyProc = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
using EnumInterfacesProc = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD, PSP_DEVICE_INTERFACE_DATA);
using InterfaceDetailProc = BOOL(WINAPI*)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A, DWORD,
                                          PDWORD, PSP_DEVINFO_DATA);
using DestroyListProc = BOOL(WINAPI*)(HDEVINFO);
using DevNodeStatusProc = DWORD(WINAPI*)(PULONG, PULONG, DWORD, ULONG);

// The cast checks nothing: Proc must match the entry point the address belongs to, WINAPI
// convention included. The methods below call the result without testing for 0, so the caller must
// already have found the export.
template <class Proc>
Proc As(ProcAddress address) {
    return reinterpret_cast<Proc>(address);
}

HDEVINFO Set(Handle set) { return reinterpret_cast<HDEVINFO>(set); }

GUID ToGuid(const Guid& g) {
    GUID out;
    out.Data1 = g.Data1;
    out.Data2 = g.Data2;
    out.Data3 = g.Data3;
    std::memcpy(out.Data4, g.Data4, sizeof out.Data4);
    return out;
}

Guid FromGuid(const GUID& g) {
    Guid out;
    out.Data1 = g.Data1;
    out.Data2 = g.Data2;
    out.Data3 = g.Data3;
    std::memcpy(out.Data4, g.Data4, sizeof out.Data4);
    return out;
}

// cbSize is carried over and not filled in here. The setup API rejects a structure whose cbSize is
// wrong, so the caller has to set it before the first call.
SP_DEVINFO_DATA ToNative(const SpDevinfoData& d) {
    SP_DEVINFO_DATA out;
    out.cbSize = d.cbSize;
    out.ClassGuid = ToGuid(d.ClassGuid);
    out.DevInst = d.DevInst;
    out.Reserved = d.Reserved;
    return out;
}

SP_DEVICE_INTERFACE_DATA ToNative(const DeviceInterfaceData& d) {
    SP_DEVICE_INTERFACE_DATA out;
    out.cbSize = d.cbSize;
    out.InterfaceClassGuid = ToGuid(d.InterfaceClassGuid);
    out.Flags = d.Flags;
    out.Reserved = d.Reserved;
    return out;
}

// The call's answer; the thread's last error into `error` after a failure.
bool Answer(BOOL ok, long* error) {
    // This has to run straight after the API call, since another Windows call could replace the
    // thread's last error. After a success `error` keeps its old value, so the returned bool
    // decides.
    if (!ok && error) *error = static_cast<long>(::GetLastError());
    return ok != FALSE;
}

class Win32SetupApiArea final : public SetupApi {
public:
    // A failure comes back as INVALID_HANDLE_VALUE cast to Handle, all bits set, and not as 0.
    // Callers must compare with that value before using the set.
    Handle SetupDiGetClassDevsA(ProcAddress proc, const Guid* classGuid, const char* enumerator, Handle parent,
                                std::uint32_t flags, long* error) override {
        // The copy lives on this frame, long enough for the call. A null classGuid stays null,
        // because a zeroed GUID would ask for a class of its own instead of no class filter.
        GUID g{};
        if (classGuid) g = ToGuid(*classGuid);
        const HDEVINFO set = As<GetClassDevsProc>(proc)(classGuid ? &g : nullptr, enumerator,
                                                        reinterpret_cast<HWND>(parent), flags);
        if (set == INVALID_HANDLE_VALUE && error) *error = static_cast<long>(::GetLastError());
        return reinterpret_cast<Handle>(set);
    }

    bool SetupDiEnumDeviceInfo(ProcAddress proc, Handle set, std::uint32_t index, SpDevinfoData* data,
                               long* error) override {
        SP_DEVINFO_DATA native = ToNative(*data);
        // On failure *data is left as the caller had it. Counting index up from 0 ends this way
        // too, with ERROR_NO_MORE_ITEMS in `error`, so the end of the list and a real failure
        // differ only by that code.
        if (!Answer(As<EnumDeviceInfoProc>(proc)(Set(set), index, &native), error)) return false;
        data->cbSize = native.cbSize;
        data->ClassGuid = FromGuid(native.ClassGuid);
        data->DevInst = native.DevInst;
        data->Reserved = native.Reserved;
        return true;
    }

    bool SetupDiGetDeviceRegistryPropertyA(ProcAddress proc, Handle set, const SpDevinfoData& data,
                                           std::uint32_t property, std::uint32_t* type, std::uint8_t* buffer,
                                           std::uint32_t size, std::uint32_t* required, long* error) override {
        // The API wants a writable structure while `data` is const, so it gets a copy that is then
        // dropped.
        SP_DEVINFO_DATA native = ToNative(data);
        DWORD t = 0, needed = 0;
        const BOOL ok = As<GetPropertyProc>(proc)(Set(set), &native, property, &t, buffer, size, &needed);
        const bool done = Answer(ok, error);
        // Type and size are handed out after a failure too, which makes a size query work: with
        // size 0 and a 20-byte value the call returns false, `error` is ERROR_INSUFFICIENT_BUFFER
        // and *required is 20.
        if (type) *type = t;
        if (required) *required = needed;
        return done;
    }

    bool SetupDiEnumDeviceInterfaces(ProcAddress proc, Handle set, const Guid& guid, std::uint32_t index,
                                     DeviceInterfaceData* data, long* error) override {
        const GUID g = ToGuid(guid);
        SP_DEVICE_INTERFACE_DATA native = ToNative(*data);
        // The null device argument enumerates the interfaces of the whole set, so index counts
        // across all its devices.
        if (!Answer(As<EnumInterfacesProc>(proc)(Set(set), nullptr, &g, index, &native), error)) return false;
        data->cbSize = native.cbSize;
        data->InterfaceClassGuid = FromGuid(native.InterfaceClassGuid);
        data->Flags = native.Flags;
        data->Reserved = native.Reserved;
        return true;
    }

    bool SetupDiGetDeviceInterfaceDetailA(ProcAddress proc, Handle set, DeviceInterfaceData* data, void* detail,
                                          std::uint32_t size, std::uint32_t* required, long* error) override {
        // Windows works on a copy and nothing is written back to *data. The caller prepares
        // `detail`: its cbSize is the fixed structure size, while `size` is the length of the
        // whole buffer, path included.
        SP_DEVICE_INTERFACE_DATA native = ToNative(*data);
        DWORD needed = 0;
        const BOOL ok = As<InterfaceDetailProc>(proc)(Set(set), &native,
                                                      static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(detail), size,
                                                      &needed, nullptr);
        const bool done = Answer(ok, error);
        // Set after a failure as well, so a first call with no buffer can learn the length to
        // allocate.
        if (required) *required = needed;
        return done;
    }

    bool SetupDiDestroyDeviceInfoList(ProcAddress proc, Handle set) override {
        // The set must not be used again after this succeeds. No error code is passed out.
        return As<DestroyListProc>(proc)(Set(set)) != FALSE;
    }

    std::uint32_t CM_Get_DevNode_Status(ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                        std::uint32_t devInst, std::uint32_t flags) override {
        // The configuration manager reports through its return value, where 0 is CR_SUCCESS, and
        // not through the last error. Both outputs are written whatever the result and must not be
        // null; they are 0 if the call set nothing.
        ULONG s = 0, p = 0;
        const DWORD result = As<DevNodeStatusProc>(proc)(&s, &p, devInst, flags);
        *status = s;
        *problem = p;
        return result;
    }
};

}  // namespace

// The area has no fields, so callers can share the one object, built on the first call.
SetupApi& Win32SetupApi() {
    static Win32SetupApiArea area;
    return area;
}

}  // namespace fnd::platform
