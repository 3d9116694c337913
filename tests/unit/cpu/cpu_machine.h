// The simulated machine as the cpu object's members meet it: a 10 MHz precision counter that
// moves only when simulated time passes (sleeps and the work of the timed routines), message
// boxes that answer OK, Windows XP or 98 SE, a processor without a time-stamp counter, and the
// firmware-table answers a test scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "cpu/cpu.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "platform/ui.h"

namespace fnd::cpu::test {

constexpr std::uint64_t kCounterHz = 10000000;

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
        version.Use(nt ? fake::OsProfile::WinXP : fake::OsProfile::Win98SE);
        time.frequency = kCounterHz;
        ui.unanswered = platform::kIdOk;
        // A processor without a time-stamp counter unless a test gives it one.
        processor.Vendor("GenuineIntel", 2).Signature(0x652, 0, 0).Leaf(2, 0x03020101, 0, 0, 0x0C040843);
    }
    CpuMachine(const CpuMachine&) = delete;
    CpuMachine& operator=(const CpuMachine&) = delete;

    void GiveTsc(std::uint64_t countsOverThreeSeconds) {
        processor.leaves[1].edx |= 1u << 4;
        processor.tscReadings = {1000, 1000 + countsOverThreeSeconds};
    }
    // The divide loop takes the time its divisions cost at `mhz` with `cycles` per division.
    void DivideAt(double mhz, double cycles) {
        processor.onDivideLoop = [this, mhz, cycles](std::uint32_t passes) {
            time.Advance(passes * 14.0 * cycles / (mhz * 1e6));
        };
    }
    // The processor's "~MHz" value in the registry.
    void RegistryMhz(std::uint32_t mhz) {
        char text[160];
        std::snprintf(text, sizeof text, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\%s]\n\"~MHz\"=dword:%08x\n",
                      kProcessorKey, static_cast<unsigned>(mhz));
        std::string error;
        if (!registry.Import(text, &error)) throw std::runtime_error(error);
    }
    // The sleeps that waited (a zero sleep only gives up the rest of the time slice).
    std::vector<std::uint32_t> Waits() const {
        std::vector<std::uint32_t> waits;
        for (std::uint32_t ms : time.sleeps)
            if (ms) waits.push_back(ms);
        return waits;
    }
    ScriptedSmbios& smbios() { return machine.Shared<ScriptedSmbios>(); }
    void Answer(const char* structure, int instance, const char* field, const char* text) {
        smbios().answers[std::make_tuple(std::string(structure), instance, std::string(field))] = text;
    }

    fake::FakeMachine machine;
    fake::FakeTiming& time = machine.fakeTiming;
    fake::FakeThreads& threads = machine.fakeThreads;
    fake::FakeUi& ui = machine.fakeUi;
    fake::FakeVersion& version = machine.fakeVersion;
    fake::FakeRegistry& registry = machine.fakeRegistry;
    fake::FakeProcessor& processor = machine.fakeProcessor;
    fake::FakeSystem& system = machine.fakeSystem;
    fake::FakeLibraries& libraries = machine.fakeLibraries;
    fake::FakePdh& pdh = machine.fakePdh;
};

}  // namespace fnd::cpu::test
