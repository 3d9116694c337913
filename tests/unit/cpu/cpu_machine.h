// A simulated machine for the cpu object's members: a precision counter that moves only when
// simulated time passes (sleeps and the work of the timed routines), thread priorities, a
// small registry, a Windows version, a processor, GetSystemInfo, run-time libraries, and the
// firmware-table answers a test scripts.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cpu/cpu.h"
#include "fake/fake_libraries.h"
#include "fake/fake_processor.h"
#include "frame/probe_kit.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/threads.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/version.h"

namespace fnd::cpu::test {

constexpr std::uint64_t kCounterHz = 10000000;

class SimulatedTime : public platform::Timing {
public:
    std::uint64_t now = 0;  // counts of the precision counter
    std::vector<std::uint32_t> sleeps;

    void Pass(double seconds) { now += static_cast<std::uint64_t>(seconds * kCounterHz + 0.5); }

    bool QueryPerformanceFrequency(std::uint64_t* f) override {
        *f = kCounterHz;
        return true;
    }
    bool QueryPerformanceCounter(std::uint64_t* c) override {
        *c = now;
        return true;
    }
    long Clock() override { return static_cast<long>(now / (kCounterHz / 1000)); }
    std::uint32_t GetTickCount() override { return static_cast<std::uint32_t>(now / (kCounterHz / 1000)); }
    void Sleep(std::uint32_t ms) override {
        if (ms) sleeps.push_back(ms);
        now += static_cast<std::uint64_t>(ms) * (kCounterHz / 1000);
    }
    bool FileTimeToLocalFileTime(const platform::FileTime& in, platform::FileTime* out) override {
        *out = in;
        return true;
    }
    bool FileTimeToSystemTime(const platform::FileTime&, platform::SystemTime*) override { return false; }
};

class RecordedThreads : public platform::Threads {
public:
    std::vector<int> priorities;
    int current = platform::kThreadPriorityNormal;
    bool SetCurrentThreadPriority(int p) override {
        priorities.push_back(p);
        current = p;
        return true;
    }
    int GetCurrentThreadPriority() override { return current; }
};

class QuietUi : public platform::Ui {
public:
    int MessageBoxA(const char*, const char*, std::uint32_t) override { return platform::kIdOk; }
    bool MessageBeep(std::uint32_t) override { return true; }
    bool PeekMessageNoRemove() override { return false; }
    int PumpPendingMessages() override { return 0; }
};

// Windows 98 (4.10.2222) or XP (5.1.2600).
class TwoFamilies : public platform::Version {
public:
    bool nt = true;
    std::uint32_t GetVersion() override { return nt ? 0x0A280105u : 0xC0000A04u; }
    bool GetVersionExA(platform::OsVersionInfo* info, bool extended) override {
        if (extended && !nt) return false;
        *info = platform::OsVersionInfo{};
        info->dwMajorVersion = nt ? 5 : 4;
        info->dwMinorVersion = nt ? 1 : 10;
        info->dwBuildNumber = nt ? 2600 : 0x040A08AE;
        info->dwPlatformId = nt ? platform::kVerPlatformWin32Nt : platform::kVerPlatformWin32Windows;
        return true;
    }
};

// Registry keys under HKEY_LOCAL_MACHINE with DWORD values (names ignore case like Windows).
class DwordRegistry : public platform::Registry {
public:
    std::map<std::string, std::map<std::string, std::uint32_t>> keys;
    int open = 0;

