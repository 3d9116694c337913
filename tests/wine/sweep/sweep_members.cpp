// The members from the type library, the table of members that get harmless values only, the
// argument variants, the watchdog and the direct table calls.
#include "sweep.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sweep {

using client::Format;
using client::Report;

// Reads the dual interfaces of a registered type library into Member records, which the rest of
// the code works from. The label made from a record, such as "email.body" for the getter and
// "email.body=" for a setter, is the key that PolicyOf and Ungated look up by exact text. MakeArg
// turns a short text spec into a VARIANT, while CallTable uses a record's table offset to call the
// entry without IDispatch. Watch, Unwatch and the watchdog thread share one text and deadline
// under a lock, so StartWatchdog has to run before the first Watch.
std::string Member::Label() const {
    std::string label = cls + "." + name;
    if (kind == INVOKE_PROPERTYPUT || kind == INVOKE_PROPERTYPUTREF) label += "=";
    return label;
}

namespace {

// Units from 128 up become one '?' each, and a null pointer gives an empty text, so a BSTR that
// was never filled in can be passed.
std::string Narrow(const wchar_t* w) {
    std::string out;
    for (; w && *w; ++w) out += *w < 128 ? static_cast<char>(*w) : '?';
    return out;
}

}  // namespace

// Appends to both vectors without clearing them. False means the library itself could not be
// loaded; a class without a table is reported as a failure, but the result is still true.
bool ReadMembers(std::vector<Member>* members, std::vector<std::string>* classes) {
    ITypeLib* library = nullptr;
    // Looks the library up in the registry, so it has to be registered before the sweep starts.
    HRESULT hr = LoadRegTypeLib(LIBID_FENNODYNELib, 1, 0, LOCALE_NEUTRAL, &library);
    if (!Report("sweep-typelib", hr == S_OK && library, "LoadRegTypeLib " + client::Hex(hr))) return false;
    UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        // Interfaces are reached only through a coclass, so other type infos are passed over here.
        if (library->GetTypeInfoType(i, &kind) != S_OK || kind != TKIND_COCLASS) continue;
        ITypeInfo* coclass = nullptr;
        if (library->GetTypeInfo(i, &coclass) != S_OK) continue;
        BSTR className = nullptr;
        coclass->GetDocumentation(MEMBERID_NIL, &className, nullptr, nullptr, nullptr);
        TYPEATTR* classAttr = nullptr;
        coclass->GetTypeAttr(&classAttr);
        // Copied out because the attribute block is not valid after ReleaseTypeAttr; iid and
        // functions below are copied for the same reason.
        const CLSID clsid = classAttr->guid;
        coclass->ReleaseTypeAttr(classAttr);
        // The default interface, as its table (TKIND_INTERFACE) for the vtable offsets.
        HREFTYPE ref = 0;
        ITypeInfo* dispatch = nullptr;
        ITypeInfo* table = nullptr;
        if (coclass->GetRefTypeOfImplType(0, &ref) == S_OK && coclass->GetRefTypeInfo(ref, &dispatch) == S_OK) {
            HREFTYPE tableRef = 0;
            // Index -1 asks a dual interface for its other half. An interface that is not dual has
            // none, so the call fails, table stays null and the class is reported below.
            if (dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &tableRef) == S_OK) {
                dispatch->GetRefTypeInfo(tableRef, &table);
            }
        }
        if (!table) {
            Report("sweep-typelib " + Narrow(className), false, "no dual interface table");
        } else {
            classes->push_back(Narrow(className));
            TYPEATTR* attr = nullptr;
            table->GetTypeAttr(&attr);
            const IID iid = attr->guid;
            const WORD functions = attr->cFuncs;
            table->ReleaseTypeAttr(attr);
            // On the table side cFuncs counts the interface's own functions, so the entries
            // inherited from IUnknown and IDispatch do not turn up as members.
            for (WORD f = 0; f < functions; ++f) {
                FUNCDESC* desc = nullptr;
                if (table->GetFuncDesc(f, &desc) != S_OK) continue;
                Member m;
                m.cls = Narrow(className);
                m.clsid = clsid;
                m.iid = iid;
                m.id = desc->memid;
                m.kind = desc->invkind;
                // A byte offset from the start of the table, inherited entries included. With
                // 4-byte pointers the first own function after the seven of IDispatch is at 28,
                // and CallTable turns that back into index 7.
                m.vtblOffset = desc->oVft;
                for (SHORT p = 0; p < desc->cParams; ++p) {
                    const ELEMDESC& e = desc->lprgelemdescParam[p];
                    // The return value is kept apart from the inputs, with one pointer level
                    // removed: a VT_PTR to VT_BSTR is stored as VT_BSTR, the type of the variable
                    // that receives it. Without such a parameter m.out keeps its initial value.
                    if (e.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
                        m.out = e.tdesc.vt == VT_PTR ? e.tdesc.lptdesc->vt : e.tdesc.vt;
                    } else {
                        m.ins.push_back(e.tdesc.vt);
                    }
                }
                BSTR name = nullptr;
                // Needs desc for its memid, so it comes before ReleaseFuncDesc. A getter and its
                // setter share the memid and therefore the name; the kind is what tells their
                // labels apart.
                table->GetDocumentation(desc->memid, &name, nullptr, nullptr, nullptr);
                m.name = Narrow(name);
                SysFreeString(name);
                table->ReleaseFuncDesc(desc);
                members->push_back(m);
            }
            table->Release();
        }
        // May be set even when no table was found, so its release stands outside the branch that
        // releases table.
        if (dispatch) dispatch->Release();
        SysFreeString(className);
        coclass->Release();
    }
    library->Release();
    return true;
}

