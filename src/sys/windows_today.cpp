#include "sys/windows_today.h"

#include <cstdio>
#include <cstring>

#include "frame/registry.h"
#include "platform/libraries.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/version.h"
#include "sys/windows_version.h"

namespace fnd {

namespace {

constexpr const char* kCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::uint32_t kTextSize = kWindowsVersionTextSize;

constexpr const char* kItems[] = {"ProductName", "EditionID",    "DisplayVersion", "CurrentBuild",
                                  "UBR",         "TrueNumber",   "Architecture",   "ModernName"};

std::string RegistryText(platform::Machine& machine, const char* name) {
    char text[kTextSize];
    if (!RegGetString(machine, platform::kHkeyLocalMachine, kCurrentVersionKey, name, text, sizeof text, ""))
        return std::string();
    return text;
}

std::string Ubr(platform::Machine& machine) {
    std::uint32_t value = 0;
    if (!RegGetDword(machine, platform::kHkeyLocalMachine, kCurrentVersionKey, "UBR", &value, 0)) return std::string();
    return std::to_string(value);
}

std::string DisplayVersion(platform::Machine& machine) {
    const std::string display = RegistryText(machine, "DisplayVersion");
    return display.empty() ? RegistryText(machine, "ReleaseId") : display;
}

// RtlGetVersion's record; false where ntdll or its entry point is missing.
bool TrueVersion(platform::Machine& machine, platform::OsVersionInfo* info) {
    if (!machine.libraries || !machine.version) return false;
    platform::Libraries& libraries = *machine.libraries;
    const platform::Handle ntdll = libraries.LoadLibraryA(platform::kNtdllLibrary);
    if (ntdll == 0) return false;
    const platform::ProcAddress proc = libraries.GetProcAddress(ntdll, platform::kRtlGetVersionName);
    const bool read = proc != 0 && machine.version->RtlGetVersion(proc, info);
    libraries.FreeLibrary(ntdll);
    return read;
}

const char* MachineName(std::uint16_t imageMachine) {
    switch (imageMachine) {
        case platform::kImageFileMachineI386: return "x86";
        case platform::kImageFileMachineAmd64: return "x64";
        case platform::kImageFileMachineArm64: return "ARM64";
        default: return "";
    }
}

const char* ArchitectureName(std::uint16_t architecture) {
    switch (architecture) {
        case platform::kProcessorArchitectureIntel: return "x86";
        case platform::kProcessorArchitectureAmd64: return "x64";
        case platform::kProcessorArchitectureArm64: return "ARM64";
        default: return "";
    }
}

// IsWow64Process2's native machine where kernel32 has it, else GetNativeSystemInfo's
// architecture, else (Windows 2000 and older, where no process runs under WOW64) GetSystemInfo's.
std::string Architecture(platform::Machine& machine) {
    std::string answer;
    bool told = false;
    if (machine.libraries) {
        platform::Libraries& libraries = *machine.libraries;
        const platform::Handle kernel32 = libraries.LoadLibraryA(platform::kKernel32Library);
        if (kernel32 != 0) {
            const platform::ProcAddress wow = libraries.GetProcAddress(kernel32, platform::kIsWow64Process2Name);
            std::uint16_t process = 0, native = 0;
            if (wow != 0 && machine.version && machine.version->IsWow64Process2(wow, &process, &native)) {
                answer = MachineName(native);
                told = true;
            }
            if (!told && machine.system) {
                const platform::ProcAddress nativeInfo =
                    libraries.GetProcAddress(kernel32, platform::kGetNativeSystemInfoName);
                platform::SystemInfo info;
                if (nativeInfo != 0 && machine.system->GetNativeSystemInfo(nativeInfo, &info)) {
                    answer = ArchitectureName(info.wProcessorArchitecture);
                    told = true;
                }
            }
            libraries.FreeLibrary(kernel32);
        }
    }
    if (!told && machine.system) {
        platform::SystemInfo info;
        machine.system->GetSystemInfo(&info);
        answer = ArchitectureName(info.wProcessorArchitecture);
    }
    return answer;
}

// The edition part of a product name: what follows the family's words ("Windows 10 Pro" →
// "Pro", "Windows Server 2019 Datacenter" → "Datacenter"); "" when the name is not of the family.
std::string EditionOf(const std::string& productName, const std::string& family) {
    std::string name = productName;
    if (name.rfind("Microsoft ", 0) == 0) name = name.substr(10);
    // Windows 11 keeps "Windows 10" in its product name.
    std::string prefix = family;
    if (family == "Windows 11" && name.rfind("Windows 10", 0) == 0) prefix = "Windows 10";
    if (name.rfind(prefix, 0) != 0) return std::string();
    std::string rest = name.substr(prefix.size());
    const auto first = rest.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : rest.substr(first);
}

std::string ModernName(platform::Machine& machine) {
    platform::OsVersionInfo info;
    if (!TrueVersion(machine, &info) || info.dwPlatformId != platform::kVerPlatformWin32Nt)
        return WindowsVersionText(machine, "FullName");
    const std::string family =
        ModernWindowsFamily(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber & 0xFFFF, info.wProductType);
    if (family.empty()) return WindowsVersionText(machine, "FullName");

    std::string name = family;
    std::string edition = EditionOf(RegistryText(machine, "ProductName"), family);
    if (edition.empty() && info.wProductType == 1) edition = WindowsVersionText(machine, "Edition");
    if (!edition.empty()) name += " " + edition;
    if (info.dwMajorVersion >= 10) {
        const std::string display = DisplayVersion(machine);
        if (!display.empty()) name += " " + display;
    } else if (info.wServicePackMajor != 0) {
        name += " SP" + std::to_string(info.wServicePackMajor);
    }
    name += " (build " + std::to_string(info.dwBuildNumber & 0xFFFF);
    const std::string ubr = Ubr(machine);
    if (!ubr.empty()) name += "." + ubr;
    name += ")";
    return name;
}

}  // namespace

std::string ModernWindowsFamily(unsigned major, unsigned minor, unsigned build, unsigned productType) {
    const bool workstation = productType == 1;
    if (major >= 10) {
        if (workstation) return build >= 22000 ? "Windows 11" : "Windows 10";
        if (build >= 26100) return "Windows Server 2025";
        if (build >= 20348) return "Windows Server 2022";
        if (build >= 17763) return "Windows Server 2019";
        return "Windows Server 2016";
    }
    if (major != 6) return std::string();
    switch (minor) {
        case 0: return workstation ? "Windows Vista" : "Windows Server 2008";
        case 1: return workstation ? "Windows 7" : "Windows Server 2008 R2";
        case 2: return workstation ? "Windows 8" : "Windows Server 2012";
        default: return workstation ? "Windows 8.1" : "Windows Server 2012 R2";
    }
}

std::string WindowsVersionAnswer(platform::Machine& machine, const char* item) {
    return IsWindowsTodayItem(item) ? WindowsTodayText(machine, item) : WindowsVersionText(machine, item);
}

bool IsWindowsTodayItem(const char* item) {
    if (!item) return false;
    for (const char* name : kItems)
        if (std::strcmp(item, name) == 0) return true;
    return false;
}

std::string WindowsTodayText(platform::Machine& machine, const char* item) {
    if (!IsWindowsTodayItem(item)) return std::string();
    std::string out;
    if (std::strcmp(item, "ProductName") == 0 || std::strcmp(item, "EditionID") == 0 ||
        std::strcmp(item, "CurrentBuild") == 0) {
        out = RegistryText(machine, item);
    } else if (std::strcmp(item, "DisplayVersion") == 0) {
        out = DisplayVersion(machine);
    } else if (std::strcmp(item, "UBR") == 0) {
        out = Ubr(machine);
    } else if (std::strcmp(item, "TrueNumber") == 0) {
        platform::OsVersionInfo info;
        if (TrueVersion(machine, &info)) {
            char text[48];
            std::snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>(info.dwMajorVersion),
                          static_cast<unsigned>(info.dwMinorVersion), static_cast<unsigned>(info.dwBuildNumber & 0xFFFF));
            out = text;
        }
    } else if (std::strcmp(item, "Architecture") == 0) {
        out = Architecture(machine);
    } else {
        out = ModernName(machine);
    }
    if (out.size() > kTextSize - 1) out.resize(kTextSize - 1);
    return out;
}

}  // namespace fnd
