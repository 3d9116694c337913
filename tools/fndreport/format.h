// Texts shared by every writer: answers as text, numbers as people read them, HTML escaping.
// Portable C++.
#pragma once

#include <string>

#include "document.h"

namespace fndreport {

// --- answers ----------------------------------------------------------------------------------

// A raw number as the component gave it: six significant digits, "nan", "inf".
std::string RealText(double value);
// A text with nothing visible in it is shown so that it can be seen: "(empty)", or quoted with
// its control characters written out, such as " " or "\n".
std::string VisibleText(const std::string& text);
// The value of an answer that is ok; `hex` adds the 32-bit hexadecimal form of a whole number.
std::string ValueText(const Document& answer, bool hex = false);
// Why an answer has no value: "skipped (--quick)", "not available (E_NOTIMPL, 0x80004001)".
std::string FailureText(const Document& answer);
// ValueText or FailureText.
std::string AnswerText(const Document& answer, bool hex = false);

// --- numbers for people -------------------------------------------------------------------------

// 27106 -> "27,106"; -1234567 -> "-1,234,567".
std::string Thousands(long long value);
// A measured rate with the digits that mean something: three significant digits, but never
// fewer than the whole part: 27106.3 -> "27,106", 123.4 -> "123", 12.345 -> "12.3", 0.01234 -> "0.0123".
std::string Rate(double value);
// A benchmark's result as people read it: a whole number with thousands separators, a
// measured rate with its meaningful digits; no number: "" (the caller says why).
std::string Measured(const Document& answer);
// A size given in MB: below 10 GB in MB ("8,192 MB"), above in GB ("465.8 GB", "1,863 GB").
std::string Megabytes(double mb);

// --- layout -------------------------------------------------------------------------------------

// Text for HTML: & < > " ' escaped, line feeds as <br>.
std::string HtmlEscape(const std::string& text);
// `text` and blanks up to `width`; at least one blank after it.
std::string Pad(const std::string& text, std::size_t width);
// Text of one line: the line feeds of a multi-line value become " / ".
std::string OneLine(const std::string& text);

}  // namespace fndreport
