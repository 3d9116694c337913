// MAPISendMail called through the address found in "MAPI32.DLL": the message is copied into
// the system's own structures (the library neither keeps nor changes them).
#include <windows.h>
#include <mapi.h>

#include <vector>

#include "platform/win32/win32_mail.h"

namespace fnd::platform {

namespace {

// Sends a message by building MAPI's structures from the interface's own and calling the entry
// point at the given address. Arrays and the originator are rebuilt as locals, while strings,
// entry IDs and file types are passed on as the caller's pointers, which must stay valid until the
// call returns. MAPI declares its inputs non-const, so Text removes const without copying; that
// relies on the library not writing to them.
LPSTR Text(const char* text) { return const_cast<LPSTR>(text); }

::MapiRecipDesc Recipient(const MapiRecipDesc& r) {
    ::MapiRecipDesc out{};
    out.ulReserved = r.ulReserved;
    out.ulRecipClass = r.ulRecipClass;
    out.lpszName = Text(r.lpszName);
    out.lpszAddress = Text(r.lpszAddress);
    out.ulEIDSize = r.ulEIDSize;
    out.lpEntryID = const_cast<LPVOID>(r.lpEntryID);
    return out;
}

class Win32MapiArea final : public Mapi {
public:
    std::uint32_t MAPISendMail(ProcAddress proc, std::uintptr_t session, std::uintptr_t uiParam,
                               const MapiMessage& message, std::uint32_t flags, std::uint32_t reserved) override {
        // Both vectors must live until the send returns, because m points into them. Their data()
        // is taken after the loops, when no further push_back can move the elements.
        std::vector<::MapiRecipDesc> recipients;
        for (std::uint32_t i = 0; i < message.nRecipCount; ++i) recipients.push_back(Recipient(message.lpRecips[i]));
        std::vector<::MapiFileDesc> files;
        for (std::uint32_t i = 0; i < message.nFileCount; ++i) {
            const MapiFileDesc& f = message.lpFiles[i];
            ::MapiFileDesc out{};
            out.ulReserved = f.ulReserved;
            out.flFlags = f.flFlags;
            out.nPosition = f.nPosition;
            out.lpszPathName = Text(f.lpszPathName);
            out.lpszFileName = Text(f.lpszFileName);
            out.lpFileType = const_cast<LPVOID>(f.lpFileType);
            files.push_back(out);
        }
        ::MapiRecipDesc originator{};
        // Kept in a local outside the branch so that its address is still good when MAPI reads it.
        if (message.lpOriginator) originator = Recipient(*message.lpOriginator);

        ::MapiMessage m{};
        m.ulReserved = message.ulReserved;
        m.lpszSubject = Text(message.lpszSubject);
        m.lpszNoteText = Text(message.lpszNoteText);
        m.lpszMessageType = Text(message.lpszMessageType);
        m.lpszDateReceived = Text(message.lpszDateReceived);
        m.lpszConversationID = Text(message.lpszConversationID);
        m.flFlags = message.flFlags;
        // Null tells MAPI that no originator was given; a pointer to the zeroed local would
        // instead look like an empty one.
        m.lpOriginator = message.lpOriginator ? &originator : nullptr;
        m.nRecipCount = message.nRecipCount;
        // An empty list goes in as null with a count of 0.
        m.lpRecips = recipients.empty() ? nullptr : recipients.data();
        m.nFileCount = message.nFileCount;
        m.lpFiles = files.empty() ? nullptr : files.data();
        // The LPMAPISENDMAIL type supplies the signature and calling convention, so proc must be
        // the address of MAPISendMail. Its status code is returned unchanged.
        return reinterpret_cast<LPMAPISENDMAIL>(proc)(static_cast<LHANDLE>(session), static_cast<ULONG_PTR>(uiParam),
                                                      &m, flags, reserved);
    }
};

}  // namespace

Mapi& Win32Mapi() {
    static Win32MapiArea area;
    return area;
}

}  // namespace fnd::platform
