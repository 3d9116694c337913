// Simulated message boxes (scripted answers, every box recorded), Windows-1252 text
// conversion, the well-known folders and a URL splitter with InternetCrackUrlA's results.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/internet.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace fnd::fake {

class FakeUi : public platform::Ui {
public:
    struct Box {
        std::string caption;
        std::string text;
        std::uint32_t style = 0;
    };

    // Answers in order; with none left a box "cannot be shown" and answers `unanswered` (0).
    std::deque<int> answers;
    int unanswered = 0;
    std::vector<Box> boxes;
    std::vector<std::uint32_t> beeps;
    int peeks = 0;
    int pendingMessages = 0;  // what the next pump dispatches
    int pumped = 0;

    int MessageBoxA(const char* text, const char* caption, std::uint32_t style) override;
    bool MessageBeep(std::uint32_t type) override;
    bool PeekMessageNoRemove() override;
    int PumpPendingMessages() override;
};

// The ANSI code page is Windows-1252; `leadBytes` makes it a two-byte code page for tests of
// multibyte-aware cutting.
class FakeText : public platform::Text {
public:
    std::set<unsigned char> leadBytes;

    std::u16string AnsiToWide(const char* text) override;
    std::string WideToAnsi(const std::u16string& text) override;  // '?' for what 1252 lacks
    bool IsDBCSLeadByte(unsigned char byte) override { return leadBytes.count(byte) != 0; }
    void CharUpperA(char* text) override;  // Windows-1252 letters; a lead byte's partner kept
};

class FakePaths : public platform::Paths {
public:
    std::string windowsDirectory = "C:\\WINDOWS";
    std::string systemDirectory = "C:\\WINDOWS\\System32";
    std::string tempPath = "C:\\WINDOWS\\TEMP\\";

    // Like the API: the length written, or the size needed (terminator included) when the
    // buffer is too small; 0 for an empty (failing) folder.
    std::uint32_t GetWindowsDirectoryA(char* buffer, std::uint32_t size) override;
    std::uint32_t GetSystemDirectoryA(char* buffer, std::uint32_t size) override;
    std::uint32_t GetTempPathA(std::uint32_t size, char* buffer) override;
};

// Splits scheme://user:password@host:port/path?query#fragment. A text without a scheme (such
// as "LOCAL"), a bad port, or a scheme or host that does not fit its buffer (32 and 256
// bytes) fails. Escapes (%xx) are decoded first and the decoded text is split, as wininet
// does with ICU_DECODE.
class FakeInternet : public platform::Internet {
public:
    int calls = 0;
    bool InternetCrackUrlA(const char* url, platform::CrackedUrl* parts) override;
};

}  // namespace fnd::fake
