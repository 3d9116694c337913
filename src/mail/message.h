// The message an email object puts together: subject, body, up to 10 recipients and up to 4
// attached files, handed to the mail client through Simple MAPI by Send.
//
// Texts come from script as UTF-16 (absent for a null string). The recipients and attachments
// are kept as ANSI copies made when they are added; the subject and body are kept as given and
// converted when the message is sent. Lengths are full-width sizes throughout, so a long text
// is kept whole instead of wrapping a 16-bit count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/probe_kit.h"

namespace fnd::mail {

constexpr std::size_t kMaxRecipients = 10;
constexpr std::size_t kMaxAttachments = 4;

// Send's status when "MAPI32.DLL" cannot be loaded or has no "MAPISendMail".
constexpr std::int32_t kSendNoMailSystem = -1;
// MAPISendMail's flags: the client logs on and shows its compose dialog.
constexpr std::uint32_t kSendFlags = 0x00000009;
// An attachment's position: not placed inside the text.
constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;

// A text from script: absent for a null string.
using ScriptText = std::optional<std::u16string_view>;

struct Recipient {
    std::uint32_t recipClass = 0;  // 1 To, 2 CC, 3 BCC
    std::string name;
    std::string address;  // "SMTP:" and the address text
};

class Message {
public:
    explicit Message(ProbeKit& kit) : kit_(kit) {}

    // The body and subject as set (absent until set, and after a null string).
    const std::optional<std::u16string>& Body() const { return body_; }
    const std::optional<std::u16string>& Subject() const { return subject_; }
    // False when the copy cannot be made; the old text then stays.
    bool SetBody(ScriptText text) { return Replace(body_, text); }
    bool SetSubject(ScriptText text) { return Replace(subject_, text); }

    // 1 when the text was added as a recipient of this class, 0 when the list is full or the
    // text is empty. The text splits at its first space into the address and the display name;
    // without a space it is both.
    std::int32_t AddRecipient(ScriptText text, std::uint32_t recipClass);
    // 1 when the path was added (a null string is the empty path), 0 when 4 are held. The file
    // is not looked at.
    std::int32_t Attach(ScriptText path);

    void ClearRecipients() { recipients_.clear(); }
    void ClearAttachments() { attachments_.clear(); }

    const std::vector<Recipient>& Recipients() const { return recipients_; }
    const std::vector<std::string>& Attachments() const { return attachments_; }

    // Hands the message to the mail client and returns its status (kSendNoMailSystem without a
    // mail system). The message stays as it is.
    std::int32_t Send();

private:
    static bool Replace(std::optional<std::u16string>& field, ScriptText text);
    // The ANSI form of a script text, up to its first terminator; false when it cannot be made.
    bool ToAnsi(std::u16string_view text, std::string* out);

    ProbeKit& kit_;
    std::optional<std::u16string> body_;
    std::optional<std::u16string> subject_;
    std::vector<Recipient> recipients_;
    std::vector<std::string> attachments_;
};

}  // namespace fnd::mail
