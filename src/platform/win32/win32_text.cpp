// ANSI code page conversion and upper-casing.
#include <windows.h>

#include <string>

#include "platform/text.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Converts text between the ANSI code page and UTF-16 by measuring first and converting second,
// and hands lead-byte tests and upper-casing to Windows. The pointer casts between wchar_t and
// char16_t depend on this size check.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters expected");

class Win32TextArea final : public Text {
public:
    std::u16string AnsiToWide(const char* text) override {
        if (!text || !*text) return {};
        const int needed = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        // The length -1 makes the count include the terminator, so 1 means no text and 0 a
        // failure.
        if (needed <= 1) return {};
        std::u16string out(static_cast<size_t>(needed), u'\0');
        const int written =
            ::MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(&out[0]), needed);
        // For "abc" written is 4; the resize to 3 drops the terminator.
        out.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
        return out;
    }

    std::string WideToAnsi(const std::u16string& text) override {
        if (text.empty()) return {};
        const wchar_t* source = reinterpret_cast<const wchar_t*>(text.c_str());
        const int length = static_cast<int>(text.size());
        const int needed = ::WideCharToMultiByte(CP_ACP, 0, source, length, nullptr, 0, nullptr, nullptr);
        if (needed <= 0) return {};
        std::string out(static_cast<size_t>(needed), '\0');
        const int written = ::WideCharToMultiByte(CP_ACP, 0, source, length, &out[0], needed, nullptr, nullptr);
        // The source length was given explicitly, so no terminator was counted and nothing is
        // subtracted here.
        out.resize(written > 0 ? static_cast<size_t>(written) : 0);
        return out;
    }

    bool IsDBCSLeadByte(unsigned char byte) override { return ::IsDBCSLeadByte(byte) != 0; }

    void CharUpperA(char* text) override {
        if (text && *text) ::CharUpperA(text);
    }
};

}  // namespace

Text& Win32Text() {
    static Win32TextArea area;
    return area;
}

}  // namespace fnd::platform
