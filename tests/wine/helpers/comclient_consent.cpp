// comclient consent / brand / enable3 / site: the consent prompts answered by msgbox.exe,
// the exported Enable3, and the page URL and site lock with a test browser site.
#include <exdisp.h>
#include <servprov.h>

#include "comclient.h"

namespace client {

// Answers IUnknown alone, so an object that asks this site for IServiceProvider gets
// E_NOINTERFACE. RunSite uses that for the case of a site that is no browser host.
STDMETHODIMP CountingUnknown::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

namespace {

// The browser of the test site: only LocationURL is real.
class Browser : public IWebBrowser2 {
public:
    std::wstring url;
    bool failUrl = false;
    // Starts at 0, unlike the site's count: the browser is a member of BrowserSite and the test
    // holds no reference of its own. After balanced calls it must be back at 0.
    LONG refs = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // These interfaces form one single-inheritance chain ending in IWebBrowser2, so the same
        // pointer is valid for each of them.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IWebBrowser) ||
            IsEqualIID(riid, IID_IWebBrowserApp) || IsEqualIID(riid, IID_IWebBrowser2)) {
            *ppv = static_cast<IWebBrowser2*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Never deletes: the browser's memory belongs to the BrowserSite around it, and the count
    // exists only to be checked.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // IWebBrowser
    STDMETHODIMP GoBack() override { return E_NOTIMPL; }
    STDMETHODIMP GoForward() override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Document(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationURL(BSTR* url) override;
    STDMETHODIMP get_Busy(VARIANT_BOOL *) override { return E_NOTIMPL; }
    // IWebBrowserApp
    STDMETHODIMP Quit() override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int *, int *) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ToolBar(int *) override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
    // IWebBrowser2
    STDMETHODIMP Navigate2(VARIANT *, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF *) override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ReadyState(READYSTATE *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Offline(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }
};

STDMETHODIMP Browser::get_LocationURL(BSTR* location) {
    if (!location) return E_POINTER;
    if (failUrl) return E_FAIL;
    // The whole text, a NUL inside it too, as a browser's string of that length.
    *location = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    return S_OK;
}

}  // namespace

// The hosting page's site: IServiceProvider offering the browser application service.
class BrowserSite final : public IServiceProvider {
public:
    Browser browser;
    bool failService = false;
    // The 1 is the test's own reference; SiteRefs subtracts it, so 0 there means that nobody else
    // holds the site.
    LONG refs = 1;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IServiceProvider)) {
            *ppv = static_cast<IServiceProvider*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Reaching 0 frees nothing. DeleteBrowserSite ends the site's life, so the counts can still be
    // read after the object under test has let go.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }
    // Clears the result before any check, so a refused service leaves null behind. On success the
    // new reference is counted on the browser, not on the site, which is why the two counts are
    // checked separately.
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // SID_SWebBrowserApp is the IWebBrowserApp identifier.
        if (failService || !IsEqualGUID(service, IID_IWebBrowserApp)) return E_NOINTERFACE;
        // The service id only selects the browser; riid then decides the interface, and one the
        // browser lacks still ends in E_NOINTERFACE.
        return browser.QueryInterface(riid, ppv);
    }
};

// The caller owns the site and must end it with DeleteBrowserSite, since Release does not.
BrowserSite* NewBrowserSite(const std::wstring& url) {
    auto* site = new BrowserSite;
    site->browser.url = url;
    return site;
}
// Adds no reference: the pointer is borrowed and valid until DeleteBrowserSite.
IUnknown* SiteUnknown(BrowserSite* site) { return site; }
// A count of 1 gives 0 and a count of 3 gives 2, the references held by others.
LONG SiteRefs(BrowserSite* site) { return site->refs - 1; }
LONG BrowserRefs(BrowserSite* site) { return site->browser.refs; }
void SiteFailService(BrowserSite* site, bool fail) { site->failService = fail; }
void SiteFailUrl(BrowserSite* site, bool fail) { site->browser.failUrl = fail; }
// Deletes whatever the counts say, so callers first take the site away with SetSite(nullptr);
// otherwise the object would keep a dangling pointer.
void DeleteBrowserSite(BrowserSite* site) { delete site; }

