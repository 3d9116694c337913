/*
 * Plays the sound system from tables that a test fills in: MCI answers by command text, and mixers
 * made of destination lines and controls. mixerOpen gives out a handle that the other mixer calls
 * turn back into an index into `mixers`, so mixers must not be removed or reordered while one is
 * open. A caller goes from open to line info, to the line's controls, to a control's details, then
 * to close. Commands, sounds and detail requests are recorded whether or not they succeed.
 */
#include "sim/fake_multimedia.h"

#include <algorithm>
#include <cstring>

namespace fnd::fake {

using namespace platform;

// The reference points into the `mixers` vector, so adding another mixer can invalidate it; finish
// changing one mixer before adding the next.
FakeMultimedia::Mixer& FakeMultimedia::AddMixer(std::vector<Control> controls, std::uint32_t channels) {
    Mixer mixer;
    Line line;
    line.channels = channels;
    line.controls = std::move(controls);
    mixer.destinations.push_back(line);
    mixers.push_back(mixer);
    return mixers.back();
}

void FakeMultimedia::SetMciDevices(const std::vector<std::string>& names) {
    // Names are numbered from 1: for two devices the quantity is "2", names 1 and 2 answer, and
    // name 0 is out of range.
    mciAnswers["sysinfo all quantity"] = {kMciNoError, std::to_string(names.size())};
    for (std::size_t i = 0; i < names.size(); ++i)
        mciAnswers["sysinfo all name " + std::to_string(i + 1)] = {kMciNoError, names[i]};
    mciAnswers["sysinfo all name 0"] = {kMcierrOutOfRange, ""};
}

std::vector<std::string> FakeMultimedia::MciCommands() const {
    std::vector<std::string> commands;
    for (const Sent& sent : mciSent) commands.push_back(sent.command);
    return commands;
}

std::uint32_t FakeMultimedia::mciSendStringA(const char* command, char* returnBuffer, std::uint32_t size,
                                             Handle) {
    const std::string text = command ? command : "";
    // Recorded before the answer is looked up, so unknown commands show up in the list too.
    mciSent.push_back({text, size, returnBuffer != nullptr, timing_.NowNs()});
    // Emptied first, so that a failing command leaves an empty string and not the caller's old
    // text.
    if (returnBuffer && size > 0) returnBuffer[0] = '\0';
    const auto found = mciAnswers.find(text);
    if (found == mciAnswers.end()) return text == "close all" ? kMciNoError : kMcierrUnrecognizedCommand;
    if (found->second.error == kMciNoError && returnBuffer && size > 0) {
        // One byte is kept for the terminator: "cdaudio" in a buffer of 4 comes back as "cda".
        const std::size_t length = std::min<std::size_t>(found->second.text.size(), size - 1);
        std::memcpy(returnBuffer, found->second.text.data(), length);
        returnBuffer[length] = '\0';
    }
    return found->second.error;
}

// Gives null for a handle that was never opened or is already closed; the mixer calls report that
// as an invalid handle.
FakeMultimedia::Mixer* FakeMultimedia::Opened(Handle mixer) {
    const auto found = open_.find(mixer);
    return found == open_.end() ? nullptr : &mixers[found->second];
}

std::uint32_t FakeMultimedia::mixerOpen(Handle* mixer, std::uint32_t device, std::uintptr_t, std::uintptr_t,
                                        std::uint32_t flags) {
    *mixer = 0;
    if (flags != kMixerObjectfMixer) return kMmsyserrInvalFlag;
    if (device >= mixers.size()) return kMmsyserrBadDeviceId;
    // A scripted open failure leaves the caller's handle at 0 and adds nothing to open_, so there
    // is nothing to close.
    if (mixers[device].openResult != kMmsyserrNoError) return mixers[device].openResult;
    *mixer = next_++;
    open_[*mixer] = device;
    return kMmsyserrNoError;
}

std::uint32_t FakeMultimedia::mixerGetLineInfoA(Handle mixer, MixerLine* line, std::uint32_t flags) {
    Mixer* m = Opened(mixer);
    if (!m) return kMmsyserrInvalHandle;
    if (!line || line->cbStruct != kMixerLineSize) return kMmsyserrInvalParam;
    if (flags != kMixerGetLineInfofDestination) return kMmsyserrInvalFlag;
    // dwDestination is an index into the destinations, whereas the line id written below is the
    // key that mixerGetLineControlsA searches by.
    if (line->dwDestination >= m->destinations.size()) return kMixerrInvalLine;
    const Line& found = m->destinations[line->dwDestination];
    line->dwLineID = found.lineId;
    line->cChannels = found.channels;
    line->cControls = static_cast<std::uint32_t>(found.controls.size());
    std::strcpy(line->szName, "Master Volume");
    return kMmsyserrNoError;
}

std::uint32_t FakeMultimedia::mixerGetLineControlsA(Handle mixer, MixerLineControls* controls, std::uint32_t flags) {
    Mixer* m = Opened(mixer);
    if (!m) return kMmsyserrInvalHandle;
    if (!controls || controls->cbStruct != kMixerLineControlsSize || controls->cbmxctrl < kMixerControlSize ||
        !controls->pamxctrl)
        return kMmsyserrInvalParam;
    if (flags != kMixerGetLineControlsfAll) return kMmsyserrInvalFlag;
    if (m->controlsResult != kMmsyserrNoError) return m->controlsResult;
    const auto line = std::find_if(m->destinations.begin(), m->destinations.end(),
                                   [&](const Line& l) { return l.lineId == controls->dwLineID; });
    if (line == m->destinations.end()) return kMixerrInvalLine;
    // The count must match exactly, so the caller first has to read cControls through
    // mixerGetLineInfoA. With 3 controls on the line, asking for 2 or 4 is refused.
    if (controls->cControls != line->controls.size()) return kMmsyserrInvalParam;
    for (std::size_t i = 0; i < line->controls.size(); ++i) {
        MixerControl& out = controls->pamxctrl[i];
        // Resets the whole entry, so fields not set below hold their defaults and nothing of the
        // caller's earlier content.
        out = MixerControl();
        out.cbStruct = kMixerControlSize;
        out.dwControlID = line->controls[i].id;
        out.dwControlType = line->controls[i].type;
    }
    return kMmsyserrNoError;
}

std::uint32_t FakeMultimedia::mixerGetControlDetailsA(Handle mixer, MixerControlDetails* details,
                                                      std::uint32_t flags) {
    Mixer* m = Opened(mixer);
    if (!m) return kMmsyserrInvalHandle;
    if (!details || details->cbStruct != kMixerControlDetailsSize || !details->paDetails ||
        details->cbDetails != sizeof(std::uint32_t) || details->cChannels == 0)
        return kMmsyserrInvalParam;
    if (flags != kMixerGetControlDetailsfValue) return kMmsyserrInvalFlag;
    // Noted after the argument checks but before the scripted result, so a request made to fail
    // through detailsResult is still listed.
    detailIds.push_back(details->dwControlID);
    if (m->detailsResult != kMmsyserrNoError) return m->detailsResult;
    for (const Line& line : m->destinations) {
        for (const Control& control : line.controls) {
            if (control.id != details->dwControlID) continue;
            // Fewer channels than the line has are accepted, more are not: a line of 2 answers 1
            // or 2 values and refuses 3.
            if (details->cChannels > line.channels) return kMmsyserrInvalParam;
            auto* values = static_cast<std::uint32_t*>(details->paDetails);
            for (std::uint32_t c = 0; c < details->cChannels; ++c) values[c] = control.value;
            return kMmsyserrNoError;
        }
    }
    return kMixerrInvalControl;
}

std::uint32_t FakeMultimedia::mixerClose(Handle mixer) {
    // erase returns the number of entries removed, so closing the same handle twice fails the
    // second time.
    return open_.erase(mixer) ? kMmsyserrNoError : kMmsyserrInvalHandle;
}

bool FakeMultimedia::sndPlaySoundA(const char* name, std::uint32_t flags) {
    played.push_back({name ? std::optional<std::string>(name) : std::nullopt, flags});
    return !name || playableSounds.count(name) != 0;
}

}  // namespace fnd::fake
