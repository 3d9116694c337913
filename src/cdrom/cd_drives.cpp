/*
 * Keeps the list of optical drives that all drive objects share and answers questions about the
 * one an object has selected. EnumCD takes the table's lock, scans once per object state, through
 * the pass-through path first and through ASPI if that finds nothing, and then stores the index.
 * SelectedDrive turns that index into a record, whose capabilities page the word helpers decode.
 * EnumCD has to come first, and since another object's scan rewrites the same records, a reader
 * should hold the lock too.
 */
#include "cdrom/cd_drives.h"

#include <cstdarg>
#include <cstdio>

#include "platform/diagnostics.h"

namespace fnd::cdrom {
namespace {

struct StatusText {
    std::uint8_t status;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {0x00, "Pending"},
    {0x01, "OK Complete"},
    {0x02, "Aborted"},
    {0x03, "Abort Failed"},
    {0x04, "Complete with errors"},
    {0x80, "Invalid ASPI command"},
    {0x81, "Invalid host adapter"},
    {0x82, "SCSI device not installed"},
    {0xE0, "Invalid SRB parameter"},
    {0xE1, "Buffer not aligned"},
    {0xE2, "Unsupported Windows mode"},
    {0xE3, "No ASPI managers"},
    {0xE4, "ASPI failed init"},
    {0xE5, "ASPI is busy"},
    {0xE6, "Buffer size too big"},
    {0xE7, "ASPI DLL/EXE version mismatch"},
    {0xE8, "No host adapters"},
    {0xE9, "Insufficient resources"},
    {0xEA, "ASPI is shutdown"},
    {0xEB, "ASPI installed incorrectly"},
};

// Two bytes of the capabilities page, high byte first, as a signed 16-bit value.
std::int16_t PageWord(const CdDriveRecord& record, std::size_t high, std::size_t low) {
    // Bytes 0x10 and 0x89 give 0x1089, or 4233; from 0x8000 up the result is negative.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(record.capabilities[high] << 8 |
                                                                record.capabilities[low]));
}

}  // namespace

CdDriveTable& GetCdDriveTable(platform::Machine& machine) { return machine.Shared<CdDriveTable>(); }
platform::CriticalSection& CdDriveTableLock(platform::Machine& machine) { return machine.SharedLock<CdDriveTable>(); }

const char* AspiStatusText(std::uint8_t status) {
    for (const StatusText& entry : kStatusTexts)
        if (entry.status == status) return entry.text;
    return "Unknown error";
}

// Byte 3 is the high half here, the reverse of the speeds, whose high byte comes first.
std::int16_t CapabilityMask(const CdDriveRecord& record) { return PageWord(record, 3, 2); }
std::int16_t MaxReadSpeed(const CdDriveRecord& record) { return PageWord(record, 8, 9); }
std::int16_t MaxWriteSpeed(const CdDriveRecord& record) { return PageWord(record, 18, 19); }

std::int16_t EnumCD(ProbeKit& kit, CdDriveState& state, std::int16_t index) {
    platform::Machine& machine = kit.machine();
    // Objects in other apartments may enumerate at once: one scan of the shared table (and of
    // the one ASPI request block and buffer) at a time.
    platform::CriticalSectionGuard guard(CdDriveTableLock(machine));
    // Tried again on later calls until it succeeds; the flag then keeps this object from taking
    // further library references.
    if (!state.aspiAvailable) state.aspiAvailable = InitAspiDll(machine) != 0;
    if (!state.enumerated) {
        // The pass-through path serves Windows 2000 and XP only.
        if (kit.DetectOs() && (kit.win2000 || kit.winXP)) state.count = ScanCdromInterfaces(machine);
        // Both scans fill the table from entry 0, so the second runs only when the first found
        // nothing.
        if (state.aspiAvailable && state.count < 1) state.count = ScanAspiDrives(machine);
        // Set even when no drive was found, so an empty result is not scanned for again.
        state.enumerated = true;
    }
    // Stored even when out of range; SelectedDrive then answers null.
    state.selected = index;
    return (index >= 0 && index < state.count) ? 1 : 0;
}

const CdDriveRecord* SelectedDrive(platform::Machine& machine, const CdDriveState& state) {
    if (state.selected < 0 || state.selected >= state.count || state.selected >= kMaxCdDrives) return nullptr;
    return &GetCdDriveTable(machine).records[state.selected];
}

void CdTrace(platform::Machine& machine, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer lines are cut to 511 characters and stay terminated.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    machine.diagnostics->OutputDebugStringA(line);
}

}  // namespace fnd::cdrom