namespace {

#ifndef FND_ALLOWED_HOST_1
#error "FND_ALLOWED_HOST_1 comes from the build settings"
#endif
// Widens the build setting one char at a time, which is right for plain ASCII host names but
// converts no multi-byte text. It runs during static initialisation, before any subcommand.
const std::wstring kHost1 = []() {
    std::string h = FND_ALLOWED_HOST_1;
    return std::wstring(h.begin(), h.end());
}();
const std::wstring kHost2 = []() {
    std::string h = FND_ALLOWED_HOST_2;
    return std::wstring(h.begin(), h.end());
}();

// Keeps only the low byte of each character. That is enough for the ASCII URLs used here, in test
// names and in comparisons with Narrow's result.
std::string NarrowW(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// For test names: characters outside ASCII as \uXXXX, a NUL as \0, a long text shortened.
std::string ShownW(const std::wstring& w) {
    std::string out;
    for (wchar_t c : w) {
        if (c == 0) out += "\\0";
        else if (c < 0x80) out += static_cast<char>(c);
        else out += Format("\\u%04X", static_cast<unsigned>(c));
    }
    if (out.size() > 120) out = out.substr(0, 100) + Format("...(%u characters)", static_cast<unsigned>(w.size()));
    return out;
}

std::wstring UpperW(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

// Goes through CoCreateInstance, so the class must be registered first. A failure is reported
// here, and callers just stop on null; otherwise they owe one Release.
Isys* NewSys() {
    Isys* sys = nullptr;
    HRESULT hr = CreateRegistered(CLSID_sys, IID_Isys, reinterpret_cast<void**>(&sys));
    if (!Report("create-sys", SUCCEEDED(hr) && sys, "CoCreateInstance " + Hex(hr))) return nullptr;
    return sys;
}

// Asks for plain IObjectWithSite but treats the answer as ISysSite, because the extra operations
// have no interface id of their own. This relies on the object's table continuing with
// DeviceKeyPath, SiteAllowed and PageUrl in exactly the declared order. Null when the interface is
// refused; otherwise the caller must release it.
ISysSite* SiteTable(Isys* sys) {
    ISysSite* ex = nullptr;
    sys->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&ex));
    return ex;
}

// The prompt msgbox.exe answered: it was shown, with this text and the OK and Cancel buttons.
void ExpectPrompt(const std::string& name, Answerer& answerer, const char* text) {
    // Must come before Text and Buttons, which are only valid once msgbox.exe has ended.
    int rc = answerer.Wait();
    // Without an answered box there is no text or button list to judge, so one failure is reported
    // instead of three.
    if (!Report(name + "-prompt-shown", rc == 0, Format("msgbox.exe exit %d (1: no prompt appeared)", rc))) return;
    std::string seen = answerer.Text();
    Report(name + "-prompt-text", seen == text, "text was '" + seen + "'");
    Report(name + "-prompt-buttons", answerer.Buttons() == "OK CANCEL", "buttons '" + answerer.Buttons() + "'");
}

// The result starts at 77, which is neither expected value, so a call that returns S_OK without
// writing its result fails the check. A refusal is also S_OK, with 0 as the result.
void ExpectEnable(const std::string& name, Isys* sys, LONG want) {
    LONG v = 77;
    HRESULT hr = sys->Enable(&v);
    Report(name, hr == S_OK && v == want, Format("Enable %s, %ld (expected S_OK, %ld)", Hex(hr).c_str(), v, want));
}

void ExpectEnable2(const std::string& name, Isys* sys, short brand, LONG want) {
    LONG v = 77;
    HRESULT hr = sys->Enable2(brand, &v);
    Report(name, hr == S_OK && v == want,
           Format("Enable2(%d) %s, %ld (expected S_OK, %ld)", brand, Hex(hr).c_str(), v, want));
}

// A gated member must give `want` (and leave its result untouched on E_FAIL).
void ExpectGated(const std::string& name, IUnknown* site, HRESULT want) {
    std::string which;
    bool untouched = false;
    HRESULT hr = CallGatedMember(site, which, untouched);
    bool good = hr == want && (want != E_FAIL || untouched);
    Report(name + " (" + which + ")", good,
           Format("%s, expected %s%s", Hex(hr).c_str(), Hex(want).c_str(),
                  want == E_FAIL && !untouched ? "; the out-parameter was written" : ""));
}

}  // namespace

