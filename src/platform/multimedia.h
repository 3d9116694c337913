// Windows multimedia (winmm): device counts, MCI command strings, the audio mixer and sound
// playback. Results are the API's own: MMRESULT for the mixer calls (0 = MMSYSERR_NOERROR),
// MCIERROR for mciSendStringA (0 = success).
//
// The mixer structures below have the layouts of MIXERLINEA, MIXERLINECONTROLSA, MIXERCONTROLA
// and MIXERCONTROLDETAILS in a process of the build's pointer size, and the sizes put into
// their cbStruct fields are that process's Windows ones.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

// MMRESULT values.
constexpr std::uint32_t kMmsyserrNoError = 0;
constexpr std::uint32_t kMmsyserrError = 1;
constexpr std::uint32_t kMmsyserrBadDeviceId = 2;
constexpr std::uint32_t kMmsyserrInvalHandle = 5;
constexpr std::uint32_t kMmsyserrInvalFlag = 10;
constexpr std::uint32_t kMmsyserrInvalParam = 11;
constexpr std::uint32_t kMixerrInvalLine = 1024;
constexpr std::uint32_t kMixerrInvalControl = 1025;

// MCIERROR values.
constexpr std::uint32_t kMciNoError = 0;
constexpr std::uint32_t kMcierrUnrecognizedCommand = 261;
constexpr std::uint32_t kMcierrParamOverflow = 268;
constexpr std::uint32_t kMcierrFileNotFound = 275;
constexpr std::uint32_t kMcierrExtensionNotFound = 281;
constexpr std::uint32_t kMcierrOutOfRange = 282;
constexpr std::uint32_t kMcierrInvalidFile = 296;

// mixerOpen, mixerGetLineInfoA, mixerGetLineControlsA and mixerGetControlDetailsA flags.
constexpr std::uint32_t kMixerObjectfMixer = 0x00000000u;
constexpr std::uint32_t kMixerGetLineInfofDestination = 0x00000000u;
constexpr std::uint32_t kMixerGetLineControlsfAll = 0x00000000u;
constexpr std::uint32_t kMixerGetControlDetailsfValue = 0x00000000u;

// Mixer control types.
constexpr std::uint32_t kMixerControlTypeVolume = 0x50030001u;
constexpr std::uint32_t kMixerControlTypeMute = 0x20010002u;

// sndPlaySoundA flags.
constexpr std::uint32_t kSndSync = 0x0000;
constexpr std::uint32_t kSndAsync = 0x0001;

// cbStruct values of the Windows structures (32-bit, 64-bit process).
constexpr std::uint32_t kMixerLineSize = kProcess64 ? 172 : 168;
constexpr std::uint32_t kMixerLineControlsSize = kProcess64 ? 28 : 24;
constexpr std::uint32_t kMixerControlSize = 148;
constexpr std::uint32_t kMixerControlDetailsSize = kProcess64 ? 32 : 24;

// winmm's structures are byte-packed, as its header declares them: in a 32-bit process that is
// their natural layout, in a 64-bit one the pointer-sized fields follow the 32-bit ones with no
// padding.
#pragma pack(push, 1)

// MIXERLINEA.
struct MixerLine {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwDestination = 0;
    std::uint32_t dwSource = 0;
    std::uint32_t dwLineID = 0;
    std::uint32_t fdwLine = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwComponentType = 0;
    std::uint32_t cChannels = 0;
    std::uint32_t cConnections = 0;
    std::uint32_t cControls = 0;
    char szShortName[16] = {};
    char szName[64] = {};
    struct {
        std::uint32_t dwType = 0;
        std::uint32_t dwDeviceID = 0;
        std::uint16_t wMid = 0;
        std::uint16_t wPid = 0;
        std::uint32_t vDriverVersion = 0;
        char szPname[32] = {};
    } Target;
};

// MIXERCONTROLA.
struct MixerControl {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwControlID = 0;
    std::uint32_t dwControlType = 0;
    std::uint32_t fdwControl = 0;
    std::uint32_t cMultipleItems = 0;
    char szShortName[16] = {};
    char szName[64] = {};
    std::int32_t Bounds[6] = {};   // lMinimum, lMaximum, ...
    std::uint32_t Metrics[6] = {};  // cSteps, ...
};

// MIXERLINECONTROLSA. dwControlID shares its place with dwControlType.
struct MixerLineControls {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwLineID = 0;
    std::uint32_t dwControlID = 0;
    std::uint32_t cControls = 0;
    std::uint32_t cbmxctrl = 0;
    MixerControl* pamxctrl = nullptr;
};

// MIXERCONTROLDETAILS. cMultipleItems shares its place with hwndOwner (a handle, so the place
// is pointer-sized).
struct MixerControlDetails {
    std::uint32_t cbStruct = 0;
    std::uint32_t dwControlID = 0;
    std::uint32_t cChannels = 0;
    union {
        std::uint32_t cMultipleItems = 0;
        std::uintptr_t hwndOwner;
    };
    std::uint32_t cbDetails = 0;
    void* paDetails = nullptr;
};

#pragma pack(pop)

static_assert(sizeof(MixerControl) == kMixerControlSize, "MIXERCONTROLA is 148 bytes");
// In the Windows builds the structures are the process's own (the host simulates a 32-bit
// process with its own pointer size).
#if defined(_WIN32)
static_assert(sizeof(MixerLine) == kMixerLineSize, "MIXERLINEA layout");
static_assert(sizeof(MixerLineControls) == kMixerLineControlsSize, "MIXERLINECONTROLSA layout");
static_assert(sizeof(MixerControlDetails) == kMixerControlDetailsSize, "MIXERCONTROLDETAILS layout");
#endif

class Multimedia {
public:
    virtual ~Multimedia() = default;

    virtual std::uint32_t waveOutGetNumDevs() = 0;
    virtual std::uint32_t midiOutGetNumDevs() = 0;
    virtual std::uint32_t mixerGetNumDevs() = 0;

    // mciSendStringA(command, returnBuffer, size, callback window): the MCI error code. The
    // return buffer may be null (size 0).
    virtual std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t size,
                                         Handle callback) = 0;

    // mixerOpen(&mixer, device, callback, instance, flags).
    virtual std::uint32_t mixerOpen(Handle* mixer, std::uint32_t device, std::uintptr_t callback,
                                    std::uintptr_t instance, std::uint32_t flags) = 0;
    // mixerGetLineInfoA(mixer, line, flags).
    virtual std::uint32_t mixerGetLineInfoA(Handle mixer, MixerLine* line, std::uint32_t flags) = 0;
    // mixerGetLineControlsA(mixer, controls, flags): fills controls->pamxctrl.
    virtual std::uint32_t mixerGetLineControlsA(Handle mixer, MixerLineControls* controls, std::uint32_t flags) = 0;
    // mixerGetControlDetailsA(mixer, details, flags): fills cChannels × cbDetails bytes of
    // details->paDetails.
    virtual std::uint32_t mixerGetControlDetailsA(Handle mixer, MixerControlDetails* details,
                                                  std::uint32_t flags) = 0;
    // mixerClose(mixer).
    virtual std::uint32_t mixerClose(Handle mixer) = 0;

    // sndPlaySoundA(name, flags): true when the sound played (or, asynchronously, started).
    // A null name stops a sound that is playing.
    virtual bool sndPlaySoundA(const char* name, std::uint32_t flags) = 0;
};

}  // namespace fnd::platform
