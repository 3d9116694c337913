/*
 * Stands in for the mail call by copying each message into values of its own, so that `sent` can
 * be inspected after the caller has released its buffers. A null text stays distinct from an empty
 * one, while some pointers are kept only as present or absent. Each call is appended to `sent` and
 * answered with the scripted `status`, whatever the message holds.
 */
#include "sim/fake_mapi.h"

namespace fnd::fake {

namespace {

std::optional<std::string> Copy(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::vector<std::string> MapiExports() { return {"MAPISendMail"}; }

std::uint32_t FakeMapi::MAPISendMail(platform::ProcAddress proc, std::uintptr_t session, std::uintptr_t uiParam,
                                     const platform::MapiMessage& message, std::uint32_t flags,
                                     std::uint32_t reserved) {
    // A wrong address only sets a flag, which then stays set; the mail is still recorded and
    // answered.
    if (libraries_.EntryName(proc) != "mapi32.dll!MAPISendMail") wrongAddress = true;
    SentMail mail;
    mail.session = session;
    mail.uiParam = uiParam;
    mail.flags = flags;
    mail.reserved = reserved;
    mail.messageReserved = message.ulReserved;
    mail.subject = Copy(message.lpszSubject);
    mail.noteText = Copy(message.lpszNoteText);
    mail.messageType = message.lpszMessageType != nullptr;
    mail.dateReceived = message.lpszDateReceived != nullptr;
    mail.conversationId = message.lpszConversationID != nullptr;
    mail.messageFlags = message.flFlags;
    mail.originator = message.lpOriginator != nullptr;
    mail.recipCount = message.nRecipCount;
    // The count is stored as handed over, but the loop also needs an array: nRecipCount 2 with a
    // null lpRecips gives recipCount 2 and no recipients.
    for (std::uint32_t i = 0; i < message.nRecipCount && message.lpRecips; ++i) {
        const platform::MapiRecipDesc& r = message.lpRecips[i];
        mail.recipients.push_back(
            {r.ulReserved, r.ulRecipClass, Copy(r.lpszName), Copy(r.lpszAddress), r.ulEIDSize, r.lpEntryID != nullptr});
    }
    mail.fileCount = message.nFileCount;
    for (std::uint32_t i = 0; i < message.nFileCount && message.lpFiles; ++i) {
        const platform::MapiFileDesc& f = message.lpFiles[i];
        mail.files.push_back({f.ulReserved, f.flFlags, f.nPosition, Copy(f.lpszPathName), Copy(f.lpszFileName),
                              f.lpFileType != nullptr});
    }
    mail.libraryLoaded = libraries_.OpenLoads() > 0;
    sent.push_back(std::move(mail));
    return status;
}

}  // namespace fnd::fake
