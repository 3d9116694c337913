// The sound class: its automation members are thin wrappers over the core.
#include <string>

#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"
#include "sound/sound.h"

namespace fnd::com {
namespace {

// A script's path in the ANSI code page; a null BSTR stays no name at all.
struct PathArgument {
    // The flag is kept beside the text because a std::string cannot tell a null path from an empty
    // one.
    explicit PathArgument(BSTR path) : given(path != nullptr), text(BstrToAnsi(path)) {}
    // The pointer leads into text, so it is valid only while this object lives; the playback
    // members keep it as a named local until the core call returns. Null matters to PlaySync,
    // where it stops a playing sound, while PlayMci takes it as an empty path.
    const char* get() const { return given ? text.c_str() : nullptr; }
    bool given;
    std::string text;
};

class SoundObject final : public DualObject<SoundObject, Isound, &IID_Isound> {
public:
    explicit SoundObject(IUnknown* outer) : DualObject(outer) {}

    STDMETHODIMP get_NWaveDevices(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(sound::WaveDevices(machine())); });
    }
    STDMETHODIMP get_NMidiDevices(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(sound::MidiDevices(machine())); });
    }
    STDMETHODIMP get_NMixerDevices(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(sound::MixerDevices(machine())); });
    }
    STDMETHODIMP get_NMCIDevices(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(sound::MciDeviceCount(machine())); });
    }
    STDMETHODIMP get_MCIDevice(short i, BSTR* pVal) override {
        // The index goes on unchecked: the core counts from 1 and answers an empty name when MCI
        // refuses the query.
        return Gathered(pVal, [this, i] { return AnsiToBstr(sound::MciDeviceName(machine(), i)); });
    }
    STDMETHODIMP get_MasterVolume(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(sound::MasterVolume(machine())); });
    }
    STDMETHODIMP get_isSoundMuted(LONG* pVal) override {
        // Besides 0 and 1 this can be -1, when the mixer cannot tell.
        return Gathered(pVal, [this] { return static_cast<LONG>(sound::SoundMuted(machine())); });
    }
    STDMETHODIMP get_isVolumeOnTaskBar(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(sound::VolumeOnTaskBar(kit())); });
    }
    STDMETHODIMP PlaySoundSync(BSTR Path, LONG* pVal) override {
        return Gathered(pVal, [this, Path] {
            const PathArgument name(Path);
            return static_cast<LONG>(sound::PlaySync(machine(), name.get()));
        });
    }
    STDMETHODIMP PlaySoundMCI(BSTR Path, short seconds, LONG* pVal) override {
        return Gathered(pVal, [this, Path, seconds] {
            const PathArgument name(Path);
            // The result is an MCI error code, so 0 means played, the reverse of PlaySoundSync.
            // With seconds below 1 the core does not wait and closes the sound at once.
            return static_cast<LONG>(sound::PlayMci(machine(), name.get(), seconds));
        });
    }
};

}  // namespace

HRESULT CreateSoundObject(IUnknown* outer, REFIID riid, void** ppv) { return SoundObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
