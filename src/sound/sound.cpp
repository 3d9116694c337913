#include "sound/sound.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/multimedia.h"
#include "platform/storage.h"
#include "platform/timing.h"

namespace fnd::sound {

namespace {

constexpr const char* kSysTrayKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\SysTray";
constexpr const char* kSysTrayValue = "Services";
constexpr std::uint32_t kVolumeIconBit = 2;

constexpr char kPlayVerb[] = "play ";
// The characters a path may take in a play command.
constexpr std::size_t kPlayPathRoom = kMciTextSize - (sizeof kPlayVerb - 1);
constexpr const char* kCloseAll = "close all";

// Sends `command` with a return buffer of kMciTextSize characters: the text MCI returned, or
// false when the command failed.
bool MciQuery(platform::Machine& machine, const char* command, std::string* text) {
    char buffer[kMciTextSize + 1] = {};
    if (machine.multimedia->mciSendStringA(command, buffer, kMciTextSize, 0) != platform::kMciNoError) return false;
    buffer[kMciTextSize] = '\0';
    *text = buffer;
    return true;
}

// The value of the last control of `type` on destination line 0 of mixer 0. The detail buffer
// holds one 32-bit value per channel of the line when `perChannel`, else one.
long ReadLineControl(platform::Machine& machine, std::uint32_t type, bool perChannel) {
    platform::Multimedia& mm = *machine.multimedia;
    platform::Handle mixer = 0;
    if (mm.mixerOpen(&mixer, 0, 0, 0, platform::kMixerObjectfMixer) != platform::kMmsyserrNoError) return kNoMixerValue;
    long value = kNoMixerValue;

    platform::MixerLine line;
    line.cbStruct = platform::kMixerLineSize;
    if (mm.mixerGetLineInfoA(mixer, &line, platform::kMixerGetLineInfofDestination) == platform::kMmsyserrNoError &&
        line.cControls > 0) {
        std::vector<platform::MixerControl> controls(line.cControls);
        platform::MixerLineControls request;
        request.cbStruct = platform::kMixerLineControlsSize;
        request.dwLineID = line.dwLineID;
        request.cControls = line.cControls;
        request.cbmxctrl = platform::kMixerControlSize;
        request.pamxctrl = controls.data();
        bool found = false;
        std::uint32_t chosen = 0;
        if (mm.mixerGetLineControlsA(mixer, &request, platform::kMixerGetLineControlsfAll) ==
            platform::kMmsyserrNoError) {
            for (const platform::MixerControl& control : controls) {
                if (control.dwControlType != type) continue;
                chosen = control.dwControlID;
                found = true;
            }
        }
        if (found) {
            // The control is read as uniform: one channel, whatever the line has.
            std::vector<std::uint32_t> details(perChannel ? std::max<std::uint32_t>(line.cChannels, 1) : 1, 0);
            platform::MixerControlDetails request;
            request.cbStruct = platform::kMixerControlDetailsSize;
            request.dwControlID = chosen;
            request.cChannels = 1;
            request.cMultipleItems = 0;
            request.cbDetails = sizeof(std::uint32_t);
            request.paDetails = details.data();
            if (mm.mixerGetControlDetailsA(mixer, &request, platform::kMixerGetControlDetailsfValue) ==
                platform::kMmsyserrNoError)
                value = static_cast<long>(static_cast<std::int32_t>(details[0]));
        }
    }
    mm.mixerClose(mixer);
    return value;
}

// The short form of an existing path; empty when there is none.
std::string ShortForm(platform::Machine& machine, const std::string& path) {
    char buffer[1024] = {};
    const std::uint32_t length = machine.storage->GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return "";
    return std::string(buffer, length);
}

}  // namespace

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool HasBlank(const std::string& text) { return std::any_of(text.begin(), text.end(), IsBlank); }

std::uint32_t WaveDevices(platform::Machine& machine) { return machine.multimedia->waveOutGetNumDevs(); }
std::uint32_t MidiDevices(platform::Machine& machine) { return machine.multimedia->midiOutGetNumDevs(); }
std::uint32_t MixerDevices(platform::Machine& machine) { return machine.multimedia->mixerGetNumDevs(); }

int MciDeviceCount(platform::Machine& machine) {
    std::string text;
    if (!MciQuery(machine, "sysinfo all quantity", &text)) return 0;
    return std::atoi(text.c_str());
}

std::string MciDeviceName(platform::Machine& machine, int i) {
    char command[64];
    std::snprintf(command, sizeof command, "sysinfo all name %d", i);
    std::string text;
    if (!MciQuery(machine, command, &text)) return "";
    return text;
}

long MasterVolume(platform::Machine& machine) {
    return ReadLineControl(machine, platform::kMixerControlTypeVolume, true);
}

long SoundMuted(platform::Machine& machine) { return ReadLineControl(machine, platform::kMixerControlTypeMute, false); }

long VolumeOnTaskBar(ProbeKit& kit) {
    std::uint32_t services = 0;
    kit.ReadRegPathLength(kSysTrayKey, kSysTrayValue, &services, sizeof services);
    return static_cast<long>((services >> kVolumeIconBit) & 1u);
}

long PlaySync(platform::Machine& machine, const char* name) {
    return machine.multimedia->sndPlaySoundA(name, platform::kSndSync) ? 1 : 0;
}

bool WantsShortForm(const std::string& path) {
    return path.find('"') == std::string::npos && (HasBlank(path) || path.size() > kPlayPathRoom);
}

PlayCommand ComposePlayCommand(const std::string& path, const std::string* shortForm) {
    PlayCommand command;
    // MCI reads a double quote as the start or end of a quoted word: such a name cannot be
    // handed over as one file name.
    if (path.find('"') != std::string::npos) {
        command.refusal = platform::kMcierrInvalidFile;
        return command;
    }
    std::string name = path.substr(0, path.find('\0'));
    // A blank would end the file name and make the rest further words of the command; the short
    // form has none, and is also the way a long path may still fit.
    const std::string shorter = shortForm ? shortForm->substr(0, shortForm->find('\0')) : std::string();
    if (!shorter.empty() && shorter.find('"') == std::string::npos && WantsShortForm(name)) name = shorter;
    if (HasBlank(name)) name = "\"" + name + "\"";
    if (name.size() > kPlayPathRoom) {
        command.refusal = platform::kMcierrParamOverflow;
        return command;
    }
    command.text = kPlayVerb + name;
    return command;
}

PlayCommand BuildPlayCommand(platform::Machine& machine, const char* path) {
    const std::string name = path ? path : "";
    if (!WantsShortForm(name)) return ComposePlayCommand(name, nullptr);
    const std::string shortForm = ShortForm(machine, name);
    return ComposePlayCommand(name, &shortForm);
}

long PlayMci(platform::Machine& machine, const char* path, int seconds) {
    platform::Multimedia& mm = *machine.multimedia;
    mm.mciSendStringA(kCloseAll, nullptr, 0, 0);
    const PlayCommand command = BuildPlayCommand(machine, path);
    std::uint32_t result = command.refusal;
    if (result == platform::kMciNoError) {
        // No "wait": the sound plays on in the background while the caller sleeps.
        result = mm.mciSendStringA(command.text.c_str(), nullptr, 0, 0);
        if (result == platform::kMciNoError && seconds >= 1)
            machine.timing->Sleep(static_cast<std::uint32_t>(seconds) * 1000u);
    }
    mm.mciSendStringA(kCloseAll, nullptr, 0, 0);
    return static_cast<long>(result);
}

}  // namespace fnd::sound
