// The memory class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class MemoryObject final : public DualObject<MemoryObject, Imemory, &IID_Imemory> {
public:
    explicit MemoryObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP get_RAM(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MemSpeed(float *) override { return E_NOTIMPL; }
    STDMETHODIMP get_RAMInstalled(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MemorySlots(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MaxMemoryModuleSize(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_FreeMemorySlots(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MemoryType(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP MemoryDetail(BSTR, BSTR *) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateMemoryObject(IUnknown* outer, REFIID riid, void** ppv) { return MemoryObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
