// The Plug and Play devices and monitors of the sys class. DeviceInfo(index) loads one device
// into the object's current record; on the NT family all devices are read once per object into
// a table of up to 100, from the Enum registry tree (NT 4.0) or the setup API (2000 and later);
// on Windows 95/98/Me each call reads one device from the dynamic Config Manager keys. Every
// device of class "Monitor" met on the way enters the object's monitor table (up to 4), which
// only grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/probe_kit.h"

namespace fnd::sys {

constexpr int kMaxDevices = 100;
constexpr int kMaxMonitors = 4;

struct DeviceRecord {
    char deviceClass[32] = {};
    char vendor[255] = {};
    char product[255] = {};
    char driverDate[32] = {};
    std::uint32_t configFlags = 0;
    std::uint32_t problem = 0;
    std::uint32_t status = 0;
    // Windows 95/98/Me: the "HardWareKey" value; 2000 and later: the first hardware ID.
    char hardwareKey[256] = {};
};

struct MonitorRecord {
    char name[255] = {};
    char maxResolution[20] = {};  // "width,height" (Windows 95/98/Me)
    std::int32_t maxHSize = 0;
    std::int32_t maxVSize = 0;
    std::int32_t year = 0;
    std::int32_t week = 0;
    std::uint32_t serial = 0;
    char ranges[255] = {};  // "MonitorRanges" as stored (Windows 95/98/Me)
};

// The devices and monitors one sys object has seen.
struct DeviceInventory {
    DeviceRecord current;
    std::vector<DeviceRecord> table;  // NT family
    bool tableBuilt = false;          // NT family; a failed build is not retried
    MonitorRecord monitors[kMaxMonitors];
    int monitorCount = 0;
};

// Loads device `index` into the current record: 1 when found, else 0 (the record cleared,
// its numbers -1).
std::int16_t DeviceInfo(ProbeKit& kit, DeviceInventory& devices, int index);

// The monitor at `index`, or null outside 0 ... count - 1.
const MonitorRecord* MonitorAt(const DeviceInventory& devices, int index);

// The leading decimal number of a text: blanks and a sign allowed, stops at the first
// non-digit; 0 when there is none. Beyond the 32-bit range it stays at the nearest end.
std::int32_t DecimalPrefix(const char* text);

// Monitor members: 0 or the empty text for an index outside the table.
std::string MonitorName(const DeviceInventory& devices, int index);
std::int32_t MonitorMaxHRes(const DeviceInventory& devices, int index);  // number before the comma
std::int32_t MonitorMaxVRes(const DeviceInventory& devices, int index);  // number after the first comma
std::int32_t MonitorMaxHSize(const DeviceInventory& devices, int index);
std::int32_t MonitorMaxVSize(const DeviceInventory& devices, int index);
std::string MonitorRanges(const DeviceInventory& devices, int index);
std::int32_t MonitorYear(const DeviceInventory& devices, int index);
std::int32_t MonitorWeek(const DeviceInventory& devices, int index);
std::uint32_t MonitorSerial(const DeviceInventory& devices, int index);

}  // namespace fnd::sys