// --- what each member may be given ----------------------------------------------------------

namespace {

// One exception to the default Policy; PolicyOf copies the last three fields when the label
// matches.
struct PolicyRow {
    const char* label;  // Member::Label()
    Kind kind;
    // The outer list holds calls, the inner one the MakeArg specs of a single call. The row of
    // sound.PlaySoundMCI thus means four calls with two arguments each.
    std::vector<std::vector<std::string>> calls;
    DWORD limitSeconds;
};

// Members that wait, play, measure or send by design get these calls only: a time argument
// of 0 or 1, a sound file that does not exist, the loopback address, the mail provider double
// that the case registers. An empty list is the call without arguments alone.
const std::vector<PolicyRow>& PolicyRows() {
    // Labels are compared with case and the "=" of setters included. A misspelt one matches
    // nothing, and its member silently gets the default policy instead.
    static const std::vector<PolicyRow> rows = {
        {"sys.Sleep", Kind::Harmless, {{"i4:0"}, {"i4:1"}, {"empty"}}, 10},
        {"sound.PlaySoundSync", Kind::Harmless,
         {{"s:Z:\\no such folder\\none.wav"}, {"bstr-empty"}, {"bstr-null"}}, 30},
        {"sound.PlaySoundMCI", Kind::Harmless,
         {{"s:Z:\\no such folder\\none.wav", "i4:0"},
          {"s:Z:\\no such folder\\none.wav", "i4:1"},
          {"bstr-empty", "i4:0"},
          {"bstr-null", "i4:1"}},
         30},
        {"cpu.IntSpeed", Kind::Harmless, {}, 120},
        {"cpu.TestClockFrequency", Kind::Harmless, {}, 120},
        {"cpu.ClockFrequency", Kind::Harmless, {}, 120},
        {"cpu.CpuLoad", Kind::Harmless, {}, 60},
        {"cpu.TestTime", Kind::Harmless, {}, 60},
        {"memory.MemSpeed", Kind::Harmless, {}, 120},
        {"disk.CachedSpeed", Kind::Harmless, {}, 120},
        {"disk.UncachedSpeed", Kind::Harmless, {}, 120},
        {"disk.CalcFreeSpace", Kind::Harmless, {}, 60},
        {"video.VidSpeed", Kind::Harmless, {}, 120},
        {"email.send", Kind::Harmless, {}, 60},
        {"sys.UpBandwidth", Kind::Network, {}, 60},
        {"sys.Ping", Kind::Network, {{"s:127.0.0.1"}}, 30},
    };
    return rows;
}

}  // namespace

// A member without a row gets a default-constructed Policy. The loop does not stop at a match, so
// with two rows for one label the later one would win.
Policy PolicyOf(const Member& m) {
    Policy p;
    for (const PolicyRow& row : PolicyRows()) {
        if (m.Label() == row.label) {
            p.kind = row.kind;
            p.calls = row.calls;
            p.limitSeconds = row.limitSeconds;
        }
    }
    return p;
}

// Compares the bare name, not the label, so the invoke kind plays no part.
bool IsGate(const Member& m) { return m.cls == "sys" && (m.name == "Enable" || m.name == "Enable2"); }

