// LoadLibraryA, GetProcAddress and FreeLibrary, and the PDH entry points called through the
// addresses found.
#include <windows.h>
#include <pdh.h>

#include "platform/win32/win32_cpu_areas.h"

namespace fnd::platform {

namespace {

// Two stateless areas that work in sequence: Libraries loads a module and looks up an entry point,
// and Pdh calls performance-counter functions through addresses passed to it. Each Pdh call takes
// its own address, so no module or query is remembered here. Handles cross the interface as
// integers and are cast back to the Windows types on each call.
class Win32LibrariesArea final : public Libraries {
public:
    // A failed load gives a null module, which arrives as 0.
    Handle LoadLibraryA(const char* name) override { return reinterpret_cast<Handle>(::LoadLibraryA(name)); }

    ProcAddress GetProcAddress(Handle module, const char* name) override {
        return reinterpret_cast<ProcAddress>(::GetProcAddress(reinterpret_cast<HMODULE>(module), name));
    }

    // Drops one reference on the module; addresses taken from it must not be called once it is
    // unloaded.
    bool FreeLibrary(Handle module) override { return ::FreeLibrary(reinterpret_cast<HMODULE>(module)) != 0; }
};

using PdhOpenQueryAProc = PDH_STATUS(WINAPI*)(LPCSTR, DWORD_PTR, PDH_HQUERY*);
using PdhAddCounterAProc = PDH_STATUS(WINAPI*)(PDH_HQUERY, LPCSTR, DWORD_PTR, PDH_HCOUNTER*);
using PdhCollectQueryDataProc = PDH_STATUS(WINAPI*)(PDH_HQUERY);
using PdhGetFormattedCounterValueProc = PDH_STATUS(WINAPI*)(PDH_HCOUNTER, DWORD, LPDWORD, PPDH_FMT_COUNTERVALUE);
using PdhCloseQueryProc = PDH_STATUS(WINAPI*)(PDH_HQUERY);

// Gives the address a signature and calling convention. Nothing checks the match, so Proc must
// describe the function that was looked up, and the address must be nonzero.
template <class Proc>
Proc As(ProcAddress address) {
    return reinterpret_cast<Proc>(address);
}

class Win32PdhArea final : public Pdh {
public:
    long PdhOpenQueryA(ProcAddress proc, const char* dataSource, std::uintptr_t userData, Handle* query) override {
        // Starts null so that *query has a defined value even if the call fails without writing a
        // handle.
        PDH_HQUERY h = nullptr;
        const PDH_STATUS status = As<PdhOpenQueryAProc>(proc)(dataSource, userData, &h);
        *query = reinterpret_cast<Handle>(h);
        return status;
    }

    long PdhAddCounterA(ProcAddress proc, Handle query, const char* counterPath, std::uintptr_t userData,
                        Handle* counter) override {
        PDH_HCOUNTER h = nullptr;
        const PDH_STATUS status =
            As<PdhAddCounterAProc>(proc)(reinterpret_cast<PDH_HQUERY>(query), counterPath, userData, &h);
        *counter = reinterpret_cast<Handle>(h);
        return status;
    }

    long PdhCollectQueryData(ProcAddress proc, Handle query) override {
        return As<PdhCollectQueryDataProc>(proc)(reinterpret_cast<PDH_HQUERY>(query));
    }

    long PdhGetFormattedCounterValue(ProcAddress proc, Handle counter, std::uint32_t format, std::uint32_t* type,
                                     PdhFmtCounterValue* value) override {
        PDH_FMT_COUNTERVALUE v{};
        DWORD t = 0;
        // PDH fills its own structure, zeroed beforehand, and the fields are copied over, so the
        // caller's type need not share its layout.
        const PDH_STATUS status = As<PdhGetFormattedCounterValueProc>(proc)(reinterpret_cast<PDH_HCOUNTER>(counter),
                                                                             format, type ? &t : nullptr, &v);
        if (type) *type = t;
        value->CStatus = v.CStatus;
        // Tests one bit, so a format combined with scaling flags still selects the double. Any
        // other format copies longValue.
        if (format & PDH_FMT_DOUBLE)
            value->doubleValue = v.doubleValue;
        else
            value->longValue = v.longValue;
        return status;
    }

    long PdhCloseQuery(ProcAddress proc, Handle query) override {
        return As<PdhCloseQueryProc>(proc)(reinterpret_cast<PDH_HQUERY>(query));
    }
};

}  // namespace

Libraries& Win32Libraries() {
    static Win32LibrariesArea area;
    return area;
}

Pdh& Win32Pdh() {
    static Win32PdhArea area;
    return area;
}

}  // namespace fnd::platform
