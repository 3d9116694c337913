// The disk class natively: the members of src/disk/com/disk_object.cpp over the same core.
#include "cpu/cpu.h"
#include "disk/disk_table.h"
#include "disk/drive.h"
#include "disk/maintenance.h"
#include "disk/throughput.h"
#include "native_members_common.h"

namespace fndreplay::detail {
namespace {

// Reports on one drive and on the disks and caches of the machine. The members share drive_: a put
// to DrivePath changes which path later calls work with, and Letter takes the drive letter for the
// scan, optimisation and recycle bin members from it. Other members skip drive_ and ask the core
// through the kit or the machine. Most calls pass the gate first, while those that use Ungated
// answer without consent.
class Disk final : public ClassObject {
public:
    // The base is built first, so drive_ can take its kit. The using directive lets the lambdas
    // below call the core's free functions by their bare names.
    explicit Disk(fnd::platform::Machine& on) : ClassObject(on), drive_(kit()) {
        using namespace fnd::disk;
        Get("CachedSpeed", Vt::Float, [this](Out& o) {
            // The processor question is asked inside the compute function, so it too waits for the
            // gate and is put again at each read.
            return Gathered(o.r4, [this] { return CachedSpeed(drive_, fnd::cpu::IsFastProcessor(kit())); });
        });
        Get("UncachedSpeed", Vt::Float, [this](Out& o) {
            return Gathered(o.r4, [this] { return UncachedSpeed(drive_, fnd::cpu::IsFastProcessor(kit())); });
        });
        Get("Used", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return drive_.Used(); }); });
        Get("Free", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return drive_.Free(); }); });
        Get("DrivePath", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(drive_.DrivePath()); }); });
        Declare("DrivePath", Invocation::Put, {Vt::Bstr}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            // A put has no result for Gathered to store, so the gate is tested by hand. When it is
            // refused, the drive keeps its earlier path.
            if (!Gate()) return kEFail;
            // A null BSTR arrives here as "", and a text with an embedded NUL ends at that NUL.
            drive_.SetDrivePath(ToAnsi(in[0].text).c_str());
            return kSOk;
        });
        Get("Size", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return drive_.Size(); }); });
        Get("PartType", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(drive_.PartType()); }); });
        Get("cluster_size", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(drive_.ClusterSizeKB()); }); });
        Get("DriveType", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(drive_.DriveType()); }); });
        // Declared as a method without a result: a success shows in the S_OK alone, and the Answer
        // is empty.
        Call("CalcFreeSpace", Vt::Void, [this](Out&) {
            if (!Gate()) return kEFail;
            drive_.CalcFreeSpace();
            return kSOk;
        });
        Get("VolName", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(drive_.VolName()); }); });
        Get("VolSer", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return drive_.VolSer(); }); });
        // A DATE travels as a double, so it uses the r8 slot; Invoke adds the readable text.
        // Letter() is evaluated at the call, so after a put of "D:\" this asks about D.
        Get("LastScan", Vt::Date, [this](Out& o) { return Gathered(o.r8, [this] { return LastScan(kit(), Letter()); }); });
        Get("LastOpt", Vt::Date, [this](Out& o) { return Gathered(o.r8, [this] { return LastOpt(kit(), Letter()); }); });
        Get("RecycleCurrent", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return RecycleCurrent(kit(), Letter()); }); });
        Get("RecycleMaxPct", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(RecycleMaxPct(kit(), Letter())); }); });
        // The browser cache belongs to no particular drive here: the core gets the kit but no
        // letter, so DrivePath has no effect on the answer.
        Get("ieCacheCurrent", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return IeCacheCurrent(kit()); }); });
        Get("ieCacheMax", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return IeCacheMax(kit()); }); });
        // A fixed 0 that reads nothing from the machine, so it needs no consent.
        Get("nsCacheCurrent", Vt::Long, [this](Out& o) { return Ungated(o.i4, [] { return 0; }); });
        Get("nsCacheMax", Vt::Long, [this](Out& o) { return Ungated(o.i4, [] { return 0; }); });
        Get("TempFileUsage", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return TempFileUsage(kit()); }); });
        Get("TypicalRole", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return ToBstr(""); }); });
        // A property with a parameter: it has to be invoked as Get with one argument, and a method
        // call of the same name is answered with member not found.
        Declare("DiskInfo", Invocation::Get, {Vt::Short}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            // Coerce has already held the number to the range of a short, so the cast changes
            // nothing.
            const auto index = static_cast<std::int16_t>(in[0].number);
            return Gathered(o.i2, [&] { return static_cast<short>(DiskInfo(kit(), index)); });
        });
        Declare("DiskDetail", Invocation::Get, {Vt::Short}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            const auto index = static_cast<std::int16_t>(in[0].number);
            // Gets the machine, not the kit, and no gate is tested.
            return Ungated(o.i2, [&] { return static_cast<short>(DiskDetail(machine(), index)); });
        });
        Get("DiskDetailName", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return ToBstr(DiskDetailName(machine())); }); });
        // Unlike DiskDetailName just above, the value needs consent. Neither takes an index or
        // uses a field of this object; what they report on is found through the machine.
        Get("DiskDetailValue", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(DiskDetailValue(machine())); }); });
        Get("TempPath", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(TempPath(kit())); }); });
        Get("ieCachePath", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(IeCachePath(kit())); }); });
        Get("nsCachePath", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return ToBstr(""); }); });
    }

private:
    // The drive letter the maintenance members look at: the drive path's first character.
    char Letter() const { return drive_.DrivePath()[0]; }

    fnd::disk::Drive drive_;
};

}  // namespace

std::unique_ptr<ClassObject> MakeDisk(fnd::platform::Machine& machine) { return std::make_unique<Disk>(machine); }

}  // namespace fndreplay::detail
