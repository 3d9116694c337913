// The classes' members as the registered type library declares them: the report reads the
// component's own declaration at run time, so a new member reaches the report without an edit.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "backend.h"

namespace fndreport {

// The members of the class's default interface, in the order of its function table (a
// property with a getter and a setter is there twice). S_OK, or why it cannot be read.
HRESULT ClassMembers(const std::string& cls, std::vector<MemberInfo>& out);

// The portable type of `vt` (ParamType::Other for one the report does not tell apart).
ParamType ParamTypeOf(VARTYPE vt);

}  // namespace fndreport
