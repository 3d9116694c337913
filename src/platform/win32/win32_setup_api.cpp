// The setup API and configuration manager entry points, called through the addresses the
// device inventory found with GetProcAddress.
#include <windows.h>

#include <cstring>

#include "platform/setup_api.h"
#include "platform/win32/win32_setup_api.h"

namespace fnd::platform {

namespace {

// SP_DEVINFO_DATA as setupapi.h lays it out.
struct NativeDevinfoData {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
static_assert(sizeof(NativeDevinfoData) == 28, "SP_DEVINFO_DATA of a 32-bit process");

using GetClassDevsProc = HANDLE(WINAPI*)(const GUID*, PCSTR, HWND, DWORD);
using EnumDeviceInfoProc = BOOL(WINAPI*)(HANDLE, DWORD, NativeDevinfoData*);
using GetPropertyProc = BOOL(WINAPI*)(HANDLE, NativeDevinfoData*, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
using DestroyListProc = BOOL(WINAPI*)(HANDLE);
using DevNodeStatusProc = DWORD(WINAPI*)(PULONG, PULONG, DWORD, ULONG);

// A failed call always gives an error number, even when the system left none.
constexpr long kErrorGenFailure = 31;
long LastErrorOfFailure() {
    const DWORD error = GetLastError();
    return error ? static_cast<long>(error) : kErrorGenFailure;
}

template <class Proc>
Proc As(ProcAddress address) {
    return reinterpret_cast<Proc>(address);
}

NativeDevinfoData ToNative(const SpDevinfoData& data) {
    NativeDevinfoData native{};
    native.cbSize = data.cbSize;
    std::memcpy(&native.ClassGuid, data.classGuid, sizeof native.ClassGuid);
    native.DevInst = data.devInst;
    native.Reserved = data.reserved;
    return native;
}

class Win32SetupApiArea final : public SetupApi {
public:
    Handle SetupDiGetClassDevsA(ProcAddress proc, const char* enumerator, Handle parent,
                                std::uint32_t flags) override {
        const HANDLE list = As<GetClassDevsProc>(proc)(nullptr, enumerator, reinterpret_cast<HWND>(parent), flags);
        return reinterpret_cast<Handle>(list);
    }

    long SetupDiEnumDeviceInfo(ProcAddress proc, Handle list, std::uint32_t index, SpDevinfoData* data) override {
        NativeDevinfoData native = ToNative(*data);
        if (!As<EnumDeviceInfoProc>(proc)(reinterpret_cast<HANDLE>(list), index, &native))
            return LastErrorOfFailure();
        data->cbSize = native.cbSize;
        std::memcpy(data->classGuid, &native.ClassGuid, sizeof data->classGuid);
        data->devInst = native.DevInst;
        data->reserved = native.Reserved;
        return kErrorSuccess;
    }

    long SetupDiGetDeviceRegistryPropertyA(ProcAddress proc, Handle list, const SpDevinfoData& data,
                                           std::uint32_t property, std::uint32_t* type, std::uint8_t* buffer,
                                           std::uint32_t size, std::uint32_t* required) override {
        NativeDevinfoData native = ToNative(data);
        DWORD t = 0, needed = 0;
        SetLastError(0);
        const BOOL done = As<GetPropertyProc>(proc)(reinterpret_cast<HANDLE>(list), &native, property, &t, buffer,
                                                    size, &needed);
        const long error = done ? kErrorSuccess : LastErrorOfFailure();
        if (type) *type = t;
        if (required) *required = needed;
        return error;
    }

    bool SetupDiDestroyDeviceInfoList(ProcAddress proc, Handle list) override {
        return As<DestroyListProc>(proc)(reinterpret_cast<HANDLE>(list)) != 0;
    }

    std::uint32_t CM_Get_DevNode_Status(ProcAddress proc, std::uint32_t* status, std::uint32_t* problem,
                                        std::uint32_t devInst, std::uint32_t flags) override {
        ULONG s = 0, p = 0;
        const DWORD result = As<DevNodeStatusProc>(proc)(&s, &p, devInst, flags);
        *status = s;
        *problem = p;
        return result;
    }
};

}  // namespace

SetupApi& Win32SetupApi() {
    static Win32SetupApiArea area;
    return area;
}

}  // namespace fnd::platform
