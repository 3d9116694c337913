// The sys object's IObjectWithSite table goes on past SetSite and GetSite with three
// operations that script cannot reach; a host that knows the table calls them directly.
#pragma once

#include <windows.h>
#include <ocidl.h>

namespace fnd::com {

struct ISysSite : public IObjectWithSite {
    // The hardware-key text of the device last selected by Isys.DeviceInfo (gated).
    virtual HRESULT STDMETHODCALLTYPE DeviceKeyPath(BSTR* path) = 0;
    // 1 when the hosting page is an http page on an allowed host, else 0.
    virtual HRESULT STDMETHODCALLTYPE SiteAllowed(LONG* allowed) = 0;
    // The hosting page's URL, or "LOCAL" outside a browser.
    virtual HRESULT STDMETHODCALLTYPE PageUrl(BSTR* url) = 0;
};

}  // namespace fnd::com
