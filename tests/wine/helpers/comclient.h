// Shared pieces of comclient.exe, the C++ client that drives Fennodyne.dll under Wine.
#pragma once

#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "Fennodyne_h.h"

namespace client {

// --- result lines ------------------------------------------------------------------------

// Prints "ok <name>" or "not ok <name>: <why>"; returns `good`.
bool Report(const std::string& name, bool good, const std::string& why = std::string());
// Prints "ok <name> # SKIP <why>".
void Skip(const std::string& name, const std::string& why);
std::string Hex(HRESULT hr);
std::string Format(const char* fmt, ...);
// Both the HRESULT and a condition on the result; the text says what was seen.
bool ExpectHr(const std::string& name, HRESULT want, HRESULT got);
int Failures();

// --- the classes -------------------------------------------------------------------------

struct ClassInfo {
    const char* name;         // class name, also the ProgID's last part
    const char* description;  // default value of the registry keys
    const CLSID* clsid;
    const IID* iid;
};
extern const ClassInfo kClasses[8];
const ClassInfo& ClassByName(const char* name);
std::string GuidText(const GUID& guid);

// --- the module, loaded directly ---------------------------------------------------------

struct Module {
    HMODULE handle = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
    void(WINAPI* enable3)() = nullptr;
};
// Folder of this program (the build's test-bin folder, with msgbox.exe beside it), with a
// trailing backslash.
std::string BinFolder();
// The component under test: Fennodyne.dll of the product folder (FND_WINBIN).
std::string DllPath();
// Loads Fennodyne.dll beside this program; reports and returns false when that fails.
bool LoadModule(Module& module);
// A new object of the class through its factory (direct call, no COM runtime).
HRESULT CreateDirect(const Module& module, const CLSID& clsid, REFIID riid, void** ppv);
// A new object through CoCreateInstance (the registry and the COM runtime).
HRESULT CreateRegistered(const CLSID& clsid, REFIID riid, void** ppv);

// --- prompts -------------------------------------------------------------------------------

extern const char* const kDefaultCaption;
extern const char* const kDefaultText;
struct Brand {
    const char* caption;
    const char* text;
};
// The prompt that Isys.Enable2(i) shows (the default one for numbers without a brand).
Brand BrandPrompt(int brand);

// msgbox.exe started in the background to answer a prompt.
class Answerer {
public:
    // Waits up to `timeoutMs` for a box with `caption` and presses `answer` ("OK", "CANCEL").
    bool Start(const char* caption, const char* answer, DWORD timeoutMs);
    // Exit code of msgbox.exe (0 answered, 1 no box in time); -1 when it did not end.
    int Wait(DWORD ms = 20000);
    // The box text and buttons msgbox.exe saw (after Wait).
    std::string Text() const;
    std::string Buttons() const;
    ~Answerer();

private:
    PROCESS_INFORMATION process_{};
    std::string textFile_, buttonsFile_;
};

// Watches every caption a prompt can have and checks that none appears: Start, make the calls,
// then Check, which waits until the watch time is over.
class NoPromptWatch {
public:
    void Start(DWORD ms = 1500);
    // Reports `name` good when no watcher saw a box.
    bool Check(const std::string& name);

private:
    std::vector<Answerer*> watchers_;
    std::vector<std::string> captions_;
};

// The sys object's extended IObjectWithSite table.
struct ISysSite : public IObjectWithSite {
    virtual HRESULT STDMETHODCALLTYPE DeviceKeyPath(BSTR* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SiteAllowed(LONG* allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE PageUrl(BSTR* url) = 0;
};

std::string Narrow(BSTR text);

// --- test sites ----------------------------------------------------------------------------

// A site that only counts its references (IUnknown alone).
class CountingUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    LONG refs = 1;  // the test's own reference
};

// A page in a browser: the site answers IServiceProvider and hands out a browser whose
// LocationURL is `url`. Every other browser member answers E_NOTIMPL.
class BrowserSite;
BrowserSite* NewBrowserSite(const std::wstring& url);
IUnknown* SiteUnknown(BrowserSite* site);
// References held on the site and on its browser, besides the test's own one on the site.
LONG SiteRefs(BrowserSite* site);
LONG BrowserRefs(BrowserSite* site);
// Makes QueryService fail (no browser service) or get_LocationURL fail.
void SiteFailService(BrowserSite* site, bool fail);
void SiteFailUrl(BrowserSite* site, bool fail);
void DeleteBrowserSite(BrowserSite* site);

// --- subcommands -------------------------------------------------------------------------

void RunCore();
void RunRegistry(bool registered, bool otherPlatformStays = false);
void RunConsent();
void RunBrand(int brand);
void RunEnable3();
void RunSite();

// Calls a gated member (disk.TempPath, on a new object, with `site` set when not null), its
// out-parameter filled with a sentinel. Returns the HRESULT; `which` names the member used.
HRESULT CallGatedMember(IUnknown* site, std::string& which, bool& outUntouched);

}  // namespace client
