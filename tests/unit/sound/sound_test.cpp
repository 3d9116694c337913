// The sound class over a scripted multimedia system: device counts, MCI names, the mixer walk
// for volume and mute, the taskbar icon flag, and both ways of playing a sound, with the play
// command a script's path turns into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "platform/multimedia.h"
#include "sound/sound.h"

namespace fnd::sound {
namespace {

using fake::FakeMultimedia;
using platform::kMixerControlTypeMute;
using platform::kMixerControlTypeVolume;

// Checks the sound functions by scripting a simulated machine, calling one function, and comparing
// both its answer and the log the simulation kept: MCI commands, control ids read, sounds played
// and sleeps. The rig owns the machine and exposes its multimedia part through mm(); the kit is
// bound to that machine, so the machine is declared first and is built before it. Tests that
// compare a whole log over a table of cases build a new rig for each row, because the logs only
// grow. Scripted answers must be in place before the call under test.
struct SoundRig {
    SoundRig() : kit(machine) {}
    fake::FakeMachine machine;
    ProbeKit kit;
    FakeMultimedia& mm() { return machine.fakeMultimedia; }
};

TEST(SoundCounts, DeviceCountsComeFromTheMultimediaSystem) {
    SoundRig rig;
    rig.mm().waveOutDevices = 2;
    rig.mm().midiOutDevices = 1;
    rig.mm().AddMixer({});
    rig.mm().AddMixer({});
    rig.mm().AddMixer({});
    EXPECT_EQ(WaveDevices(rig.machine), 2u);
    EXPECT_EQ(MidiDevices(rig.machine), 1u);
    EXPECT_EQ(MixerDevices(rig.machine), 3u);
}

// The error code is judged before the text: the failed command carries "9" and still counts as 0.
// Otherwise leading blanks are skipped and digits are read up to the first other character, so "12
// devices" gives 12 and "none" gives 0.
TEST(SoundCounts, MciQuantityIsTheNumberAtTheStartOfTheAnswer) {
    struct Case {
        const char* label;
        std::uint32_t error;
        const char* text;
        int expected;
    } cases[] = {
        {"a number", 0, "7", 7},
        {"a number and more text", 0, "12 devices", 12},
        {"leading blanks", 0, "  3", 3},
        {"no number", 0, "none", 0},
        {"empty answer", 0, "", 0},
        {"failed command", platform::kMcierrUnrecognizedCommand, "9", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundRig rig;
        rig.mm().mciAnswers["sysinfo all quantity"] = {c.error, c.text};
        EXPECT_EQ(MciDeviceCount(rig.machine), c.expected);
        // Stops the test here if nothing was sent, since the next lines index the first element of
        // the log.
        ASSERT_EQ(rig.mm().mciSent.size(), 1u);
        EXPECT_TRUE(rig.mm().mciSent[0].buffer);
        EXPECT_EQ(rig.mm().mciSent[0].size, kMciTextSize);
    }
}

TEST(SoundCounts, MciDeviceNamesCountFromOne) {
    SoundRig rig;
    rig.mm().SetMciDevices({"MPEGVideo", "cdaudio", "waveaudio"});
    struct Case {
        int index;
        // An index outside 1 to 3 gives an empty name, not an error. The command is still sent for
        // it, for example "sysinfo all name -1", so the multimedia system decides what is in
        // range.
        const char* expected;
    } cases[] = {{1, "MPEGVideo"}, {3, "waveaudio"}, {0, ""}, {4, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(MciDeviceName(rig.machine, c.index), c.expected);
        EXPECT_EQ(rig.mm().mciSent.back().command, "sysinfo all name " + std::to_string(c.index));
        EXPECT_EQ(rig.mm().mciSent.back().size, kMciTextSize);
    }
}

TEST(SoundCounts, AnMciAnswerFillingTheBufferStaysWithinIt) {
    SoundRig rig;
    rig.mm().mciAnswers["sysinfo all name 1"] = {0, std::string(400, 'x')};
    // The 400 characters are cut to one less than the buffer size, which leaves the last place for
    // the terminating NUL.
    EXPECT_EQ(MciDeviceName(rig.machine, 1), std::string(kMciTextSize - 1, 'x'));
}

// --- mixer ----------------------------------------------------------------------------------

TEST(SoundMixer, TheLastControlOfTheTypeSoughtOnLineZeroAnswers) {
    // A control is written as id, type and value: volumeB is id 12 and reads 52000. The ids differ
    // throughout, so the log of ids tells which control was read.
    const FakeMultimedia::Control volumeA{11, kMixerControlTypeVolume, 1000};
    const FakeMultimedia::Control volumeB{12, kMixerControlTypeVolume, 52000};
    const FakeMultimedia::Control muteOff{21, kMixerControlTypeMute, 0};
    const FakeMultimedia::Control muteOn{22, kMixerControlTypeMute, 1};
    const FakeMultimedia::Control other{31, 0x50030002u, 77};  // a bass control
    struct Case {
        const char* label;
        std::vector<FakeMultimedia::Control> controls;
        long volume, muted;
        std::vector<std::uint32_t> idsAsked;  // by the two reads together
    } cases[] = {
        {"two volume controls: the later one", {volumeA, volumeB}, 52000, -1, {12}},
        {"volume and mute", {volumeA, muteOn}, 1000, 1, {11, 22}},
        {"mute first, then volume", {muteOff, other, volumeB}, 52000, 0, {12, 21}},
        {"two mute controls: the later one", {muteOn, volumeA, muteOff}, 1000, 0, {11, 21}},
        {"no control of either type", {other}, -1, -1, {}},
        {"no controls at all", {}, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundRig rig;
        rig.mm().AddMixer(c.controls);
        // The volume is asked before the mute state, and this order fixes idsAsked: with the mute
        // control listed first the log is still {12, 21}. Two volume controls leave the single id
        // 12, so the walk ends before a value is read.
        EXPECT_EQ(MasterVolume(rig.machine), c.volume);
        EXPECT_EQ(SoundMuted(rig.machine), c.muted);
        EXPECT_EQ(rig.mm().detailIds, c.idsAsked);
        EXPECT_EQ(rig.mm().OpenMixers(), 0);
    }
}

// Minus one means "cannot tell" and must stay apart from 0, which is a real answer for a mute
// control that is off. Each row breaks a later step of the walk: find a mixer, open it, find the
// line, list the controls, read the value.
TEST(SoundMixer, AMixerThatCannotTellAnswersMinusOne) {
    struct Case {
        const char* label;
        bool mixer;
        std::uint32_t openResult, controlsResult, detailsResult;
        bool noDestination;
        bool detailAsked;
    } cases[] = {
        {"no mixer", false, 0, 0, 0, false, false},
        {"mixer does not open", true, platform::kMmsyserrError, 0, 0, false, false},
        {"no destination line", true, 0, 0, 0, true, false},
        {"controls cannot be listed", true, 0, platform::kMmsyserrError, 0, false, false},
        {"value cannot be read", true, 0, 0, platform::kMmsyserrError, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundRig rig;
        if (c.mixer) {
            auto& mixer = rig.mm().AddMixer({{5, kMixerControlTypeVolume, 300}, {6, kMixerControlTypeMute, 1}});
            mixer.openResult = c.openResult;
            mixer.controlsResult = c.controlsResult;
            mixer.detailsResult = c.detailsResult;
            if (c.noDestination) mixer.destinations.clear();
        }
        EXPECT_EQ(MasterVolume(rig.machine), -1);
        EXPECT_EQ(SoundMuted(rig.machine), -1);
        // Only the last row gets as far as reading a value, and that attempt is logged although it
        // fails. In the other rows a logged id would mean the walk went on after a failed step.
        EXPECT_EQ(rig.mm().detailIds.empty(), !c.detailAsked);
        // An id of 0 would show that a control was asked for without having been found, with the
        // id still at its starting value.
        for (std::uint32_t id : rig.mm().detailIds) EXPECT_NE(id, 0u) << "control id 0 asked for";
        // The mixer has to be closed on the failing paths too, not just after a value was read.
        EXPECT_EQ(rig.mm().OpenMixers(), 0);
    }
}

TEST(SoundMixer, AMonoLineIsReadToo) {
    SoundRig rig;
    rig.mm().AddMixer({{7, kMixerControlTypeVolume, 65535}}, 1);
    // 65535 is the top of the 16-bit range; passed through a signed 16-bit value it would come out
    // as -1, the answer for failure.
    EXPECT_EQ(MasterVolume(rig.machine), 65535);
}

// --- taskbar icon -----------------------------------------------------------------------------

TEST(SoundTaskBar, TheVolumeIconIsBitTwoOfTheSysTrayServices) {
    constexpr const char* kKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\SysTray";
    struct Case {
        const char* label;
        bool key, value;
        // The answer is the bit with value 4: 7 is 4+2+1 and gives 1, 3 is 2+1 and gives 0, and
        // 0xFFFFFFFB has every bit but that one.
        std::uint32_t services;
        long expected;
    } cases[] = {
        {"7", true, true, 7, 1}, {"3", true, true, 3, 0},       {"4 alone", true, true, 4, 1},
        {"all but bit 2", true, true, 0xFFFFFFFBu, 0},          {"no value", true, false, 0, 0},
        {"no key", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundRig rig;
        // Key and value are made separately, so that an existing key without the value is a case
        // of its own. Both kinds of absence answer 0 here, not the -1 of the mixer functions.
        if (c.key) rig.machine.fakeRegistry.CreateKey(kKey);
        if (c.value) rig.machine.fakeRegistry.SetDword(kKey, "Services", c.services);
        EXPECT_EQ(VolumeOnTaskBar(rig.kit), c.expected);
        EXPECT_EQ(rig.machine.fakeRegistry.OpenKeys(), 0);
    }
}

// --- playback ---------------------------------------------------------------------------------

TEST(SoundPlayback, PlaySyncPlaysSynchronouslyAndANullNameStops) {
    SoundRig rig;
    rig.mm().playableSounds.insert("C:\\ding.wav");
    EXPECT_EQ(PlaySync(rig.machine, "C:\\ding.wav"), 1);
    EXPECT_EQ(PlaySync(rig.machine, "C:\\missing.wav"), 0);
    EXPECT_EQ(PlaySync(rig.machine, nullptr), 1);
    ASSERT_EQ(rig.mm().played.size(), 3u);
    // The flags are compared as a whole, so any flag added to the synchronous one fails the test.
    for (const auto& p : rig.mm().played) EXPECT_EQ(p.flags, platform::kSndSync);
    EXPECT_EQ(rig.mm().played[1].name, std::string("C:\\missing.wav"));
    // The null has to arrive as no name at all; an empty string would be a name and would not
    // count as the request to stop.
    EXPECT_FALSE(rig.mm().played[2].name.has_value());
}

TEST(SoundPlayback, PlayMciClosesAllAroundThePlayAndSleepsOnlyAfterASuccess) {
    constexpr std::uint64_t kSecond = 1000000000u;
    struct Case {
        const char* label;
        bool plays;
        int seconds;
        // Sleeps are in milliseconds while the argument is in seconds: 3 becomes {3000}. Zero and
        // -5 must not reach the sleep, where a negative number turned unsigned would be a very
        // long wait.
        std::vector<std::uint32_t> sleeps;
    } cases[] = {
        {"one second", true, 1, {1000}},
        {"three seconds", true, 3, {3000}},
        {"zero seconds: no sleep", true, 0, {}},
        {"negative seconds: no sleep", true, -5, {}},
        {"the play fails: no sleep", false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundRig rig;
        rig.mm().mciAnswers["play C:\\ding.wav"] = {c.plays ? 0u : platform::kMcierrFileNotFound, ""};
        EXPECT_EQ(PlayMci(rig.machine, "C:\\ding.wav", c.seconds),
                  c.plays ? 0 : static_cast<long>(platform::kMcierrFileNotFound));
        // The closing "close all" is sent even when the play fails, so the failing row expects the
        // same three commands.
        EXPECT_EQ(rig.mm().MciCommands(), (std::vector<std::string>{"close all", "play C:\\ding.wav", "close all"}));
        // Unlike the sysinfo queries, these commands ask for no answer text and so pass no buffer.
        for (const auto& sent : rig.mm().mciSent) EXPECT_FALSE(sent.buffer);
        EXPECT_EQ(rig.machine.fakeTiming.sleeps, c.sleeps);
        // Time between the play and the last "close all" on the simulated clock. For three seconds
        // it is 3000 / 1000 * 1000000000 ns, which shows that the sleep lies between the two
        // commands; a close sent earlier would cut the sound off.
        const std::uint64_t played = rig.mm().mciSent[2].atNs - rig.mm().mciSent[1].atNs;
        EXPECT_EQ(played, c.sleeps.empty() ? 0 : c.sleeps[0] / 1000u * kSecond);
    }
}

// The command a path becomes. The simulated volume has "C:\My Sounds\ding dong.wav" with the
// short form "C:\MYSOUN~1\DINGDO~1.WAV", and "C:\Plain Dir\x.wav wait" with none.
TEST(SoundPlayback, APathReachesMciAsOneFileName) {
    // 3 + 120 + 1 + 120 makes 244 characters for the folder alone, so both files below it exceed
    // the 250 that fit after "play ".
    const std::string longDir = "C:\\" + std::string(120, 'd') + "\\" + std::string(120, 'e');
    const std::string longFile = longDir + "\\" + std::string(55, 'f') + ".wav";  // 300 characters
    const std::string longFileNoShort = longDir + "\\" + std::string(55, 'g') + ".wav";
    const std::string atLimit = "C:\\" + std::string(243, 'h') + ".wav";  // 250: "play " + it is 255
    const std::string overLimit = atLimit + "x";
    // A double quote is refused at once, as it could end a quoted name and let the rest be read as
    // MCI keywords. A blank or too long a path is replaced by its short form if there is one.
    // Failing that, a path with a blank is quoted and one that is too long is refused.
    struct Case {
        const char* label;
        const char* path;  // null: no path
        std::string text;  // the command sent; empty when refused
        std::uint32_t refusal;
    } cases[] = {
        {"a plain path", "C:\\ding.wav", "play C:\\ding.wav", 0},
        {"no path", nullptr, "play ", 0},
        {"an empty path", "", "play ", 0},
        {"a blank: the short form", "C:\\My Sounds\\ding dong.wav", "play C:\\MYSOUN~1\\DINGDO~1.WAV", 0},
        {"a keyword after a blank, no short form: quoted", "C:\\Plain Dir\\x.wav wait",
         "play \"C:\\Plain Dir\\x.wav wait\"", 0},
        {"a blank in a path that does not exist: quoted", "C:\\No Such\\a.wav", "play \"C:\\No Such\\a.wav\"", 0},
        {"a tab is a blank too", "C:\\no\tsuch.wav", "play \"C:\\no\tsuch.wav\"", 0},
        {"a double quote: refused", "C:\\a.wav\" notify", "", platform::kMcierrInvalidFile},
        {"a lone double quote: refused", "\"C:\\ding.wav", "", platform::kMcierrInvalidFile},
        {"300 characters with a short form", longFile.c_str(), "play C:\\DDDDDD~1\\EEEEEE~1\\FFFFFF~1.WAV", 0},
        {"300 characters without one: refused", longFileNoShort.c_str(), "", platform::kMcierrParamOverflow},
        {"a command of exactly 255 characters", atLimit.c_str(), "play " + atLimit, 0},
        {"one more: refused", overLimit.c_str(), "", platform::kMcierrParamOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SoundRig rig;
        auto& storage = rig.machine.fakeStorage;
        storage.AddFile("C:\\My Sounds\\ding dong.wav", 10);
        storage.shortNames["C:\\My Sounds\\ding dong.wav"] = "C:\\MYSOUN~1\\DINGDO~1.WAV";
        storage.AddFile("C:\\Plain Dir\\x.wav wait", 10);
        storage.AddFile(longFile, 10);
        storage.shortNames[longFile] = "C:\\DDDDDD~1\\EEEEEE~1\\FFFFFF~1.WAV";
        // This file exists but gets no short name, so its refusal comes from the length and not
        // from a missing file.
        storage.AddFile(longFileNoShort, 10);
        const PlayCommand command = BuildPlayCommand(rig.machine, c.path);
        EXPECT_EQ(command.text, c.text);
        EXPECT_EQ(command.refusal, c.refusal);
        EXPECT_LE(command.text.size(), kMciTextSize);

        // Played: a refused path sends nothing but the two "close all", and answers the refusal.
        rig.mm().mciAnswers.clear();
        // One second is asked for, so a refusal mistaken for a success would leave an entry in the
        // sleep log.
        const long result = PlayMci(rig.machine, c.path, 1);
        std::vector<std::string> expected = {"close all"};
        if (!c.text.empty()) expected.push_back(c.text);
        expected.push_back("close all");
        EXPECT_EQ(rig.mm().MciCommands(), expected);
        if (c.refusal) {
            EXPECT_EQ(result, static_cast<long>(c.refusal));
            EXPECT_TRUE(rig.machine.fakeTiming.sleeps.empty());
        }
    }
}

}  // namespace
}  // namespace fnd::sound