// Compares whole labels, so a getter and its setter need an entry each: "email.body" alone would
// not cover "email.body=".
bool Ungated(const Member& m) {
    static const char* const kUngated[] = {
        // sys: the gate itself, the fixed answers, the wait, the application detail names
        "sys.Enable", "sys.Enable2", "sys.Sleep", "sys.ControlBuild", "sys.PSN", "sys.OfficeSecurityCheck",
        "sys.IEAutoConfigURLContents", "sys.enumAppDetails", "sys.AppDetailName",
        // disk: the settings of another browser, the role, the detail selection and its name
        "disk.nsCacheCurrent", "disk.nsCacheMax", "disk.nsCachePath", "disk.TypicalRole", "disk.DiskDetail",
        "disk.DiskDetailName",
        // email: composing gathers nothing; only send passes the gate
        "email.body", "email.body=", "email.subject", "email.subject=", "email.AddTo", "email.AddCC",
        "email.AddBCC", "email.ClearRecipients", "email.Attach", "email.ClearAttachments",
    };
    for (const char* label : kUngated) {
        if (m.Label() == label) return true;
    }
    return false;
}

// --- arguments ------------------------------------------------------------------------------

namespace {

// The dispatch argument: a script object whose every member is missing. Coercing it to a
// number or a text asks for its value, which fails; the sweep checks every reference is given
// back.
class ScriptObject final : public IDispatch {
public:
    // The count starts at one for the global object itself; DispatchArgRefs takes that one off
    // again.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            // The pointer handed out carries its own reference, which the caller has to release.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    // Does not delete at zero, because the object is a global. A surplus release therefore shows
    // up as a count that is too low rather than as a freed object.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // A conversion with VariantChangeType asks for the default value through Invoke, so this
    // answer is what makes it fail.
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

ScriptObject g_scriptObject;

// Copies by length, not up to the first null, which the "bstr-nul" argument depends on.
BSTR FromWide(const std::wstring& w) { return SysAllocStringLen(w.data(), static_cast<UINT>(w.size())); }

}  // namespace

// Zero when the references are balanced, positive when some are still held, negative after one
// release too many. An argument from MakeArg counts until its VARIANT is cleared.
LONG DispatchArgRefs() { return g_scriptObject.refs - 1; }

VARIANT MakeArg(const std::string& form) {
    VARIANT v;
    VariantInit(&v);
    if (form == "empty") {
        V_VT(&v) = VT_EMPTY;
    } else if (form == "null") {
        V_VT(&v) = VT_NULL;
    } else if (form == "dispatch") {
        V_VT(&v) = VT_DISPATCH;
        V_DISPATCH(&v) = &g_scriptObject;
        g_scriptObject.AddRef();
    } else if (form == "dispatch-null") {
        V_VT(&v) = VT_DISPATCH;
        V_DISPATCH(&v) = nullptr;
    } else if (form == "array") {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
        for (LONG i = 0; i < 3; ++i) {
            VARIANT item;
            VariantInit(&item);
            V_VT(&item) = VT_I4;
            V_I4(&item) = i + 1;
            SafeArrayPutElement(array, &i, &item);
        }
        V_VT(&v) = VT_ARRAY | VT_VARIANT;
        V_ARRAY(&v) = array;
    } else if (form == "bstr-null") {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = nullptr;
    } else if (form == "bstr-empty") {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(L"");
    } else if (form == "bstr-64k") {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = FromWide(std::wstring(65536, L'W'));
    } else if (form == "bstr-nul") {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = FromWide(std::wstring(L"C:\\\0\\windows", 13));
    } else if (form == "bstr-surrogates") {
        // A lone high surrogate, a lone low one, a reversed pair, and a high one at the end.
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = FromWide(std::wstring(L"a\xD800" L"b\xDC00" L"c\xDC00\xD800" L"d\xD83D"));
    } else if (form == "bstr-non-ansi") {
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = FromWide(L"\x4E2D\x6587 \x0416\x0436 \x3042 \x05D0 \x20AC \xFFFD");
    } else if (form.compare(0, 3, "i4:") == 0) {
        V_VT(&v) = VT_I4;
        V_I4(&v) = static_cast<LONG>(std::strtoll(form.c_str() + 3, nullptr, 10));
    } else if (form.compare(0, 3, "i2:") == 0) {
        V_VT(&v) = VT_I2;
        V_I2(&v) = static_cast<SHORT>(std::strtol(form.c_str() + 3, nullptr, 10));
    } else if (form.compare(0, 2, "s:") == 0) {
        std::wstring w;
        for (const char* p = form.c_str() + 2; *p; ++p) w += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = FromWide(w);
    } else {
        std::fprintf(stderr, "sweep: unknown argument %s\n", form.c_str());
        std::abort();
    }
    return v;
}

// Entries must be specs that MakeArg knows, as an unknown one aborts the run. The 16-bit limits
// appear both as VT_I2 and as VT_I4, so the same number is tried in two types.
const std::vector<std::string>& ArgumentVariants() {
    static const std::vector<std::string> variants = {
        "empty", "null", "dispatch", "dispatch-null", "array", "bstr-null", "bstr-empty", "bstr-64k",
        "bstr-nul", "bstr-surrogates", "bstr-non-ansi", "i2:-32768", "i2:-1", "i2:0", "i2:1", "i2:32767",
        "i4:-32768", "i4:-1", "i4:0", "i4:1", "i4:32767", "i4:-2147483648", "i4:2147483647",
    };
    return variants;
}

// Types other than VT_BSTR get a VT_I4 zero, which leaves any conversion to the receiving side.
std::string PlainArg(VARTYPE vt) { return vt == VT_BSTR ? "s:x" : "i4:0"; }

// --- watchdog ---------------------------------------------------------------------------------

namespace {

// Guards the three variables below between the calling thread and the watchdog; StartWatchdog
// initializes it.
CRITICAL_SECTION g_watchLock;
std::string g_watched;
ULONGLONG g_deadline = 0;  // 0: nothing watched
DWORD g_limit = 0;

// The flush comes first because ExitProcess does not go through the C runtime's exit, and a line
// still in the buffer could be lost.
void FailAndExit(const std::string& line, UINT code) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    ExitProcess(code);
}

// Runs on a thread of its own because the watched thread is the one that may be stuck. With a
// limit of 30 s the failure line comes at the first wake-up after the deadline, about 250 ms late
// at most on an idle machine.
DWORD WINAPI WatchdogThread(void*) {
    for (;;) {
        Sleep(250);
        EnterCriticalSection(&g_watchLock);
        const bool late = g_deadline != 0 && GetTickCount64() > g_deadline;
        // Copied under the lock, so the text and limit printed belong to the deadline that was
        // just tested.
        const std::string what = g_watched;
        const DWORD limit = g_limit;
        LeaveCriticalSection(&g_watchLock);
        if (late) FailAndExit(Format("not ok sweep-hang %s: no answer after %lu s", what.c_str(), limit), 3);
    }
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    const std::string what = g_watched.empty() ? std::string("(outside a call)") : g_watched;
    FailAndExit(Format("not ok sweep-crash %s: exception 0x%08lX at %p", what.c_str(),
                       static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                       info->ExceptionRecord->ExceptionAddress),
                4);
    // Not reached, since FailAndExit ends the process; the signature needs a value.
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// Call once, before any Watch. The lock is initialized before the thread starts because the thread
// enters it.
void StartWatchdog() {
    InitializeCriticalSection(&g_watchLock);
    SetUnhandledExceptionFilter(CrashFilter);
    // Closing the handle does not stop the thread, which runs until the process ends.
    CloseHandle(CreateThread(nullptr, 0, WatchdogThread, nullptr, 0, nullptr));
}

// There is one slot: a second Watch replaces the text and deadline of the first, so calls cannot
// be nested.
void Watch(const std::string& what, DWORD seconds) {
    EnterCriticalSection(&g_watchLock);
    g_watched = what;
    g_limit = seconds;
    // The cast comes before the multiplication, as a 32-bit product would wrap from 4294968
    // seconds on.
    g_deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    LeaveCriticalSection(&g_watchLock);
}

// A deadline of zero is the thread's sign that nothing is being watched.
void Unwatch() {
    EnterCriticalSection(&g_watchLock);
    g_deadline = 0;
    LeaveCriticalSection(&g_watchLock);
}

// --- temporary files --------------------------------------------------------------------------

std::vector<std::string> TempFiles() {
    // The temporary folder, and the root of drive C:, where a drive's own test files go.
    std::vector<std::string> names;
    char temp[MAX_PATH] = {};
    // The path comes back with a trailing backslash, like the second folder, so a pattern or file
    // name can be appended directly.
    GetTempPathA(MAX_PATH, temp);
    for (const std::string folder : {std::string(temp), std::string("C:\\")}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) {
                // Subfolders are listed by name like files, but their contents are not searched.
                names.push_back(folder + found.cFileName);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return names;
}

// Only additions count: a file that is in before and gone from after is ignored.
bool ExpectNoNewTempFiles(const std::string& name, const std::vector<std::string>& before,
                          const std::vector<std::string>& after) {
    std::string added;
    for (const std::string& file : after) {
        bool known = false;
        // Windows file names ignore case, so a name that differs only in case is the same file.
        for (const std::string& old : before) known = known || lstrcmpiA(old.c_str(), file.c_str()) == 0;
        // The prompt answerer's own result files are comclient's, not the component's.
        const std::string base = file.substr(file.find_last_of('\\') + 1);
        // Judged by the first three letters of the file name alone, so "C:\mbt1.tmp" is left out
        // of the comparison.
        const bool answerer = base.compare(0, 3, "mbt") == 0 || base.compare(0, 3, "mbb") == 0;
        if (!known && !answerer) added += " " + file;
    }
    return Report(name, added.empty(), "left in the temporary folder:" + added);
}

// --- direct table calls -----------------------------------------------------------------------

HRESULT CallTable(IUnknown* object, const Member& m, const std::vector<DWORD>& ins, void* out) {
    // A COM object starts with the pointer to its function table.
    void** table = *reinterpret_cast<void***>(object);
    void* entry = table[m.vtblOffset / static_cast<short>(sizeof(void*))];
    std::vector<DWORD> words = ins;
    // The return value is the last parameter, so its address goes after the inputs. Arguments
    // travel as 32-bit words, which relies on a build with 32-bit pointers.
    if (m.out != VT_EMPTY) words.push_back(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(out)));
    typedef HRESULT(STDMETHODCALLTYPE * F0)(IUnknown*);
    typedef HRESULT(STDMETHODCALLTYPE * F1)(IUnknown*, DWORD);
    typedef HRESULT(STDMETHODCALLTYPE * F2)(IUnknown*, DWORD, DWORD);
    typedef HRESULT(STDMETHODCALLTYPE * F3)(IUnknown*, DWORD, DWORD, DWORD);
    typedef HRESULT(STDMETHODCALLTYPE * F4)(IUnknown*, DWORD, DWORD, DWORD, DWORD);
    const DWORD* w = words.data();
    // Each word count needs its own prototype: under 32-bit stdcall the callee removes its
    // arguments, so a wrong count would leave the stack pointer off after the call.
    switch (words.size()) {
        case 0: return reinterpret_cast<F0>(entry)(object);
        case 1: return reinterpret_cast<F1>(entry)(object, w[0]);
        case 2: return reinterpret_cast<F2>(entry)(object, w[0], w[1]);
        case 3: return reinterpret_cast<F3>(entry)(object, w[0], w[1], w[2]);
        case 4: return reinterpret_cast<F4>(entry)(object, w[0], w[1], w[2], w[3]);
        default:
            std::fprintf(stderr, "sweep: %s has %u parameters\n", m.Label().c_str(), static_cast<unsigned>(words.size()));
            std::abort();
    }
}

// A code without a case comes back as hex, so it can still be told apart in the output.
std::string HrName(HRESULT hr) {
    switch (hr) {
        case S_OK: return "S_OK";
        case S_FALSE: return "S_FALSE";
        case E_FAIL: return "E_FAIL";
        case E_NOTIMPL: return "E_NOTIMPL";
        case E_INVALIDARG: return "E_INVALIDARG";
        case E_POINTER: return "E_POINTER";
        case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
        case DISP_E_BADPARAMCOUNT: return "DISP_E_BADPARAMCOUNT";
        case DISP_E_TYPEMISMATCH: return "DISP_E_TYPEMISMATCH";
        case DISP_E_PARAMNOTOPTIONAL: return "DISP_E_PARAMNOTOPTIONAL";
        case DISP_E_OVERFLOW: return "DISP_E_OVERFLOW";
        case DISP_E_BADVARTYPE: return "DISP_E_BADVARTYPE";
        case DISP_E_EXCEPTION: return "DISP_E_EXCEPTION";
        case DISP_E_MEMBERNOTFOUND: return "DISP_E_MEMBERNOTFOUND";
        case DISP_E_PARAMNOTFOUND: return "DISP_E_PARAMNOTFOUND";
        case DISP_E_NOTACOLLECTION: return "DISP_E_NOTACOLLECTION";
        default: return client::Hex(hr);
    }
}

}  // namespace sweep
