/*
 * Lists a machine's devices and, along the way, its monitors with their EDID data. DeviceInfo
 * picks the source by system: on the Windows 95 family it reads one device from the registry at
 * each call, while on the NT family its first call fills a table, from the Enum tree or the setup
 * API, and later calls copy out of it. All paths share one DeviceInventory and append to its
 * monitor array whenever a device's class is Monitor. The Monitor functions only read that array,
 * so DeviceInfo has to run before they have anything to return.
 */
#include "sys/devices.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frame/registry.h"
#include "platform/libraries.h"
#include "platform/registry.h"
#include "platform/setup_api.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "sys/edid.h"

namespace fnd::sys {
namespace {

constexpr const char* kConfigManagerEnum = "Config Manager\\Enum";
constexpr std::uint32_t kSkippedDynamicKeys = 2;  // the first two Config Manager entries
constexpr const char* kEnum95 = "Enum\\";
constexpr const char* kDriverClass95 = "System\\CurrentControlSet\\Services\\Class\\";
constexpr const char* kEnumNt = "SYSTEM\\CurrentControlSet\\Enum";
constexpr const char* kClassNt = "SYSTEM\\CurrentControlSet\\Control\\Class\\";
constexpr std::uint32_t kHiddenStatusFlags = 0x40000008;
constexpr const char* kLegacyDriver = "LegacyDriver";
constexpr const char* kStandardVendor = "(Standard";
constexpr std::size_t kStandardVendorLength = 9;
constexpr std::size_t kMaxClassKeyPath = 255;
constexpr std::uint32_t kDevicesFlags = platform::kDigcfPresent | platform::kDigcfAllClasses;

constexpr const char* kLoadProblemCaption = "load problem";
constexpr const char* kLoadProblemPrefix = "couldn't load ";

// Folds ASCII letters only. The loop stops at the first terminator, and the last comparison then
// demands that both texts end there, so "Monitor" and "Monitors" differ.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

bool IsMonitorClass(const char* deviceClass) { return EqualNoCase(deviceClass, "Monitor"); }

// Copies at most size - 1 bytes of text (never the first half of a two-byte character) and
// zero-fills the rest of the field.
void Cut(platform::Machine& machine, char* field, std::size_t size, const char* text, std::size_t length) {
    std::size_t n = 0;
    // The last byte of the field is kept for the terminator: "abcdef" into four bytes leaves
    // "abc". A zero byte in the text ends the copy early, as registry data may carry terminators
    // within its length.
    while (n < length && n + 1 < size && text[n]) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        if (machine.text && machine.text->IsDBCSLeadByte(c)) {
            // A two-byte character needs room for both halves and the terminator. In a four-byte
            // field with two bytes already used, 2 + 2 >= 4 stops the copy, and the field ends one
            // byte short rather than on half a character.
            if (n + 2 >= size || n + 1 >= length || !text[n + 1]) break;
            field[n] = text[n];
            field[n + 1] = text[n + 1];
            n += 2;
            continue;
        }
        field[n] = text[n];
        ++n;
    }
    // `n` is at most size - 1 here, so at least one zero is written. Clearing the rest also
    // removes the tail of a longer earlier value.
    std::memset(field + n, 0, size - n);
}

// Takes the size from the array type, so a caller can't pass a length that doesn't match the
// field.
template <std::size_t N>
void Set(platform::Machine& machine, char (&field)[N], const char* text) {
    Cut(machine, field, N, text, std::strlen(text));
}

// A value of any length: the whole data, or false when the value is missing.
bool ReadValue(platform::Registry& registry, platform::Handle key, const char* name, std::vector<std::uint8_t>* data) {
    // The first query, without a buffer, only asks for the size; the second fetches the data. If
    // the value grows in between, the second query fails and the value counts as missing.
    std::uint32_t size = 0;
    if (registry.RegQueryValueExA(key, name, nullptr, nullptr, &size) != platform::kErrorSuccess) return false;
    // The extra byte keeps the buffer pointer non-null for an empty value, since a null buffer
    // would turn the second query into another size request.
    data->assign(size + 1, 0);
    std::uint32_t count = size;
    if (registry.RegQueryValueExA(key, name, nullptr, data->data(), &count) != platform::kErrorSuccess) return false;
    // Drops the extra byte and keeps what was delivered. Text may therefore lack a terminator,
    // which is why ReadText hands Cut the length.
    data->resize(count);
    return true;
}

// A text value into a field, cut to fit. A missing value leaves the field as it is.
template <std::size_t N>
bool ReadText(platform::Machine& machine, platform::Handle key, const char* name, char (&field)[N]) {
    std::vector<std::uint8_t> data;
    // A value that exists but is empty returns true and empties the field. Callers that want a
    // fallback in that case test the field's first byte instead of this result.
    if (!key || !ReadValue(*machine.registry, key, name, &data)) return false;
    Cut(machine, field, N, reinterpret_cast<const char*>(data.data()), data.size());
    return true;
}

// A four-byte value; false (and `*out` untouched) when missing.
bool ReadNumber(platform::Registry& registry, platform::Handle key, const char* name, std::uint32_t* out) {
    // The bytes are joined lowest first: 08 00 00 40 gives 0x40000008. A shorter value fills the
    // low bytes over zeros, so a single byte 05 gives 5; a value longer than four bytes fails the
    // query.
    std::uint8_t bytes[4] = {};
    std::uint32_t count = sizeof bytes;
    if (!key || registry.RegQueryValueExA(key, name, nullptr, bytes, &count) != platform::kErrorSuccess) return false;
    *out = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

// The EDID value read into a 128-byte buffer: the registry's result.
long ReadEdidBlock(platform::Registry& registry, platform::Handle key, std::uint8_t (&block)[kEdidBlockSize]) {
    // Zeroed first, so an EDID shorter than the block is followed by zeros. The raw result code is
    // returned because ReadSetupEdid treats "more data" differently from other failures.
    std::memset(block, 0, sizeof block);
    std::uint32_t count = sizeof block;
    return registry.RegQueryValueExA(key, "EDID", nullptr, block, &count);
}

// Touches only the fields that come from the EDID; the name, the resolution and the ranges are
// filled by the callers.
void PutEdid(MonitorRecord& monitor, const std::uint8_t* bytes, std::size_t size) {
    const EdidRecord edid = DecodeEdid(bytes, size);
    monitor.maxHSize = edid.maxHSize;
    monitor.maxVSize = edid.maxVSize;
    monitor.year = edid.year;
    monitor.week = edid.week;
    monitor.serial = edid.serial;
}

// The EDID of a key decoded into a monitor when the whole value fits the 128-byte block.
void DecodeCompleteEdid(platform::Registry& registry, platform::Handle key, MonitorRecord& monitor) {
    std::uint8_t block[kEdidBlockSize];
    // A value longer than the block gives "more data" here, and the monitor's EDID fields stay as
    // they were.
    if (key && ReadEdidBlock(registry, key, block) == platform::kErrorSuccess) PutEdid(monitor, block, sizeof block);
}

// The next monitor entry, or null when the table is full.
MonitorRecord* StartMonitor(DeviceInventory& devices) {
    // The entry isn't claimed yet. Callers fill it in place and raise monitorCount afterwards,
    // which is what makes it visible to MonitorAt. When the array is full, the device itself is
    // still reported.
    return devices.monitorCount < kMaxMonitors ? &devices.monitors[devices.monitorCount] : nullptr;
}

// Matches by prefix, so "(Standard monitor types)" counts. The NT paths blank such a vendor, since
// it names no manufacturer.
bool IsStandardVendor(const char* vendor) { return std::strncmp(vendor, kStandardVendor, kStandardVendorLength) == 0; }

void ClearForWalk(DeviceRecord& record) {
    record = DeviceRecord{};
    // All ones marks a number that was not read, which keeps 0 usable as a real reading.
    record.configFlags = record.problem = record.status = 0xFFFFFFFFu;
}

// --- Windows 95/98/Me: the dynamic Config Manager keys, one device per call --------------------

std::int16_t ReadDynamicDevice(ProbeKit& kit, DeviceInventory& devices, int index) {
    // Works through two keys. The dynamic key holds the live Problem and Status and, in
    // HardWareKey, the path of a second key under Enum with the descriptive values. A result of 0
    // stands for the end of the list, but also for an entry whose keys can't be opened.
    if (index < 0) return 0;
    platform::Machine& machine = kit.machine();
    platform::Registry& registry = *machine.registry;
    DeviceRecord& record = devices.current;

    RegKey enumKey(machine);
    if (!enumKey.Open(platform::kHkeyDynData, kConfigManagerEnum)) return 0;
    char name[256] = {};
    std::uint32_t chars = sizeof name;
    // Callers count from 0: index 0 reads entry 2 of the enumeration, index 5 reads entry 7.
    if (registry.RegEnumKeyExA(enumKey.handle(), static_cast<std::uint32_t>(index) + kSkippedDynamicKeys, name,
                               &chars) != platform::kErrorSuccess)
        return 0;
    name[sizeof name - 1] = 0;
    RegKey dynamicKey(machine);
    if (!dynamicKey.Open(enumKey.handle(), name)) return 0;
    enumKey.Close();

    // This value is required, because the path of the second key is made from it: "PCI\X\0" opens
    // "Enum\PCI\X\0" under HKEY_LOCAL_MACHINE.
    if (!ReadText(machine, dynamicKey.handle(), "HardWareKey", record.hardwareKey)) return 0;
    RegKey hardwareKey(machine);
    if (!hardwareKey.Open(platform::kHkeyLocalMachine, (std::string(kEnum95) + record.hardwareKey).c_str())) return 0;
    const platform::Handle hw = hardwareKey.handle();

    ReadText(machine, hw, "Class", record.deviceClass);
    // When the value is missing, the all-ones mark from ClearForWalk stays.
    ReadNumber(registry, hw, "ConfigFlags", &record.configFlags);
    ReadText(machine, hw, "Manufacturer", record.vendor);
    // Testing the text rather than the result lets an empty Manufacturer fall back to Mfg as well
    // as a missing one. The product below works the same way with DeviceDesc and FriendlyName.
    if (record.vendor[0] == 0) ReadText(machine, hw, "Mfg", record.vendor);
    ReadText(machine, hw, "DeviceDesc", record.product);
    if (record.product[0] == 0) ReadText(machine, hw, "FriendlyName", record.product);

    if (IsMonitorClass(record.deviceClass)) {
        if (MonitorRecord* monitor = StartMonitor(devices)) {
            ReadText(machine, hw, "FriendlyName", monitor->name);
            // The product was read above, so a monitor without a friendly name still gets its
            // device description.
            if (monitor->name[0] == 0 && record.product[0] != 0) Set(machine, monitor->name, record.product);
            ReadText(machine, hw, "MaxResolution", monitor->maxResolution);
            ReadText(machine, hw, "MonitorRanges", monitor->ranges);
            DecodeCompleteEdid(registry, hw, *monitor);
            ++devices.monitorCount;
        }
    }

    char driver[256] = {};
    // Driver holds a path below the class key. Without it, or without the key it names, only the
    // driver date is lost; the device is still reported.
    if (ReadText(machine, hw, "Driver", driver)) {
        RegKey driverKey(machine);
        if (driverKey.Open(platform::kHkeyLocalMachine, (std::string(kDriverClass95) + driver).c_str()))
            ReadText(machine, driverKey.handle(), "DriverDate", record.driverDate);
    }

    // These come from the dynamic key, not the hardware key, and keep the all-ones mark when
    // missing.
    ReadNumber(registry, dynamicKey.handle(), "Problem", &record.problem);
    ReadNumber(registry, dynamicKey.handle(), "Status", &record.status);
    return 1;
}

// --- NT 4.0: the Enum registry tree --------------------------------------------------------

void AddToTable(DeviceInventory& devices, const DeviceRecord& record) {
    // Devices beyond kMaxDevices are dropped without notice, and the walk goes on.
    if (static_cast<int>(devices.table.size()) < kMaxDevices) devices.table.push_back(record);
}

// Adds one instance of the NT 4.0 tree unless a filter drops it: no Control key, no active
// service, the hidden status value, or the class LegacyDriver.
void ReadEnumInstance(ProbeKit& kit, DeviceInventory& devices, platform::Handle instance) {
    platform::Machine& machine = kit.machine();
    platform::Registry& registry = *machine.registry;
    {
        RegKey control(machine);
        // The inner block closes the Control key before the instance's own values are read.
        // `service` starts zeroed, so a missing ActiveService looks the same as an empty one and
        // skips the instance.
        if (!control.Open(instance, "Control")) return;
        char service[255] = {};
        ReadText(machine, control.handle(), "ActiveService", service);
        if (service[0] == 0) return;
    }
    std::uint32_t statusFlags = 0;
    ReadNumber(registry, instance, "StatusFlags", &statusFlags);
    // Compares the whole number, not single bits: 0x40000008 is skipped, while 0x40000009 is kept.
    if (statusFlags == kHiddenStatusFlags) return;

    DeviceRecord record;
    ReadText(machine, instance, "Class", record.deviceClass);
    // On this path StatusFlags supplies configFlags; when it is missing the field is 0, not all
    // ones.
    record.configFlags = statusFlags;
    ReadNumber(registry, instance, "Problem", &record.problem);
    // DeviceDesc is used only when FriendlyName is missing; one that is present but empty leaves
    // the product empty.
    if (!ReadText(machine, instance, "FriendlyName", record.product)) ReadText(machine, instance, "DeviceDesc", record.product);
    ReadText(machine, instance, "Mfg", record.vendor);
    if (IsStandardVendor(record.vendor)) record.vendor[0] = 0;
    // Runs before the class key lookup, so it judges the Class value stored with the instance
    // itself. The comparison is case-sensitive.
    if (std::strcmp(record.deviceClass, kLegacyDriver) == 0) return;

    char classGuid[256] = {};
    ReadText(machine, instance, "ClassGUID", classGuid);
    if (classGuid[0]) {
        RegKey classKey(machine);
        // The class key's own Class text replaces the one from the instance; if it has none, the
        // instance's text stays.
        if (classKey.Open(platform::kHkeyLocalMachine, (std::string(kClassNt) + classGuid).c_str()))
            ReadText(machine, classKey.handle(), "Class", record.deviceClass);
    }
    char driver[256] = {};
    ReadText(machine, instance, "Driver", driver);
    if (driver[0]) {
        RegKey driverKey(machine);
        if (driverKey.Open(platform::kHkeyLocalMachine, (std::string(kClassNt) + driver).c_str()))
            ReadText(machine, driverKey.handle(), "DriverDate", record.driverDate);
    }
    // Stored before the monitor step, whose data goes into a separate array. A full device table
    // therefore doesn't keep a monitor from being recorded.
    AddToTable(devices, record);

    if (IsMonitorClass(record.deviceClass)) {
        if (MonitorRecord* monitor = StartMonitor(devices)) {
            ReadText(machine, instance, "FriendlyName", monitor->name);
            if (monitor->name[0] == 0 && record.product[0] != 0) Set(machine, monitor->name, record.product);
            RegKey parameters(machine);
            // The EDID lies one level lower here than on the Windows 95 family. Without that key
            // the monitor is still counted, just without EDID data.
            if (parameters.Open(instance, "Device Parameters")) DecodeCompleteEdid(registry, parameters.handle(), *monitor);
            ++devices.monitorCount;
        }
    }
}

// Calls `visit` with each subkey of `key` opened, in index order. False when a subkey could
// not be opened: the whole walk ends there.
template <class Visit>
bool ForEachOpenedSubkey(platform::Machine& machine, platform::Handle key, Visit&& visit) {
    for (std::uint32_t index = 0;; ++index) {
        char name[256];
        std::uint32_t chars = sizeof name;
        // Any result other than success is taken as the end of the subkeys and reported as a
        // completed walk.
        if (machine.registry->RegEnumKeyExA(key, index, name, &chars) != platform::kErrorSuccess) return true;
        name[sizeof name - 1] = 0;
        RegKey child(machine);
        if (!child.Open(key, name)) return false;
        // A false from the visitor is passed up, so in nested walks a failure at the deepest level
        // also ends the levels above it.
        if (!visit(child.handle())) return false;
    }
}

void BuildFromEnumTree(ProbeKit& kit, DeviceInventory& devices) {
    platform::Machine& machine = kit.machine();
    RegKey enumKey(machine);
    if (!enumKey.Open(platform::kHkeyLocalMachine, kEnumNt)) return;
    // Three nested levels: enumerator, device, instance. The result is ignored, so whatever was
    // added before an early end stays in the table.
    ForEachOpenedSubkey(machine, enumKey.handle(), [&](platform::Handle enumerator) {
        return ForEachOpenedSubkey(machine, enumerator, [&](platform::Handle device) {
            return ForEachOpenedSubkey(machine, device, [&](platform::Handle instance) {
                ReadEnumInstance(kit, devices, instance);
                // An instance dropped by a filter must not end the walk, so the answer is true
                // whatever ReadEnumInstance did.
                return true;
            });
        });
    });
}

// --- Windows 2000 and later: the setup API -----------------------------------------------

struct SetupEntryPoints {
    // Zero means not resolved. The users of these addresses check for it, so a missing function
    // costs only the data it would have supplied, except for the two that the enumeration can't do
    // without.
    platform::ProcAddress devNodeStatus = 0;
    platform::ProcAddress getClassDevs = 0;
    platform::ProcAddress getProperty = 0;
    platform::ProcAddress enumDeviceInfo = 0;
    platform::ProcAddress destroyList = 0;
    platform::ProcAddress openDevRegKey = 0;  // resolved and reported, not called
};

void ReportMissing(platform::Machine& machine, const char* name) {
    // Without a user interface the failure passes silently; in either case the caller carries on.
    if (!machine.ui) return;
    const std::string text = std::string(kLoadProblemPrefix) + name;
    machine.ui->MessageBoxA(text.c_str(), kLoadProblemCaption, platform::kMbOk);
}

platform::ProcAddress Resolve(platform::Machine& machine, platform::Handle module, const char* name) {
    // A module that failed to load gives 0 for each of its functions, and each is reported on its
    // own. A missing setup library thus brings six messages: one for itself and five for its
    // functions.
    const platform::ProcAddress address = module ? machine.libraries->GetProcAddress(module, name) : 0;
    if (!address) ReportMissing(machine, name);
    return address;
}

// One registry property of a device, read with a buffer grown to the size the system asks
// for. Absent (false) when the system fails otherwise, or keeps asking for a size no larger
// than the buffer it was given.
bool ReadProperty(platform::SetupApi& api, const SetupEntryPoints& entries, platform::Handle list,
                  const platform::SpDevinfoData& device, std::uint32_t property, std::vector<std::uint8_t>* value) {
    value->clear();
    if (!entries.getProperty) return false;
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = 0;
    // The first round passes no buffer and learns the size. If 12 bytes are asked for, the second
    // round offers 12; should the value have grown to 20 meanwhile, a third round offers 20. Since
    // the size must rise each time, the loop can't repeat with the same buffer.
    for (;;) {
        std::uint32_t required = 0;
        long error = 0;
        if (api.SetupDiGetDeviceRegistryPropertyA(entries.getProperty, list, device, property, nullptr, buffer, size,
                                                  &required, &error)) {
            // Takes the whole buffer, not the delivered length. The buffer was allocated zeroed,
            // so bytes the call didn't write are 0.
            if (buffer) value->assign(buffer, buffer + size);
            delete[] buffer;
            // Success without a buffer means there was no data to hold, which counts as absent.
            return buffer != nullptr;
        }
        delete[] buffer;
        buffer = nullptr;
        if (error != platform::kErrorInsufficientBuffer || required == 0 || required <= size) return false;
        buffer = new (std::nothrow) std::uint8_t[required]();
        if (!buffer) return false;
        size = required;
    }
}

std::string PropertyText(const std::vector<std::uint8_t>& value) {
    const char* text = reinterpret_cast<const char*>(value.data());
    // The bound matters because a registry text need not end in a zero. For a list of strings, the
    // cut at the first zero keeps the first string.
    return std::string(text, strnlen(text, value.size()));
}

// An empty text stands for an absent property. The flags need a separate marker, since 0 is a
// valid value for them.
struct DeviceProperties {
    std::string description, deviceClass, friendlyName, manufacturer, classGuid, driver, enumerator, hardwareId;
    bool haveConfigFlags = false;
    std::uint32_t configFlags = 0;
};

DeviceProperties ReadProperties(platform::SetupApi& api, const SetupEntryPoints& entries, platform::Handle list,
                                const platform::SpDevinfoData& device) {
    DeviceProperties p;
    std::vector<std::uint8_t> v;
    // `v` is shared by all reads; ReadProperty clears it first, so nothing carries over from one
    // property to the next.
    auto text = [&](std::uint32_t property, std::string* out) {
        if (ReadProperty(api, entries, list, device, property, &v)) *out = PropertyText(v);
    };
    text(platform::kSpdrpDeviceDesc, &p.description);
    text(platform::kSpdrpClass, &p.deviceClass);
    text(platform::kSpdrpFriendlyName, &p.friendlyName);
    text(platform::kSpdrpMfg, &p.manufacturer);
    text(platform::kSpdrpClassGuid, &p.classGuid);
    text(platform::kSpdrpDriver, &p.driver);
    text(platform::kSpdrpEnumeratorName, &p.enumerator);
    text(platform::kSpdrpHardwareId, &p.hardwareId);  // the first string of the list
    if (ReadProperty(api, entries, list, device, platform::kSpdrpConfigFlags, &v) && !v.empty()) {
        p.haveConfigFlags = true;
        // Joined lowest byte first, from at most four bytes: 00 04 00 00 gives 0x400.
        for (std::size_t i = 0; i < 4 && i < v.size(); ++i) p.configFlags |= static_cast<std::uint32_t>(v[i]) << (8 * i);
    }
    return p;
}

// The monitor's EDID: the first instance of its model under the Enum tree, "Device Parameters".
void ReadSetupEdid(platform::Machine& machine, const DeviceProperties& p, const char* matchingId,
                   MonitorRecord& monitor) {
    // Drops the part up to the first backslash and puts the device's enumerator in its place:
    // "MONITOR\ABC1234" with the enumerator "DISPLAY" leads to
    // "SYSTEM\CurrentControlSet\Enum\DISPLAY\ABC1234". An ID without a backslash is used whole.
    const char* backslash = std::strchr(matchingId, '\\');
    const std::string path =
        std::string(kEnumNt) + "\\" + p.enumerator + "\\" + (backslash ? backslash + 1 : matchingId);
    std::uint8_t block[kEdidBlockSize] = {};
    RegKey model(machine);
    if (model.Open(platform::kHkeyLocalMachine, path.c_str())) {
        char first[128] = {};
        std::uint32_t chars = sizeof first;
        if (machine.registry->RegEnumKeyExA(model.handle(), 0, first, &chars) == platform::kErrorSuccess) {
            first[sizeof first - 1] = 0;
            RegKey parameters(machine);
            // One open call goes down two levels, through the instance to its parameters.
            if (parameters.Open(model.handle(), (std::string(first) + "\\Device Parameters").c_str())) {
                const long result = ReadEdidBlock(*machine.registry, parameters.handle(), block);
                if (result == platform::kErrorSuccess) {
                    PutEdid(monitor, block, sizeof block);
                } else if (result == platform::kErrorMoreData) {
                    // A longer EDID (extension blocks follow the base block): the base block
                    // is its first 128 bytes.
                    std::vector<std::uint8_t> whole;
                    // After "more data" the contents of the fixed block are undefined, so the
                    // value is read again at its full size. The length check guards the copy, as
                    // the value may have changed between the two reads.
                    if (ReadValue(*machine.registry, parameters.handle(), "EDID", &whole) &&
                        whole.size() >= kEdidBlockSize)
                        std::memcpy(block, whole.data(), kEdidBlockSize);
                    PutEdid(monitor, block, sizeof block);
                }
            }
        }
    }
}

void AddSetupDevice(ProbeKit& kit, DeviceInventory& devices, platform::SetupApi& api, const SetupEntryPoints& entries,
                    platform::Handle list, const platform::SpDevinfoData& device) {
    platform::Machine& machine = kit.machine();
    const DeviceProperties p = ReadProperties(api, entries, list, device);

    std::uint32_t status = 0, problem = 0;
    if (entries.devNodeStatus) {
        std::uint32_t s = 0, q = 0;
        // The outputs are taken over only on success. On this path a status that couldn't be read
        // is therefore 0, not the all-ones mark of the Windows 95 path.
        if (api.CM_Get_DevNode_Status(entries.devNodeStatus, &s, &q, device.DevInst, 0) == platform::kCrSuccess) {
            status = s;
            problem = q;
        }
    }

    DeviceRecord record;
    // Starts with the class property, which the class key's own text then replaces if it has one.
    Set(machine, record.deviceClass, p.deviceClass.c_str());
    if (!p.classGuid.empty()) {
        std::string path = std::string(kClassNt) + p.classGuid;
        // An ordinary path is far shorter: 39 characters of prefix and 38 of a braced GUID make
        // 77.
        if (path.size() > kMaxClassKeyPath) path.resize(kMaxClassKeyPath);
        RegKey classKey(machine);
        if (classKey.Open(platform::kHkeyLocalMachine, path.c_str()))
            ReadText(machine, classKey.handle(), "Class", record.deviceClass);
    }
    // Stays empty when there is no driver key. Only ReadSetupEdid uses it, to find the monitor's
    // model key.
    char matchingId[255] = {};
    if (!p.driver.empty()) {
        RegKey driverKey(machine);
        if (driverKey.Open(platform::kHkeyLocalMachine, (std::string(kClassNt) + p.driver).c_str())) {
            ReadText(machine, driverKey.handle(), "DriverDate", record.driverDate);
            ReadText(machine, driverKey.handle(), "MatchingDeviceId", matchingId);
        }
    }
    record.status = status;
    record.problem = problem;
    if (p.haveConfigFlags) record.configFlags = p.configFlags;
    Set(machine, record.product, p.friendlyName.c_str());
    // The description steps in when the friendly name is absent or empty.
    if (record.product[0] == 0) Set(machine, record.product, p.description.c_str());
    Set(machine, record.vendor, p.manufacturer.c_str());
    if (IsStandardVendor(record.vendor)) record.vendor[0] = 0;
    // Here the field receives the first hardware ID, while on the Windows 95 family it holds a
    // registry path.
    Set(machine, record.hardwareKey, p.hardwareId.c_str());

    // Unlike the NT 4.0 path, this test sees the class after the class key lookup, so the class
    // key's text can decide whether the device is listed.
    if (std::strcmp(record.deviceClass, kLegacyDriver) != 0) AddToTable(devices, record);

    // Doesn't depend on the table having had room: a monitor is recorded even when its device was
    // dropped there.
    if (IsMonitorClass(record.deviceClass)) {
        if (MonitorRecord* monitor = StartMonitor(devices)) {
            Set(machine, monitor->name, record.product);
            ReadSetupEdid(machine, p, matchingId, *monitor);
            ++devices.monitorCount;
        }
    }
}

void BuildFromSetupApi(ProbeKit& kit, DeviceInventory& devices) {
    platform::Machine& machine = kit.machine();
    platform::Libraries& libraries = *machine.libraries;
    SetupEntryPoints entries;

    // Both libraries must stay loaded while their addresses are in use, so they are freed at the
    // very end, after the device list has been destroyed.
    const platform::Handle cfgmgr = libraries.LoadLibraryA(platform::kCfgMgrLibrary);
    if (!cfgmgr) ReportMissing(machine, platform::kCfgMgrLibrary);
    entries.devNodeStatus = Resolve(machine, cfgmgr, "CM_Get_DevNode_Status");
    const platform::Handle setupapi = libraries.LoadLibraryA(platform::kSetupApiLibrary);
    if (!setupapi) ReportMissing(machine, platform::kSetupApiLibrary);
    entries.getClassDevs = Resolve(machine, setupapi, "SetupDiGetClassDevsA");
    entries.getProperty = Resolve(machine, setupapi, "SetupDiGetDeviceRegistryPropertyA");
    entries.enumDeviceInfo = Resolve(machine, setupapi, "SetupDiEnumDeviceInfo");
    entries.destroyList = Resolve(machine, setupapi, "SetupDiDestroyDeviceInfoList");
    entries.openDevRegKey = Resolve(machine, setupapi, "SetupDiOpenDevRegKey");

    platform::SetupApi* api = machine.setupApi;
    // Only these two functions are indispensable. Without the property function devices come out
    // with empty texts, and without the status function with status and problem 0.
    if (api && entries.getClassDevs && entries.enumDeviceInfo) {
        const platform::Handle list =
            api->SetupDiGetClassDevsA(entries.getClassDevs, nullptr, nullptr, 0, kDevicesFlags, nullptr);
        // Failure is signalled by the invalid handle; 0 is refused as well, so the loop starts
        // only with a usable list.
        if (list != platform::kInvalidDeviceList && list != 0) {
            for (std::uint32_t index = 0;; ++index) {
                platform::SpDevinfoData device;
                // The first failed call ends the list, whatever its cause.
                if (!api->SetupDiEnumDeviceInfo(entries.enumDeviceInfo, list, index, &device, nullptr)) break;
                AddSetupDevice(kit, devices, *api, entries, list, device);
            }
            if (entries.destroyList) api->SetupDiDestroyDeviceInfoList(entries.destroyList, list);
        }
    }
    if (setupapi) libraries.FreeLibrary(setupapi);
    if (cfgmgr) libraries.FreeLibrary(cfgmgr);
}

}  // namespace

// Callers walk index 0, 1, 2 and so on until the result is 0, reading devices.current after each
// 1.
std::int16_t DeviceInfo(ProbeKit& kit, DeviceInventory& devices, int index) {
    // Done before anything else, so a call that finds no device doesn't leave the previous one's
    // data behind.
    ClearForWalk(devices.current);
    if (!kit.DetectOs()) return ReadDynamicDevice(kit, devices, index);
    if (!devices.tableBuilt) {
        // Set before the build, so an empty or failed build isn't repeated at each call, nor are
        // its message boxes.
        devices.tableBuilt = true;
        if (kit.preWin2000)
            BuildFromEnumTree(kit, devices);
        else
            BuildFromSetupApi(kit, devices);
    }
    if (index < 0 || index >= static_cast<int>(devices.table.size())) return 0;
    // Copied out, so a caller that changes the current record leaves the table intact.
    devices.current = devices.table[static_cast<std::size_t>(index)];
    return 1;
}

// The common range check of the functions below, which turn its null into 0 or an empty text. The
// pointer leads into `devices` and is good only as long as that object is.
const MonitorRecord* MonitorAt(const DeviceInventory& devices, int index) {
    if (index < 0 || index >= devices.monitorCount || index >= kMaxMonitors) return nullptr;
    return &devices.monitors[index];
}

std::int32_t DecimalPrefix(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') ++text;
    bool negative = false;
    // Reads the sign and steps past it in one go; a plus is skipped too.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Clamping after each digit keeps the next multiplication far from overflowing 64 bits.
        // 0x80000000 is the limit because its negative is still a valid 32-bit number:
        // "-99999999999" gives -2147483648, and the positive text is lowered to 2147483647 below.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    return static_cast<std::int32_t>(value);
}

std::string MonitorName(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    return m ? m->name : "";
}

std::int32_t MonitorMaxHRes(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    // The text holds width and height separated by a comma, and parsing stops at the comma:
    // "1600,1200" gives 1600. Only the Windows 95 walk writes this field.
    return m ? DecimalPrefix(m->maxResolution) : 0;
}

std::int32_t MonitorMaxVRes(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    // The height follows the first comma, so "1600,1200" gives 1200; a text without a comma gives
    // 0.
    const char* comma = m ? std::strchr(m->maxResolution, ',') : nullptr;
    return comma ? DecimalPrefix(comma + 1) : 0;
}

std::int32_t MonitorMaxHSize(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    return m ? m->maxHSize : 0;
}

std::int32_t MonitorMaxVSize(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    return m ? m->maxVSize : 0;
}

std::string MonitorRanges(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    // Like the resolution text, the ranges are read only by the Windows 95 walk.
    return m ? m->ranges : "";
}

std::int32_t MonitorYear(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    return m ? m->year : 0;
}

std::int32_t MonitorWeek(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    return m ? m->week : 0;
}

std::uint32_t MonitorSerial(const DeviceInventory& devices, int index) {
    const MonitorRecord* m = MonitorAt(devices, index);
    // Returned unsigned, so a serial number with its top bit set doesn't turn negative; 0 also
    // stands for an index without a monitor.
    return m ? m->serial : 0;
}

}  // namespace fnd::sys
