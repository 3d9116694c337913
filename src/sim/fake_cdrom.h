// The simulated optical drive areas: an ASPI layer over a simulated SCSI bus (host adapters,
// devices at chosen target and LUN answering INQUIRY and MODE SENSE, absent ones answering
// 0x82, devices that never complete or raise an exception), and the debugger output with the
// last error of the storage calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/fake_libraries.h"
#include "sim/fake_storage.h"
#include "platform/aspi.h"
#include "platform/diagnostics.h"

namespace fnd::fake {

// Entry points of "wnaspi32.dll".
std::vector<std::string> AspiExports();

class FakeAspi : public platform::Aspi {
public:
    explicit FakeAspi(const FakeLibraries& libraries) : libraries_(libraries) {}

    enum class Behaviour { Answers, NeverCompletes, Raises, StaysPending };
    struct Device {
        std::uint8_t adapter = 0, target = 0, lun = 0;
        std::vector<std::uint8_t> inquiry;               // the INQUIRY answer
        std::optional<std::vector<std::uint8_t>> modeSense10;  // none: refused (status 4)
        std::optional<std::vector<std::uint8_t>> modeSense6;   // none: refused (status 4)
        Behaviour behaviour = Behaviour::Answers;
        std::uint8_t inquiryStatus = 1;
    };

    std::uint8_t supportStatus = 1;  // the status GetASPI32SupportInfo reports
    int adapters = 1;
    std::vector<Device> devices;
    Device& AddDevice(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun,
                      const std::vector<std::uint8_t>& inquiry);

    // What was sent.
    struct Command {
        std::vector<std::uint8_t> block;  // the request block as it arrived
        bool hadData = false;
    };
    std::vector<Command> commands;
    std::uint8_t* pendingBlock = nullptr;  // the last block left pending
    int supportInfoCalls = 0;
    bool wrongAddress = false;
    bool dataAliased = false;  // a command whose data buffer was not the one sent before

    std::uint32_t GetASPI32SupportInfo(platform::ProcAddress proc) override;
    bool SendASPI32Command(platform::ProcAddress proc, std::uint8_t* block, std::uint8_t* data) override;

    // The commands of one operation code sent to one address, in order.
    std::vector<Command> CommandsTo(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun) const;

private:
    void Check(platform::ProcAddress proc, const char* name);
    const FakeLibraries& libraries_;
    std::uint8_t* lastData_ = nullptr;
};

// Trace lines as written, and the last error of the storage area behind it.
class FakeDiagnostics : public platform::Diagnostics {
public:
    explicit FakeDiagnostics(const FakeStorage& storage) : storage_(&storage) {}
    // Last errors come from this storage area (a test that plugs its own).
    void ReadErrorsOf(const FakeStorage& storage) { storage_ = &storage; }

    std::vector<std::string> lines;

    void OutputDebugStringA(const char* text) override { lines.push_back(text ? text : ""); }
    long GetLastError() override { return storage_->lastError; }

private:
    const FakeStorage* storage_;
};

}  // namespace fnd::fake
