// What the report's gathering needs from the world it gathers in, free of Windows types: the
// component's objects created by class name and called by member name, the declarations of a
// class's members, the time of day and a clock for the benchmarks. fndreport.exe gathers
// through IDispatch and the registered type library (automation.cpp, typelib.cpp); fndreplay
// through the component's classes over a replayed machine (tools/fndreplay).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "answer.h"

namespace fndreport {

// The automation types of the declarations: the parameters' and the results'.
enum class ParamType { None, Short, Long, Int, Text, Float, Double, Date, Bool, Byte, Other };
// "BSTR", "short", "long", "int", "float", "double", "DATE", "VARIANT_BOOL", "byte"; "void" for
// None and Other.
const char* TypeName(ParamType t);

// How a member is declared: a method, a property's getter, its setter.
enum class MemberKind { Method, Get, Put, PutRef };

struct MemberInfo {
    std::string name;
    MemberKind kind = MemberKind::Method;
    std::vector<ParamType> ins;      // the [in] parameters, in order
    ParamType out = ParamType::None;  // the [out, retval] type; None: none

    bool plainGet() const { return kind == MemberKind::Get && ins.empty(); }
    bool put() const { return kind == MemberKind::Put || kind == MemberKind::PutRef; }
    std::string type() const { return TypeName(out); }  // "BSTR", "short", ... ("void" without a result)
};

// One object of a class, as a client holds it: it keeps the class's state between calls.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // A property read, with index arguments where the property has them. `type` is the type the
    // declaration gives the answer, kept where the call fails.
    virtual Answer Get(const std::string& name, const std::string& type, const std::vector<Arg>& args) = 0;
    // A method call.
    virtual Answer Call(const std::string& name, const std::string& type, const std::vector<Arg>& args) = 0;
    // A property write: index arguments, then the new value.
    virtual Answer Put(const std::string& name, const std::vector<Arg>& args, const Arg& value) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The object of the ProgID ("Fennodyne.cpu"), or the HRESULT that says why there is none.
    virtual Hresult Create(const std::string& progid, std::unique_ptr<AutomationObject>* object) = 0;
    // The members of the class's default interface in the order of its function table (a
    // property with a getter and a setter is there twice): 0, or why they cannot be read.
    virtual Hresult ClassMembers(const std::string& cls, std::vector<MemberInfo>* out) = 0;
    // The local time of day, "YYYY-MM-DD HH:MM:SS".
    virtual std::string Now() = 0;
    // Seconds on a steady clock (a benchmark's duration is the difference of two).
    virtual double Seconds() = 0;
    // The gathering enters a phase (a class's name): where a profile of the run is kept.
    virtual void Phase(const std::string& name) { (void)name; }
    // Why no benchmark runs here ("" where they run as the options say): a replay does not
    // measure, its capture holds the results as they were measured.
    virtual std::string NoBenchmarks() { return std::string(); }
};

// Well-known HRESULTs of the gathering, as numbers.
constexpr Hresult kEFail = static_cast<Hresult>(0x80004005u);
constexpr Hresult kClassNotRegistered = static_cast<Hresult>(0x80040154u);
constexpr Hresult kElementNotFound = static_cast<Hresult>(0x8002802Bu);  // TYPE_E_ELEMENTNOTFOUND

}  // namespace fndreport
