/*
 * Answers questions about the machine as plain strings. BIOS, maker, model and serial number are
 * asked of SMBIOS first; BIOS then falls back on the registry, maker and model on oeminfo.ini. The
 * computer name and the buses come from Windows alone. Longer texts grow piece by piece in
 * 256-byte buffers, where the append helpers find the end by its terminator, so a buffer must
 * start out zeroed.
 */
#include "sys/identity.h"

#include <cstdio>
#include <cstring>

#include "frame/probe_kit.h"
#include "frame/registry.h"
#include "platform/computer_name.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "smbios/smbios.h"

namespace fnd {
namespace {

constexpr std::uint32_t kTextSize = 256;
constexpr const char* kPnpBiosKey = "Enum\\Root\\*PNP0C01\\0000";
constexpr const char* kSystemKey = "HARDWARE\\DESCRIPTION\\SYSTEM";

// Appends a registry text value into the rest of `buffer` (kTextSize bytes in all).
void AppendRegString(platform::Machine& m, platform::Handle root, const char* subkey, const char* name, char* buffer) {
    const std::size_t used = std::strlen(buffer);
    // With 255 characters used only the terminator's byte is left, so there is nothing to read
    // into.
    if (used + 1 >= kTextSize) return;
    RegGetString(m, root, subkey, name, buffer + used, static_cast<std::uint32_t>(kTextSize - used), "");
}

// snprintf gets just the room that is left, so a text that is too long is cut and still
// terminated.
void AppendText(char* buffer, const char* text) {
    const std::size_t used = std::strlen(buffer);
    std::snprintf(buffer + used, kTextSize - used, "%s", text);
}

std::string OemInfo(ProbeKit& kit, const char* key) {
    platform::Machine& m = kit.machine();
    if (!m.paths || !m.profile) return {};
    char folder[kTextSize] = {};
    const std::uint32_t n = m.paths->GetSystemDirectoryA(folder, kTextSize);
    if (n == 0 || n >= kTextSize) folder[0] = '\0';
    const std::string file = std::string(folder) + "\\oeminfo.ini";
    char value[kTextSize] = {};
    // The empty default makes a missing file, section or key read as an empty string, the same
    // answer as for an empty entry.
    m.profile->GetPrivateProfileStringA("General", key, "", value, kTextSize, file.c_str());
    return value;
}

}  // namespace

std::string MachineBios(ProbeKit& kit) {
    const std::string vendor = SmbiosQuery(kit, "BIOS", 1, "Vendor");
    // The vendor alone decides whether SMBIOS is used. Version and release date are joined without
    // a test, so an empty version leaves two blanks in a row.
    if (!vendor.empty()) {
        return vendor + " " + SmbiosQuery(kit, "BIOS", 1, "Version") + " " + SmbiosQuery(kit, "BIOS", 1, "Release Date");
    }
    platform::Machine& m = kit.machine();
    char text[kTextSize] = {};
    if (!kit.DetectOs()) {
        RegGetString(m, platform::kHkeyLocalMachine, kPnpBiosKey, "BIOSName", text, kTextSize, "");
        // The version stands in only when the BIOS has no name; the date is appended in either
        // case.
        if (text[0] == '\0') RegGetString(m, platform::kHkeyLocalMachine, kPnpBiosKey, "BIOSVersion", text, kTextSize, "");
        AppendText(text, " ");
        AppendRegString(m, platform::kHkeyLocalMachine, kPnpBiosKey, "BIOSDate", text);
    } else {
        RegGetString(m, platform::kHkeyLocalMachine, kSystemKey, "SystemBiosVersion", text, kTextSize, "");
        // Just the first word of the version is kept, so "A05 extra" becomes "A05" before the date
        // is added.
        if (char* blank = std::strchr(text, ' ')) *blank = '\0';
        AppendText(text, " ");
        AppendRegString(m, platform::kHkeyLocalMachine, kSystemKey, "SystemBiosDate", text);
    }
    return text;
}

std::string MachineMaker(ProbeKit& kit) {
    const std::string maker = SmbiosQuery(kit, "System", 1, "Manufacturer");
    return maker.empty() ? OemInfo(kit, "Manufacturer") : maker;
}

std::string MachineModel(ProbeKit& kit) {
    const std::string model = SmbiosQuery(kit, "System", 1, "Product Name");
    return model.empty() ? OemInfo(kit, "Model") : model;
}

std::string MachineSerial(ProbeKit& kit) {
    // The order is the preference: the chassis is asked only when the system structure has no
    // serial number, the baseboard only when both have none.
    for (const char* structure : {"System", "Chassis", "Baseboard"}) {
        std::string serial = SmbiosQuery(kit, structure, 1, "Serial Number");
        if (!serial.empty()) return serial;
    }
    return {};
}

std::string MachineComputerName(ProbeKit& kit) {
    // A computer name has at most 15 characters, which leaves one byte for the terminator.
    char name[16] = {};
    std::uint32_t size = sizeof name;
    platform::ComputerName* computer = kit.machine().computerName;
    if (!computer || !computer->GetComputerNameA(name, &size)) return {};
    name[sizeof name - 1] = '\0';
    return name;
}

std::string MachineBuses(ProbeKit& kit) {
    platform::Machine& m = kit.machine();
    char text[kTextSize] = {};
    if (!kit.DetectOs()) {
        RegKey pcmcia(m);
        // The existence of the key is enough; no value is read from it. The comma comes with the
        // word, ahead of the bus type that is appended next.
        if (pcmcia.Open(platform::kHkeyLocalMachine, "Enum\\PCMCIA")) AppendText(text, "PCMCIA,");
        pcmcia.Close();
        AppendRegString(m, platform::kHkeyLocalMachine, kPnpBiosKey, "BusType", text);
        return text;
    }
    RegKey system(m);
    if (!system.Open(platform::kHkeyLocalMachine, kSystemKey)) return {};
    for (int n = 0; n < 4; ++n) {
        char subkey[48];
        std::snprintf(subkey, sizeof subkey, "MultifunctionAdapter\\%d", n);
        RegKey adapter(m);
        // Adapters are numbered from 0 and the first missing number ends the search, so with 0, 1
        // and 3 present only 0 and 1 are listed.
        if (!adapter.Open(system.handle(), subkey)) break;
        // The comma depends on the adapter's number and not on the text so far, so an adapter
        // without an identifier still keeps its place in the list.
        if (n > 0) AppendText(text, ",");
        const std::size_t used = std::strlen(text);
        if (used + 1 < kTextSize) adapter.GetString("Identifier", text + used, static_cast<std::uint32_t>(kTextSize - used), "");
        adapter.Close();
    }
    system.Close();
    return text;
}

}  // namespace fnd
