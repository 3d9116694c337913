// The email class: its automation members are thin wrappers over the core. Only send asks for
// consent; composing the message gathers nothing.
#include <optional>
#include <string>

#include "Fennodyne_h.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"
#include "mail/message.h"
#include "platform/mapi.h"

namespace fnd::com {
namespace {

// A script string as the core takes it: absent for null, embedded terminators kept.
mail::ScriptText Text(BSTR text) {
    if (!text) return std::nullopt;
    return std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// A copy of a held text; an empty string when none is held.
BSTR Copy(const std::optional<std::u16string>& text) {
    if (!text) return SysAllocString(L"");
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text->data()), static_cast<UINT>(text->size()));
}

class EmailObject final : public DualObject<EmailObject, Iemail, &IID_Iemail> {
public:
    explicit EmailObject(IUnknown* outer) : DualObject(outer), message_(kit()) {}

    STDMETHODIMP send(LONG* status) override {
        return Gathered(status, [this] { return static_cast<LONG>(message_.Send()); });
    }
    STDMETHODIMP get_body(BSTR* pVal) override {
        return Ungated(pVal, [this] { return Copy(message_.Body()); });
    }
    STDMETHODIMP put_body(BSTR newVal) override { return message_.SetBody(Text(newVal)) ? S_OK : E_OUTOFMEMORY; }
    STDMETHODIMP get_subject(BSTR* pVal) override {
        return Ungated(pVal, [this] { return Copy(message_.Subject()); });
    }
    STDMETHODIMP put_subject(BSTR newVal) override {
        return message_.SetSubject(Text(newVal)) ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP AddTo(BSTR address, LONG* status) override { return Add(address, platform::kMapiTo, status); }
    STDMETHODIMP AddCC(BSTR address, LONG* status) override { return Add(address, platform::kMapiCc, status); }
    STDMETHODIMP AddBCC(BSTR address, LONG* status) override { return Add(address, platform::kMapiBcc, status); }
    STDMETHODIMP ClearRecipients() override {
        message_.ClearRecipients();
        return S_OK;
    }
    STDMETHODIMP Attach(BSTR filespec, LONG* status) override {
        return Ungated(status, [this, filespec] { return static_cast<LONG>(message_.Attach(Text(filespec))); });
    }
    STDMETHODIMP ClearAttachments() override {
        message_.ClearAttachments();
        return S_OK;
    }

private:
    HRESULT Add(BSTR address, std::uint32_t recipClass, LONG* status) {
        return Ungated(status, [&] { return static_cast<LONG>(message_.AddRecipient(Text(address), recipClass)); });
    }

    mail::Message message_;
};

}  // namespace

HRESULT CreateEmailObject(IUnknown* outer, REFIID riid, void** ppv) { return EmailObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
