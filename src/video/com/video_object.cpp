// The video class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class VideoObject final : public DualObject<VideoObject, Ivideo, &IID_Ivideo> {
public:
    explicit VideoObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP get_VideoDesc(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_VidSpeed(float *) override { return E_NOTIMPL; }
    STDMETHODIMP get_VidHoriz(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_VidVert(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_VidBpp(short *) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateVideoObject(IUnknown* outer, REFIID riid, void** ppv) { return VideoObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
