// The component's classes, natively: each member answers over a machine (the replayed one, or
// any simulated one) by calling the core exactly as the class's automation wrapper does, with
// the same conversions and the same failures, so that the report's gathering reads the same
// answers here as it reads from Fennodyne.dll through IDispatch. The gate stands open, as after
// consent given in advance: a replay repeats a run the person agreed to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "answer.h"
#include "platform/machine.h"

namespace fndreplay {

// How a member is invoked: DISPATCH_PROPERTYGET, DISPATCH_METHOD, DISPATCH_PROPERTYPUT.
enum class Invocation { Get, Call, Put };

// One object of a class, as CoCreateInstance gives script one: it keeps the class's own state
// (the disk selected by DiskInfo, the folder put into FilePath) between calls.
class NativeObject {
public:
    virtual ~NativeObject() = default;
    // The member `member` as declared in the type library. `args` are the index or input
    // arguments; `value` is the new value of a Put (null otherwise). The answer carries the
    // member's automation type ("BSTR", "short", "long", "float", "double", "DATE", ...), its
    // value, or the HRESULT the member fails with (DISP_E_UNKNOWNNAME for a name the class does
    // not have, DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH for arguments it cannot take).
    virtual fndreport::Answer Invoke(const std::string& member, Invocation how, const std::vector<fndreport::Arg>& args,
                                     const fndreport::Arg* value) = 0;
};

// The object of the class `className` ("cpu", "memory", "disk", "CDDrive", "video", "sound",
// "sys", "email") over `machine`, which must outlive it; null for a class the component does
// not have.
std::unique_ptr<NativeObject> CreateNativeObject(const std::string& className, fnd::platform::Machine& machine);

}  // namespace fndreplay
