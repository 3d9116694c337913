#include "frame/com/bstr.h"

namespace fnd::com {

BSTR AnsiToBstr(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length > 0) --length;  // the terminator is not part of a BSTR's length
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!result) return nullptr;
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, result, length + 1);
    result[length] = 0;
    return result;
}

std::string BstrToAnsi(BSTR text) {
    if (!text) return std::string();
    int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), nullptr, 0, nullptr,
                                     nullptr);
    std::string result(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), &result[0], length, nullptr,
                            nullptr);
    }
    // Script may hand over strings with embedded terminators: the text ends at the first.
    result.resize(std::char_traits<char>::length(result.c_str()));
    return result;
}

}  // namespace fnd::com