void RunConsent() {
    Isys* sys = NewSys();
    if (!sys) return;
    {
        Answerer a;
        a.Start(kDefaultCaption, "CANCEL", 10000);
        ExpectEnable("consent-enable-cancel", sys, 0);
        ExpectPrompt("consent-enable-cancel", a, kDefaultText);
    }
    {
        // A refusal is not remembered: a gated member asks again and fails.
        Answerer a;
        a.Start(kDefaultCaption, "CANCEL", 10000);
        std::string which;
        bool untouched = false;
        HRESULT hr = CallGatedMember(nullptr, which, untouched);
        Report("consent-gated-cancel (" + which + ")", hr == E_FAIL && untouched,
               Format("%s, out-parameter %s", Hex(hr).c_str(), untouched ? "untouched" : "written"));
        ExpectPrompt("consent-gated-cancel", a, kDefaultText);
    }
    {
        Answerer a;
        a.Start(kDefaultCaption, "OK", 10000);
        ExpectEnable("consent-enable-ok", sys, 1);
        ExpectPrompt("consent-enable-ok", a, kDefaultText);
    }
    {
        // Consent is given for the process: no prompt again, for any object.
        NoPromptWatch watch;
        watch.Start();
        ExpectEnable("consent-enable-again", sys, 1);
        Isys* other = NewSys();
        if (other) {
            ExpectEnable("consent-enable-other-object", other, 1);
            for (short brand : {0, 1, 2, 3, 4, 5, -1}) {
                ExpectEnable2(Format("consent-enable2-%d-after-ok", brand), other, brand, 1);
            }
            other->Release();
        }
        ExpectGated("consent-gated-after-ok", nullptr, S_OK);
        // The third operation of the extended site table, past the gate.
        if (ISysSite* ex = SiteTable(sys)) {
            BSTR path = nullptr;
            HRESULT hr = ex->DeviceKeyPath(&path);
            Report("consent-devicekeypath-after-ok", hr == S_OK && path != nullptr,
                   Format("%s, string %p", Hex(hr).c_str(), static_cast<void*>(path)));
            SysFreeString(path);
            ex->Release();
        }
        watch.Check("consent-no-prompt-after-ok");
    }
    sys->Release();
}

// Needs a fresh process for each brand, since the OK step consents for the whole process and would
// hide the prompt of a second brand. Cancel comes before OK for the same reason.
void RunBrand(int brand) {
    const Brand prompt = BrandPrompt(brand);
    const std::string n = Format("brand-%d", brand);
    Isys* sys = NewSys();
    if (!sys) return;
    {
        Answerer a;
        a.Start(prompt.caption, "CANCEL", 10000);
        ExpectEnable2(n + "-cancel", sys, static_cast<short>(brand), 0);
        ExpectPrompt(n + "-cancel", a, prompt.text);
    }
    {
        Answerer a;
        a.Start(prompt.caption, "OK", 10000);
        ExpectEnable2(n + "-ok", sys, static_cast<short>(brand), 1);
        ExpectPrompt(n + "-ok", a, prompt.text);
    }
    {
        NoPromptWatch watch;
        watch.Start();
        // Consent given through one brand's prompt must also cover plain Enable and other brand
        // numbers, here 1 and 0.
        ExpectEnable(n + "-enable-after-ok", sys, 1);
        ExpectEnable2(n + "-enable2-after-ok", sys, static_cast<short>(brand), 1);
        ExpectEnable2(n + "-enable2-1-after-ok", sys, 1, 1);
        ExpectEnable2(n + "-enable2-0-after-ok", sys, 0, 1);
        watch.Check(n + "-no-prompt-after-ok");
    }
    sys->Release();
}

