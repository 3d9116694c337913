// sweep.exe <part> — every member of the eight interfaces, as the registered type library lists
// them, driven the way any script may drive them. One "ok" / "not ok" line per member.
//
//   calls [--isolated]  consent given (Enable3): each member through IDispatch without
//                       arguments, with one too many, and each argument in turn as every
//                       variant of the list (empty, null, objects, arrays, odd texts, integer
//                       extremes). Members that wait, play, measure or send by design get the
//                       harmless calls of their table only; those that reach a host only with
//                       --isolated (a network of its own, loopback alone).
//   refused             consent refused at the real prompt: each gated member answers E_FAIL and
//                       leaves its result untouched, each ungated member answers
//   sitelock            hosted by a page of a host not allowed: each gated member is refused
//                       with no prompt, each ungated member answers
//   soak [cycles [classes]]  create, call and release each class (or those named, separated
//                       by commas) `cycles` times (10000) over its cheap members, with handles,
//                       GDI objects and private bytes sampled
//
// A hang past a member's limit or a crash prints one failure line naming the call and ends the
// process. Exit code 0 when every check passed.
#include "sweep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sweep {

using client::Format;
using client::Report;

namespace {

struct Call {
    std::string label;               // which variant, for the result line
    std::vector<std::string> args;   // argument forms (see MakeArg), in parameter order
};

std::string Join(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : ",") + a;
    return "(" + out + ")";
}

std::vector<Call> CallsFor(const Member& m, const Policy& p, bool isolated) {
    std::vector<Call> calls;
    if (p.kind != Kind::Ordinary) {
        if (p.calls.empty()) {
            calls.push_back({"no-arguments", {}});
        }
        for (const auto& args : p.calls) calls.push_back({Join(args), args});
        if (p.kind == Kind::Network && isolated) {
            // With no way out of the loopback network, a host name may be anything a page
            // passes.
            for (size_t i = 0; i < m.ins.size(); ++i) {
                if (m.ins[i] != VT_BSTR) continue;
                for (const std::string& v : ArgumentVariants()) {
                    if (v.compare(0, 4, "bstr") != 0 && v != "empty" && v != "null") continue;
                    std::vector<std::string> args;
                    for (VARTYPE vt : m.ins) args.push_back(PlainArg(vt));
                    args[i] = v;
                    calls.push_back({Format("arg%u=%s", static_cast<unsigned>(i + 1), v.c_str()), args});
                }
            }
        }
        return calls;
    }
    std::vector<std::string> plain;
    for (VARTYPE vt : m.ins) plain.push_back(PlainArg(vt));
    calls.push_back({"no-arguments", {}});
    if (!plain.empty()) calls.push_back({"plain", plain});
    std::vector<std::string> extra = plain;
    extra.push_back("i4:1");
    calls.push_back({"one-too-many", extra});
    for (size_t i = 0; i < m.ins.size(); ++i) {
        for (const std::string& v : ArgumentVariants()) {
            std::vector<std::string> args = plain;
            args[i] = v;
            calls.push_back({Format("arg%u=%s", static_cast<unsigned>(i + 1), v.c_str()), args});
        }
    }
    return calls;
}

WORD FlagsOf(INVOKEKIND kind) {
    switch (kind) {
        case INVOKE_PROPERTYGET: return DISPATCH_PROPERTYGET;
        case INVOKE_PROPERTYPUT: return DISPATCH_PROPERTYPUT;
        case INVOKE_PROPERTYPUTREF: return DISPATCH_PROPERTYPUTREF;
        default: return DISPATCH_METHOD;
    }
}

}  // namespace

HRESULT InvokeMember(IDispatch* object, const Member& m, const std::vector<std::string>& forms, HRESULT* answer) {
    std::vector<VARIANT> args(forms.size());
    // Invoke takes the arguments last one first.
    for (size_t i = 0; i < forms.size(); ++i) args[forms.size() - 1 - i] = MakeArg(forms[i]);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = args.empty() ? nullptr : args.data();
    params.cArgs = static_cast<UINT>(args.size());
    const WORD flags = FlagsOf(m.kind);
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !args.empty()) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argError = 0;
    HRESULT hr = object->Invoke(m.id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, &argError);
    *answer = hr;
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        *answer = exception.scode ? exception.scode : static_cast<HRESULT>(exception.wCode);
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
}

namespace {

// What a member may answer with the gate open: S_OK, or the automation runtime's own refusal of
// the arguments (DISP_E_*, not a failure of the member). Every member is built: E_NOTIMPL, as an
// answer or inside an exception, is a failure like any other.
bool Acceptable(HRESULT hr, HRESULT answer) {
    (void)answer;
    if (hr == S_OK) return true;
    if (hr == DISP_E_EXCEPTION) return false;
    return HRESULT_FACILITY(hr) == FACILITY_DISPATCH && hr != DISP_E_MEMBERNOTFOUND && hr != DISP_E_UNKNOWNNAME;
}

}  // namespace

