// The URL of the page that hosts an object, through the site's browser service.
#include <windows.h>
#include <exdisp.h>
#include <servprov.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/com/dual_object.h"
#include "frame/consent.h"

namespace fnd::com {
namespace {

// The browser application service (the IWebBrowserApp interface identifier).
const GUID kSidWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

void CopyCut(char* buffer, int size, const char* text) {
    std::strncpy(buffer, text, static_cast<size_t>(size - 1));
    buffer[size - 1] = 0;
}

// The browser's LocationURL of the object's site: false when there is no browser page (no
// site, no service provider, no browser service, no URL). `url` is then null.
bool LocationUrl(IObjectWithSite* object, BSTR* url) {
    *url = nullptr;
    IServiceProvider* provider = nullptr;
    if (FAILED(object->GetSite(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider) return false;
    IWebBrowser2* browser = nullptr;
    if (FAILED(provider->QueryService(kSidWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) ||
        !browser) {
        provider->Release();
        return false;
    }
    if (FAILED(browser->get_LocationURL(url))) *url = nullptr;
    browser->Release();
    provider->Release();
    return *url != nullptr;
}

// The URL as the browser gave it, in the ANSI code page: every one of its SysStringLen
// characters converted with an exact form (no best-fit replacement, no default character,
// the text read back equal to the browser's), no NUL inside, and the whole text within a page
// URL's length. Anything else cannot be judged.
PageAddress JudgedUrl(BSTR url) {
    const UINT length = SysStringLen(url);
    for (UINT i = 0; i < length; ++i)
        if (url[i] == L'\0') return PageAddress::Unjudged();
    if (length == 0) return PageAddress::Url(std::string());
    if (length > static_cast<UINT>(kPageUrlSize - 1)) return PageAddress::Unjudged();
    // A UTF-8 ANSI code page has a form for every character and takes neither the best-fit flag
    // nor the default-character report; the read-back comparison holds for it as for others.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
    const int wide = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_ACP, flags, url, wide, nullptr, 0, nullptr, reportDefault);
    if (bytes <= 0 || usedDefault || bytes > kPageUrlSize - 1) return PageAddress::Unjudged();
    std::string text(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, url, wide, &text[0], bytes, nullptr, reportDefault) != bytes ||
        usedDefault)
        return PageAddress::Unjudged();
    if (text.find('\0') != std::string::npos) return PageAddress::Unjudged();
    const int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), bytes, nullptr, 0);
    if (back != wide) return PageAddress::Unjudged();
    std::vector<WCHAR> readBack(static_cast<size_t>(back));
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), bytes, readBack.data(), back) != back ||
        std::memcmp(readBack.data(), url, sizeof(WCHAR) * static_cast<size_t>(back)) != 0)
        return PageAddress::Unjudged();
    return PageAddress::Url(std::move(text));
}

}  // namespace

PageAddress ReadPageAddress(IObjectWithSite* object) {
    BSTR url = nullptr;
    if (!LocationUrl(object, &url)) return PageAddress::NoPage();
    PageAddress page = JudgedUrl(url);
    SysFreeString(url);
    return page;
}

void FetchPageUrl(IObjectWithSite* object, char* buffer, int size) {
    if (size <= 0) return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    CopyCut(buffer, size, kLocalPage);
    BSTR url = nullptr;
    if (!LocationUrl(object, &url)) return;
    int needed = WideCharToMultiByte(CP_ACP, 0, url, -1, nullptr, 0, nullptr, nullptr);
    if (needed > 0) {
        // The page URL as text to read: a URL longer than the buffer is cut and the buffer
        // stays terminated. The site lock never judges this text (ReadPageAddress).
        std::vector<char> converted(static_cast<size_t>(needed));
        WideCharToMultiByte(CP_ACP, 0, url, -1, converted.data(), needed, nullptr, nullptr);
        std::memset(buffer, 0, static_cast<size_t>(size));
        CopyCut(buffer, size, converted.data());
    }
    SysFreeString(url);
}

}  // namespace fnd::com
