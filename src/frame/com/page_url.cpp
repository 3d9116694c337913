// The URL of the page that hosts an object, through the site's browser service.
#include <windows.h>
#include <exdisp.h>
#include <servprov.h>

#include <cstring>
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

}  // namespace

void FetchPageUrl(IObjectWithSite* object, char* buffer, int size) {
    if (size <= 0) return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    CopyCut(buffer, size, kLocalPage);

    IServiceProvider* provider = nullptr;
    if (FAILED(object->GetSite(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider) return;
    IWebBrowser2* browser = nullptr;
    if (FAILED(provider->QueryService(kSidWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) ||
        !browser) {
        provider->Release();
        return;
    }
    BSTR url = nullptr;
    if (SUCCEEDED(browser->get_LocationURL(&url)) && url) {
        int needed = WideCharToMultiByte(CP_ACP, 0, url, -1, nullptr, 0, nullptr, nullptr);
        if (needed > 0) {
            // A URL longer than the buffer is cut; the buffer stays terminated.
            std::vector<char> converted(static_cast<size_t>(needed));
            WideCharToMultiByte(CP_ACP, 0, url, -1, converted.data(), needed, nullptr, nullptr);
            std::memset(buffer, 0, static_cast<size_t>(size));
            CopyCut(buffer, size, converted.data());
        }
        SysFreeString(url);
    }
    browser->Release();
    provider->Release();
}

}  // namespace fnd::com
