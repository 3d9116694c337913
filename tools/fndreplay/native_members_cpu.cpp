// The cpu class natively: the members of src/cpu/com/cpu_object.cpp over the same core.
#include "cpu/cpu.h"
#include "native_members_common.h"

namespace fndreplay::detail {
namespace {

// Answers a script's questions about the processor through one CpuProbe, kept for the object's
// life and shared by the members. The constructor declares them all, and every one goes through
// Gathered, so a refused gate gives E_FAIL before the probe is asked. Results are narrowed to the
// declared automation type on the way out, and texts pass through ToBstr.
class Cpu final : public ClassObject {
public:
    // The base is built before cpu_, so kit() is ready to be passed to the probe.
    explicit Cpu(fnd::platform::Machine& on) : ClassObject(on), cpu_(kit()) {
        Get("CPUDesc", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(cpu_.CPUDesc()); }); });
        Get("CPUID", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(cpu_.CPUID()); }); });
        Get("nCPUs", Vt::Short, [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.nCPUs()); }); });
        Get("ClockFrequency", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.ClockFrequency()); }); });
        Get("IntSpeed", Vt::Float, [this](Out& o) { return Gathered(o.r4, [this] { return cpu_.IntSpeed(); }); });
        // An automation long has 32 bits whatever the platform's own long is, hence the
        // fixed-width cast and the i4 slot.
        Get("BadTsc", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(cpu_.BadTsc()); }); });
        Get("CpuLoad", Vt::Short, [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.CpuLoad()); }); });
        Get("L1Cache", Vt::Short, [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.L1Cache()); }); });
        Get("L2Cache", Vt::Short, [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.L2Cache()); }); });
        Get("ExternalClock", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.ExternalClock()); }); });
        Get("TestClockFrequency", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(cpu_.TestClockFrequency()); }); });
        Get("TestTime", Vt::Double, [this](Out& o) { return Gathered(o.r8, [this] { return cpu_.TestTime(); }); });
        Declare("CpuInfo", Invocation::Call, {Vt::Bstr}, Vt::Bstr, [this](const std::vector<In>& in, Out& o) {
            // A null argument reaches the probe as "". The temporary string behind c_str() lives
            // until ToBstr has finished.
            return Gathered(o.text, [&] { return ToBstr(cpu_.CpuInfo(ToAnsi(in[0].text).c_str())); });
        });
    }

private:
    fnd::cpu::CpuProbe cpu_;
};

}  // namespace

std::unique_ptr<ClassObject> MakeCpu(fnd::platform::Machine& machine) { return std::make_unique<Cpu>(machine); }

}  // namespace fndreplay::detail
