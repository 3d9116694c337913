/*
 * Collects the parts of a mail message and passes them to the mail client in Simple MAPI's
 * structures. The setters and adders turn a memory failure into a failed result and leave the
 * stored message as it was. Send converts the subject and body, points the descriptors at the
 * stored and converted texts, then loads the library, calls it and releases it.
 */
#include "mail/message.h"

#include <array>
#include <climits>
#include <new>

#include "platform/libraries.h"
#include "platform/mapi.h"
#include "platform/text.h"

namespace fnd::mail {

namespace {

constexpr const char kAddressPrefix[] = "SMTP:";

// The longest script text converted: its ANSI form (at most two bytes a character), the
// address prefix and a terminator must still have a size the conversion can count.
constexpr std::size_t kLongestText = (static_cast<std::size_t>(INT_MAX) - sizeof kAddressPrefix) / 2;

// Simple MAPI's status for a message that could not be put together in memory.
constexpr std::int32_t kInsufficientMemory = 5;

}  // namespace

bool Message::Replace(std::optional<std::u16string>& field, ScriptText text) {
    try {
        // The allocation happens in a local copy and the field is then replaced by a move, so
        // running out of memory cannot damage the old text. An absent text clears the field.
        std::optional<std::u16string> copy;
        if (text) copy.emplace(*text);
        field = std::move(copy);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool Message::ToAnsi(std::u16string_view text, std::string* out) {
    // The limit is 1073741820 characters: two bytes each, plus five for the prefix and one for the
    // terminator, make 2147483646, just within INT_MAX.
    if (text.size() > kLongestText) return false;
    *out = kit_.machine().text->WideToAnsi(std::u16string(text));
    // Text after an embedded terminator is dropped, so the string's length agrees with what a C
    // reader of it sees.
    out->resize(std::char_traits<char>::length(out->c_str()));
    return true;
}

std::int32_t Message::AddRecipient(ScriptText text, std::uint32_t recipClass) {
    if (recipients_.size() >= kMaxRecipients || !text) return 0;
    try {
        std::string ansi;
        if (!ToAnsi(*text, &ansi) || ansi.empty()) return 0;
        Recipient recipient;
        recipient.recipClass = recipClass;
        // "desk Front Office" becomes the address "SMTP:desk" and the name "Front Office"; later
        // spaces stay in the name.
        const std::size_t space = ansi.find(' ');
        if (space == std::string::npos) {
            // The address is built first because the next statement moves the text out of ansi.
            recipient.address = kAddressPrefix + ansi;
            recipient.name = std::move(ansi);
        } else {
            recipient.address = kAddressPrefix + ansi.substr(0, space);
            recipient.name = ansi.substr(space + 1);
        }
        recipients_.push_back(std::move(recipient));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::int32_t Message::Attach(ScriptText path) {
    if (attachments_.size() >= kMaxAttachments) return 0;
    try {
        std::string ansi;
        // A null path skips the conversion and still takes one of the slots, as an empty string.
        if (path && !ToAnsi(*path, &ansi)) return 0;
        attachments_.push_back(std::move(ansi));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

std::int32_t Message::Send() {
    platform::Machine& machine = kit_.machine();
    // The descriptors below hold only pointers into these strings and the member lists, so all of
    // them must stay unchanged until MAPISendMail returns.
    std::string subject, body;
    // The sizes match the limits AddRecipient and Attach enforce, which keeps the filling loops
    // within bounds.
    std::array<platform::MapiRecipDesc, kMaxRecipients> recipients{};
    std::array<platform::MapiFileDesc, kMaxAttachments> files{};
    platform::MapiMessage message;
    try {
        if (subject_ && !ToAnsi(*subject_, &subject)) return kInsufficientMemory;
        if (body_ && !ToAnsi(*body_, &body)) return kInsufficientMemory;
    } catch (const std::bad_alloc&) {
        return kInsufficientMemory;
    }
    // A subject never set is passed as a null pointer, while one set to empty text is passed as an
    // empty string.
    message.lpszSubject = subject_ ? subject.c_str() : nullptr;
    message.lpszNoteText = body_ ? body.c_str() : nullptr;
    for (std::size_t i = 0; i < recipients_.size(); ++i) {
        recipients[i].ulRecipClass = recipients_[i].recipClass;
        recipients[i].lpszName = recipients_[i].name.c_str();
        recipients[i].lpszAddress = recipients_[i].address.c_str();
    }
    for (std::size_t i = 0; i < attachments_.size(); ++i) {
        files[i].nPosition = kNoPosition;
        files[i].lpszPathName = attachments_[i].c_str();
    }
    message.nRecipCount = static_cast<std::uint32_t>(recipients_.size());
    message.lpRecips = recipients.data();
    message.nFileCount = static_cast<std::uint32_t>(attachments_.size());
    message.lpFiles = files.data();

    platform::Libraries* libraries = machine.libraries;
    if (!libraries) return kSendNoMailSystem;
    const platform::Handle module = libraries->LoadLibraryA(platform::kMapiLibrary);
    if (!module) return kSendNoMailSystem;
    // Stays the result when the library loads but the entry point is not found.
    std::int32_t status = kSendNoMailSystem;
    const platform::ProcAddress sendMail = libraries->GetProcAddress(module, platform::kMapiSendMailEntry);
    if (sendMail && machine.mapi)
        status = static_cast<std::int32_t>(machine.mapi->MAPISendMail(sendMail, 0, 0, message, kSendFlags, 0));
    // Released only after the call, since the entry point lies inside the loaded module.
    libraries->FreeLibrary(module);
    return status;
}

}  // namespace fnd::mail
