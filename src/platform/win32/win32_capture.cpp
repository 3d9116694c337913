// Capturing inside the component: when the process's environment names a capture file
// (FND_CAPTURE, set by `fndreport --capture FILE` before it makes its first object), the
// objects gather on a recorder over the real machine, and the capture is written to that file
// when the module is unloaded. The component's exports stay as they are.
#include <windows.h>

#include <memory>
#include <string>

#include "capture/archive.h"
#include "platform/win32/win32_machine.h"
#include "sim/recorder.h"

namespace fnd::platform {
namespace {

std::string Now() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[32];
    wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

// Writes the capture when the module goes.
struct CaptureWriter {
    std::string path;
    std::unique_ptr<sim::Recorder> recorder;
    ~CaptureWriter() {
        if (!recorder) return;
        std::string error;
        capture::Capture c = recorder->Capture({{"made-by", "Fennodyne.dll"}, {"made-at", Now()}});
        if (!capture::WriteCaptureFile(path, c, &error)) OutputDebugStringA(("Fennodyne: " + error).c_str());
    }
};

CaptureWriter g_writer;

}  // namespace

Machine* CapturingMachine() {
    char path[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableA("FND_CAPTURE", path, sizeof path);
    if (n == 0 || n >= sizeof path) return nullptr;
    g_writer.path.assign(path, n);
    g_writer.recorder = std::make_unique<sim::Recorder>(Win32RealMachine());
    return &g_writer.recorder->machine();
}

}  // namespace fnd::platform
