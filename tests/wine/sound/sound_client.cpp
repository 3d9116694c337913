// A client of the sound class under Wine: opens the consent gate through the exported Enable3,
// creates Fennodyne.sound and runs the steps asked for, printing one "step=value" line each.
//
//   soundclient.exe <path of Fennodyne.dll> <step>...
//
// Steps on the object: NWaveDevices, NMidiDevices, NMixerDevices, NMCIDevices, MCIDevice:<i>,
// MasterVolume, isSoundMuted, isVolumeOnTaskBar, PlaySoundSync:<path>, PlaySoundSync (a null
// path), PlaySoundMCI:<seconds>:<path>. The two playing steps add " ms=<elapsed>".
// Steps asking winmm directly, for comparison: winmm:counts (wave, MIDI and mixer counts),
// winmm:mci:<command> (the error code and returned text of an MCI command), winmm:mixer (the
// controls of mixer 0's destination line 0 as type:value pairs).
// A failed call prints "step=!0x<HRESULT>".
#include <windows.h>
#include <mmsystem.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fennodyne_h.h"
#include "wine/component_client.h"

namespace {

// Runs its arguments in order against one sound object, so whatever a step changes is still in
// force for the next. Step matches the text, exactly or by prefix, and either calls the object or
// asks winmm directly, which lets a caller set the two answers side by side. Numeric results pass
// through Print, while text results and the winmm steps write their own lines. The gate is opened
// before the object is created, and the object is released before COM is shut down.
std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], length);
    return out;
}

// SysStringLen gives 0 for a null BSTR, so null and empty both come back as an empty string. The
// BSTR stays with the caller, which must free it.
std::string Narrow(BSTR text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// The extra text appears on success alone; a failed playing step therefore shows its HRESULT
// without the elapsed time.
void Print(const std::string& step, HRESULT hr, long value, const char* extra = "") {
    if (FAILED(hr))
        std::printf("%s=!0x%08lX\n", step.c_str(), static_cast<unsigned long>(hr));
    else
        std::printf("%s=%ld%s\n", step.c_str(), value, extra);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Reads in three stages: the line, the list of its controls, then one value per control. result
// carries the code of the last of the first two stages that ran and ends up after "line" in the
// output, where 0 means success.
void Mixer(const std::string& step) {
    HMIXER mixer = nullptr;
    MMRESULT result = mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER);
    if (result != MMSYSERR_NOERROR) return (void)std::printf("%s=open %u\n", step.c_str(), result);
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    result = mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_DESTINATION);
    std::string text;
    if (result == MMSYSERR_NOERROR && line.cControls) {
        std::vector<MIXERCONTROLA> controls(line.cControls);
        MIXERLINECONTROLSA request = {};
        request.cbStruct = sizeof request;
        request.dwLineID = line.dwLineID;
        // MIXER_GETLINECONTROLSF_ALL needs the count reported by the line and an array with room
        // for that many entries, hence the vector sized from cControls.
        request.cControls = line.cControls;
        request.cbmxctrl = sizeof(MIXERCONTROLA);
        request.pamxctrl = controls.data();
        result = mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &request, MIXER_GETLINECONTROLSF_ALL);
        for (const MIXERCONTROLA& control : controls) {
            // If the list could not be read, its entries hold nothing useful, so the loop ends
            // before the first one.
            if (result != MMSYSERR_NOERROR) break;
            std::vector<DWORD> values(line.cChannels ? line.cChannels : 1);
            MIXERCONTROLDETAILS details = {};
            details.cbStruct = sizeof details;
            details.dwControlID = control.dwControlID;
            // One channel asks for a control as if it were uniform, so a single DWORD stands for
            // all channels and values[0] is the one printed.
            details.cChannels = 1;
            details.cbDetails = sizeof(DWORD);
            details.paDetails = values.data();
            const MMRESULT read = mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details,
                                                          MIXER_GETCONTROLDETAILSF_VALUE);
            char pair[64];
            // A volume control at half level gives "0x50030001:32768". A value that cannot be read
            // prints as -1, and the loop goes on to the next control.
            std::snprintf(pair, sizeof pair, "%s0x%08lX:%ld", text.empty() ? "" : " ", control.dwControlType,
                          read == MMSYSERR_NOERROR ? static_cast<long>(values[0]) : -1L);
            text += pair;
        }
    }
    mixerClose(mixer);
    std::printf("%s=line %u channels %lu controls %lu %s\n", step.c_str(), result, line.cChannels, line.cControls,
                text.c_str());
}

