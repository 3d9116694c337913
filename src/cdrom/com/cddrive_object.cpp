// The CDDrive class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "cdrom/cd_drives.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

// Gives automation clients the data of one CD drive, on top of the core in cdrom. enumCD hands the
// object's state_ to the core's enumeration, and the getters look up the selected drive through
// that same state_. Each getter passes OfSelected a small function that turns the drive record
// into its result, so the checks and the locking stand in one place.
class CDDriveObject final : public DualObject<CDDriveObject, ICDDrive, &IID_ICDDrive> {
public:
    explicit CDDriveObject(IUnknown* outer) : DualObject(outer) {}

    STDMETHODIMP enumCD(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(cdrom::EnumCD(kit(), state_, i)); });
    }
    STDMETHODIMP get_CDModel(BSTR* pVal) override {
        return OfSelected(pVal, [](const cdrom::CdDriveRecord& d) { return AnsiToBstr(d.model); });
    }
    STDMETHODIMP get_CDType(short* pVal) override {
        return OfSelected(pVal, [](const cdrom::CdDriveRecord& d) { return static_cast<short>(cdrom::CapabilityMask(d)); });
    }
    STDMETHODIMP get_MaxReadSpeed(short* pVal) override {
        return OfSelected(pVal, [](const cdrom::CdDriveRecord& d) { return static_cast<short>(cdrom::MaxReadSpeed(d)); });
    }
    STDMETHODIMP get_MaxWriteSpeed(short* pVal) override {
        return OfSelected(pVal, [](const cdrom::CdDriveRecord& d) { return static_cast<short>(cdrom::MaxWriteSpeed(d)); });
    }
    STDMETHODIMP get_CDRevision(BSTR* pVal) override {
        return OfSelected(pVal, [](const cdrom::CdDriveRecord& d) { return AnsiToBstr(d.revision); });
    }

private:
    // A getter of the selected drive: the gate, then `*out = read(drive)`; S_OK with `*out` as it
    // was when no drive is selected.
    template <class T, class Read>
    HRESULT OfSelected(T* out, Read&& read) {
        // Tested before the gate, so a null pointer gives E_POINTER even where the gate would
        // refuse.
        if (!out) return E_POINTER;
        if (!Gate()) return E_FAIL;
        // Held over the lookup and the read together, because the record behind the pointer from
        // SelectedDrive is still in use while read makes the value.
        platform::CriticalSectionGuard guard(cdrom::CdDriveTableLock(machine()));
        if (const cdrom::CdDriveRecord* drive = cdrom::SelectedDrive(machine(), state_)) *out = read(*drive);
        return S_OK;
    }

    cdrom::CdDriveState state_;
};

}  // namespace

HRESULT CreateCDDriveObject(IUnknown* outer, REFIID riid, void** ppv) { return CDDriveObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
