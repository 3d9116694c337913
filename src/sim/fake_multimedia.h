// A scripted multimedia system: device counts, MCI commands answered from a table (and
// recorded with the simulated time they were sent at), mixers with destination lines and
// their controls, and sound files that play or not. The mixer checks the structure sizes and
// identifiers it is handed as winmm does.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/fake_timing.h"
#include "platform/multimedia.h"

namespace fnd::fake {

class FakeMultimedia : public platform::Multimedia {
public:
    explicit FakeMultimedia(FakeTiming& timing) : timing_(timing) {}

    std::uint32_t waveOutDevices = 0;
    std::uint32_t midiOutDevices = 0;

    struct Control {
        std::uint32_t id = 0;
        std::uint32_t type = 0;
        std::uint32_t value = 0;  // what every channel of the control reads
    };
    struct Line {
        std::uint32_t lineId = 0xFFFF0000u;
        std::uint32_t channels = 2;
        std::vector<Control> controls;
    };
    struct Mixer {
        std::vector<Line> destinations;
        std::uint32_t openResult = platform::kMmsyserrNoError;
        std::uint32_t controlsResult = platform::kMmsyserrNoError;  // of mixerGetLineControlsA
        std::uint32_t detailsResult = platform::kMmsyserrNoError;   // of mixerGetControlDetailsA
    };
    std::vector<Mixer> mixers;  // mixerGetNumDevs counts them

    // A mixer 0 whose destination line 0 has `controls`.
    Mixer& AddMixer(std::vector<Control> controls, std::uint32_t channels = 2);

    // MCI answers by command text; a command not in the table answers
    // MCIERR_UNRECOGNIZED_COMMAND, except "close all", which answers 0.
    struct MciAnswer {
        std::uint32_t error = platform::kMciNoError;
        std::string text;
    };
    std::map<std::string, MciAnswer> mciAnswers;
    // The MCI devices "sysinfo all quantity" and "sysinfo all name <n>" answer about.
    void SetMciDevices(const std::vector<std::string>& names);

    // Names sndPlaySoundA plays; any other name fails. A null name (stop) always succeeds.
    std::set<std::string> playableSounds;

    // What was asked.
    struct Sent {
        std::string command;
        std::uint32_t size = 0;   // of the return buffer
        bool buffer = false;      // a return buffer was given
        std::uint64_t atNs = 0;   // simulated time
    };
    std::vector<Sent> mciSent;
    std::vector<std::string> MciCommands() const;
    struct Played {
        std::optional<std::string> name;
        std::uint32_t flags = 0;
    };
    std::vector<Played> played;
    std::vector<std::uint32_t> detailIds;  // control ids whose details were asked for
    int OpenMixers() const { return static_cast<int>(open_.size()); }

    std::uint32_t waveOutGetNumDevs() override { return waveOutDevices; }
    std::uint32_t midiOutGetNumDevs() override { return midiOutDevices; }
    std::uint32_t mixerGetNumDevs() override { return static_cast<std::uint32_t>(mixers.size()); }
    std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t size,
                                 platform::Handle callback) override;
    std::uint32_t mixerOpen(platform::Handle* mixer, std::uint32_t device, std::uintptr_t callback,
                            std::uintptr_t instance, std::uint32_t flags) override;
    std::uint32_t mixerGetLineInfoA(platform::Handle mixer, platform::MixerLine* line, std::uint32_t flags) override;
    std::uint32_t mixerGetLineControlsA(platform::Handle mixer, platform::MixerLineControls* controls,
                                        std::uint32_t flags) override;
    std::uint32_t mixerGetControlDetailsA(platform::Handle mixer, platform::MixerControlDetails* details,
                                          std::uint32_t flags) override;
    std::uint32_t mixerClose(platform::Handle mixer) override;
    bool sndPlaySoundA(const char* name, std::uint32_t flags) override;

private:
    Mixer* Opened(platform::Handle mixer);

    FakeTiming& timing_;
    std::map<platform::Handle, std::uint32_t> open_;  // handle -> device
    platform::Handle next_ = 0x7100;
};

}  // namespace fnd::fake
