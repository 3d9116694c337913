// The report's gathering natively (no Windows, no Wine): the component's classes over a
// machine, a replayed one or any simulated one, through the native objects of
// native_members.h; the members' declarations are the type library's own, made at build time
// from the interface definition (declared_members.py). The gate stands open, as after consent
// given in advance: a replay repeats a run the person agreed to.
#pragma once

#include <string>
#include <vector>

#include "fndreport/backend.h"
#include "platform/machine.h"

namespace fndreplay {

class NativeBackend : public fndreport::Backend {
public:
    // `machine` must outlive the backend and every object it creates.
    explicit NativeBackend(fnd::platform::Machine& machine) : machine_(machine) {}

    // "Fennodyne.cpu" (or "Fennodyne.cpu.1"): the native object of the class; REGDB_E_CLASSNOTREG
    // for a name the component does not register.
    fndreport::Hresult Create(const std::string& progid, std::unique_ptr<fndreport::AutomationObject>* object) override;
    fndreport::Hresult ClassMembers(const std::string& cls, std::vector<fndreport::MemberInfo>* out) override;
    std::string Now() override;
    double Seconds() override;
    // Benchmarks are not run natively: their timing is not the machine's.
    std::string NoBenchmarks() override;

private:
    fnd::platform::Machine& machine_;
};

// The declarations of the class's members (empty for a class the component does not have).
std::vector<fndreport::MemberInfo> DeclaredMembers(const std::string& cls);

}  // namespace fndreplay
