// IDispatch calls by name: GetIDsOfNames once per member and object, then Invoke.
#include "automation.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "profile.h"
#include "report.h"
#include "say.h"
#include "typelib.h"

namespace fndreport {

// Converts in two passes, the first only to learn the length. The byte count is passed explicitly,
// so embedded nulls survive and no terminator is counted. Empty text returns early because the API
// treats a length of 0 as an error.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

// A negative length means null-terminated text; an explicit one keeps embedded nulls. A null
// pointer gives an empty string, so a caller that must tell null from empty has to test the
// pointer itself, as TakeValue does.
std::string Utf8(const wchar_t* text, int length) {
    if (!text) return std::string();
    if (length < 0) length = lstrlenW(text);
    if (length == 0) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

namespace {

const char* TypeOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return "BSTR";
        case VT_I2: return "short";
        case VT_I4: return "long";
        case VT_INT: return "int";
        case VT_R4: return "float";
        case VT_R8: return "double";
        case VT_DATE: return "DATE";
        case VT_BOOL: return "VARIANT_BOOL";
        case VT_UI1: return "byte";
        case VT_EMPTY: return "void";
        default: return "VARIANT";
    }
}

// A DATE counts days from 1899-12-30 with the time as the fraction: 1.5 gives "1899-12-31
// 12:00:00". A value outside the convertible range gives an empty string.
std::string DateText(DATE date) {
    SYSTEMTIME t;
    if (!VariantTimeToSystemTime(date, &t)) return std::string();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buffer;
}

// Fills the answer's value from the result VARIANT.
void TakeValue(Answer& a, const VARIANT& v) {
    // An empty result leaves the declared type that Invoke set; any other result replaces it with
    // the type actually returned.
    if (V_VT(&v) != VT_EMPTY) a.type = TypeOf(V_VT(&v));
    switch (V_VT(&v)) {
        case VT_BSTR:
            a.kind = Kind::Text;
            a.null = V_BSTR(&v) == nullptr;
            // SysStringLen reads the stored length, so text after an embedded null is kept.
            if (!a.null) a.text = Utf8(V_BSTR(&v), static_cast<int>(SysStringLen(V_BSTR(&v))));
            break;
        case VT_I2: a.kind = Kind::Integer; a.integer = V_I2(&v); break;
        case VT_I4: a.kind = Kind::Integer; a.integer = V_I4(&v); break;
        case VT_INT: a.kind = Kind::Integer; a.integer = V_INT(&v); break;
        case VT_UI1: a.kind = Kind::Integer; a.integer = V_UI1(&v); break;
        // VARIANT_TRUE is -1, so a true answer is held as -1 and not 1.
        case VT_BOOL: a.kind = Kind::Integer; a.integer = V_BOOL(&v); break;
        case VT_R4: a.kind = Kind::Real; a.real = V_R4(&v); break;
        case VT_R8: a.kind = Kind::Real; a.real = V_R8(&v); break;
        case VT_DATE:
            a.kind = Kind::Date;
            a.real = V_DATE(&v);
            a.text = DateText(V_DATE(&v));
            break;
        case VT_EMPTY: a.kind = Kind::Empty; break;
        default: {
            // Anything else is shown as text, as script would see it.
            VARIANT text;
            VariantInit(&text);
            // The API takes a non-const source, but with a separate destination it leaves v as it
            // is. If the conversion fails, kind stays None and text stays empty.
            if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&v), 0, VT_BSTR))) {
                a.kind = Kind::Text;
                a.text = Utf8(V_BSTR(&text), static_cast<int>(SysStringLen(V_BSTR(&text))));
            }
            VariantClear(&text);
            break;
        }
    }
}

// The target owns what is put in it: a text argument allocates a BSTR, which the caller frees with
// VariantClear once the call is over.
void SetArg(VARIANT& target, const Arg& arg) {
    VariantInit(&target);
    switch (arg.type) {
        case ArgType::Short:
            V_VT(&target) = VT_I2;
            V_I2(&target) = static_cast<SHORT>(arg.number);
            break;
        case ArgType::Int:
            V_VT(&target) = VT_I4;
            V_I4(&target) = arg.number;
            break;
        case ArgType::Text: {
            const std::wstring wide = Wide(arg.text);
            V_VT(&target) = VT_BSTR;
            // Empty text becomes a BSTR of length 0, not a null one.
            V_BSTR(&target) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            break;
        }
    }
}

}  // namespace

AutoObject::~AutoObject() {
    if (dispatch_) dispatch_->Release();
}

