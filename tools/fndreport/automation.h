// The report's automation client: objects created by ProgID and members called by name through
// IDispatch, the way script calls them. Every call gives an Answer: the value with its
// automation type, or the HRESULT the member failed with.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>
#include <map>
#include <string>

namespace fndreport {

enum class Status { Ok, Failed, Skipped };
enum class Kind { None, Text, Integer, Real, Date, Empty };

struct Answer {
    std::string type;  // automation type: BSTR, short, long, float, double, DATE, void
    Status status = Status::Skipped;
    HRESULT hr = S_OK;
    Kind kind = Kind::None;
    bool null = false;     // a null BSTR (no string at all)
    std::string text;      // Text: the string in UTF-8; Date: "YYYY-MM-DD HH:MM:SS"
    long long integer = 0; // Integer
    double real = 0.0;     // Real and Date (the DATE number itself)
    std::string note;      // Skipped: why; Failed: which step failed

    bool ok() const { return status == Status::Ok; }
    static Answer Skip(const std::string& type, const std::string& why);
};

// One input argument of a member call.
struct Arg {
    VARTYPE vt;
    long number;
    std::wstring text;
    static Arg Short(int v) { return {VT_I2, v, std::wstring()}; }
    static Arg Int(int v) { return {VT_I4, v, std::wstring()}; }
    static Arg Text(const std::string& utf8);
};

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* text, int length = -1);
std::string Hex(HRESULT hr);
// The symbolic name of a well-known HRESULT ("E_NOTIMPL"), or "".
const char* HresultName(HRESULT hr);

class AutoObject {
public:
    AutoObject() = default;
    AutoObject(const AutoObject&) = delete;
    AutoObject& operator=(const AutoObject&) = delete;
    ~AutoObject();

    // CLSIDFromProgID + CoCreateInstance(CLSCTX_INPROC_SERVER, IID_IDispatch).
    HRESULT Create(const std::string& progid);
    bool valid() const { return dispatch_ != nullptr; }

    // Property read (DISPATCH_PROPERTYGET), with index arguments where the property has them.
    Answer Get(const char* name, const char* type, std::initializer_list<Arg> args = {});
    // Method call (DISPATCH_METHOD).
    Answer Call(const char* name, const char* type, std::initializer_list<Arg> args = {});
    // Property write (DISPATCH_PROPERTYPUT): index arguments, then the new value.
    Answer Put(const char* name, std::initializer_list<Arg> args, const Arg& value);

private:
    Answer Invoke(const char* name, WORD flags, const char* type, std::initializer_list<Arg> args, const Arg* value);
    HRESULT Id(const char* name, DISPID* id);

    IDispatch* dispatch_ = nullptr;
    std::map<std::string, DISPID> ids_;
};

}  // namespace fndreport
