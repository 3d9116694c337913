// The email class natively: the members of src/mail/com/email_object.cpp over the same core
// (src/mail). Only send asks for consent; it sends through the simulated machine's mail area.
#include "mail/message.h"
#include "native_members_common.h"
#include "platform/mapi.h"

namespace fndreplay::detail {
namespace {

// A script string as the core takes it: absent for null, embedded terminators kept.
fnd::mail::ScriptText Text(const Bstr& text) {
    if (!text) return std::nullopt;
    return std::u16string_view(*text);
}

// A copy of a held text; an empty string when none is held.
Bstr Copy(const std::optional<std::u16string>& text) { return text ? *text : std::u16string(); }

class Email final : public ClassObject {
public:
    explicit Email(fnd::platform::Machine& on) : ClassObject(on), message_(kit()) {
        Call("send", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return message_.Send(); }); });
        Get("body", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return Copy(message_.Body()); }); });
        Declare("body", Invocation::Put, {Vt::Bstr}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            return message_.SetBody(Text(in[0].text)) ? kSOk : kEOutOfMemory;
        });
        Get("subject", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return Copy(message_.Subject()); }); });
        Declare("subject", Invocation::Put, {Vt::Bstr}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            return message_.SetSubject(Text(in[0].text)) ? kSOk : kEOutOfMemory;
        });
        Add("AddTo", fnd::platform::kMapiTo);
        Add("AddCC", fnd::platform::kMapiCc);
        Add("AddBCC", fnd::platform::kMapiBcc);
        Call("ClearRecipients", Vt::Void, [this](Out&) {
            message_.ClearRecipients();
            return kSOk;
        });
        Declare("Attach", Invocation::Call, {Vt::Bstr}, Vt::Long, [this](const std::vector<In>& in, Out& o) {
            return Ungated(o.i4, [&] { return message_.Attach(Text(in[0].text)); });
        });
        Call("ClearAttachments", Vt::Void, [this](Out&) {
            message_.ClearAttachments();
            return kSOk;
        });
    }

private:
    void Add(const char* name, std::uint32_t recipClass) {
        Declare(name, Invocation::Call, {Vt::Bstr}, Vt::Long, [this, recipClass](const std::vector<In>& in, Out& o) {
            return Ungated(o.i4, [&] { return message_.AddRecipient(Text(in[0].text), recipClass); });
        });
    }

    fnd::mail::Message message_;
};

}  // namespace

std::unique_ptr<ClassObject> MakeEmail(fnd::platform::Machine& machine) { return std::make_unique<Email>(machine); }

}  // namespace fndreplay::detail