void RunCalls(bool isolated) {
    client::Module module;
    if (!client::LoadModule(module)) return;
    module.enable3();
    std::vector<Member> members;
    std::vector<std::string> classes;
    if (!ReadMembers(&members, &classes)) return;
    Report("sweep-classes", classes.size() == 8, Format("%u classes in the type library", static_cast<unsigned>(classes.size())));

    const std::vector<std::string> tempBefore = TempFiles();
    std::map<std::string, IDispatch*> objects;  // one object per class: state carries between members
    unsigned totalCalls = 0, totalMembers = 0, skipped = 0;
    std::map<HRESULT, unsigned> overall;
    for (const Member& m : members) {
        IDispatch*& object = objects[m.cls];
        if (!object) {
            HRESULT hr = CoCreateInstance(m.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                          reinterpret_cast<void**>(&object));
            if (!Report("sweep-create " + m.cls, hr == S_OK && object, "CoCreateInstance " + client::Hex(hr))) {
                object = nullptr;
                continue;
            }
        }
        const Policy policy = PolicyOf(m);
        if (policy.kind == Kind::Network && !isolated) {
            client::Skip("sweep " + m.Label(), "reaches a host: runs only in a network of its own");
            ++skipped;
            continue;
        }
        std::map<HRESULT, unsigned> tally;
        std::string fault;
        unsigned calls = 0;
        for (const Call& c : CallsFor(m, policy, isolated)) {
            HRESULT answer = S_OK;
            Watch(m.Label() + " " + c.label, policy.limitSeconds);
            HRESULT hr = InvokeMember(object, m, c.args, &answer);
            Unwatch();
            ++calls;
            ++tally[hr == DISP_E_EXCEPTION ? answer : hr];
            ++overall[hr == DISP_E_EXCEPTION ? answer : hr];
            if (!Acceptable(hr, answer) && fault.empty()) {
                fault = Format("%s answered %s", c.label.c_str(),
                               hr == DISP_E_EXCEPTION ? ("DISP_E_EXCEPTION with " + HrName(answer)).c_str()
                                                      : HrName(hr).c_str());
            }
            if (DispatchArgRefs() != 0 && fault.empty()) {
                fault = Format("%s kept %ld references on the object argument", c.label.c_str(), DispatchArgRefs());
            }
        }
        totalCalls += calls;
        ++totalMembers;
        std::string seen;
        for (const auto& t : tally) seen += Format(", %s %u", HrName(t.first).c_str(), t.second);
        Report(Format("sweep %s (%u calls%s)", m.Label().c_str(), calls, seen.c_str()), fault.empty(), fault);
    }
    for (auto& o : objects) {
        if (!o.second) continue;
        Watch("release " + o.first, 30);
        o.second->Release();
        Unwatch();
    }
    ExpectNoNewTempFiles("sweep-no-temporary-file-left", tempBefore, TempFiles());
    std::string answers;
    for (const auto& t : overall) answers += Format(", %s %u", HrName(t.first).c_str(), t.second);
    std::printf("# sweep: %u calls over %u members of %u classes (%u skipped)%s\n",
                totalCalls, totalMembers, static_cast<unsigned>(classes.size()), skipped, answers.c_str());
    Report("sweep-every-member-answered", totalMembers + skipped == members.size(),
           Format("%u of %u members", totalMembers + skipped, static_cast<unsigned>(members.size())));
}

}  // namespace sweep

int main(int argc, char** argv) {
    using namespace sweep;
    if (argc < 2) {
        std::fprintf(stderr, "usage: sweep.exe calls [--isolated] | refused | sitelock | soak [cycles [classes]] | apartments [seconds]\n");
        return 2;
    }
    const std::string part = argv[1];
    CoInitialize(nullptr);
    StartWatchdog();
    if (part == "calls") {
        RunCalls(argc > 2 && std::strcmp(argv[2], "--isolated") == 0);
    } else if (part == "refused") {
        RunRefused();
    } else if (part == "sitelock") {
        RunSiteLock();
    } else if (part == "apartments") {
        RunApartments(argc > 2 ? std::atoi(argv[2]) : 3);
    } else if (part == "soak") {
        RunSoak(argc > 2 ? std::atoi(argv[2]) : 10000, argc > 3 ? argv[3] : "");
    } else {
        std::fprintf(stderr, "sweep: unknown part %s\n", part.c_str());
        return 2;
    }
    CoUninitialize();
    return client::Failures() == 0 ? 0 : 1;
}
