// The disk class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class DiskObject final : public DualObject<DiskObject, Idisk, &IID_Idisk> {
public:
    explicit DiskObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP get_CachedSpeed(float *) override { return E_NOTIMPL; }
    STDMETHODIMP get_UncachedSpeed(float *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Used(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Free(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_DrivePath(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_DrivePath(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Size(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_PartType(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_cluster_size(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_DriveType(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP CalcFreeSpace() override { return E_NOTIMPL; }
    STDMETHODIMP get_VolName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_VolSer(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_LastScan(DATE *) override { return E_NOTIMPL; }
    STDMETHODIMP get_LastOpt(DATE *) override { return E_NOTIMPL; }
    STDMETHODIMP get_RecycleCurrent(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_RecycleMaxPct(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ieCacheCurrent(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ieCacheMax(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_nsCacheCurrent(LONG* pVal) override {
        return Ungated(pVal, [] { return 0L; });
    }
    STDMETHODIMP get_nsCacheMax(LONG* pVal) override {
        return Ungated(pVal, [] { return 0L; });
    }
    STDMETHODIMP get_TempFileUsage(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_TypicalRole(BSTR* pVal) override {
        return Ungated(pVal, [] { return AnsiToBstr(""); });
    }
    STDMETHODIMP get_DiskInfo(short, short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_DiskDetail(short, short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_DiskDetailName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_DiskDetailValue(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_TempPath(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ieCachePath(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_nsCachePath(BSTR* pVal) override {
        return Ungated(pVal, [] { return AnsiToBstr(""); });
    }
};

}  // namespace

HRESULT CreateDiskObject(IUnknown* outer, REFIID riid, void** ppv) { return DiskObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
