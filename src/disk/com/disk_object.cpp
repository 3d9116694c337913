// The disk class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "cpu/cpu.h"
#include "disk/disk_table.h"
#include "disk/drive.h"
#include "disk/maintenance.h"
#include "disk/throughput.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

// One automation object holds one Drive, which answers the members about a volume. The
// physical-disk members work differently: DiskInfo and DiskDetail store a selection in the
// process-wide disk table, and DiskDetailName and DiskDetailValue read it back. Two objects
// therefore share that selection, and a caller that interleaves them reads the disk or detail
// chosen last.
class DiskObject final : public DualObject<DiskObject, Idisk, &IID_Idisk> {
public:
    explicit DiskObject(IUnknown* outer) : DualObject(outer), drive_(kit()) {}

    STDMETHODIMP get_CachedSpeed(float* pVal) override {
        // The processor check sits inside the lambda, so it is made when Gathered runs the lambda
        // and is repeated on each evaluation, not kept in the object.
        return Gathered(pVal, [this] { return disk::CachedSpeed(drive_, cpu::IsFastProcessor(kit())); });
    }
    STDMETHODIMP get_UncachedSpeed(float* pVal) override {
        return Gathered(pVal, [this] { return disk::UncachedSpeed(drive_, cpu::IsFastProcessor(kit())); });
    }
    STDMETHODIMP get_Used(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(drive_.Used()); });
    }
    STDMETHODIMP get_Free(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(drive_.Free()); });
    }
    STDMETHODIMP get_DrivePath(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(drive_.DrivePath()); });
    }
    STDMETHODIMP put_DrivePath(BSTR newVal) override {
        if (!Gate()) return E_FAIL;
        // The converted string is a temporary that dies at the end of this statement, so
        // SetDrivePath must not hold on to the pointer it gets.
        drive_.SetDrivePath(BstrToAnsi(newVal).c_str());
        return S_OK;
    }
    STDMETHODIMP get_Size(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(drive_.Size()); });
    }
    STDMETHODIMP get_PartType(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(drive_.PartType()); });
    }
    STDMETHODIMP get_cluster_size(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(drive_.ClusterSizeKB()); });
    }
    STDMETHODIMP get_DriveType(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(drive_.DriveType()); });
    }
    STDMETHODIMP CalcFreeSpace() override {
        // This member has no output value to pass to Gathered, so it tests the gate itself, as
        // put_DrivePath does.
        if (!Gate()) return E_FAIL;
        drive_.CalcFreeSpace();
        return S_OK;
    }
    STDMETHODIMP get_VolName(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(drive_.VolName()); });
    }
    STDMETHODIMP get_VolSer(LONG* pVal) override {
        // LONG is signed, so a serial number of 0x80000000 or more reaches the caller as a
        // negative number with the same bits.
        return Gathered(pVal, [this] { return static_cast<LONG>(drive_.VolSer()); });
    }
    STDMETHODIMP get_LastScan(DATE* pVal) override {
        // The letter is taken from the drive path on each read, so a new DrivePath changes the
        // answer of the next call.
        return Gathered(pVal, [this] { return static_cast<DATE>(disk::LastScan(kit(), Letter())); });
    }
    STDMETHODIMP get_LastOpt(DATE* pVal) override {
        return Gathered(pVal, [this] { return static_cast<DATE>(disk::LastOpt(kit(), Letter())); });
    }
    STDMETHODIMP get_RecycleCurrent(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(disk::RecycleCurrent(kit(), Letter())); });
    }
    STDMETHODIMP get_RecycleMaxPct(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(disk::RecycleMaxPct(kit(), Letter())); });
    }
    STDMETHODIMP get_ieCacheCurrent(LONG* pVal) override {
        // Only the kit is passed, not the letter: the cache members do not follow DrivePath.
        return Gathered(pVal, [this] { return static_cast<LONG>(disk::IeCacheCurrent(kit())); });
    }
    STDMETHODIMP get_ieCacheMax(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(disk::IeCacheMax(kit())); });
    }
    STDMETHODIMP get_nsCacheCurrent(LONG* pVal) override {
        // A constant that consults neither the drive nor the kit. The L suffix makes the lambda
        // return long, the type behind LONG.
        return Ungated(pVal, [] { return 0L; });
    }
    STDMETHODIMP get_nsCacheMax(LONG* pVal) override {
        return Ungated(pVal, [] { return 0L; });
    }
    STDMETHODIMP get_TempFileUsage(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(disk::TempFileUsage(kit())); });
    }
    STDMETHODIMP get_TypicalRole(BSTR* pVal) override {
        return Ungated(pVal, [] { return AnsiToBstr(""); });
    }
    STDMETHODIMP get_DiskInfo(short index, short* pVal) override {
        // Selecting a disk can build the whole table on first use, which needs the kit. The result
        // is 1 when the index exists and 0 otherwise, so a caller can count disks by raising the
        // index until it gets 0.
        return Gathered(pVal, [this, index] { return static_cast<short>(disk::DiskInfo(kit(), index)); });
    }
    STDMETHODIMP get_DiskDetail(short index, short* pVal) override {
        // Storing the detail index needs only the machine, so this works before the table has been
        // built.
        return Ungated(pVal, [this, index] { return static_cast<short>(disk::DiskDetail(machine(), index)); });
    }
    STDMETHODIMP get_DiskDetailName(BSTR* pVal) override {
        // The name depends on the selected detail alone and is available even when no disk was
        // found.
        return Ungated(pVal, [this] { return AnsiToBstr(disk::DiskDetailName(machine())); });
    }
    STDMETHODIMP get_DiskDetailValue(BSTR* pVal) override {
        // This does not build the table: until get_DiskInfo has filled it, the text is empty.
        return Gathered(pVal, [this] { return AnsiToBstr(disk::DiskDetailValue(machine())); });
    }
    STDMETHODIMP get_TempPath(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(disk::TempPath(kit())); });
    }
    STDMETHODIMP get_ieCachePath(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(disk::IeCachePath(kit())); });
    }
    STDMETHODIMP get_nsCachePath(BSTR* pVal) override {
        return Ungated(pVal, [] { return AnsiToBstr(""); });
    }

private:
    // The drive letter the maintenance members look at: the drive path's first character.
    char Letter() const { return drive_.DrivePath()[0]; }

    // Built from kit() in the constructor, so it relies on the DualObject base being initialized
    // first.
    disk::Drive drive_;
};

}  // namespace

// The class lives in an unnamed namespace, so other source files reach it through this function.
HRESULT CreateDiskObject(IUnknown* outer, REFIID riid, void** ppv) { return DiskObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
