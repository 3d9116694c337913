// comclient core: the module's entry points, its class factories, the interfaces every object
// answers and dispatch through the type library. Nothing here may show a prompt.
#include <cstring>

#include "comclient.h"

namespace client {
namespace {

// An outer object for aggregation: it owns the inner object's non-delegating IUnknown and
// hands every interface but IUnknown to it.
class Outer : public IUnknown {
public:
    // A null ppv is turned away before anything is written. While inner is unset, requests other
    // than IUnknown fail with *ppv cleared. Once it is set, the inner object's own QueryInterface
    // picks the interface, and the reference it takes is expected to land on this object's refs.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (!inner) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return inner->QueryInterface(riid, ppv);
    }
    // Both counts are plain arithmetic, and Release never deletes at zero, because Aggregation
    // keeps the Outer on its stack.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // Starts at 1 for the stack owner, so a reading of 2 means exactly one reference taken from
    // outside.
    LONG refs = 1;
    // Filled by CreateInstance in Aggregation and set back to null there once the inner object is
    // released.
    IUnknown* inner = nullptr;
};

// Prompts must not appear in this part: a watcher thread answers any with Cancel and the
// part fails.
DWORD WINAPI PromptGuard(void*) {
    // The loop has no exit: the thread runs beside the checks until the process ends.
    for (;;) {
        for (int brand : {0, 1, 2, 3}) {
            // "#32770" is the window class Windows gives to dialog boxes, so another kind of
            // window with the same caption does not match.
            HWND box = FindWindowA("#32770", BrandPrompt(brand).caption);
            if (box) {
                Report("core-no-prompt", false, std::string("a prompt \"") + BrandPrompt(brand).caption + "\" was shown");
                // This is the message a click on Cancel produces: the button's identifier in the
                // low word, the notification in the high word. It is posted, not sent, so the
                // guard does not wait for the dialog's thread to handle it.
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        }
        Sleep(50);
    }
}

// IDispatchEx, which script hosts ask for (not in the import library).
const IID kIidDispatchEx = {0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};

// A class identifier the module is expected not to serve.
const GUID kUnknownClsid = {0x0BADC0DE, 0x1234, 0x4321, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

// Works through the exported functions on a freshly loaded module. Each block gives back what it
// took, so the DllCanUnloadNow call after it acts as a leak check: S_OK means nothing is left
// over. It has to run before other objects are made, since the first check expects S_OK from an
// untouched module.
void ModuleEntryPoints(const Module& m) {
    ExpectHr("dllcanunloadnow-fresh", S_OK, m.canUnloadNow());

    ExpectHr("dllgetclassobject-null-ppv", E_POINTER, m.getClassObject(CLSID_sys, IID_IClassFactory, nullptr));

    // The output pointer starts as a non-null marker, so finding nullptr afterwards proves that
    // the call cleared it and did not merely leave it alone. The same marker is used for refused
    // requests further down.
    void* p = reinterpret_cast<void*>(0x1234);
    HRESULT hr = m.getClassObject(kUnknownClsid, IID_IClassFactory, &p);
    Report("dllgetclassobject-unknown-clsid", hr == CLASS_E_CLASSNOTAVAILABLE && p == nullptr,
           Format("returned %s with *ppv %p", Hex(hr).c_str(), p));
    // An interface identifier is no class identifier either.
    p = reinterpret_cast<void*>(0x1234);
    hr = m.getClassObject(IID_Isys, IID_IClassFactory, &p);
    Report("dllgetclassobject-iid-as-clsid", hr == CLASS_E_CLASSNOTAVAILABLE && p == nullptr,
           Format("returned %s with *ppv %p", Hex(hr).c_str(), p));

    // Factories: cached, the same one every time; they answer IUnknown and IClassFactory only.
    for (const ClassInfo& c : kClasses) {
        std::string n = std::string("factory-") + c.name;
        IClassFactory* a = nullptr;
        IClassFactory* b = nullptr;
        HRESULT ha = m.getClassObject(*c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&a));
        HRESULT hb = m.getClassObject(*c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&b));
        // Two requests must give the same address. If they do not, whatever was handed out is
        // released so that later unload checks are not upset, and the class is skipped because the
        // next steps call through a.
        if (!Report(n + "-cached", SUCCEEDED(ha) && SUCCEEDED(hb) && a && a == b,
                    Format("%s %p / %s %p", Hex(ha).c_str(), static_cast<void*>(a), Hex(hb).c_str(),
                           static_cast<void*>(b)))) {
            if (a) a->Release();
            if (b) b->Release();
            continue;
        }
        IUnknown* unk = nullptr;
        hr = m.getClassObject(*c.clsid, IID_IUnknown, reinterpret_cast<void**>(&unk));
        Report(n + "-iunknown", SUCCEEDED(hr) && unk == static_cast<IUnknown*>(a),
               Format("%s %p vs %p", Hex(hr).c_str(), static_cast<void*>(unk), static_cast<void*>(a)));
        if (unk) unk->Release();
        void* other = reinterpret_cast<void*>(0x1234);
        hr = a->QueryInterface(IID_IDispatch, &other);
        Report(n + "-no-idispatch", hr == E_NOINTERFACE && other == nullptr,
               Format("%s %p", Hex(hr).c_str(), other));
        // The references a and b are still held here, while unk is already released. The check
        // must come before the two releases below, which take away the reason for S_FALSE.
        Report(n + "-canunload-while-held", m.canUnloadNow() == S_FALSE, "DllCanUnloadNow was not S_FALSE");
        a->Release();
        b->Release();
    }
    // The factories may stay cached inside the module, but with no client holding one they must
    // not keep it loaded.
    ExpectHr("dllcanunloadnow-factories-released", S_OK, m.canUnloadNow());

    // A factory asked for an interface it does not have hands out nothing and keeps nothing.
    p = reinterpret_cast<void*>(0x1234);
    hr = m.getClassObject(CLSID_cpu, IID_IDispatch, &p);
    Report("dllgetclassobject-refused-interface", hr == E_NOINTERFACE && p == nullptr,
           Format("returned %s with *ppv %p", Hex(hr).c_str(), p));
    ExpectHr("dllcanunloadnow-after-refused-factory", S_OK, m.canUnloadNow());

    // A live object keeps the module; its release lets it go.
    IClassFactory* factory = nullptr;
    m.getClassObject(CLSID_disk, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (factory) {
        IUnknown* object = nullptr;
        hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
        // The factory goes first, so that the S_FALSE expected below can come from the live object
        // alone.
        factory->Release();
        Report("createinstance", SUCCEEDED(hr) && object, Hex(hr));
        ExpectHr("dllcanunloadnow-object-alive", S_FALSE, m.canUnloadNow());
        if (object) object->Release();
        ExpectHr("dllcanunloadnow-object-released", S_OK, m.canUnloadNow());

        // A refused interface creates nothing that stays.
        m.getClassObject(CLSID_disk, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        void* none = reinterpret_cast<void*>(0x1234);
        // The class itself is valid and IPersist is an interface its objects refuse, so the
        // failure arises from the interface request. An object built on the way to that refusal
        // must be destroyed again, which the unload check below would reveal.
        hr = factory->CreateInstance(nullptr, IID_IPersist, &none);
        factory->Release();
        Report("createinstance-refused-interface", hr == E_NOINTERFACE && none == nullptr,
               Format("%s %p", Hex(hr).c_str(), none));
        ExpectHr("dllcanunloadnow-after-refused", S_OK, m.canUnloadNow());

        // LockServer keeps the module without any reference.
        m.getClassObject(CLSID_disk, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        ExpectHr("lockserver-true", S_OK, factory->LockServer(TRUE));
        // With the factory pointer released, the lock is the one thing left that can make
        // DllCanUnloadNow answer S_FALSE.
        factory->Release();
        ExpectHr("dllcanunloadnow-locked", S_FALSE, m.canUnloadNow());
        // The pointer used for locking is gone, so a factory is fetched again to unlock. The lock
        // therefore has to outlive the reference through which it was set, and each TRUE needs its
        // matching FALSE.
        m.getClassObject(CLSID_disk, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        ExpectHr("lockserver-false", S_OK, factory->LockServer(FALSE));
        factory->Release();
        ExpectHr("dllcanunloadnow-unlocked", S_OK, m.canUnloadNow());
    }
}

// Asks one object for the interfaces it must answer and then for a list it must refuse. The
// pointer unk is held throughout, so it keeps the object alive and serves as the identity that the
// others are compared with.
void QueryInterfaces(const Module& m, const ClassInfo& c) {
    std::string n = std::string(c.name) + "-qi";
    IUnknown* unk = nullptr;
    HRESULT hr = CreateDirect(m, *c.clsid, IID_IUnknown, reinterpret_cast<void**>(&unk));
    if (!Report(n + "-create", SUCCEEDED(hr) && unk, Hex(hr))) return;

    struct Answered {
        const char* name;
        const IID* iid;
    };
    // The order matters: the class interface has to come before IDispatch, because its address is
    // stored in dual and compared when the IDispatch row is reached.
    const Answered answered[] = {{"IUnknown", &IID_IUnknown},
                                 {"class-interface", c.iid},
                                 {"IDispatch", &IID_IDispatch},
                                 {"IObjectWithSite", &IID_IObjectWithSite},
                                 {"IObjectSafety", &IID_IObjectSafety}};
    void* dual = nullptr;
    for (const Answered& a : answered) {
        void* p = nullptr;
        hr = unk->QueryInterface(*a.iid, &p);
        bool good = SUCCEEDED(hr) && p;
        std::string why = Format("%s %p", Hex(hr).c_str(), p);
        if (good) {
            // Every interface leads back to the same identity.
            IUnknown* identity = nullptr;
            static_cast<IUnknown*>(p)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
            if (identity != unk) {
                good = false;
                why = "QueryInterface(IUnknown) through it gives another identity";
            }
            // The extra reference is dropped right after the comparison, since only the address
            // was needed.
            if (identity) identity->Release();
            // This compares the addresses of the identifiers, not their contents, which works
            // because the table row holds c.iid itself. After the release below, dual is just an
            // address to compare and is never called through.
            if (a.iid == c.iid) dual = p;
            if (a.iid == &IID_IDispatch && dual && p != dual) {
                good = false;
                why = "IDispatch is not the dual interface";
            }
            static_cast<IUnknown*>(p)->Release();
        }
        Report(n + "-" + a.name, good, why);
    }

    struct Refused {
        const char* name;
        const IID* iid;
    };
    // Picks a class interface that is foreign to the object: cpu's when sys is tested, sys's for
    // the others. Without the switch, sys would be asked to refuse its own interface.
    const ClassInfo& other = (c.iid == &IID_Isys) ? ClassByName("cpu") : ClassByName("sys");
    const Refused refused[] = {{"ISupportErrorInfo", &IID_ISupportErrorInfo},
                               {"IPersist", &IID_IPersist},
                               {"IPersistStreamInit", &IID_IPersistStreamInit},
                               {"IConnectionPointContainer", &IID_IConnectionPointContainer},
                               {"IProvideClassInfo", &IID_IProvideClassInfo},
                               {"IClassFactory", &IID_IClassFactory},
                               {"IDispatchEx", &kIidDispatchEx},
                               {"IOleObject", &IID_IOleObject},
                               {"other-class-interface", other.iid}};
    // Wrong answers are gathered here, so the whole refused list yields one result that names each
    // offender.
    std::string answeredToo;
    for (const Refused& r : refused) {
        void* p = reinterpret_cast<void*>(0x1234);
        hr = unk->QueryInterface(*r.iid, &p);
        // A refusal counts only with exactly E_NOINTERFACE and a cleared pointer. Another failure
        // code, or a marker left in place, is listed as well. The release below is tied to
        // success, because after a failure p may still be the marker and not an object.
        if (hr != E_NOINTERFACE || p != nullptr) {
            answeredToo += Format(" %s (%s, %p)", r.name, Hex(hr).c_str(), p);
            if (SUCCEEDED(hr) && p) static_cast<IUnknown*>(p)->Release();
        }
    }
    Report(n + "-nothing-else", answeredToo.empty(), "also answered:" + answeredToo);
    unk->Release();
}

// Checks the option bits on a single object whose state carries over from step to step, so the
// calls cannot be reordered freely.
void ObjectSafety(const Module& m, const ClassInfo& c) {
    std::string n = std::string(c.name) + "-safety";
    IObjectSafety* safety = nullptr;
    HRESULT hr = CreateDirect(m, *c.clsid, IID_IObjectSafety, reinterpret_cast<void**>(&safety));
    if (!Report(n + "-create", SUCCEEDED(hr) && safety, Hex(hr))) return;

    // 77 is no expected answer, so an output that the call leaves unwritten makes the check fail.
    DWORD supported = 77, enabled = 77;
    hr = safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
    Report(n + "-fresh", hr == S_OK && supported == 1 && enabled == 0,
           Format("%s supported %lu enabled %lu", Hex(hr).c_str(), supported, enabled));
    hr = safety->GetInterfaceSafetyOptions(*c.iid, &supported, &enabled);
    Report(n + "-class-interface", hr == S_OK && supported == 1 && enabled == 0,
           Format("%s supported %lu enabled %lu", Hex(hr).c_str(), supported, enabled));
    ExpectHr(n + "-get-null-supported", E_POINTER, safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled));
    ExpectHr(n + "-get-null-enabled", E_POINTER, safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, nullptr));

    // (mask, enabled) -> result and the options read back afterwards.
    struct Step {
        const char* name;
        DWORD mask, set;
        HRESULT result;
        DWORD after;
    };
    // Each row starts from the state the previous one left. After set-1-1 the enabled options are
    // 1; masks 2 and 3 must fail and leave that 1 in place, even though mask 3 also contains the
    // supported bit. Then set-1-0 clears it. The last row has mask 0, which selects no bit, so the
    // 1 set just before must survive; an implementation that simply stored the second value would
    // read back 0.
    const Step steps[] = {
        {"set-1-1", 1, 1, S_OK, 1},
        {"set-mask-2", 2, 2, E_FAIL, 1},
        {"set-mask-3", 3, 3, E_FAIL, 1},
        {"set-1-0", 1, 0, S_OK, 0},
        {"set-0-0", 0, 0, S_OK, 0},
        {"set-1-1-again", 1, 1, S_OK, 1},
        {"set-0-0-keeps", 0, 0, S_OK, 1},
    };
    for (const Step& s : steps) {
        hr = safety->SetInterfaceSafetyOptions(IID_IDispatch, s.mask, s.set);
        // Both outputs are spoiled again before each read, so a value from the previous step
        // cannot pass for a fresh one.
        supported = enabled = 77;
        HRESULT get = safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
        Report(n + "-" + s.name, hr == s.result && get == S_OK && supported == 1 && enabled == s.after,
               Format("set %s (expected %s), then supported %lu enabled %lu (expected 1, %lu)", Hex(hr).c_str(),
                      Hex(s.result).c_str(), supported, enabled, s.after));
    }

    ExpectHr(n + "-set-unknown-iid", E_NOINTERFACE, safety->SetInterfaceSafetyOptions(IID_IPersist, 1, 1));
    supported = enabled = 77;
    hr = safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled);
    // The object still has option 1 enabled from the last step above. Zeros here therefore show
    // that the outputs are cleared for an interface it does not know, and that its current state
    // is not reported.
    Report(n + "-get-unknown-iid", hr == E_NOINTERFACE && supported == 0 && enabled == 0,
           Format("%s supported %lu enabled %lu", Hex(hr).c_str(), supported, enabled));
    safety->Release();
}

// Follows the site's reference count through set, get, replace, clear and destruction. The
// expected numbers take 1 as the count of an untouched CountingUnknown.
void ObjectWithSite(const Module& m, const ClassInfo& c) {
    std::string n = std::string(c.name) + "-site";
    IObjectWithSite* withSite = nullptr;
    HRESULT hr = CreateDirect(m, *c.clsid, IID_IObjectWithSite, reinterpret_cast<void**>(&withSite));
    if (!Report(n + "-create", SUCCEEDED(hr) && withSite, Hex(hr))) return;

    void* p = reinterpret_cast<void*>(0x1234);
    hr = withSite->GetSite(IID_IUnknown, &p);
    Report(n + "-get-before-set", hr == E_FAIL && p == nullptr, Format("%s %p", Hex(hr).c_str(), p));
    ExpectHr(n + "-get-null-ppv", E_POINTER, withSite->GetSite(IID_IUnknown, nullptr));

    // Both sites live on the stack, so the object under test must have let go of them before this
    // function returns.
    CountingUnknown first, second;
    hr = withSite->SetSite(&first);
    Report(n + "-set-takes-reference", hr == S_OK && first.refs == 2, Format("%s refs %ld", Hex(hr).c_str(), first.refs));
    p = nullptr;
    hr = withSite->GetSite(IID_IUnknown, &p);
    // The count of 3 is made up of the site's own 1, the reference held since SetSite and the one
    // GetSite hands to the caller. The release below brings it back to 2.
    Report(n + "-get-returns-site", hr == S_OK && p == static_cast<IUnknown*>(&first) && first.refs == 3,
           Format("%s %p refs %ld", Hex(hr).c_str(), p, first.refs));
    if (p) static_cast<IUnknown*>(p)->Release();
    p = reinterpret_cast<void*>(0x1234);
    hr = withSite->GetSite(IID_IServiceProvider, &p);
    // With a site present, its own refusal is passed on as E_NOINTERFACE. The E_FAIL checked
    // before and after this stands for having no site at all.
    Report(n + "-get-asks-site", hr == E_NOINTERFACE && p == nullptr, Format("%s %p", Hex(hr).c_str(), p));

    hr = withSite->SetSite(&second);
    // The old site falls from 2 to 1 and the new one rises from 1 to 2, so exactly one reference
    // moves.
    Report(n + "-replace-releases-old", hr == S_OK && first.refs == 1 && second.refs == 2,
           Format("%s first %ld second %ld", Hex(hr).c_str(), first.refs, second.refs));
    hr = withSite->SetSite(nullptr);
    Report(n + "-set-null-releases", hr == S_OK && second.refs == 1, Format("%s refs %ld", Hex(hr).c_str(), second.refs));
    p = reinterpret_cast<void*>(0x1234);
    hr = withSite->GetSite(IID_IUnknown, &p);
    Report(n + "-get-after-null", hr == E_FAIL && p == nullptr, Format("%s %p", Hex(hr).c_str(), p));

    // An object released while it holds a site gives the reference back.
    withSite->SetSite(&first);
    // This is the last reference to the object, so its destruction has to release first, which
    // SetSite had just raised to 2.
    withSite->Release();
    Report(n + "-release-object-releases-site", first.refs == 1, Format("refs %ld", first.refs));
}

// Builds the object inside an Outer and uses outer.refs to see whose count each call changes. It
// rests at 1, goes to 2 while one interface of the inner object is held, and must be back at 1
// after each block.
void Aggregation(const Module& m, const ClassInfo& c) {
    std::string n = std::string(c.name) + "-aggregate";
    IClassFactory* factory = nullptr;
    HRESULT hr = m.getClassObject(*c.clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (!Report(n + "-factory", SUCCEEDED(hr) && factory, Hex(hr))) return;
    Outer outer;
    // COM allows only IUnknown to be requested when an outer object is passed. The pointer that
    // comes back is the inner object's own IUnknown, and its reference belongs to outer.
    hr = factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner));
    factory->Release();
    if (!Report(n + "-create", SUCCEEDED(hr) && outer.inner, Hex(hr))) return;
    // The inner object must keep its pointer to the outer without counting it. A counted one would
    // form a cycle, with each object keeping the other alive.
    Report(n + "-outer-untouched", outer.refs == 1, Format("outer refs %ld after creation", outer.refs));

    // The inner's own IUnknown answers for the inner object.
    IUnknown* self = nullptr;
    hr = outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self));
    // The reference just taken must be counted on the inner object, which is why outer.refs is
    // still expected to be 1.
    Report(n + "-inner-iunknown", hr == S_OK && self == outer.inner && outer.refs == 1,
           Format("%s %p (inner %p), outer refs %ld", Hex(hr).c_str(), static_cast<void*>(self),
                  static_cast<void*>(outer.inner), outer.refs));
    if (self) self->Release();

    // Interfaces of the inner delegate their IUnknown to the outer.
    IDispatch* disp = nullptr;
    // The class interface is received as an IDispatch pointer, which is valid because it is a dual
    // interface and its vtable begins with the IDispatch methods.
    hr = outer.inner->QueryInterface(*c.iid, reinterpret_cast<void**>(&disp));
    Report(n + "-inner-qi-counts-on-outer", hr == S_OK && disp && outer.refs == 2,
           Format("%s, outer refs %ld", Hex(hr).c_str(), outer.refs));
    if (disp) {
        IUnknown* identity = nullptr;
        // The call is delegated to Outer::QueryInterface, which returns itself and raises refs
        // from 2 to 3 until identity is released.
        disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        Report(n + "-identity-is-outer", identity == static_cast<IUnknown*>(&outer),
               Format("%p vs outer %p", static_cast<void*>(identity), static_cast<void*>(&outer)));
        if (identity) identity->Release();
        UINT count = 0;
        hr = disp->GetTypeInfoCount(&count);
        Report(n + "-dispatch-works", hr == S_OK && count == 1, Format("%s count %u", Hex(hr).c_str(), count));
        disp->Release();
        Report(n + "-release-to-outer", outer.refs == 1, Format("outer refs %ld", outer.refs));
    }

    // Through the outer: QueryInterface reaches the inner's interfaces.
    IObjectSafety* safety = nullptr;
    hr = outer.QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety));
    Report(n + "-qi-through-outer", hr == S_OK && safety && outer.refs == 2,
           Format("%s, outer refs %ld", Hex(hr).c_str(), outer.refs));
    if (safety) safety->Release();

    // At this point self, disp and safety have been given back, so this release must bring the
    // inner count to 0 and destroy the object. The pointer is cleared next so that outer cannot
    // call into it afterwards.
    ULONG left = outer.inner->Release();
    outer.inner = nullptr;
    Report(n + "-release-inner", left == 0 && outer.refs == 1, Format("inner count %lu, outer refs %ld", left, outer.refs));
}

