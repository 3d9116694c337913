// Crafted SMBIOS tables and a small simulated machine with firmware for the SMBIOS tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sim/fake_firmware.h"
#include "sim/fake_machine.h"
#include "sim/fake_version.h"
#include "frame/probe_kit.h"

namespace fnd::test {

using Bytes = std::vector<std::uint8_t>;

// One structure: header (type, formatted length, handle), the formatted bytes after the
// header, then the string-set (two NULs when `strings` is empty).
inline Bytes Structure(std::uint8_t type, std::uint16_t handle, const Bytes& formatted,
                       const std::vector<std::string>& strings = {}) {
    Bytes s = {type, static_cast<std::uint8_t>(4 + formatted.size()), static_cast<std::uint8_t>(handle),
               static_cast<std::uint8_t>(handle >> 8)};
    s.insert(s.end(), formatted.begin(), formatted.end());
    if (strings.empty()) {
        s.push_back(0);
    } else {
        for (const std::string& t : strings) {
            s.insert(s.end(), t.begin(), t.end());
            s.push_back(0);
        }
    }
    s.push_back(0);
    return s;
}

inline Bytes EndOfTable(std::uint16_t handle = 0xFEFF) { return Structure(127, handle, {}); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A formatted area of `length` bytes (header included) with `bytes` placed at their offsets.
inline Bytes Formatted(std::size_t length, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes f(length - 4, 0);
    for (const auto& [offset, value] : bytes) f.at(offset - 4) = value;
    return f;
}

// GetVersion of the families the firmware tests run on.
constexpr std::uint32_t kWindows98 = 0xC0000A04;
constexpr std::uint32_t kWindowsXp = 0x0A280105;
constexpr std::uint32_t kWindowsNt4 = 0x05650004;

// A machine with firmware: low memory for the 95/98/Me family, the reader program for NT.
// It is the simulated machine, as the Windows whose GetVersion is `version`, with its
// folders where the reader program is looked for and writes its output.
struct FirmwareMachine {
    explicit FirmwareMachine(std::uint32_t version = kWindowsXp) {
        for (fake::OsProfile p : fake::AllOsProfiles()) {
            if (fake::ProfileData(p).getVersion == version) {
                machine.fakeVersion.Use(p);
                break;
            }
        }
        paths.windowsDirectory = "C:\\WINDOWS";
        paths.systemDirectory = "C:\\WINDOWS\\SYSTEM32";
        paths.tempPath = "C:\\TEMP\\";
    }
    // The reader program answers RAW with `table`.
    void ReaderGives(const Bytes& table) {
        fake::ReaderOutcome o;
        o.output.assign(table.begin(), table.end());
        reader.outcomes["RAW"] = o;
    }
    // A table on whichever family the machine is.
    void FirmwareHolds(const Bytes& table) {
        if (machine.fakeVersion.version & 0x80000000u) {
            lowMemory.PlaceTable(table);
        } else {
            ReaderGives(table);
        }
    }

    fake::FakeMachine machine;
    fake::FakePaths& paths = machine.fakePaths;
    fake::FakeLowMemory& lowMemory = machine.fakeLowMemory;
    fake::FakeBiosReader& reader = machine.fakeBiosReader;
    ProbeKit kit{machine};
};

}  // namespace fnd::test
