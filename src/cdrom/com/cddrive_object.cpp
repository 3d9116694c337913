// The CDDrive class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class CDDriveObject final : public DualObject<CDDriveObject, ICDDrive, &IID_ICDDrive> {
public:
    explicit CDDriveObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP enumCD(short, short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_CDModel(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_CDType(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MaxReadSpeed(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MaxWriteSpeed(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_CDRevision(BSTR *) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateCDDriveObject(IUnknown* outer, REFIID riid, void** ppv) { return CDDriveObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
