// winmm's device counts, MCI strings, mixer and sound playback. The seam's mixer structures
// have the Windows layouts, so they are handed to winmm as they are.
#include <windows.h>
#include <mmsystem.h>

#include <cstddef>

#include "platform/win32/win32_multimedia.h"

namespace fnd::platform {

namespace {

// Forwards sound, MCI and mixer calls to winmm and returns its result codes, with sndPlaySoundA
// reduced to a bool. Mixer structures are not copied: their pointers are reinterpreted, so winmm
// reads and writes the caller's memory directly. The compile-time checks here are what permit
// those casts, and a layout change must fail them and not reach winmm. A mixer handle comes from
// mixerOpen, is used by the query calls and ends with mixerClose.
static_assert(sizeof(MixerLine) == sizeof(MIXERLINEA), "MIXERLINEA layout");
// Size alone would miss two swapped fields of equal width, so offsets at several points of the
// structure are compared too.
static_assert(offsetof(MixerLine, dwLineID) == offsetof(MIXERLINEA, dwLineID), "MIXERLINEA layout");
static_assert(offsetof(MixerLine, cChannels) == offsetof(MIXERLINEA, cChannels), "MIXERLINEA layout");
static_assert(offsetof(MixerLine, cControls) == offsetof(MIXERLINEA, cControls), "MIXERLINEA layout");
static_assert(offsetof(MixerLine, szName) == offsetof(MIXERLINEA, szName), "MIXERLINEA layout");
static_assert(offsetof(MixerLine, Target) == offsetof(MIXERLINEA, Target), "MIXERLINEA layout");
static_assert(sizeof(MixerControl) == sizeof(MIXERCONTROLA), "MIXERCONTROLA layout");
static_assert(offsetof(MixerControl, dwControlType) == offsetof(MIXERCONTROLA, dwControlType), "MIXERCONTROLA layout");
static_assert(offsetof(MixerControl, Bounds) == offsetof(MIXERCONTROLA, Bounds), "MIXERCONTROLA layout");
static_assert(offsetof(MixerControl, Metrics) == offsetof(MIXERCONTROLA, Metrics), "MIXERCONTROLA layout");
static_assert(sizeof(MixerLineControls) == sizeof(MIXERLINECONTROLSA), "MIXERLINECONTROLSA layout");
// winmm follows this pointer to the caller's control array, so a shifted offset would make it
// write to a wrong address.
static_assert(offsetof(MixerLineControls, pamxctrl) == offsetof(MIXERLINECONTROLSA, pamxctrl),
              "MIXERLINECONTROLSA layout");
static_assert(sizeof(MixerControlDetails) == sizeof(MIXERCONTROLDETAILS), "MIXERCONTROLDETAILS layout");
static_assert(offsetof(MixerControlDetails, paDetails) == offsetof(MIXERCONTROLDETAILS, paDetails),
              "MIXERCONTROLDETAILS layout");

// The query functions accept several kinds of mixer object under this one type; their flags say
// whether the value is an open handle or a device number.
HMIXEROBJ Object(Handle mixer) { return reinterpret_cast<HMIXEROBJ>(mixer); }

class Win32MultimediaArea final : public Multimedia {
public:
    std::uint32_t waveOutGetNumDevs() override { return ::waveOutGetNumDevs(); }
    std::uint32_t midiOutGetNumDevs() override { return ::midiOutGetNumDevs(); }
    std::uint32_t mixerGetNumDevs() override { return ::mixerGetNumDevs(); }

    std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t size,
                                 Handle callback) override {
        // The callback is a window, notified when the command string contains "notify".
        return ::mciSendStringA(command, returnBuffer, size, reinterpret_cast<HWND>(callback));
    }

    std::uint32_t mixerOpen(Handle* mixer, std::uint32_t device, std::uintptr_t callback, std::uintptr_t instance,
                            std::uint32_t flags) override {
        // Starts null, so a failed open that writes nothing hands back 0.
        HMIXER handle = nullptr;
        const MMRESULT result = ::mixerOpen(&handle, device, callback, instance, flags);
        *mixer = reinterpret_cast<Handle>(handle);
        return result;
    }
    std::uint32_t mixerGetLineInfoA(Handle mixer, MixerLine* line, std::uint32_t flags) override {
        // The structure goes through untouched, so the caller must set cbStruct, and whichever
        // fields the flags select by, before the call.
        return ::mixerGetLineInfoA(Object(mixer), reinterpret_cast<MIXERLINEA*>(line), flags);
    }
    std::uint32_t mixerGetLineControlsA(Handle mixer, MixerLineControls* controls, std::uint32_t flags) override {
        // The caller also owns the array behind pamxctrl and must size it for the cControls
        // entries it announces.
        return ::mixerGetLineControlsA(Object(mixer), reinterpret_cast<MIXERLINECONTROLSA*>(controls), flags);
    }
    std::uint32_t mixerGetControlDetailsA(Handle mixer, MixerControlDetails* details, std::uint32_t flags) override {
        return ::mixerGetControlDetailsA(Object(mixer), reinterpret_cast<MIXERCONTROLDETAILS*>(details), flags);
    }
    // Closing takes the open handle itself, not the general object type, so Object is not used.
    std::uint32_t mixerClose(Handle mixer) override { return ::mixerClose(reinterpret_cast<HMIXER>(mixer)); }

    bool sndPlaySoundA(const char* name, std::uint32_t flags) override {
        return ::sndPlaySoundA(name, flags) != FALSE;
    }
};

}  // namespace

Multimedia& Win32Multimedia() {
    static Win32MultimediaArea area;
    return area;
}

}  // namespace fnd::platform