// COM must already be initialised on the calling thread. Call this once per object, since
// dispatch_ is overwritten without a Release. On failure dispatch_ stays null and later calls
// answer E_POINTER.
HRESULT AutoObject::Create(const std::string& progid) {
    CLSID clsid;
    std::wstring name = Wide(progid);
    HRESULT hr = CLSIDFromProgID(name.c_str(), &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
}

HRESULT AutoObject::Id(const std::string& name, DISPID* id) {
    auto found = ids_.find(name);
    if (found != ids_.end()) {
        *id = found->second;
        return S_OK;
    }
    std::wstring wide = Wide(name);
    // GetIDsOfNames takes non-const strings, hence the address of the local copy's first
    // character.
    LPOLESTR names[] = {&wide[0]};
    HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
    // Only a found name is cached; a failed one is asked for again at the next call.
    if (hr == S_OK) ids_[name] = *id;
    return hr;
}

Answer AutoObject::Get(const std::string& name, const std::string& type, const std::vector<Arg>& args) {
    return Invoke(name, DISPATCH_PROPERTYGET, type, args, nullptr);
}

Answer AutoObject::Call(const std::string& name, const std::string& type, const std::vector<Arg>& args) {
    return Invoke(name, DISPATCH_METHOD, type, args, nullptr);
}

Answer AutoObject::Put(const std::string& name, const std::vector<Arg>& args, const Arg& value) {
    return Invoke(name, DISPATCH_PROPERTYPUT, "void", args, &value);
}

// The shared path of Get, Call and Put. A non-null value marks a property write: it adds the new
// value to the arguments and drops the result. Failures come back in the Answer, with note naming
// the step that failed.
Answer AutoObject::Invoke(const std::string& name, WORD flags, const std::string& type, const std::vector<Arg>& args,
                          const Arg* value) {
    Answer a;
    a.type = type;
    if (!dispatch_) {
        a.status = Status::Failed;
        a.hr = E_POINTER;
        a.note = "no object";
        return a;
    }
    // FNDREPORT_TRACE=1 names every call before it is made: the last line names a member that
    // brought the process down.
    static const bool trace = GetEnvironmentVariableA("FNDREPORT_TRACE", nullptr, 0) > 0;
    // Looked up once per process, and the variable's presence counts, not its value: "0" turns the
    // trace on too.
    if (trace) {
        Say("call %s (flags %u, %u arguments)\n", name.c_str(), flags, static_cast<unsigned>(args.size()));
    }
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = Id(name, &id);
    if (hr != S_OK) {
        a.status = Status::Failed;
        a.hr = hr;
        a.note = "GetIDsOfNames";
        return a;
    }

    // Arguments go in reverse order; a put's new value comes first.
    std::vector<VARIANT> list;
    list.reserve(args.size() + 1);
    if (value) {
        list.emplace_back();
        SetArg(list.back(), *value);
    }
    std::vector<const Arg*> in;
    for (const Arg& arg : args) in.push_back(&arg);
    // For a put with arguments 1, 2 and new value 9, the list becomes 9, 2, 1.
    for (auto it = in.rbegin(); it != in.rend(); ++it) {
        list.emplace_back();
        SetArg(list.back(), **it);
    }
    // Automation requires the new value of a put to be a named argument with this id; index
    // arguments stay unnamed, so the named count is 1 for a put and 0 otherwise.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {list.empty() ? nullptr : list.data(), value ? &putId : nullptr,
                         static_cast<UINT>(list.size()), value ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    UINT argError = 0;
    hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, value ? nullptr : &result, &exception,
                           &argError);
    if (hr == DISP_E_EXCEPTION) {
        // A failing member through the type library comes back as an exception holding its code.
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        // An exception carries either an scode or a wCode. A wCode is made into an HRESULT: 5
        // becomes 0x80020005. With neither set, DISP_E_EXCEPTION itself is reported.
        if (exception.scode != 0) hr = exception.scode;
        else if (exception.wCode != 0) hr = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_DISPATCH, exception.wCode);
    }
    // The caller owns these strings. They are null when nothing was raised, which SysFreeString
    // accepts.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    for (VARIANT& v : list) VariantClear(&v);

    a.hr = hr;
    if (FAILED(hr)) {
        a.status = Status::Failed;
        a.note = "Invoke";
    } else {
        // Any success code counts as Ok, S_FALSE included, and a.hr keeps which one it was.
        a.status = Status::Ok;
        if (value) {
            a.kind = Kind::Empty;
        } else {
            TakeValue(a, result);
        }
    }
    // Has to follow TakeValue, which copies the text out of the BSTR freed here.
    VariantClear(&result);
    return a;
}

Hresult ComBackend::Create(const std::string& progid, std::unique_ptr<AutomationObject>* object) {
    std::unique_ptr<AutoObject> o(new AutoObject);
    const HRESULT hr = o->Create(progid);
    // The caller's pointer is set only on success; otherwise it is untouched and the new object is
    // destroyed on return.
    if (SUCCEEDED(hr)) *object = std::move(o);
    return hr;
}

Hresult ComBackend::ClassMembers(const std::string& cls, std::vector<MemberInfo>* out) {
    // The qualification picks the free function; the bare name would find this member instead.
    return fndreport::ClassMembers(cls, *out);
}

std::string ComBackend::Now() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buffer;
}

// Counter ticks over ticks per second: 25000000 at a frequency of 10000000 gives 2.5. The starting
// point is arbitrary, so only differences mean anything.
double ComBackend::Seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void ComBackend::Phase(const std::string& name) { ProfilePhase(name); }

namespace {

// One backend for the whole process, built at first use and shared by the two overloads below.
ComBackend& Component() {
    static ComBackend backend;
    return backend;
}

}  // namespace

void StartDocument(Run& run, const std::string& program, const std::string& module) {
    // The extra backend argument selects the other overload, so this doesn't call itself; Gather
    // below does the same.
    StartDocument(run, Component(), program, module);
}

void Gather(Run& run, const std::string& modulePath, const std::function<void(const std::string&)>& progress) {
    Gather(run, Component(), modulePath, progress);
}

}  // namespace fndreport
