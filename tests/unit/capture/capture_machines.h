// Simulated machines of the Windows families, built by hand for the capture tests: a
// Windows 95, an NT 4, an XP and a Windows 10 machine, each with its processor, devices,
// registry, memory, fonts, paging settings and firmware tables where its family reads them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "sim/fake_machine.h"
#include "sim/fake_modern_windows.h"

namespace fnd::machines {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct MachineCase {
    const char* name;
    fake::OsProfile profile;
    const char* cpuid;     // file under tests/data/cpuid
    const char* devices;   // file under tests/fixtures/registry
    const char* registry;  // more REGEDIT4 lines
    const char* smbios;    // file under tests/data/smbios (dmidecode --dump-bin layout)
};
inline void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

inline const MachineCase kMachines[] = {
    {"Windows95", fake::OsProfile::Win95, "amd_k6_amd-k6-2-chomper.cpuid", "devices_98.reg",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
     "\"FirstInstallDateTime\"=hex:6b,a6,b8,24\n"
     "\"ProductId\"=\"12345-OEM-0012345-12345\"\n"
     "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\MSTCP]\n"
     "\"DefaultRcvWindow\"=\"8760\"\n"
     "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\n"
     "\"ProxyServer\"=\"proxy:80\"\n\"ProxyEnable\"=dword:00000001\n",
     "dell-libsmbios_PAweb110.bin"},
    {"WindowsNT4", fake::OsProfile::Nt4, "intel_ia-32_netburst_intel-celeron-cpu-1.70ghz.cpuid", "devices_nt4.reg",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
     "\"InstallDate\"=dword:3b9aca00\n\"CurrentBuildNumber\"=\"1381\"\n"
     "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions]\n\"ProductType\"=\"WinNT\"\n"
     "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters]\n"
     "\"TcpWindowSize\"=dword:0000faf0\n",
     "dell-libsmbios_ES3020.bin"},
    {"WindowsXP", fake::OsProfile::WinXP, "amd_bobcat_amd-e-350-processor.cpuid", "devices_xp.reg",
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
     "\"InstallDate\"=dword:3b9aca00\n\"ProductName\"=\"Microsoft Windows XP\"\n"
     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects\\"
     "{11111111-2222-3333-4444-555555555555}]\n"
     "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n@=\"Helper\"\n"
     "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\4]\n"
     "\"1200\"=dword:00000003\n",
     "dell-libsmbios_IDS4235.bin"},
    {"Windows10", fake::OsProfile::Win10, "intel_ia-32_netburst_intel-celeron-cpu-2.00ghz.cpuid", "devices_xp.reg", "",
     "dell-libsmbios_IDS4235.bin"},
};

inline void Build(fake::FakeMachine& machine, const MachineCase& c) {
    if (c.profile == fake::OsProfile::Win10) {
        fake::UseModernWindows(machine, c.profile);
    } else {
        machine.fakeVersion.Use(c.profile);
    }
    ASSERT_TRUE(machine.fakeProcessor.LoadDump(ReadText(std::string(FND_TESTDATA_DIR) + "/cpuid/" + c.cpuid)));
    std::string error;
    ASSERT_TRUE(machine.fakeRegistry.ImportFile(std::string(FND_FIXTURE_DIR) + "/registry/" + c.devices, &error)) << error;
    ASSERT_TRUE(machine.fakeRegistry.Import(std::string("REGEDIT4\n") + c.registry, &error)) << error;
    machine.fakeComputerName.name = std::string("PC-") + c.name;
    machine.fakeSystem.info.dwNumberOfProcessors = 2;
    // 64 MB through GlobalMemoryStatus; XP also has kernel32's GlobalMemoryStatusEx (512 MB).
    machine.fakeMemory.status.dwTotalPhys = 64u << 20;
    machine.fakeMemory.status.dwAvailPhys = 20u << 20;
    if (c.profile == fake::OsProfile::WinXP) {
        machine.fakeLibraries.AddModule("kernel32.dll", {"GlobalMemoryStatusEx"});
        machine.fakeMemory.statusEx.ullTotalPhys = 512ull << 20;
    }
    // Fonts of the screen, and the paging settings of SYSTEM.INI (read on 95/98/Me).
    machine.fakeFonts.families = {{"Arial", platform::kTrueTypeFontType}, {"System", platform::kRasterFontType}};
    machine.fakeProfile.Set("SYSTEM.INI", "386Enh", "PagingDrive", "D:");
    machine.fakeProfile.Set("SYSTEM.INI", "386Enh", "MinPagingFileSize", "20480");
    // The firmware tables where each family reads them: the first megabyte or the reader program.
    const std::string dump = ReadText(std::string(FND_TESTDATA_DIR) + "/smbios/" + c.smbios);
    ASSERT_GT(dump.size(), 0x20u);
    const std::vector<std::uint8_t> table(dump.begin() + 0x20, dump.end());
    if (machine.fakeVersion.version & 0x80000000u) {
        machine.fakeLowMemory.PlaceTable(table);
    } else {
        machine.fakeBiosReader.HoldTable(table);
    }
}

}  // namespace fnd::machines
