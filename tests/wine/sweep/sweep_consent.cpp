// sweep.exe refused / sitelock: every member of every class with the gate shut, called through
// its table entry so that the result it leaves can be checked byte for byte.
#include "sweep.h"

#include <cstdio>
#include <cstring>

namespace sweep {

using client::Format;
using client::Report;

namespace {

constexpr unsigned char kUntouched = 0xA5;

// The plain [in] values of a call: a short text for a BSTR (owned here), 0 for a number.
class PlainIns {
public:
    explicit PlainIns(const Member& m) {
        for (VARTYPE vt : m.ins) {
            if (vt == VT_BSTR) {
                BSTR text = SysAllocString(L"x");
                owned_.push_back(text);
                words_.push_back(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(text)));
            } else {
                words_.push_back(0);
            }
        }
    }
    ~PlainIns() {
        for (BSTR b : owned_) SysFreeString(b);
    }
    const std::vector<DWORD>& words() const { return words_; }

private:
    std::vector<DWORD> words_;
    std::vector<BSTR> owned_;
};

struct Outcome {
    HRESULT hr = S_OK;
    bool untouched = true;  // the result buffer still holds its fill
    LONG asLong = 0;        // its first four bytes
};

// Creates a new object of the member's class, sets `site` when given, calls the member and
// frees what it returned.
Outcome CallOnNewObject(const Member& m, IUnknown* site) {
    Outcome o;
    IUnknown* object = nullptr;
    o.hr = CoCreateInstance(m.clsid, nullptr, CLSCTX_INPROC_SERVER, m.iid, reinterpret_cast<void**>(&object));
    if (FAILED(o.hr) || !object) {
        o.hr = FAILED(o.hr) ? o.hr : E_POINTER;
        return o;
    }
    IObjectWithSite* withSite = nullptr;
    if (site && SUCCEEDED(object->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
        withSite->SetSite(site);
    }
    unsigned char out[16];
    std::memset(out, kUntouched, sizeof out);
    PlainIns ins(m);
    Watch(m.Label(), 60);
    o.hr = CallTable(object, m, ins.words(), out);
    Unwatch();
    for (unsigned char b : out) o.untouched = o.untouched && b == kUntouched;
    std::memcpy(&o.asLong, out, sizeof o.asLong);
    if (SUCCEEDED(o.hr) && !o.untouched && m.out == VT_BSTR) {
        BSTR text = nullptr;
        std::memcpy(&text, out, sizeof text);
        SysFreeString(text);
    }
    if (withSite) {
        withSite->SetSite(nullptr);
        withSite->Release();
    }
    object->Release();
    return o;
}

struct Counts {
    unsigned gated = 0, ungated = 0, gates = 0;
};

// The expectation for an ungated member, or for the gate itself once it has refused.
void ExpectUngated(const std::string& prefix, const Member& m, const Outcome& o, Counts* counts) {
    const std::string name = prefix + " " + m.Label();
    if (IsGate(m)) {
        ++counts->gates;
        Report(name + " (the gate, refused)", o.hr == S_OK && o.asLong == 0,
               Format("%s, result %ld (expected S_OK, 0)", HrName(o.hr).c_str(), o.asLong));
        return;
    }
    ++counts->ungated;
    const bool wrote = m.out == VT_EMPTY || !o.untouched;
    Report(name + " (ungated)", o.hr == S_OK && wrote,
           Format("%s%s", HrName(o.hr).c_str(), wrote ? "" : ", result not written"));
}

void ExpectRefused(const std::string& prefix, const Member& m, const Outcome& o, Counts* counts) {
    const std::string name = prefix + " " + m.Label();
    ++counts->gated;
    Report(name + " (gated)", o.hr == E_FAIL && o.untouched,
           Format("%s%s (expected E_FAIL, result untouched)", HrName(o.hr).c_str(),
                  o.untouched ? "" : ", result written"));
}

void PrintCounts(const char* part, const Counts& c) {
    std::printf("# %s: %u gated members refused, %u ungated members answered, %u gate members refused\n", part,
                c.gated, c.ungated, c.gates);
}

}  // namespace

void RunRefused() {
    std::vector<Member> members;
    std::vector<std::string> classes;
    if (!ReadMembers(&members, &classes)) return;
    const std::vector<std::string> tempBefore = TempFiles();
    Counts counts;
    // Each gated member and each gate shows the prompt, which msgbox.exe answers Cancel; a
    // refusal is not remembered, so the next one asks again.
    for (const Member& m : members) {
        if (Ungated(m) && !IsGate(m)) continue;
        client::Answerer answerer;
        answerer.Start(client::kDefaultCaption, "CANCEL", 20000);
        const Outcome o = CallOnNewObject(m, nullptr);
        const int rc = answerer.Wait();
        if (IsGate(m)) {
            ExpectUngated("refused", m, o, &counts);
        } else {
            ExpectRefused("refused", m, o, &counts);
        }
        Report("refused " + m.Label() + " prompt", rc == 0, Format("msgbox.exe exit %d (1: no prompt appeared)", rc));
    }
    // The ungated members answer without any prompt.
    client::NoPromptWatch watch;
    watch.Start(8000);
    for (const Member& m : members) {
        if (Ungated(m) && !IsGate(m)) ExpectUngated("refused", m, CallOnNewObject(m, nullptr), &counts);
    }
    watch.Check("refused-ungated-no-prompt");
    ExpectNoNewTempFiles("refused-no-temporary-file-left", tempBefore, TempFiles());
    PrintCounts("refused", counts);
}

namespace {

void SiteLockPass(const std::string& prefix, const std::vector<Member>& members) {
    client::BrowserSite* site = client::NewBrowserSite(L"http://attacker.example/page.htm");
    Counts counts;
    client::NoPromptWatch watch;
    watch.Start(8000);
    for (const Member& m : members) {
        const Outcome o = CallOnNewObject(m, client::SiteUnknown(site));
        if (Ungated(m)) {
            ExpectUngated(prefix, m, o, &counts);
        } else {
            ExpectRefused(prefix, m, o, &counts);
        }
    }
    watch.Check(prefix + "-no-prompt");
    Report(prefix + "-site-released", client::SiteRefs(site) == 0 && client::BrowserRefs(site) == 0,
           Format("site refs %ld, browser refs %ld", client::SiteRefs(site), client::BrowserRefs(site)));
    client::DeleteBrowserSite(site);
    PrintCounts(prefix.c_str(), counts);
}

}  // namespace

void RunSiteLock() {
    std::vector<Member> members;
    std::vector<std::string> classes;
    if (!ReadMembers(&members, &classes)) return;
    const std::vector<std::string> tempBefore = TempFiles();
    // Before any consent, and again once the gate is open for the process: the page's host
    // decides alone.
    SiteLockPass("sitelock", members);
    client::Module module;
    if (!client::LoadModule(module)) return;
    module.enable3();
    SiteLockPass("sitelock-after-consent", members);
    ExpectNoNewTempFiles("sitelock-no-temporary-file-left", tempBefore, TempFiles());
}

}  // namespace sweep
