// Simple MAPI ("MAPI32.DLL"), called through the entry point found with
// Libraries::GetProcAddress. The structures are those of the Simple MAPI interface, field for
// field, in the project's own types; the real layer copies them into the system's layout.
#pragma once

#include <cstdint>

#include "platform/libraries.h"

namespace fnd::platform {

constexpr const char* kMapiLibrary = "MAPI32.DLL";
constexpr const char* kMapiSendMailEntry = "MAPISendMail";

// Recipient classes.
constexpr std::uint32_t kMapiOrig = 0;
constexpr std::uint32_t kMapiTo = 1;
constexpr std::uint32_t kMapiCc = 2;
constexpr std::uint32_t kMapiBcc = 3;

// MAPISendMail flags.
constexpr std::uint32_t kMapiLogonUi = 0x00000001;
constexpr std::uint32_t kMapiDialog = 0x00000008;

// Results.
constexpr std::uint32_t kSuccessSuccess = 0;
constexpr std::uint32_t kMapiUserAbort = 1;
constexpr std::uint32_t kMapiFailure = 2;

// MapiRecipDesc.
struct MapiRecipDesc {
    std::uint32_t ulReserved = 0;
    std::uint32_t ulRecipClass = 0;
    const char* lpszName = nullptr;
    const char* lpszAddress = nullptr;
    std::uint32_t ulEIDSize = 0;
    const void* lpEntryID = nullptr;
};

// MapiFileDesc. nPosition 0xFFFFFFFF: the attachment is not placed inside the text.
struct MapiFileDesc {
    std::uint32_t ulReserved = 0;
    std::uint32_t flFlags = 0;
    std::uint32_t nPosition = 0;
    const char* lpszPathName = nullptr;
    const char* lpszFileName = nullptr;
    const void* lpFileType = nullptr;
};

// MapiMessage.
struct MapiMessage {
    std::uint32_t ulReserved = 0;
    const char* lpszSubject = nullptr;
    const char* lpszNoteText = nullptr;
    const char* lpszMessageType = nullptr;
    const char* lpszDateReceived = nullptr;
    const char* lpszConversationID = nullptr;
    std::uint32_t flFlags = 0;
    const MapiRecipDesc* lpOriginator = nullptr;
    std::uint32_t nRecipCount = 0;
    const MapiRecipDesc* lpRecips = nullptr;
    std::uint32_t nFileCount = 0;
    const MapiFileDesc* lpFiles = nullptr;
};

class Mapi {
public:
    virtual ~Mapi() = default;

    // MAPISendMail(session, uiParam, message, flags, reserved) through `proc`: the mail client's
    // status (kSuccessSuccess, kMapiUserAbort or another Simple MAPI error number). It returns
    // when the mail client is done with the message.
    virtual std::uint32_t MAPISendMail(ProcAddress proc, std::uintptr_t session, std::uintptr_t uiParam,
                                       const MapiMessage& message, std::uint32_t flags, std::uint32_t reserved) = 0;
};

}  // namespace fnd::platform
