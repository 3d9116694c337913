// The sound class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"

namespace fnd::com {
namespace {

class SoundObject final : public DualObject<SoundObject, Isound, &IID_Isound> {
public:
    explicit SoundObject(IUnknown* outer) : DualObject(outer) {}

    // Members not built yet answer E_NOTIMPL.
    STDMETHODIMP get_NWaveDevices(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_NMidiDevices(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_NMixerDevices(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_NMCIDevices(short *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MCIDevice(short, BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MasterVolume(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_isSoundMuted(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP get_isVolumeOnTaskBar(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP PlaySoundSync(BSTR, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP PlaySoundMCI(BSTR, short, LONG *) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CreateSoundObject(IUnknown* outer, REFIID riid, void** ppv) { return SoundObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
