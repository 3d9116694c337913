// Runs the frame's helpers over the real platform areas and prints what they answer, one
// "name=value" line each, for the Wine suite to compare.
//
//   framecheck os          the Windows family and its flags
//   framecheck registry    the registry helpers on HKCU\Software\FennodyneFrameCheck
//   framecheck timing      a 250 ms wait timed both ways
//   framecheck urls URL... SiteCheck and the site lock for each URL
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frame/consent.h"
#include "frame/probe_kit.h"
#include "frame/registry.h"
#include "platform/machine.h"
#include "platform/win32/win32_machine.h"

namespace {

using namespace fnd;

// Built once, on the first call, and then handed out by reference, so the modes below run over the
// same set of real areas. A helper that reaches for a platform area not assigned in the lambda
// needs it added there first.
platform::Machine& FrameMachine() {
    static platform::Machine m = [] {
        platform::Machine w;
        w.registry = &platform::Win32Registry();
        w.version = &platform::Win32Version();
        w.timing = &platform::Win32Timing();
        w.threads = &platform::Win32Threads();
        w.ui = &platform::Win32Ui();
        w.text = &platform::Win32Text();
        w.paths = &platform::Win32Paths();
        w.internet = &platform::Win32Internet();
        return w;
    }();
    return m;
}

// DetectOs runs in a statement of its own because the order in which printf's arguments are
// evaluated is unspecified: inside the call, the flags could be read before the detection had run.
int Os() {
    ProbeKit kit(FrameMachine());
    const bool nt = kit.DetectOs();
    std::printf("nt=%d\npreWin2000=%d\nwin2000=%d\nwinXP=%d\n", nt, kit.preWin2000, kit.win2000, kit.winXP);
    return 0;
}

int Registry() {
    platform::Machine& m = FrameMachine();
    ProbeKit kit(m);
    const char* path = "HKCU\\Software\\FennodyneFrameCheck";
    const char* subkey = "Software\\FennodyneFrameCheck";

    char text[16];
    // The call and its buffer can share one printf, since text is passed as an address and its
    // characters are read only after ReadRegPath has returned.
    std::printf("readregpath=%d:%s\n", kit.ReadRegPath(path, "Long", text, sizeof text), text);
    std::uint8_t record[4];
    // The same value is asked for with 4 and then 16 bytes of room, so the output shows which
    // length is reported for each.
    std::printf("readregpathlength-small=%u\n", kit.ReadRegPathLength(path, "Blob", record, sizeof record));
    std::uint8_t big[16];
    std::printf("readregpathlength=%u\n", kit.ReadRegPathLength(path, "Blob", big, sizeof big));

    RegKey key(m);
    const bool opened = key.Open(platform::kHkeyCurrentUser, subkey);
    std::printf("open=%d\n", opened);
    // Room for three characters and the terminator. The %s below relies on GetString ending the
    // text inside these four bytes.
    char four[4];
    const bool read = key.GetString("Long", four, sizeof four, "dflt");
    std::printf("getstring4=%d:%s\n", read, four);
    std::uint32_t value = 0;
    const bool dword = key.GetDword("Count", &value, 9);
    std::printf("getdword=%d:%u\n", dword, value);
    std::string names;
    // The name is appended before it is tested, so the subkey that ends the walk is listed too: A
    // followed by Stop gives "A,Stop". The callback answers 5 for Stop and 0 for other names, and
    // the walk's own result is printed as subkeys-stop.
    const int stop = key.ForEachSubkey([&](platform::Handle, const char* name) {
        names += std::string(names.empty() ? "" : ",") + name;
        return std::strcmp(name, "Stop") == 0 ? 5 : 0;
    });
    std::printf("subkeys=%s\nsubkeys-stop=%d\n", names.c_str(), stop);
    key.Close();

    // The variable starts at 0 and the default is 77, so the printed number tells a default that
    // was stored from a variable left alone.
    std::uint32_t missing = 0;
    const bool got = RegGetDword(m, platform::kHkeyCurrentUser, subkey, "Missing", &missing, 77);
    std::printf("reggetdword-missing=%d:%u\n", got, missing);
    char fallback[8];
    const bool gotText = RegGetString(m, platform::kHkeyCurrentUser, subkey, "Missing", fallback, sizeof fallback, "dflt");
    std::printf("reggetstring-missing=%d:%s\n", gotText, fallback);
    const bool noKey =
        RegGetString(m, platform::kHkeyCurrentUser, "Software\\FennodyneNowhere", "Long", fallback, sizeof fallback, "dflt");
    std::printf("reggetstring-nokey=%d:%s\n", noKey, fallback);
    return 0;
}

void Wait250(void*) { ::Sleep(250); }

int Timing() {
    ProbeKit kit(FrameMachine());
    const double plain = kit.TimeCall(&Wait250);
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    // The thread was raised to THREAD_PRIORITY_HIGHEST, which is 2, just before this call. The
    // priority printed last therefore shows whether TimeCallCritical put back the caller's own
    // level and not merely the normal one, 0.
    const double critical = kit.TimeCallCritical(&Wait250);
    // The timings are in seconds, and adding 0.5 before the cast rounds to the nearest
    // millisecond: 0.2506 gives 251.1 and prints 251.
    std::printf("mode=%d\nshift=%d\nplain-ms=%d\ncritical-ms=%d\npriority-after=%d\n", kit.timerMode, kit.timerShift,
                static_cast<int>(plain * 1000 + 0.5), static_cast<int>(critical * 1000 + 0.5),
                ::GetThreadPriority(::GetCurrentThread()));
    return 0;
}

// Prints two digits per URL, SiteCheck first and the site lock second, so "=01" is a URL the lock
// accepts and the check refuses. With no URLs it prints nothing and still returns 0.
int Urls(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        std::printf("%s=%d%d\n", argv[i], SiteCheck(FrameMachine(), argv[i]), SiteLockAllows(FrameMachine(), argv[i]));
    return 0;
}

}  // namespace

// The argc test comes first in each condition, so argv[1] is compared only when it exists. An
// unknown or absent mode prints the usage on stderr, leaving stdout free of stray lines, and
// returns 2.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "os") == 0) return Os();
    if (argc >= 2 && std::strcmp(argv[1], "registry") == 0) return Registry();
    if (argc >= 2 && std::strcmp(argv[1], "timing") == 0) return Timing();
    if (argc >= 2 && std::strcmp(argv[1], "urls") == 0) return Urls(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: framecheck os | registry | timing | urls URL...\n");
    return 2;
}
