// The optical drive inventory on arbitrary drive answers: the INQUIRY data and the MODE SENSE
// answers (10- and 6-byte forms, page 0x2A) a drive gives through the ASPI layer, and the
// storage device descriptor and pass-through answer it gives through a CD-ROM interface. The
// input is one flag byte, 96 bytes of INQUIRY data, then the answer bytes. Whatever a drive
// answers, the model and revision stay terminated inside their fields.
// fuzz-sources: src/cdrom/*.cpp src/frame/*.cpp src/smbios/*.cpp src/sim/*.cpp src/capture/*.cpp
// fuzz-options: -max_len=1024 -detect_leaks=0
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "unit/cdrom/cd_machine.h"

namespace {

using fnd::cdrom::CdDriveRecord;
using Bytes = std::vector<std::uint8_t>;

void CheckRecord(const CdDriveRecord& d) {
    if (!std::memchr(d.model, 0, sizeof d.model)) __builtin_trap();
    if (!std::memchr(d.revision, 0, sizeof d.revision)) __builtin_trap();
    volatile int sink = fnd::cdrom::CapabilityMask(d) + fnd::cdrom::MaxReadSpeed(d) + fnd::cdrom::MaxWriteSpeed(d);
    (void)sink;
}

void Enumerate(fnd::cdrom::testing::CdMachine& m) {
    fnd::cdrom::testing::CdObject o(m);
    for (std::int16_t i : {0, 1, 15, 16, -1}) {
        if (o.Enum(i) == 1) {
            const CdDriveRecord* d = o.Selected();
            if (!d) __builtin_trap();
            CheckRecord(*d);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t inquiryBytes = std::min<std::size_t>(size - 1, 96);
    const Bytes inquiry(data + 1, data + 1 + inquiryBytes);
    const Bytes answer(data + 1 + inquiryBytes, data + size);
    // Two machines for the whole run (building one is the costly part); each input starts a
    // new process on them, with only its own drive and with the records of the input before it
    // (commands, queries, debugger output) emptied, so that nothing grows from input to input.
    static auto* aspiMachine = new fnd::cdrom::testing::CdMachine(fnd::fake::OsProfile::Win98, true, false);
    static auto* interfaceMachine = new fnd::cdrom::testing::CdMachine(fnd::fake::OsProfile::WinXP, false, true);
    {
        // Through ASPI (the Windows 95 family): one device, its answers as given.
        fnd::cdrom::testing::CdMachine& m = *aspiMachine;
        m.ForgetProcessState();
        m.fakeAspi.devices.clear();
        m.fakeAspi.commands.clear();
        m.fakeDiagnostics.lines.clear();
        auto& device = m.fakeAspi.AddDevice(0, flags & 7, 0, inquiry);
        if (flags & 0x10) device.modeSense10 = answer;
        if (flags & 0x20) device.modeSense6 = answer;
        device.inquiryStatus = (flags & 0x40) ? 4 : 1;
        Enumerate(m);
    }
    {
        // Through a CD-ROM interface (Windows XP): the answer is the descriptor or the page.
        fnd::cdrom::testing::CdMachine& m = *interfaceMachine;
        m.ForgetProcessState();
        m.cdStorage.passThroughs.clear();
        m.cdStorage.queries.clear();
        m.cdStorage.queryInputs.clear();
        m.fakeDiagnostics.lines.clear();
        auto& drive = m.AddInterfaceDrive(0, Bytes(24, 0));
        if (flags & 0x80) {
            drive.descriptor = answer;
            drive.modeSense6 = inquiry;
        } else {
            drive.modeSense6 = answer;
        }
        Enumerate(m);
    }
    return 0;
}
