// The video class natively: the members of src/video/com/video_object.cpp over the same core.
#include "native_members_common.h"
#include "video/display.h"
#include "video/vid_speed.h"

namespace fndreplay::detail {
namespace {

class Video final : public ClassObject {
public:
    explicit Video(fnd::platform::Machine& on) : ClassObject(on) {
        // Never a null string: an empty description is an empty BSTR.
        Get("VideoDesc", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(fnd::video::VideoDescription(kit())); }); });
        // S_OK also when the run measured no time: the value is then left as it was.
        Get("VidSpeed", Vt::Float, [this](Out& o) {
            if (!Gate()) return kEFail;
            if (const std::optional<float> speed = fnd::video::MeasureVidSpeed(kit(), state_)) o.r4 = *speed;
            return kSOk;
        });
        Get("VidHoriz", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] { return static_cast<short>(fnd::video::ScreenWidth(machine(), state_.caps)); });
        });
        Get("VidVert", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] { return static_cast<short>(fnd::video::ScreenHeight(machine(), state_.caps)); });
        });
        Get("VidBpp", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] { return static_cast<short>(fnd::video::ScreenDepth(machine(), state_.caps)); });
        });
    }

private:
    fnd::video::VideoState state_;
};

}  // namespace

std::unique_ptr<ClassObject> MakeVideo(fnd::platform::Machine& machine) { return std::make_unique<Video>(machine); }

}  // namespace fndreplay::detail
