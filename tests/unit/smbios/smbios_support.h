// Crafted SMBIOS tables and a small simulated machine with firmware for the SMBIOS tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "fake/fake_firmware.h"
#include "frame/probe_kit.h"
#include "platform/machine.h"
#include "platform/paths.h"
#include "platform/version.h"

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

class FakeVersion : public platform::Version {
public:
    std::uint32_t GetVersion() override { return version; }
    bool GetVersionExA(platform::OsVersionInfo* info, bool) override {
        *info = platform::OsVersionInfo{};
        info->dwMajorVersion = version & 0xFF;
        info->dwMinorVersion = (version >> 8) & 0xFF;
        info->dwPlatformId = (version & 0x80000000u) ? platform::kVerPlatformWin32Windows : platform::kVerPlatformWin32Nt;
        return true;
    }
    std::uint32_t version = 0x0A280105;  // XP
};

class FakePaths : public platform::Paths {
public:
    std::uint32_t GetWindowsDirectoryA(char* b, std::uint32_t n) override { return Copy(windows, b, n); }
    std::uint32_t GetSystemDirectoryA(char* b, std::uint32_t n) override { return Copy(system, b, n); }
    std::uint32_t GetTempPathA(std::uint32_t n, char* b) override { return Copy(temp, b, n); }
    std::string windows = "C:\\WINDOWS";
    std::string system = "C:\\WINDOWS\\SYSTEM32";
    std::string temp = "C:\\TEMP\\";

private:
    static std::uint32_t Copy(const std::string& s, char* b, std::uint32_t n) {
        if (s.empty()) return 0;
        if (s.size() + 1 > n) return static_cast<std::uint32_t>(s.size() + 1);
        std::memcpy(b, s.c_str(), s.size() + 1);
        return static_cast<std::uint32_t>(s.size());
    }
};

constexpr std::uint32_t kWindows98 = 0xC0000A04;
constexpr std::uint32_t kWindowsXp = 0x0A280105;
constexpr std::uint32_t kWindowsNt4 = 0x05650004;

// A machine with firmware: low memory for the 95/98/Me family, the reader program for NT.
struct FirmwareMachine {
    explicit FirmwareMachine(std::uint32_t version = kWindowsXp) {
        versionArea.version = version;
        machine.version = &versionArea;
        machine.paths = &paths;
        machine.lowMemory = &lowMemory;
        machine.processes = &reader;
        machine.tempFiles = &reader;
        machine.profile = &profile;
        machine.computerName = &computerName;
    }
    // The reader program answers RAW with `table`.
    void ReaderGives(const Bytes& table) {
        fake::ReaderOutcome o;
        o.output.assign(table.begin(), table.end());
        reader.outcomes["RAW"] = o;
    }
    // A table on whichever family the machine is.
    void FirmwareHolds(const Bytes& table) {
        if (versionArea.version & 0x80000000u) {
            lowMemory.PlaceTable(table);
        } else {
            ReaderGives(table);
        }
    }

    FakeVersion versionArea;
    FakePaths paths;
    fake::FakeLowMemory lowMemory;
    fake::FakeBiosReader reader;
    fake::FakeProfile profile;
    fake::FakeComputerName computerName;
    platform::Machine machine;
    ProbeKit kit{machine};
};

}  // namespace fnd::test
