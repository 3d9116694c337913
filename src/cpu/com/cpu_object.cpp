// The cpu class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class CpuObject final : public DualObject<CpuObject, Icpu, &IID_Icpu> {
public:
    explicit CpuObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP get_CPUDesc(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_CPUID(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_nCPUs(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ClockFrequency(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_IntSpeed(float *) override { return E_NOTIMPL; }
    STDMETHODIMP get_BadTsc(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_CpuLoad(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_L1Cache(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_L2Cache(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ExternalClock(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_TestClockFrequency(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_TestTime(double *) override { return E_NOTIMPL; }
    STDMETHODIMP CpuInfo(BSTR, BSTR *) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateCpuObject(IUnknown* outer, REFIID riid, void** ppv) { return CpuObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
