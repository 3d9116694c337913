#include "native_backend.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "native_members.h"

namespace fndreplay {

using fndreport::Answer;
using fndreport::Arg;
using fndreport::Hresult;
using fndreport::MemberInfo;
using fndreport::MemberKind;
using fndreport::ParamType;

namespace {

constexpr Hresult kUnknownName = static_cast<Hresult>(0x80020006u);  // DISP_E_UNKNOWNNAME

struct Declared {
    const char* cls;
    const char* name;
    MemberKind kind;
    int ins;
    ParamType in[4];
    ParamType out;
};

const Declared kDeclared[] = {
#include "declared_members.inc"
};

// A native object as the gathering calls it: the answers as IDispatch gives them to the
// report (a name the class does not have fails at GetIDsOfNames, a put answers nothing).
class Object : public fndreport::AutomationObject {
public:
    explicit Object(std::unique_ptr<NativeObject> o) : o_(std::move(o)) {}
    Answer Get(const std::string& name, const std::string& type, const std::vector<Arg>& args) override {
        return Shaped(o_->Invoke(name, Invocation::Get, args, nullptr), type);
    }
    Answer Call(const std::string& name, const std::string& type, const std::vector<Arg>& args) override {
        return Shaped(o_->Invoke(name, Invocation::Call, args, nullptr), type);
    }
    Answer Put(const std::string& name, const std::vector<Arg>& args, const Arg& value) override {
        Answer a = Shaped(o_->Invoke(name, Invocation::Put, args, &value), "void");
        a.type = "void";
        if (a.ok()) a.kind = fndreport::Kind::Empty;
        return a;
    }

private:
    static Answer Shaped(Answer a, const std::string& type) {
        if (a.type.empty()) a.type = type;
        // The type library's Invoke copies the [out, retval] BSTR into the caller's VARIANT
        // (VariantCopyInd), and the copy of a null BSTR is an empty one: a client never sees a
        // null text (no report of the corpus holds one).
        if (a.ok() && a.kind == fndreport::Kind::Text && a.null) a.null = false;
        if (a.status == fndreport::Status::Failed && a.note.empty()) a.note = a.hr == kUnknownName ? "GetIDsOfNames" : "Invoke";
        return a;
    }
    std::unique_ptr<NativeObject> o_;
};

}  // namespace

std::vector<MemberInfo> DeclaredMembers(const std::string& cls) {
    std::vector<MemberInfo> out;
    for (const Declared& d : kDeclared) {
        if (cls != d.cls) continue;
        MemberInfo m;
        m.name = d.name;
        m.kind = d.kind;
        m.ins.assign(d.in, d.in + d.ins);
        m.out = d.out;
        out.push_back(m);
    }
    return out;
}

Hresult NativeBackend::Create(const std::string& progid, std::unique_ptr<fndreport::AutomationObject>* object) {
    const std::string prefix = "Fennodyne.";
    if (progid.compare(0, prefix.size(), prefix) != 0) return fndreport::kClassNotRegistered;
    std::string cls = progid.substr(prefix.size());
    if (cls.size() > 2 && cls.compare(cls.size() - 2, 2, ".1") == 0) cls.resize(cls.size() - 2);
    std::unique_ptr<NativeObject> o = CreateNativeObject(cls, machine_);
    if (!o) return fndreport::kClassNotRegistered;
    object->reset(new Object(std::move(o)));
    return 0;
}

Hresult NativeBackend::ClassMembers(const std::string& cls, std::vector<MemberInfo>* out) {
    *out = DeclaredMembers(cls);
    return out->empty() ? fndreport::kElementNotFound : 0;
}

std::string NativeBackend::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &t);
    return buffer;
}

double NativeBackend::Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string NativeBackend::NoBenchmarks() {
    return "not replayed: a capture holds the benchmarks' results as they were measured";
}

}  // namespace fndreplay
