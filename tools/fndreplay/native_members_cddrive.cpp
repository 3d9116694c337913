// The CDDrive class natively: the members of src/cdrom/com/cddrive_object.cpp over the same core.
#include "cdrom/cd_drives.h"
#include "native_members_common.h"

namespace fndreplay::detail {
namespace {

// Serves a script's queries about CD drives. The constructor declares enumCD and five getters,
// which work on one shared state_: enumCD hands it to the core with an index, and the getters look
// the selected drive up through it. The getters go through OfSelected, so until a drive is
// selected they answer S_OK with 0 or the null BSTR.
class CDDrive final : public ClassObject {
public:
    explicit CDDrive(fnd::platform::Machine& on) : ClassObject(on) {
        using Record = fnd::cdrom::CdDriveRecord;
        Declare("enumCD", Invocation::Call, {Vt::Short}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            // Coerce has already refused numbers outside -32768 to 32767, so this narrowing loses
            // nothing.
            const auto i = static_cast<std::int16_t>(in[0].number);
            return Gathered(o.i2, [&] { return static_cast<short>(fnd::cdrom::EnumCD(kit(), state_, i)); });
        });
        Get("CDModel", Vt::Bstr, [this](Out& o) { return OfSelected(o.text, [this](const Record& d) { return ToBstr(d.model); }); });
        Get("CDType", Vt::Short, [this](Out& o) {
            // The slot is a signed short: a mask with bit 15 set, such as 0x8000, arrives as
            // -32768.
            return OfSelected(o.i2, [](const Record& d) { return static_cast<short>(fnd::cdrom::CapabilityMask(d)); });
        });
        Get("MaxReadSpeed", Vt::Short, [this](Out& o) {
            return OfSelected(o.i2, [](const Record& d) { return static_cast<short>(fnd::cdrom::MaxReadSpeed(d)); });
        });
        Get("MaxWriteSpeed", Vt::Short, [this](Out& o) {
            return OfSelected(o.i2, [](const Record& d) { return static_cast<short>(fnd::cdrom::MaxWriteSpeed(d)); });
        });
        Get("CDRevision", Vt::Bstr,
            [this](Out& o) { return OfSelected(o.text, [this](const Record& d) { return ToBstr(d.revision); }); });
    }

private:
    // A getter of the selected drive: the gate, then `out = read(drive)`; S_OK with `out` as
    // it was when no drive is selected.
    template <class T, class Read>
    Hresult OfSelected(T& out, Read&& read) {
        if (!Gate()) return kEFail;
        // Held until return, so the record stays locked while read copies its value or converts
        // its text.
        fnd::platform::CriticalSectionGuard guard(fnd::cdrom::CdDriveTableLock(machine()));
        if (const fnd::cdrom::CdDriveRecord* drive = fnd::cdrom::SelectedDrive(machine(), state_)) out = read(*drive);
        return kSOk;
    }

    fnd::cdrom::CdDriveState state_;
};

}  // namespace

std::unique_ptr<ClassObject> MakeCDDrive(fnd::platform::Machine& machine) { return std::make_unique<CDDrive>(machine); }

}  // namespace fndreplay::detail