// s and l receive the results of the short and LONG members. They start at 0 and are printed only
// when the call succeeds.
void Step(Isound* sound, const std::string& step) {
    short s = 0;
    LONG l = 0;
    HRESULT hr = S_OK;
    if (step == "winmm:counts") {
        std::printf("%s=%u %u %u\n", step.c_str(), waveOutGetNumDevs(), midiOutGetNumDevs(), mixerGetNumDevs());
    } else if (StartsWith(step, "winmm:mci:")) {
        // Starts empty so a command that returns no text prints just its code. The prefix
        // "winmm:mci:" is 10 characters, so the command begins at offset 10. Devices a command
        // opens stay open in this process, so a later step can address them by alias.
        char buffer[256] = "";
        const MCIERROR error = mciSendStringA(step.c_str() + 10, buffer, sizeof buffer - 1, nullptr);
        std::printf("%s=%lu %s\n", step.c_str(), static_cast<unsigned long>(error), buffer);
    } else if (step == "winmm:mixer") {
        Mixer(step);
    } else if (step == "NWaveDevices") {
        hr = sound->get_NWaveDevices(&s);
        Print(step, hr, s);
    } else if (step == "NMidiDevices") {
        hr = sound->get_NMidiDevices(&s);
        Print(step, hr, s);
    } else if (step == "NMixerDevices") {
        hr = sound->get_NMixerDevices(&s);
        Print(step, hr, s);
    } else if (step == "NMCIDevices") {
        hr = sound->get_NMCIDevices(&s);
        Print(step, hr, s);
    } else if (StartsWith(step, "MCIDevice:")) {
        BSTR name = nullptr;
        // Skips the 10 characters of "MCIDevice:", so "MCIDevice:2" asks for index 2; text that is
        // not a number gives 0.
        hr = sound->get_MCIDevice(static_cast<short>(std::atoi(step.c_str() + 10)), &name);
        if (FAILED(hr))
            Print(step, hr, 0);
        else
            std::printf("%s=%s\n", step.c_str(), Narrow(name).c_str());
        SysFreeString(name);
    } else if (step == "MasterVolume") {
        hr = sound->get_MasterVolume(&l);
        Print(step, hr, l);
    } else if (step == "isSoundMuted") {
        hr = sound->get_isSoundMuted(&l);
        Print(step, hr, l);
    } else if (step == "isVolumeOnTaskBar") {
        hr = sound->get_isVolumeOnTaskBar(&l);
        Print(step, hr, l);
    } else if (step == "PlaySoundSync" || StartsWith(step, "PlaySoundSync:")) {
        // Without a colon the path is a null BSTR; "PlaySoundSync:" with nothing after it passes
        // an empty but non-null one, so both cases can be tried. The path is built before the
        // clock starts.
        BSTR path = step == "PlaySoundSync" ? nullptr : SysAllocString(Wide(step.substr(14)).c_str());
        const DWORD start = GetTickCount();
        hr = sound->PlaySoundSync(path, &l);
        char elapsed[32];
        // The unsigned subtraction stays right when the tick count wraps between the two readings.
        // GetTickCount moves in steps of several milliseconds, so short times are coarse.
        std::snprintf(elapsed, sizeof elapsed, " ms=%lu", GetTickCount() - start);
        Print(step, hr, l, elapsed);
        SysFreeString(path);
    } else if (StartsWith(step, "PlaySoundMCI:")) {
        // The search starts after the 13 characters of the prefix and takes the first colon, so
        // drive letters survive: "PlaySoundMCI:2:C:\a.wav" finds it at 14, giving 2 seconds and
        // the path "C:\a.wav". With no second colon the path is null.
        const std::size_t colon = step.find(':', 13);
        const short seconds = static_cast<short>(std::atoi(step.c_str() + 13));
        BSTR path = colon == std::string::npos ? nullptr : SysAllocString(Wide(step.substr(colon + 1)).c_str());
        const DWORD start = GetTickCount();
        hr = sound->PlaySoundMCI(path, seconds, &l);
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, " ms=%lu", GetTickCount() - start);
        Print(step, hr, l, elapsed);
        SysFreeString(path);
    } else {
        // An unknown step is reported in its line and the run continues; the exit code remains 0.
        std::printf("%s=?unknown step\n", step.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundclient <Fennodyne.dll> <step>...\n");
        return 2;
    }
    // With no buffering, each finished step is visible even if a later one hangs or crashes.
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    // A failed load and a failed creation below both end with 4, so the exit code does not tell
    // them apart; 2 is kept for missing arguments.
    if (!fnd::client::LoadComponent(argv[1], &component)) return 4;
    component.enable3();
    CoInitialize(nullptr);
    Isound* sound = nullptr;
    if (FAILED(fnd::client::CreateServed(component, CLSID_sound, IID_Isound, "Fennodyne.sound",
                                         reinterpret_cast<void**>(&sound))))
        return 4;
    for (int i = 2; i < argc; ++i) Step(sound, argv[i]);
    sound->Release();
    CoUninitialize();
    return 0;
}
