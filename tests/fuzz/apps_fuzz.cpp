// The application inventory's command-line normaliser on arbitrary command lines, as the Run
// keys, WIN.INI, the class and App Paths keys hand them over: environment references expanded,
// a quoted path taken alone, the text cut after the first ".exe" and a space. Whatever the
// line, the entry added is a file that opens, its path within the table's room and without the
// quotes, and the same line added again is the same entry with both flags.
// fuzz-sources: src/sys/app_inventory.cpp src/sys/version_info.cpp src/sys/name_list.cpp src/frame/*.cpp src/smbios/*.cpp src/sim/*.cpp src/capture/*.cpp
// fuzz-options: -max_len=600 -detect_leaks=0
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/fake_machine.h"
#include "sys/app_inventory.h"

namespace {

// The programs of the simulated machine; a command line can only ever name one of them.
const char* const kPrograms[] = {"C:\\WINDOWS\\NOTEPAD.EXE", "C:\\Program Files\\Tray\\tray.exe", "C:\\a.exe",
                                 "C:\\Tools\\run line.exe"};

// Equal but for ASCII case and the kind of separator.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x == '/') x = '\\';
        if (y == '/') y = '\\';
        if (x != y) return false;
    }
    return true;
}

// One simulated machine for the run; each line starts a new process on it.
struct Machine : fnd::fake::FakeMachine {
    Machine() {
        fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
        for (const char* p : kPrograms) fakeStorage.AddFile(p, 4096);
        fakeEnvironment.Set("SystemRoot", "C:\\WINDOWS");
        fakeEnvironment.Set("ProgramFiles", "C:\\Program Files");
        fakeEnvironment.Set("LONG", std::string(300, 'x'));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string command(reinterpret_cast<const char*>(data), size);
    command = command.substr(0, command.find('\0'));
    static Machine* machine = new Machine;
    Machine& m = *machine;
    m.ForgetProcessState();
    m.fakeStorage.openedNames.clear();  // the simulated file system's log of the opens
    m.fakeStorage.openFlags.clear();
    const int first = fnd::AddApp(m, command.c_str(), 1);
    const int again = fnd::AddApp(m, command.c_str(), 2);
    if (first != again) __builtin_trap();
    const fnd::AppInventory& apps = fnd::Apps(m);
    if (apps.entries.size() > 1) __builtin_trap();
    if (first >= 0) {
        const std::string& path = apps.entries[0].path;
        if (path.size() > fnd::kAppPathLength) __builtin_trap();
        // A path the simulated machine opens starts like one of its programs (the file system
        // may still accept what follows, such as trailing separators), and a quoted path is
        // taken without its quotes.
        bool known = false;
        for (const char* p : kPrograms) {
            const std::string program = p;
            known = known || (path.size() >= program.size() && SameIgnoringCase(path.substr(0, program.size()), program));
        }
        if (!known) __builtin_trap();
        if (!command.empty() && command[0] == '"' && path.find('"') != std::string::npos) __builtin_trap();
        if (apps.entries[0].flags != 3) __builtin_trap();
    }
    return 0;
}