// Isys.Sleep: the messages waiting in the thread's queue are dispatched (window messages reach
// their window) or removed (thread messages), then the thread waits; a negative wait returns.
LONG sleepDispatched = 0;
// Windows calls this on the thread that created the window, the same one that calls Sleep, so the
// counter needs no locking. Other messages pass through uncounted.
LRESULT CALLBACK SleepCheckProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP) ++sleepDispatched;
    return DefWindowProcA(window, message, w, l);
}

// Fills the queue with both kinds of message, calls Sleep and then looks at three things: what was
// dispatched, what is left and how long it took.
void SleepEmptiesTheQueueThenWaits(Isys* sys) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = SleepCheckProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FennodyneSleepCheck";
    RegisterClassA(&windowClass);
    // A message-only window is never visible and receives no broadcasts, so it stays out of the
    // desktop's way.
    HWND window = CreateWindowA(windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);
    if (!Report("vtable-sys.Sleep-window", window != nullptr, Format("CreateWindow error %lu", GetLastError()))) return;
    sleepDispatched = 0;
    // These must be posted: a sent message would run the window procedure at once and never pass
    // through the queue that Sleep has to empty.
    PostMessageA(window, WM_APP, 0, 0);
    PostMessageA(window, WM_APP, 0, 0);
    // This one belongs to no window, so dispatching cannot deliver it. It has to be taken off the
    // queue without adding to sleepDispatched, which is why 2 and not 3 is expected.
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 1, 0, 0);
    const DWORD start = GetTickCount();
    HRESULT hr = sys->Sleep(200);
    // Unsigned subtraction gives the right duration even if the tick counter wraps around between
    // the two readings.
    const DWORD took = GetTickCount() - start;
    MSG message;
    // The range covers both numbers posted above, and the null window includes thread messages.
    // Nothing is removed by looking.
    const bool left = PeekMessageA(&message, nullptr, WM_APP, WM_APP + 1, PM_NOREMOVE) != 0;
    // The limit is 150 and not 200 because the tick counter advances in coarse steps, so a full
    // wait can measure a little short.
    Report("vtable-sys.Sleep", hr == S_OK && sleepDispatched == 2 && !left && took >= 150,
           Format("%s, %ld of 2 window messages dispatched, %s left in the queue, waited %lu ms of 200",
                  Hex(hr).c_str(), sleepDispatched, left ? "messages" : "nothing", took));
    // A negative wait would never end as a Win32 wait: it does not block.
    hr = sys->Sleep(-1);
    ExpectHr("vtable-sys.Sleep-negative", S_OK, hr);
    // The window goes first, since a window class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

