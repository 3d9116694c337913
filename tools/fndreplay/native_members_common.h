// What the native objects of every class share: the member table and its dispatch (the type
// library's part of IDispatch::Invoke: the name, the kind of call, the arguments changed to the
// declared types, the [out, retval] slot cleared before the call), the text conversions at the
// automation boundary, and the object's kit and gate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/consent.h"
#include "frame/probe_kit.h"
#include "native_members.h"

namespace fndreplay::detail {

using fndreport::Answer;
using fndreport::Arg;
using fndreport::Hresult;

// The HRESULTs a member or the dispatch answers with.
constexpr Hresult kSOk = 0;
constexpr Hresult kEFail = static_cast<Hresult>(0x80004005u);
constexpr Hresult kEOutOfMemory = static_cast<Hresult>(0x8007000Eu);
constexpr Hresult kDispMemberNotFound = static_cast<Hresult>(0x80020003u);
constexpr Hresult kDispTypeMismatch = static_cast<Hresult>(0x80020005u);
constexpr Hresult kDispUnknownName = static_cast<Hresult>(0x80020006u);
constexpr Hresult kDispOverflow = static_cast<Hresult>(0x8002000Au);
constexpr Hresult kDispBadParamCount = static_cast<Hresult>(0x8002000Eu);

// The automation types of the type library's parameters and results.
enum class Vt { Void, Bstr, Short, Long, Int, Float, Double, Date };
const char* TypeName(Vt vt);

// A BSTR: UTF-16 code units, embedded NULs kept; nullopt is the null BSTR.
using Bstr = std::optional<std::u16string>;

// An [in] argument, changed to its declared type.
struct In {
    std::int32_t number = 0;  // Short, Long, Int
    Bstr text;                // Bstr
};

// The [out, retval] slot, cleared as the dispatch clears it: 0, 0.0 or the null BSTR.
struct Out {
    std::int16_t i2 = 0;
    std::int32_t i4 = 0;  // long and int
    float r4 = 0.0f;
    double r8 = 0.0;      // double and DATE
    Bstr text;
};

// UTF-8 <-> UTF-16 as MultiByteToWideChar / WideCharToMultiByte with CP_UTF8 and no flags do
// it: a byte that starts no valid sequence, and a lone surrogate, become U+FFFD.
std::u16string Utf16FromUtf8(const std::string& utf8);
std::string Utf8FromUtf16(const std::u16string& utf16);

// The text a DATE is shown with ("YYYY-MM-DD HH:MM:SS"), as VariantTimeToSystemTime splits it
// (to the nearest second); "" for a date outside the years 100 to 9999.
std::string DateText(double date);

// An argument changed to `vt` as VariantChangeType does it: numbers kept when they fit
// (DISP_E_OVERFLOW when not), a text read as a decimal number (DISP_E_TYPEMISMATCH when it is
// none), a number given for a text written in decimal.
Hresult Coerce(const Arg& arg, Vt vt, In* out);

// One member of the class's interface.
struct Member {
    std::string name;
    Invocation how;
    std::vector<Vt> ins;  // the [in] parameters in order; a put's new value is the last
    Vt out;               // the [out, retval]; Void without
    std::function<Hresult(const std::vector<In>& in, Out& out)> run;
};

// The object of one class over a machine: its kit, the gate, the members it declares.
class ClassObject : public NativeObject {
public:
    explicit ClassObject(fnd::platform::Machine& machine);

    Answer Invoke(const std::string& member, Invocation how, const std::vector<Arg>& args,
                  const Arg* value) override;

    // The members as declared (a test lists them).
    const std::vector<Member>& members() const { return members_; }

protected:
    fnd::ProbeKit& kit() { return kit_; }
    fnd::platform::Machine& machine() { return kit_.machine(); }

    // The hosting page of a native object: none, as for a client outside a browser.
    static fnd::PageAddress JudgedPage() { return fnd::PageAddress::NoPage(); }
    // The page URL such a client reads: "LOCAL".
    static std::string HostingPage() { return fnd::kLocalPage; }

    // The gate of every gathering member: the site lock for the hosting page, then consent.
    bool Gate() { return fnd::PassGate(machine(), JudgedPage()); }

    // A member that gathers: the gate, then `out = compute()`, S_OK; a refused gate gives
    // E_FAIL and leaves `out` as it was.
    template <class T, class Compute>
    Hresult Gathered(T& out, Compute&& compute) {
        if (!Gate()) return kEFail;
        out = compute();
        return kSOk;
    }
    // A member that needs no consent.
    template <class T, class Compute>
    Hresult Ungated(T& out, Compute&& compute) {
        out = compute();
        return kSOk;
    }

    // AnsiToBstr: the core's ANSI text (up to its first NUL) in the machine's ANSI code page.
    Bstr ToBstr(const std::string& ansi) { return ToBstr(ansi.c_str()); }
    Bstr ToBstr(const char* ansi);
    // BstrToAnsi: a script's text in the ANSI code page, ending at its first NUL; null is "".
    std::string ToAnsi(const Bstr& text);

    void Declare(std::string name, Invocation how, std::vector<Vt> ins, Vt out,
                 std::function<Hresult(const std::vector<In>&, Out&)> run);
    // The common shapes: a getter without arguments, a method without arguments.
    void Get(std::string name, Vt out, std::function<Hresult(Out&)> run);
    void Call(std::string name, Vt out, std::function<Hresult(Out&)> run);

private:
    fnd::ProbeKit kit_;
    std::vector<Member> members_;
};

// The objects of each class (native_members_<class>.cpp).
std::unique_ptr<ClassObject> MakeCpu(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeMemory(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeDisk(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeCDDrive(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeVideo(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeSound(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeSys(fnd::platform::Machine& machine);
std::unique_ptr<ClassObject> MakeEmail(fnd::platform::Machine& machine);

}  // namespace fndreplay::detail
