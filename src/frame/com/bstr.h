// Text at the automation boundary: inside the component all text is 8-bit ANSI.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace fnd::com {

// A new BSTR holding `text` converted from the ANSI code page; null when allocation fails.
BSTR AnsiToBstr(const char* text);
inline BSTR AnsiToBstr(const std::string& text) { return AnsiToBstr(text.c_str()); }

// A BSTR (null is the empty text) converted to the ANSI code page.
std::string BstrToAnsi(BSTR text);

}  // namespace fnd::com
