// The optical drive code over arbitrary device answers: an ASPI bus whose every device answers
// INQUIRY and MODE SENSE with bytes of the input (and completes or not as the input says), scanned
// whole; and the storage descriptor texts at every offset of the input. The records' texts stay
// terminated within their fields, at most 16 drives are recorded, each of type 4 or 5, and a
// descriptor text never holds a byte below 0x20 nor reaches past the answer.
// fuzz-sources: src/cdrom/*.cpp src/frame/probe_kit.cpp src/frame/registry.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cdrom/cd_drives.h"
#include "platform/aspi.h"
#include "platform/diagnostics.h"
#include "platform/libraries.h"
#include "platform/timing.h"

namespace {

using namespace fnd;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return size_ ? data_[at_++ % size_] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class Libraries final : public platform::Libraries {
public:
    platform::Handle LoadLibraryA(const char*) override { return 1; }
    platform::ProcAddress GetProcAddress(platform::Handle, const char* name) override { return name[0]; }
    bool FreeLibrary(platform::Handle) override { return true; }
};

class Timing final : public platform::Timing {
public:
    bool QueryPerformanceFrequency(std::uint64_t*) override { return false; }
    bool QueryPerformanceCounter(std::uint64_t*) override { return false; }
    long Clock() override { return static_cast<long>(now); }
    std::uint32_t GetTickCount() override { return now; }
    void Sleep(std::uint32_t ms) override { now += ms; }
    bool FileTimeToLocalFileTime(const platform::FileTime&, platform::FileTime*) override { return false; }
    bool FileTimeToSystemTime(const platform::FileTime&, platform::SystemTime*) override { return false; }
    std::uint32_t now = 0;
};

class Diagnostics final : public platform::Diagnostics {
public:
    void OutputDebugStringA(const char* text) override {
        if (std::strlen(text) >= 512) std::abort();
    }
    long GetLastError() override { return 0; }
};

// Every device answers from the input: a status, then the bytes of its answer.
class Aspi final : public platform::Aspi {
public:
    explicit Aspi(Input& input) : input_(input) {}
    std::uint32_t GetASPI32SupportInfo(platform::ProcAddress) override {
        return 0x0100u | (input_.Byte() % 3);
    }
    bool SendASPI32Command(platform::ProcAddress, std::uint8_t* block, std::uint8_t* data) override {
        const std::uint8_t choice = input_.Byte();
        if (choice < 0x40) {  // absent
            block[1] = 0x82;
            return true;
        }
        if (choice == 0x40) return false;  // raises (and stays pending)
        block[1] = choice < 0xF0 ? 1 : choice;
        if (block[0] == 0) {
            for (std::size_t i = 8; i < platform::kSrbHaInquirySize; ++i) block[i] = input_.Byte();
        } else if (data) {
            for (std::size_t i = 0; i < fnd::cdrom::kAspiDataSize; ++i) data[i] = input_.Byte();
        }
        return true;
    }

private:
    Input& input_;
};

void CheckText(const char* text, std::size_t field) {
    if (strnlen(text, field) >= field) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    Libraries libraries;
    Timing timing;
    Diagnostics diagnostics;
    Aspi aspi(input);
    platform::Machine machine;
    machine.libraries = &libraries;
    machine.timing = &timing;
    machine.diagnostics = &diagnostics;
    machine.aspi = &aspi;

    if (!cdrom::InitAspiDll(machine)) std::abort();
    const int count = cdrom::ScanAspiDrives(machine);
    if (count < 0 || count > cdrom::kMaxCdDrives) std::abort();
    const cdrom::CdDriveTable& table = cdrom::GetCdDriveTable(machine);
    for (int i = 0; i < count; ++i) {
        const cdrom::CdDriveRecord& r = table.records[i];
        if (r.deviceType != 4 && r.deviceType != 5) std::abort();
        CheckText(r.model, sizeof r.model);
        CheckText(r.revision, sizeof r.revision);
    }

    for (std::uint32_t offset = 0; offset <= size + 1 && offset < 600; ++offset) {
        const std::string text = cdrom::ExtractDescriptorText(data, static_cast<std::uint32_t>(size), offset);
        if (text.size() > 63 || (offset == 0 && !text.empty())) std::abort();
        if (!text.empty() && offset + text.size() > size) std::abort();
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
    char trimmed[65];
    cdrom::CopyTrimmed(trimmed, data, size < 64 ? size : 64);
    CheckText(trimmed, sizeof trimmed);
    return 0;
}