// Names resolved by GetIDsOfNames: exact case, other letter case, unknown.
void Dispatch(const Module& m) {
    struct Name {
        const char* cls;
        const wchar_t* name;
        DISPID want;
    };
    // Three spellings of ControlBuild must lead to the same 0x14, so letter case is ignored.
    // Enable and Enable2 must give 0x27 and 0x43, so the full name counts and not just its
    // beginning.
    const Name names[] = {
        {"sys", L"ControlBuild", 0x14},   {"sys", L"ControlBuild", 0x14},  {"sys", L"controlbuild", 0x14},
        {"sys", L"CONTROLBUILD", 0x14},   {"sys", L"Enable", 0x27},        {"sys", L"Enable2", 0x43},
        {"sys", L"WindowsVersion", 0x49}, {"cpu", L"ClockFrequency", 4},   {"cpu", L"CpuInfo", 13},
        {"video", L"VidBpp", 5},          {"disk", L"nsCachePath", 29},    {"disk", L"drivepath", 5},
        {"memory", L"RAM", 1},            {"CDDrive", L"enumCD", 1},       {"sound", L"NWaveDevices", 1},
        {"email", L"send", 1},            {"email", L"ClearAttachments", 9},
    };
    for (const Name& nm : names) {
        const ClassInfo& c = ClassByName(nm.cls);
        IDispatch* disp = nullptr;
        HRESULT hr = CreateDirect(m, *c.clsid, IID_IDispatch, reinterpret_cast<void**>(&disp));
        char narrow[64];
        // The length -1 converts the terminating null too, so narrow can be appended as a C
        // string.
        WideCharToMultiByte(CP_ACP, 0, nm.name, -1, narrow, sizeof narrow, nullptr, nullptr);
        std::string n = std::string("getidsofnames-") + nm.cls + "." + narrow;
        if (FAILED(hr) || !disp) {
            Report(n, false, "create " + Hex(hr));
            continue;
        }
        LPOLESTR name = const_cast<LPOLESTR>(nm.name);
        DISPID id = 12345;
        hr = disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        Report(n, hr == S_OK && id == nm.want, Format("%s id %ld, expected %ld", Hex(hr).c_str(), id, nm.want));
        disp->Release();
    }

    // This sys object serves all the remaining single checks and is released at the very end of
    // the function.
    IDispatch* disp = nullptr;
    HRESULT hr = CreateDirect(m, CLSID_sys, IID_IDispatch, reinterpret_cast<void**>(&disp));
    if (!Report("dispatch-sys-create", SUCCEEDED(hr) && disp, Hex(hr))) return;
    LPOLESTR unknown = const_cast<LPOLESTR>(L"NoSuchMember");
    DISPID id = 12345;
    hr = disp->GetIDsOfNames(IID_NULL, &unknown, 1, LOCALE_USER_DEFAULT, &id);
    // Besides the error code, the identifier must be overwritten with DISPID_UNKNOWN; the 12345
    // put in beforehand would show that it was left alone.
    Report("getidsofnames-unknown", hr == DISP_E_UNKNOWNNAME && id == DISPID_UNKNOWN,
           Format("%s id %ld", Hex(hr).c_str(), id));

    UINT count = 0;
    hr = disp->GetTypeInfoCount(&count);
    Report("gettypeinfocount", hr == S_OK && count == 1, Format("%s count %u", Hex(hr).c_str(), count));

    ITypeInfo* info = nullptr;
    hr = disp->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info);
    bool good = SUCCEEDED(hr) && info;
    std::string why = Hex(hr);
    if (good) {
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr))) {
            good = IsEqualGUID(attr->guid, IID_Isys);
            why = "type info of " + GuidText(attr->guid);
            // The attributes belong to the type info, so they are handed back to it before info
            // itself is released.
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
    }
    Report("gettypeinfo-is-isys", good, why);

    // Invoke: property reads of the members built without a gate.
    struct Read {
        const char* cls;
        DISPID id;
        VARTYPE type;
        long number;  // for VT_I2 / VT_I4; VT_BSTR must be the empty text
        const char* name;
    };
    // The type must match as well as the value: ControlBuild has to arrive as VT_I2 with 121, and
    // a VT_I4 holding 121 would fail.
    const Read reads[] = {
        {"sys", 0x14, VT_I2, 121, "sys.ControlBuild"},   {"sys", 0x07, VT_BSTR, 0, "sys.PSN"},
        {"sys", 0x21, VT_I4, 0, "sys.OfficeSecurityCheck"}, {"sys", 0x42, VT_BSTR, 0, "sys.IEAutoConfigURLContents"},
        {"disk", 19, VT_I4, 0, "disk.nsCacheCurrent"},   {"disk", 20, VT_I4, 0, "disk.nsCacheMax"},
        {"disk", 22, VT_BSTR, 0, "disk.TypicalRole"},    {"disk", 29, VT_BSTR, 0, "disk.nsCachePath"},
    };
    for (const Read& r : reads) {
        const ClassInfo& c = ClassByName(r.cls);
        IDispatch* d = nullptr;
        std::string n = std::string("invoke-") + r.name;
        hr = CreateDirect(m, *c.clsid, IID_IDispatch, reinterpret_cast<void**>(&d));
        if (FAILED(hr) || !d) {
            Report(n, false, "create " + Hex(hr));
            continue;
        }
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT result;
        // The variant starts out empty, so VariantClear below is valid even when Invoke fails and
        // writes nothing.
        VariantInit(&result);
        hr = d->Invoke(r.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        bool same = hr == S_OK && V_VT(&result) == r.type;
        if (same && r.type == VT_I2) same = V_I2(&result) == r.number;
        if (same && r.type == VT_I4) same = V_I4(&result) == r.number;
        // The string must really be allocated. A null BSTR, which COM code often treats as empty
        // text, does not pass here.
        if (same && r.type == VT_BSTR) same = V_BSTR(&result) && SysStringLen(V_BSTR(&result)) == 0;
        Report(n, same,
               Format("%s vt %d value %ld", Hex(hr).c_str(), V_VT(&result),
                      V_VT(&result) == VT_I2 ? static_cast<long>(V_I2(&result))
                      : V_VT(&result) == VT_I4 ? static_cast<long>(V_I4(&result))
                                               : 0L));
        VariantClear(&result);
        d->Release();
    }

    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    // Both the property and the method flag are given, so the refusal cannot be put down to asking
    // for the wrong kind of member.
    hr = disp->Invoke(9999, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &result,
                      nullptr, nullptr);
    ExpectHr("invoke-unknown-dispid", DISP_E_MEMBERNOTFOUND, hr);
    VariantClear(&result);

    // ControlBuild can only be read.
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_I2;
    V_I2(&value) = 5;
    // Automation requires the new value of a property to be passed as a named argument with this
    // identifier. With the arguments properly formed, the error expected below concerns the
    // missing setter and not the call.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&value, &named, 1, 1};
    hr = disp->Invoke(0x14, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr);
    ExpectHr("invoke-put-read-only", DISP_E_MEMBERNOTFOUND, hr);

    // The vtable entry directly.
    Isys* sys = nullptr;
    disp->QueryInterface(IID_Isys, reinterpret_cast<void**>(&sys));
    short build = 0;
    // A failed QueryInterface leaves sys null and is reported as E_NOINTERFACE, so the vtable is
    // not touched in that case.
    hr = sys ? sys->get_ControlBuild(&build) : E_NOINTERFACE;
    Report("vtable-sys.ControlBuild", hr == S_OK && build == 121, Format("%s %d", Hex(hr).c_str(), build));
    if (sys) SleepEmptiesTheQueueThenWaits(sys);

    // Outside a browser the page is "LOCAL" and not an allowed site.
    ISysSite* site = nullptr;
    // The pointer is requested as IObjectWithSite but used as ISysSite. The object's
    // IObjectWithSite vtable must therefore go on with the PageUrl and SiteAllowed entries.
    hr = disp->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&site));
    if (SUCCEEDED(hr) && site) {
        BSTR url = nullptr;
        hr = site->PageUrl(&url);
        Report("pageurl-local", hr == S_OK && Narrow(url) == "LOCAL", Format("%s '%s'", Hex(hr).c_str(), Narrow(url).c_str()));
        SysFreeString(url);
        // The marker 77 separates a written 0, meaning not allowed, from an output that was never
        // set.
        LONG allowed = 77;
        hr = site->SiteAllowed(&allowed);
        Report("siteallowed-local", hr == S_OK && allowed == 0, Format("%s %ld", Hex(hr).c_str(), allowed));
        site->Release();
    }
    if (sys) sys->Release();
    disp->Release();
}

}  // namespace

