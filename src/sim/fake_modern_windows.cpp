/*
 * Turns a simulated machine into a recent Windows by setting its version profile, registry values
 * and exported entry points together. The three have to agree, because a program may detect the
 * system through any of them. Modules and registry values are added to what the machine already
 * holds, so this belongs in the set-up, before the code under test runs.
 */
#include "sim/fake_modern_windows.h"

#include <stdexcept>
#include <string>

#include "platform/memory.h"
#include "platform/system_info.h"
#include "platform/version.h"

namespace fnd::fake {

const char* ModernWindowsRegistry(OsProfile profile) {
    switch (profile) {
        case OsProfile::Win81:
            return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                   "\"ProductName\"=\"Windows 8.1 Pro\"\n\"EditionID\"=\"Professional\"\n"
                   "\"CurrentVersion\"=\"6.3\"\n\"CurrentBuild\"=\"9600\"\n\"CurrentType\"=\"Multiprocessor Free\"\n"
                   "\"UBR\"=dword:0000512a\n";
        // CurrentVersion reads "6.3" here just as for 8.1, so only the other values tell the two
        // apart. The dword is hexadecimal: UBR 00000edb is 3803.
        case OsProfile::Win10:
            return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                   "\"ProductName\"=\"Windows 10 Pro\"\n\"EditionID\"=\"Professional\"\n"
                   "\"CurrentVersion\"=\"6.3\"\n\"CurrentBuild\"=\"19045\"\n\"DisplayVersion\"=\"22H2\"\n"
                   "\"ReleaseId\"=\"2009\"\n\"CurrentType\"=\"Multiprocessor Free\"\n\"UBR\"=dword:00000edb\n";
        case OsProfile::Win11:
            return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                   "\"ProductName\"=\"Windows 10 Pro\"\n\"EditionID\"=\"Professional\"\n"
                   "\"CurrentVersion\"=\"6.3\"\n\"CurrentBuild\"=\"22631\"\n\"DisplayVersion\"=\"23H2\"\n"
                   "\"ReleaseId\"=\"2009\"\n\"CurrentType\"=\"Multiprocessor Free\"\n\"UBR\"=dword:00000bbf\n";
        // Other profiles get the bare header line, a registry text without keys or values.
        default:
            return "REGEDIT4\n";
    }
}

void UseModernWindows(FakeMachine& machine, OsProfile profile, bool x86) {
    machine.fakeVersion.Use(profile);
    std::string error;
    // A failed import throws after the version profile has been switched but before the modules
    // are added, so the machine is then only partly set up.
    if (!machine.fakeRegistry.Import(ModernWindowsRegistry(profile), &error)) throw std::runtime_error(error);
    machine.fakeLibraries.AddModule(platform::kNtdllLibrary, {platform::kRtlGetVersionName});
    std::vector<std::string> kernel32 = {platform::kGlobalMemoryStatusExName, platform::kGetNativeSystemInfoName};
    // IsWow64Process2 came with Windows 10 1709.
    if (profile != OsProfile::Win81) kernel32.push_back(platform::kIsWow64Process2Name);
    machine.fakeLibraries.AddModule(platform::kKernel32Library, kernel32);
    // On x64 the program counts as a 32-bit process under WOW64: native AMD64, process I386. On
    // x86 the process machine is "unknown", which is how IsWow64Process2 says that WOW64 is not
    // involved.
    machine.fakeVersion.nativeMachine = x86 ? platform::kImageFileMachineI386 : platform::kImageFileMachineAmd64;
    machine.fakeVersion.processMachine = x86 ? platform::kImageFileMachineUnknown : platform::kImageFileMachineI386;
    machine.fakeSystem.nativeArchitecture =
        x86 ? platform::kProcessorArchitectureIntel : platform::kProcessorArchitectureAmd64;
}

}  // namespace fnd::fake
