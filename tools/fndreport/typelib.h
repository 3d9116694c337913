// The classes' members as the registered type library declares them: the report reads the
// component's own declaration at run time, so a new member reaches the report without an edit.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace fndreport {

struct MemberInfo {
    std::string name;
    INVOKEKIND kind = INVOKE_FUNC;
    std::vector<VARTYPE> ins;  // the [in] parameters, in order
    VARTYPE out = VT_EMPTY;    // the [out, retval] type; VT_EMPTY: none

    bool plainGet() const { return kind == INVOKE_PROPERTYGET && ins.empty(); }
    std::string type() const;  // "BSTR", "short", ... ("void" without a result)
};

// The members of the class's default interface, in the order of its function table (a
// property with a getter and a setter is there twice). S_OK, or why it cannot be read.
HRESULT ClassMembers(const std::string& cls, std::vector<MemberInfo>& out);

// The automation type name of `vt`: BSTR, short, long, int, float, double, DATE, void.
const char* TypeName(VARTYPE vt);

}  // namespace fndreport
