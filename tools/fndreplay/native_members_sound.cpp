// The sound class natively: the members of src/sound/com/sound_object.cpp over the same core.
// The sounds play on the simulated machine's multimedia area.
#include "native_members_common.h"
#include "sound/sound.h"

namespace fndreplay::detail {
namespace {

class Sound final : public ClassObject {
public:
    explicit Sound(fnd::platform::Machine& on) : ClassObject(on) {
        using namespace fnd::sound;
        Get("NWaveDevices", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(WaveDevices(machine())); }); });
        Get("NMidiDevices", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(MidiDevices(machine())); }); });
        Get("NMixerDevices", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(MixerDevices(machine())); }); });
        Get("NMCIDevices", Vt::Short,
            [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(MciDeviceCount(machine())); }); });
        Declare("MCIDevice", Invocation::Get, {Vt::Short}, Vt::Bstr, [this](const std::vector<In>& in, Out& o) {
            const auto i = static_cast<short>(in[0].number);
            return Gathered(o.text, [&] { return ToBstr(MciDeviceName(machine(), i)); });
        });
        Get("MasterVolume", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(MasterVolume(machine())); }); });
        Get("isSoundMuted", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(SoundMuted(machine())); }); });
        Get("isVolumeOnTaskBar", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(VolumeOnTaskBar(kit())); }); });
        Declare("PlaySoundSync", Invocation::Call, {Vt::Bstr}, Vt::Long, [this](const std::vector<In>& in, Out& o) {
            return Gathered(o.i4, [&] {
                const std::string name = ToAnsi(in[0].text);
                return static_cast<std::int32_t>(PlaySync(machine(), in[0].text ? name.c_str() : nullptr));
            });
        });
        Declare("PlaySoundMCI", Invocation::Call, {Vt::Bstr, Vt::Short}, Vt::Long, [this](const std::vector<In>& in, Out& o) {
            const auto seconds = static_cast<short>(in[1].number);
            return Gathered(o.i4, [&] {
                // A null path stays no name at all.
                const std::string name = ToAnsi(in[0].text);
                return static_cast<std::int32_t>(PlayMci(machine(), in[0].text ? name.c_str() : nullptr, seconds));
            });
        });
    }
};

}  // namespace

std::unique_ptr<ClassObject> MakeSound(fnd::platform::Machine& machine) { return std::make_unique<Sound>(machine); }

}  // namespace fndreplay::detail
