// The report's automation client: objects created by ProgID and members called by name through
// IDispatch, the way script calls them. Every call gives an Answer: the value with its
// automation type, or the HRESULT the member failed with.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "answer.h"
#include "backend.h"

namespace fndreport {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* text, int length = -1);

class AutoObject : public AutomationObject {
public:
    AutoObject() = default;
    AutoObject(const AutoObject&) = delete;
    AutoObject& operator=(const AutoObject&) = delete;
    ~AutoObject();

    // CLSIDFromProgID + CoCreateInstance(CLSCTX_INPROC_SERVER, IID_IDispatch).
    HRESULT Create(const std::string& progid);
    bool valid() const { return dispatch_ != nullptr; }

    // Property read (DISPATCH_PROPERTYGET), with index arguments where the property has them.
    Answer Get(const std::string& name, const std::string& type, const std::vector<Arg>& args = {}) override;
    // Method call (DISPATCH_METHOD).
    Answer Call(const std::string& name, const std::string& type, const std::vector<Arg>& args = {}) override;
    // Property write (DISPATCH_PROPERTYPUT): index arguments, then the new value.
    Answer Put(const std::string& name, const std::vector<Arg>& args, const Arg& value) override;

private:
    Answer Invoke(const std::string& name, WORD flags, const std::string& type, const std::vector<Arg>& args,
                  const Arg* value);
    HRESULT Id(const std::string& name, DISPID* id);

    IDispatch* dispatch_ = nullptr;
    std::map<std::string, DISPID> ids_;
};

// The gathering's backend in fndreport.exe: objects through CoCreateInstance, the declarations
// from the registered type library (typelib.h), the local time, the performance counter, and
// the phases into the run's profile (profile.h).
class ComBackend : public Backend {
public:
    Hresult Create(const std::string& progid, std::unique_ptr<AutomationObject>* object) override;
    Hresult ClassMembers(const std::string& cls, std::vector<MemberInfo>* out) override;
    std::string Now() override;
    double Seconds() override;
    void Phase(const std::string& name) override;
};

}  // namespace fndreport