// Calls the export directly but then creates the object through COM, so the checks pass only if
// the effect of Enable3 reaches objects made by the registered route too.
void RunEnable3() {
    Module m;
    if (!LoadModule(m)) return;
    NoPromptWatch watch;
    // Started before enable3 so that a box shown by Enable3 itself is caught as well.
    watch.Start();
    m.enable3();
    Isys* sys = NewSys();
    if (sys) {
        ExpectEnable("enable3-enable", sys, 1);
        for (short brand : {0, 1, 2, 3, 4, -1}) ExpectEnable2(Format("enable3-enable2-%d", brand), sys, brand, 1);
        sys->Release();
    }
    // Runs even when `sys` could not be created, because the gated call makes its own object.
    ExpectGated("enable3-gated", nullptr, S_OK);
    watch.Check("enable3-no-prompt");
}

void RunSite() {
    Isys* sys = NewSys();
    if (!sys) return;
    ISysSite* ex = SiteTable(sys);
    if (!Report("site-table", ex != nullptr, "no IObjectWithSite")) {
        sys->Release();
        return;
    }

    // Page URL and site check by URL: the host alone decides, over http only.
    struct Page {
        std::wstring url;
        LONG allowed;
    };
    const Page pages[] = {
        {L"http://" + kHost1 + L"/", 1},
        {L"http://" + kHost1 + L":8080/test/page.htm?run=1&x=2#top", 1},
        {L"http://" + kHost2 + L"/report.htm", 1},
        {L"http://labs." + kHost1 + L"/", 1},
        {L"http://a.b." + kHost2 + L"/", 1},
        {L"HTTP://" + kHost1 + L"/", 1},
        {L"https://" + kHost1 + L"/", 0},
        {L"https://" + kHost2 + L":443/x", 0},
        {L"http://" + kHost1.substr(kHost1.find(L'.') + 1) + L"/", 0},  // the parent domain
        {L"http://x" + kHost1 + L"/", 0},                                // letters without a dot
        {L"http://" + kHost1 + L".attacker.example/", 0},                // further labels after it
        {L"http://" + kHost1 + L"@attacker.example/", 0},                // user name, not host
        {L"http://attacker.example/?" + kHost1, 0},
        {L"http://attacker.example/" + kHost1 + L"/", 0},
        {L"ftp://" + kHost1 + L"/", 0},
        {L"file:///C:/" + kHost1 + L".htm", 0},
        {L"about:blank", 0},
        {L"", 0},
    };
    for (const Page& p : pages) {
        const std::string n = "site '" + NarrowW(p.url) + "'";
        BrowserSite* site = NewBrowserSite(p.url);
        ex->SetSite(SiteUnknown(site));
        BSTR url = nullptr;
        HRESULT hr = ex->PageUrl(&url);
        Report(n + " pageurl", hr == S_OK && Narrow(url) == NarrowW(p.url),
               Format("%s '%s'", Hex(hr).c_str(), Narrow(url).c_str()));
        SysFreeString(url);
        LONG allowed = 77;
        hr = ex->SiteAllowed(&allowed);
        Report(n + " siteallowed", hr == S_OK && allowed == p.allowed,
               Format("%s %ld, expected %ld", Hex(hr).c_str(), allowed, p.allowed));
        Report(n + " browser-released", BrowserRefs(site) == 0, Format("browser refs %ld", BrowserRefs(site)));
        ex->SetSite(nullptr);
        Report(n + " site-released", SiteRefs(site) == 0, Format("site refs %ld", SiteRefs(site)));
        DeleteBrowserSite(site);
    }

    // No page: a site that is no browser host, a host without the browser service, a browser
    // that cannot tell its URL.
    {
        CountingUnknown plain;
        ex->SetSite(&plain);
        BSTR url = nullptr;
        HRESULT hr = ex->PageUrl(&url);
        Report("site-no-service-provider pageurl", hr == S_OK && Narrow(url) == "LOCAL", Narrow(url));
        SysFreeString(url);
        ex->SetSite(nullptr);
        Report("site-no-service-provider released", plain.refs == 1, Format("refs %ld", plain.refs));
    }
    for (int failure = 0; failure < 2; ++failure) {
        const std::string n = failure == 0 ? "site-no-browser-service" : "site-no-location-url";
        BrowserSite* site = NewBrowserSite(L"http://" + kHost1 + L"/");
        SiteFailService(site, failure == 0);
        SiteFailUrl(site, failure == 1);
        ex->SetSite(SiteUnknown(site));
        BSTR url = nullptr;
        HRESULT hr = ex->PageUrl(&url);
        Report(n + " pageurl", hr == S_OK && Narrow(url) == "LOCAL", Narrow(url));
        SysFreeString(url);
        LONG allowed = 77;
        ex->SiteAllowed(&allowed);
        Report(n + " siteallowed", allowed == 0, Format("%ld", allowed));
        ex->SetSite(nullptr);
        Report(n + " released", SiteRefs(site) == 0 && BrowserRefs(site) == 0,
               Format("site refs %ld, browser refs %ld", SiteRefs(site), BrowserRefs(site)));
        DeleteBrowserSite(site);
    }
    {
        // A URL longer than the page buffer is cut and stays terminated.
        std::wstring longUrl = L"http://" + kHost1 + L"/" + std::wstring(3000, L'a');
        BrowserSite* site = NewBrowserSite(longUrl);
        ex->SetSite(SiteUnknown(site));
        BSTR url = nullptr;
        HRESULT hr = ex->PageUrl(&url);
        std::string got = Narrow(url);
        Report("site-long-url pageurl", hr == S_OK && got.size() == 2083 && NarrowW(longUrl).compare(0, 2083, got) == 0,
               Format("%s length %u", Hex(hr).c_str(), static_cast<unsigned>(got.size())));
        SysFreeString(url);
        ex->SetSite(nullptr);
        DeleteBrowserSite(site);
    }

    // The site lock: pages of other hosts are refused without a prompt, and so is every address
    // whose text could read as an allowed host once converted or cut: a letter without an ANSI
    // form after the allowed name, a fullwidth solidus (best-fit "/"), a NUL after the allowed
    // host, a URL longer than a page URL whose first 2083 characters are the allowed host and a
    // long port, and a page that calls itself LOCAL.
    const std::wstring longPort =
        L"http://" + kHost1 + L":" + std::wstring(2083 - 8 - kHost1.size(), L'8') + L"@attacker.example/";
    const std::wstring refused[] = {L"http://attacker.example/",
                                    L"https://attacker.example/",
                                    L"http://" + kHost1 + L".attacker.example/",
                                    L"file:///C:/page.htm",
                                    L"http://" + kHost1 + L"\x0430.attacker.example/",
                                    L"http://" + kHost1 + L"\xFF0F@attacker.example/",
                                    L"http://" + kHost1 + std::wstring(1, L'\0') + L".attacker.example/",
                                    L"http://" + kHost1 + std::wstring(1, L'\0'),
                                    longPort,
                                    L"LOCAL"};
    {
        NoPromptWatch watch;
        watch.Start(4000);
        for (const std::wstring& page : refused) {
            const std::string n = "sitelock-refused '" + ShownW(page) + "'";
            BrowserSite* site = NewBrowserSite(page);
            ex->SetSite(SiteUnknown(site));
            ExpectEnable(n + " enable", sys, 0);
            ExpectEnable2(n + " enable2", sys, 1, 0);
            ExpectGated(n + " gated", SiteUnknown(site), E_FAIL);
            LONG allowed = 77;
            HRESULT hr = ex->SiteAllowed(&allowed);
            Report(n + " siteallowed", hr == S_OK && allowed == 0, Format("%s %ld", Hex(hr).c_str(), allowed));
            ex->SetSite(nullptr);
            Report(n + " released", SiteRefs(site) == 0 && BrowserRefs(site) == 0,
                   Format("site refs %ld, browser refs %ld", SiteRefs(site), BrowserRefs(site)));
            DeleteBrowserSite(site);
        }
        watch.Check("sitelock-refused-no-prompt");
    }
    // The allowed hosts in any letter case, over https, with a port and a path reach the prompt
    // (answered Cancel: nothing opens).
    const std::wstring allowedPages[] = {L"http://" + UpperW(kHost1) + L"/",
                                         L"https://" + kHost2 + L"/report.htm",
                                         L"http://" + kHost1 + L":8080/",
                                         L"http://labs." + kHost2 + L"/a/b/page.htm?run=1#top"};
    for (const std::wstring& page : allowedPages) {
        const std::string n = "sitelock-allowed '" + ShownW(page) + "'";
        BrowserSite* site = NewBrowserSite(page);
        ex->SetSite(SiteUnknown(site));
        Answerer a;
        a.Start(kDefaultCaption, "CANCEL", 10000);
        ExpectEnable(n + " enable", sys, 0);
        ExpectPrompt(n, a, kDefaultText);
        ex->SetSite(nullptr);
        DeleteBrowserSite(site);
    }
    {
        // An allowed host over https reaches the prompt (answered Cancel: nothing opens) ...
        BrowserSite* site = NewBrowserSite(L"https://" + kHost1 + L"/report.htm");
        ex->SetSite(SiteUnknown(site));
        Answerer a;
        a.Start(kDefaultCaption, "CANCEL", 10000);
        ExpectEnable("sitelock-https-allowed-host enable", sys, 0);
        ExpectPrompt("sitelock-https-allowed-host", a, kDefaultText);
        ex->SetSite(nullptr);
        DeleteBrowserSite(site);
    }
    {
        // ... and over http, answered OK.
        BrowserSite* site = NewBrowserSite(L"http://" + kHost2 + L":8080/run/page.htm?x=1");
        ex->SetSite(SiteUnknown(site));
        Answerer a;
        a.Start(kDefaultCaption, "OK", 10000);
        ExpectEnable("sitelock-http-allowed-host enable", sys, 1);
        ExpectPrompt("sitelock-http-allowed-host", a, kDefaultText);
        ExpectGated("sitelock-http-allowed-host gated", SiteUnknown(site), S_OK);
        ex->SetSite(nullptr);
        DeleteBrowserSite(site);
    }
    {
        // Consent given does not open the lock for other hosts.
        NoPromptWatch watch;
        watch.Start();
        BrowserSite* site = NewBrowserSite(L"http://attacker.example/");
        ex->SetSite(SiteUnknown(site));
        ExpectEnable("sitelock-refused-after-consent enable", sys, 0);
        ExpectGated("sitelock-refused-after-consent gated", SiteUnknown(site), E_FAIL);
        ex->SetSite(nullptr);
        DeleteBrowserSite(site);
        ExpectEnable("sitelock-local-after-consent enable", sys, 1);
        watch.Check("sitelock-after-consent-no-prompt");
    }
    ex->Release();
    sys->Release();
}

}  // namespace client
