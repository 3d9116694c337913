// Code-page conversion between 8-bit ANSI text and UTF-16 (kernel32), and upper-casing of
// ANSI text (user32).
#pragma once

#include <string>

namespace fnd::platform {

class Text {
public:
    virtual ~Text() = default;

    // MultiByteToWideChar(CP_ACP, 0, ...) of a terminated string, without the terminator.
    virtual std::u16string AnsiToWide(const char* text) = 0;

    // WideCharToMultiByte(CP_ACP, 0, ...) of a UTF-16 string, without the terminator.
    virtual std::string WideToAnsi(const std::u16string& text) = 0;

    // IsDBCSLeadByte: true when `byte` starts a two-byte character in the ANSI code page.
    virtual bool IsDBCSLeadByte(unsigned char byte) = 0;

    // CharUpperA of a terminated string: upper-cased in place by the rules of the ANSI code page.
    virtual void CharUpperA(char* text) = 0;
};

}  // namespace fnd::platform
