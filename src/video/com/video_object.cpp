// The video class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"
#include "video/display.h"
#include "video/vid_speed.h"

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
    // S_OK also when the run measured no time: the value is then left as it was.
    STDMETHODIMP get_VidSpeed(float* pVal) override {
        if (!pVal) return E_POINTER;
        if (!Gate()) return E_FAIL;
        if (const std::optional<float> speed = video::MeasureVidSpeed(kit(), state_)) *pVal = *speed;
        return S_OK;
    }
    STDMETHODIMP get_VidHoriz(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(video::ScreenWidth(machine(), state_.caps)); });
    }
    STDMETHODIMP get_VidVert(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(video::ScreenHeight(machine(), state_.caps)); });
    }
    STDMETHODIMP get_VidBpp(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(video::ScreenDepth(machine(), state_.caps)); });
    }

private:
    video::VideoState state_;
};

}  // namespace

HRESULT CreateVideoObject(IUnknown* outer, REFIID riid, void** ppv) { return VideoObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