    long RegOpenKeyExA(platform::Handle root, const char* subkey, std::uint32_t, platform::Handle* key) override {
        if (root != platform::kHkeyLocalMachine) return platform::kErrorFileNotFound;
        const std::string name = Lower(subkey ? subkey : "");
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name && keys.count(Original(name))) {
                *key = 0x100 + i;
                ++open;
                return platform::kErrorSuccess;
            }
        if (!keys.count(Original(name))) return platform::kErrorFileNotFound;
        names_.push_back(name);
        *key = 0x100 + names_.size() - 1;
        ++open;
        return platform::kErrorSuccess;
    }
    long RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override {
        if (key < 0x100 || key - 0x100 >= names_.size()) return platform::kErrorInvalidHandle;
        const auto& values = keys.at(Original(names_[key - 0x100]));
        for (const auto& [valueName, value] : values)
            if (Lower(valueName) == Lower(name ? name : "")) {
                if (type) *type = platform::kRegDword;
                if (!data) {
                    *size = 4;
                    return platform::kErrorSuccess;
                }
                if (*size < 4) {
                    *size = 4;
                    return platform::kErrorMoreData;
                }
                std::memcpy(data, &value, 4);
                *size = 4;
                return platform::kErrorSuccess;
            }
        return platform::kErrorFileNotFound;
    }
    long RegEnumKeyExA(platform::Handle, std::uint32_t, char*, std::uint32_t*) override {
        return platform::kErrorNoMoreItems;
    }
    long RegEnumValueA(platform::Handle, std::uint32_t, char*, std::uint32_t*, std::uint32_t*, std::uint8_t*,
                       std::uint32_t*) override {
        return platform::kErrorNoMoreItems;
    }
    long RegCloseKey(platform::Handle key) override {
        if (key >= 0x100) --open;
        return platform::kErrorSuccess;
    }

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    std::string Original(const std::string& lower) const {
        for (const auto& [name, values] : keys)
            if (Lower(name) == lower) return name;
        return std::string();
    }
    std::vector<std::string> names_;
};

// Firmware-table answers by (structure, instance, field); everything else is empty.
struct ScriptedSmbios {
    std::map<std::tuple<std::string, int, std::string>, std::string> answers;
    std::vector<std::tuple<std::string, int, std::string>> asked;
};

inline std::string ScriptedLookup(ProbeKit& kit, const char* structure, int instance, const char* field) {
    ScriptedSmbios& smbios = kit.machine().Shared<ScriptedSmbios>();
    auto key = std::make_tuple(std::string(structure), instance, std::string(field));
    smbios.asked.push_back(key);
    auto it = smbios.answers.find(key);
    return it == smbios.answers.end() ? std::string() : it->second;
}

constexpr const char* kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

struct CpuMachine {
    explicit CpuMachine(bool nt = true) {
        version.nt = nt;
        machine.timing = &time;
        machine.threads = &threads;
        machine.ui = &ui;
        machine.version = &version;
        machine.registry = &registry;
        machine.processor = &processor;
        machine.system = &system;
        machine.libraries = &libraries;
        machine.pdh = &pdh;
        // A processor without a time-stamp counter unless a test gives it one.
        processor.Vendor("GenuineIntel", 2).Signature(0x652, 0, 0).Leaf(2, 0x03020101, 0, 0, 0x0C040843);
    }
    void GiveTsc(std::uint64_t countsOverThreeSeconds) {
        processor.leaves[1].edx |= 1u << 4;
        processor.tscReadings = {1000, 1000 + countsOverThreeSeconds};
    }
    // The divide loop takes the time its divisions cost at `mhz` with `cycles` per division.
    void DivideAt(double mhz, double cycles) {
        processor.onDivideLoop = [this, mhz, cycles](std::uint32_t passes) {
            time.Pass(passes * 14.0 * cycles / (mhz * 1e6));
        };
    }
    ScriptedSmbios& smbios() { return machine.Shared<ScriptedSmbios>(); }
    void Answer(const char* structure, int instance, const char* field, const char* text) {
        smbios().answers[std::make_tuple(std::string(structure), instance, std::string(field))] = text;
    }

    SimulatedTime time;
    RecordedThreads threads;
    QuietUi ui;
    TwoFamilies version;
    DwordRegistry registry;
    fake::FakeProcessor processor;
    fake::FakeSystem system;
    fake::FakeLibraries libraries;
    fake::FakePdh pdh{libraries};
    platform::Machine machine;
};

}  // namespace fnd::cpu::test
