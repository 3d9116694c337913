// The email class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class EmailObject final : public DualObject<EmailObject, Iemail, &IID_Iemail> {
public:
    explicit EmailObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP send(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_body(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_body(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_subject(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_subject(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddTo(BSTR, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP AddCC(BSTR, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP AddBCC(BSTR, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP ClearRecipients() override { return E_NOTIMPL; }
    STDMETHODIMP Attach(BSTR, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP ClearAttachments() override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateEmailObject(IUnknown* outer, REFIID riid, void** ppv) { return EmailObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
