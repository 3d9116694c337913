// Simulated Simple MAPI: MAPISendMail records a deep copy of each message it is handed and
// answers a scripted status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/fake_libraries.h"
#include "platform/mapi.h"

namespace fnd::fake {

// Entry points of "MAPI32.DLL" the mail class uses.
std::vector<std::string> MapiExports();

// One recipient as handed over (absent texts for null pointers).
struct SentRecipient {
    std::uint32_t reserved = 0;
    std::uint32_t recipClass = 0;
    std::optional<std::string> name;
    std::optional<std::string> address;
    std::uint32_t entryIdSize = 0;
    bool entryId = false;
};

// One attachment as handed over.
struct SentFile {
    std::uint32_t reserved = 0;
    std::uint32_t flags = 0;
    std::uint32_t position = 0;
    std::optional<std::string> pathName;
    std::optional<std::string> fileName;
    bool fileType = false;
};

// One MAPISendMail call: its arguments and the message, field for field.
struct SentMail {
    std::uintptr_t session = 0;
    std::uintptr_t uiParam = 0;
    std::uint32_t flags = 0;
    std::uint32_t reserved = 0;
    std::uint32_t messageReserved = 0;
    std::optional<std::string> subject;
    std::optional<std::string> noteText;
    bool messageType = false;
    bool dateReceived = false;
    bool conversationId = false;
    std::uint32_t messageFlags = 0;
    bool originator = false;
    std::uint32_t recipCount = 0;
    std::vector<SentRecipient> recipients;
    std::uint32_t fileCount = 0;
    std::vector<SentFile> files;
    bool libraryLoaded = false;  // "MAPI32.DLL" was loaded while the call ran
};

class FakeMapi : public platform::Mapi {
public:
    explicit FakeMapi(const FakeLibraries& libraries) : libraries_(libraries) {}

    std::uint32_t status = platform::kSuccessSuccess;
    std::vector<SentMail> sent;
    bool wrongAddress = false;  // a call came through another entry point's address

    std::uint32_t MAPISendMail(platform::ProcAddress proc, std::uintptr_t session, std::uintptr_t uiParam,
                               const platform::MapiMessage& message, std::uint32_t flags,
                               std::uint32_t reserved) override;

private:
    const FakeLibraries& libraries_;
};

}  // namespace fnd::fake
