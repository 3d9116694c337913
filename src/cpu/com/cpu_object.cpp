// The cpu class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "cpu/cpu.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

// Each object owns one CpuProbe, and some members depend on earlier calls to it: CPUDesc records
// the processor class that the clock measurement may need, and IntSpeed records the time that
// TestTime returns.
class CpuObject final : public DualObject<CpuObject, Icpu, &IID_Icpu> {
public:
    // The base is constructed first, so kit() can be used here. The probe stores a reference to
    // that kit, which must outlive it.
    explicit CpuObject(IUnknown* outer) : DualObject(outer), cpu_(kit()) {}

    STDMETHODIMP get_CPUDesc(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(cpu_.CPUDesc()); });
    }
    STDMETHODIMP get_CPUID(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(cpu_.CPUID()); });
    }
    STDMETHODIMP get_nCPUs(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.nCPUs()); });
    }
    STDMETHODIMP get_ClockFrequency(short* pVal) override {
        // A clock reported by the system is preferred and measuring is the fallback. Without an
        // earlier get_CPUDesc the processor class is still 0, and the divide loop then yields 0.
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.ClockFrequency()); });
    }
    STDMETHODIMP get_IntSpeed(float* pVal) override {
        return Gathered(pVal, [this] { return cpu_.IntSpeed(); });
    }
    STDMETHODIMP get_BadTsc(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(cpu_.BadTsc()); });
    }
    STDMETHODIMP get_CpuLoad(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.CpuLoad()); });
    }
    STDMETHODIMP get_L1Cache(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.L1Cache()); });
    }
    STDMETHODIMP get_L2Cache(short* pVal) override {
        // A negative size means that the cache is not enabled.
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.L2Cache()); });
    }
    STDMETHODIMP get_ExternalClock(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.ExternalClock()); });
    }
    STDMETHODIMP get_TestClockFrequency(short* pVal) override {
        // This one measures on every call and ignores the firmware and registry values.
        return Gathered(pVal, [this] { return static_cast<short>(cpu_.TestClockFrequency()); });
    }
    STDMETHODIMP get_TestTime(double* pVal) override {
        // Reads 0 until get_IntSpeed has run on this same object.
        return Gathered(pVal, [this] { return cpu_.TestTime(); });
    }
    STDMETHODIMP CpuInfo(BSTR item, BSTR* pVal) override {
        // The temporary ANSI string lives until the full expression ends, so the pointer stays
        // valid throughout the call.
        return Gathered(pVal, [this, item] { return AnsiToBstr(cpu_.CpuInfo(BstrToAnsi(item).c_str())); });
    }

private:
    cpu::CpuProbe cpu_;
};

}  // namespace

HRESULT CreateCpuObject(IUnknown* outer, REFIID riid, void** ppv) { return CpuObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
