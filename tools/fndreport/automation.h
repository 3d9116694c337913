// The report's automation client: objects created by ProgID and members called by name through
// IDispatch, the way script calls them. Every call gives an Answer: the value with its
// automation type, or the HRESULT the member failed with.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <initializer_list>
#include <map>
#include <string>

#include "answer.h"

namespace fndreport {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* text, int length = -1);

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
