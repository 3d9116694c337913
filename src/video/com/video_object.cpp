// The video class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"
#include "video/display.h"

namespace fnd::com {
namespace {

class VideoObject final : public DualObject<VideoObject, Ivideo, &IID_Ivideo> {
public:
    explicit VideoObject(IUnknown* outer) : DualObject(outer) {}

    // Never a null string: an empty description is an empty BSTR.
    STDMETHODIMP get_VideoDesc(BSTR* pVal) override {
        return Gathered(pVal, [this] {
            BSTR text = AnsiToBstr(video::VideoDescription(kit()));
            return text ? text : SysAllocString(L"");
        });
    }
    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP get_VidSpeed(float *) override { return E_NOTIMPL; }
    STDMETHODIMP get_VidHoriz(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(video::ScreenWidth(machine(), caps_)); });
    }
    STDMETHODIMP get_VidVert(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(video::ScreenHeight(machine(), caps_)); });
    }
    STDMETHODIMP get_VidBpp(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(video::ScreenDepth(machine(), caps_)); });
    }

private:
    video::DisplayCaps caps_;
};

}  // namespace

HRESULT CreateVideoObject(IUnknown* outer, REFIID riid, void** ppv) { return VideoObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
