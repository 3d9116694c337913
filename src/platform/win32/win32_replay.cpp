// Replaying inside the component: when the process's environment names a capture (FND_REPLAY,
// set by `fndreport --replay FILE` before it makes its first object), the objects gather on the
// simulated machine built from that capture (sim/replay.h) instead of the real one, so the
// report is the captured machine's. Only what belongs to the person at this PC passes through
// to it: the consent prompt and the component's message boxes (the ui area) and the worker
// threads (process-threads). Nothing is read from this PC's Windows.
//
// When the module is unloaded, the list of what the gathering asked for that the capture does
// not hold is written to the file FND_REPLAY_LIST names, as text lines:
//
//   fennodyne-replay 1
//   capture FILE            the capture replayed
//   error TEXT              the capture could not be replayed: every answer was a machine's
//                           that has nothing (never this PC's)
//   missing WHAT            asked for, not in the capture: answered as absent
//   not-captured AREA       an area the capture does not hold: the plain simulated machine's
//   this-pc AREA            an area answered by this PC
//
// The machine is built only when FND_REPLAY is set: a normal run reads one environment
// variable more and nothing else. Like the recorder, the replay serves one gathering on one
// thread, as fndreport makes it; its simulated areas are not locked for several apartments.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "capture/archive.h"
#include "platform/win32/win32_machine.h"
#include "platform/win32/win32_net_areas.h"
#include "sim/replay.h"

namespace fnd::platform {
namespace {

std::string EnvironmentValue(const char* name) {
    char value[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    if (n == 0 || n >= sizeof value) return std::string();
    return std::string(value, n);
}

// One line of the list: no line breaks inside a value.
std::string Line(const char* key, std::string value) {
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    return std::string(key) + " " + value + "\r\n";
}

// The areas of this PC, by their names in a capture's index.
const char* const kThisPc[] = {"ui", "process-threads"};

struct ReplayHolder {
    std::string capture;
    std::string list;  // the file of what was missing, or ""
    std::string error;
    std::unique_ptr<sim::Replay> replay;

    // Writes the list when the module goes.
    ~ReplayHolder() {
        if (!replay || list.empty()) return;
        std::string text = "fennodyne-replay 1\r\n" + Line("capture", capture);
        if (!error.empty()) text += Line("error", error);
        for (const std::string& m : replay->missing()) text += Line("missing", m);
        for (const std::string& a : replay->notCaptured()) {
            if (std::find(std::begin(kThisPc), std::end(kThisPc), a) == std::end(kThisPc))
                text += Line("not-captured", a);
        }
        for (const char* a : kThisPc) text += Line("this-pc", a);
        HANDLE file = CreateFileA(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        const bool ok = file != INVALID_HANDLE_VALUE &&
                        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                        written == text.size();
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (!ok) OutputDebugStringA(("Fennodyne: the replay's list could not be written to " + list).c_str());
    }
};

ReplayHolder g_replay;

}  // namespace

Machine* ReplayingMachine() {
    const std::string path = EnvironmentValue("FND_REPLAY");
    if (path.empty()) return nullptr;
    g_replay.capture = path;
    g_replay.list = EnvironmentValue("FND_REPLAY_LIST");
    g_replay.replay = std::make_unique<sim::Replay>();
    capture::Capture capture;
    std::string error;
    if (!capture::ReadCaptureFile(path, &capture, &error) || !g_replay.replay->Load(capture, &error)) {
        // Asked to replay: never this PC's answers instead. A machine with nothing captured.
        g_replay.error = error.empty() ? "the capture could not be read" : error;
        OutputDebugStringA(("Fennodyne: " + path + ": " + g_replay.error).c_str());
        g_replay.replay = std::make_unique<sim::Replay>();
        capture::Capture nothing;
        g_replay.replay->Load(nothing, &error);
    }
    Machine& machine = g_replay.replay->machine();
    machine.ui = &Win32Ui();
    machine.processThreads = &Win32ProcessThreads();
    return &machine;
}

}  // namespace fnd::platform
