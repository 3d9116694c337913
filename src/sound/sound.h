// The audio equipment through the multimedia system: device counts, the MCI devices, the
// first mixer's master volume and mute, the taskbar volume icon, and sound playback.
#pragma once

#include <cstdint>
#include <string>

#include "frame/probe_kit.h"
#include "platform/machine.h"

namespace fnd::sound {

// Return buffers of the MCI strings hold this many characters, and a command at most this many.
constexpr std::uint32_t kMciTextSize = 255;

// The number of wave-out, MIDI-out and mixer devices.
std::uint32_t WaveDevices(platform::Machine& machine);
std::uint32_t MidiDevices(platform::Machine& machine);
std::uint32_t MixerDevices(platform::Machine& machine);

// The number of MCI devices ("sysinfo all quantity"); 0 when MCI cannot say.
int MciDeviceCount(platform::Machine& machine);

// The name of MCI device `i` (counted from 1); empty when there is none.
std::string MciDeviceName(platform::Machine& machine, int i);

// What MasterVolume and isSoundMuted answer when the mixer cannot tell: no mixer, no
// destination line 0, no control of the type sought, or a failed read.
constexpr long kNoMixerValue = -1;

// The raw value of the last volume control on destination line 0 of mixer 0.
long MasterVolume(platform::Machine& machine);
// The value of the last mute control on the same line: 1 muted, 0 not.
long SoundMuted(platform::Machine& machine);

// 1 when the volume icon is shown on the taskbar (bit 2 of SysTray "Services"), else 0.
long VolumeOnTaskBar(ProbeKit& kit);

// Plays a sound file and returns when it has finished: 1 played, 0 failed. A null name stops
// a sound that is playing.
long PlaySync(platform::Machine& machine, const char* name);

// The MCI play command for `path`, the file reaching MCI as one file name: a path holding a
// blank goes as its short form or, where it has none, in double quotes; a path holding a
// double quote, or one whose command would not fit in kMciTextSize characters, is refused.
struct PlayCommand {
    std::string text;          // the command to send; empty when refused
    std::uint32_t refusal = 0; // the MCI error code of a refused path, 0 otherwise
};
PlayCommand BuildPlayCommand(platform::Machine& machine, const char* path);

// The steps of BuildPlayCommand. WantsShortForm: whether the short form of `path` is asked
// for (it holds a blank or is too long). ComposePlayCommand: the command, given that short
// form (null or empty when there is none).
bool WantsShortForm(const std::string& path);
PlayCommand ComposePlayCommand(const std::string& path, const std::string* shortForm);

// A character MCI's command parser takes as the end of a word (a space, a tab, a control
// character); HasBlank: whether `text` holds one.
bool IsBlank(char c);
bool HasBlank(const std::string& text);

// Closes every MCI device of the process, plays `path` in the background, lets it play for
// `seconds` seconds when it started, and closes every device again: the play command's MCI
// error code (0 = played).
long PlayMci(platform::Machine& machine, const char* path, int seconds);

}  // namespace fnd::sound