// Runs the whole core part: entry points, the four object checks for each class, dispatch, and
// finally an unload and reload. If the module cannot be loaded, the function returns without
// running the checks that need it.
void RunCore() {
    // The guard starts before the module is loaded, so a prompt raised during loading is answered
    // too.
    CreateThread(nullptr, 0, PromptGuard, nullptr, 0, nullptr);
    Module m;
    if (!LoadModule(m)) return;
    ModuleEntryPoints(m);
    for (const ClassInfo& c : kClasses) {
        QueryInterfaces(m, c);
        ObjectSafety(m, c);
        ObjectWithSite(m, c);
        Aggregation(m, c);
    }
    Dispatch(m);
    // Everything created by the checks above should be released by now, so a reference leaked by
    // any class turns up here as S_FALSE.
    ExpectHr("dllcanunloadnow-at-end", S_OK, m.canUnloadNow());

    // Unloaded (process detach releases what the module cached) and loaded again, it works
    // as on the first load.
    FreeLibrary(m.handle);
    // The module leaves the process only when its load count reaches zero, so a second load still
    // outstanding somewhere would make this fail.
    Report("module-unloaded", GetModuleHandleA(DllPath().c_str()) == nullptr, "still loaded after FreeLibrary");
    // The function pointers in m lead into the image that was just unloaded and must not be called
    // again, so the second load fills a new Module.
    Module again;
    if (!LoadModule(again)) return;
    IDispatch* disp = nullptr;
    HRESULT hr = CreateDirect(again, CLSID_sys, IID_IDispatch, reinterpret_cast<void**>(&disp));
    if (Report("module-reloaded-create", SUCCEEDED(hr) && disp, Hex(hr))) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        hr = disp->Invoke(0x14, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        // The same read as in Dispatch must give the same VT_I2 with 121, which shows that
        // dispatch was set up anew after the reload.
        Report("module-reloaded-invoke", hr == S_OK && V_VT(&result) == VT_I2 && V_I2(&result) == 121,
               Format("%s vt %d", Hex(hr).c_str(), V_VT(&result)));
        VariantClear(&result);
        disp->Release();
    }
    ExpectHr("module-reloaded-canunloadnow", S_OK, again.canUnloadNow());
}

}  // namespace client
