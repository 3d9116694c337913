#include "memory/inventory.h"

#include <cstdio>
#include <cstring>

#include "smbios/catalogue.h"
#include "smbios/smbios.h"

namespace fnd::memory {

namespace {

// Smallest formatted lengths that hold every field the inventory reads from a structure.
constexpr std::uint8_t kProcessorLength = 25;           // status byte at 24
constexpr std::uint8_t kControllerSizeLength = 9;       // maximum module size at 8
constexpr std::uint8_t kControllerLength = 15;          // associated slots at 14, handles from 15
constexpr std::uint8_t kModuleLength = 11;              // enabled size at 10
constexpr std::uint8_t kArrayLength = 15;               // number of devices, word at 13
constexpr std::uint8_t kDeviceLength = 21;              // type detail, word at 19
constexpr std::uint8_t kDeviceSpeedLength = 23;         // speed, word at 21
constexpr std::uint8_t kDeviceManufacturerLength = 24;  // manufacturer string number at 23

constexpr std::uint8_t kCentralProcessor = 3;
// Bit 6 says the socket is populated, and 1 in the low bits says the processor is enabled.
constexpr std::uint8_t kPopulatedEnabled = 0x41;
constexpr std::uint8_t kSystemMemoryUse = 3;

// SMBIOS words are little-endian and may lie at odd offsets, so the two bytes are joined by hand:
// 0x34, 0x12 gives 0x1234.
std::uint16_t Word(const std::uint8_t* structure, int offset) {
    return static_cast<std::uint16_t>(structure[offset] | (structure[offset + 1] << 8));
}

std::uint32_t Dword(const std::uint8_t* structure, int offset) {
    return static_cast<std::uint32_t>(Word(structure, offset)) |
           (static_cast<std::uint32_t>(Word(structure, offset + 2)) << 16);
}

// 2 to the power (code AND 31), kept to 16 bits as the counters are.
std::uint16_t PowerOfTwo16(std::uint8_t code) { return static_cast<std::uint16_t>(1u << (code & 31)); }

// Sixteen characters suffice for the values passed here; the largest is a Dword divided by 1024,
// at most 4194303.
std::string Decimal(long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

// Builds names such as "MemoryDevice2_Size". The handlers store under these names and
// MemoryTypeText looks them up, so a changed spelling has to change on both sides.
std::string Indexed(const char* group, int n, const char* item) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d_%s", group, n, item);
    return name;
}

void SetText(InventoryState& state, const std::string& name, const std::string& value) {
    state.details.Set(name.c_str(), value.c_str());
}

// A string field: the structure's string of that number, or null when it has none.
void SetString(InventoryState& state, const std::string& name, const std::uint8_t* structure, int offset) {
    state.details.Set(name.c_str(), SmbiosStringByNumber(structure, structure[offset]));
}

void VisitProcessor(InventoryState& state, const std::uint8_t* s) {
    // The length test comes first so that bytes 5 and 24 are read only when the structure holds
    // them. Several enabled processors write the same names, so the last one visited stays.
    if (s[1] < kProcessorLength || s[5] != kCentralProcessor || s[24] != kPopulatedEnabled) return;
    SetText(state, "Processor_MaxSpeed", Decimal(Word(s, 20)));
    SetText(state, "Processor_CurrentSpeed", Decimal(Word(s, 22)));
    SetText(state, "Processor_ExternalClock", Decimal(Word(s, 18)));
    SetString(state, "Processor_SocketDesignation", s, 4);
}

void VisitController(InventoryState& state, const std::uint8_t* s) {
    if (s[1] < kControllerSizeLength) return;
    state.maxModuleSize = PowerOfTwo16(s[8]);
    // The largest module size above is taken even when an array is in use; the slot figures below
    // are not. Past this point the controller starts the counters over, replacing those of an
    // earlier controller.
    if (state.source == kSourceArray || s[1] < kControllerLength) return;
    state.freeSlots = 0;
    state.installed = 0;
    state.source = kSourceController;
    state.slots = s[14];
    // Only the handles inside the formatted area are taken.
    const int listed = (s[1] - 15) / 2;
    // With length 21 there is room for (21 - 15) / 2 = 3 handles, so a controller that claims 4
    // slots yields only 3.
    const int count = s[14] < listed ? s[14] : listed;
    state.slotHandles.clear();
    for (int i = 0; i < count; ++i) state.slotHandles.push_back(Word(s, 15 + 2 * i));
    SetText(state, "MemoryController_MaxMemoryModuleSize", Decimal(static_cast<std::int16_t>(PowerOfTwo16(s[8]))));
    SetText(state, "MemoryController_AssociatedSlots", Decimal(s[14]));
    SetText(state, "MemoryController_SupportedTypes", smbios::FormatBitList(s + 11, 2, smbios::names::kModuleMemoryTypes));
}

void VisitModule(InventoryState& state, const std::uint8_t* s) {
    if (s[1] < kModuleLength || state.source == kSourceArray || state.slots < 1) return;
    const std::uint16_t handle = Word(s, 2);
    int n = -1;
    // The position of the handle in the controller's list becomes the module's number. A zero
    // handle ends the search, and a module that is not listed is ignored.
    for (int i = 0; i < state.slots && i < static_cast<int>(state.slotHandles.size()); ++i) {
        if (state.slotHandles[i] == 0) break;
        if (state.slotHandles[i] == handle) {
            n = i;
            break;
        }
    }
    if (n < 0) return;
    SetString(state, Indexed("MemoryModule", n, "SocketDesignation"), s, 4);
    SetText(state, Indexed("MemoryModule", n, "InstalledSize"), smbios::FormatModuleSize(s + 9, 1));
    SetText(state, Indexed("MemoryModule", n, "EnabledSize"), smbios::FormatModuleSize(s + 10, 1));
    // Bit 7 carries the bank layout, not the size, so it is masked off: 0x87 becomes 7, which is
    // 128 MB. Codes 0x7D and 0x7E count as filled slots but add 0, because 1 << 29 and 1 << 30
    // leave nothing in 16 bits.
    const std::uint8_t size = s[10] & 0x7F;
    if (size == 0x7F || size == 0) {
        ++state.freeSlots;
        return;
    }
    state.installed = static_cast<std::uint16_t>(state.installed + PowerOfTwo16(size));
    SetText(state, Indexed("MemoryModule", n, "CurrentType"),
            smbios::FormatBitList(s + 7, 2, smbios::names::kModuleMemoryTypes));
}

void VisitArray(InventoryState& state, const std::uint8_t* s) {
    if (s[1] < kArrayLength || s[5] != kSystemMemoryUse) return;
    // From here on the array description wins over the controller's. The counters restart at zero
    // so that nothing gathered from modules, or from an earlier system-memory array, is mixed in.
    state.source = kSourceArray;
    state.freeSlots = 0;
    state.installed = 0;
    // Slots are counted by VisitDevice as devices arrive, not taken from the device number the
    // array states.
    state.slots = 0;
    state.deviceCounter = 0;
    state.arrayHandle = Word(s, 2);
    // The capacity field is in KB and the stored text in MB: 16777216 KB gives "16384".
    SetText(state, "MemoryArray_MaxCapacity", Decimal(static_cast<long>(Dword(s, 7) / 1024)));
    SetText(state, "MemoryArray_ErrorCorrection",
            smbios::FormatEnumeration(s + 6, 1, smbios::names::kArrayErrorCorrections));
    SetText(state, "MemoryArray_NumberOfDevices", Decimal(Word(s, 13)));
}

void VisitDevice(InventoryState& state, const std::uint8_t* s) {
    // Only devices of the system-memory array in use count; without one, no device does.
    if (s[1] < kDeviceLength || state.source != kSourceArray || Word(s, 4) != state.arrayHandle) return;
    const int n = state.deviceCounter;
    ++state.slots;
    ++state.deviceCounter;
    const std::uint16_t size = Word(s, 12);
    // A module of 32 GB or more says so in its extended size: the size in MB follows it.
    const std::uint32_t extendedMb = ExtendedDeviceSizeMb(s);
    SetText(state, Indexed("MemoryDevice", n, "Size"),
            extendedMb != 0 ? Decimal(static_cast<long>(extendedMb)) : Decimal(static_cast<std::int16_t>(size)));
    SetString(state, Indexed("MemoryDevice", n, "DeviceLocator"), s, 16);
    SetString(state, Indexed("MemoryDevice", n, "BankLocator"), s, 17);
    if (size == 0) {
        ++state.freeSlots;
        return;
    }
    state.installed = static_cast<std::uint16_t>(state.installed + size);
    SetText(state, Indexed("MemoryDevice", n, "TotalWidth"), Decimal(Word(s, 8)));
    SetText(state, Indexed("MemoryDevice", n, "DataWidth"), Decimal(Word(s, 10)));
    SetText(state, Indexed("MemoryDevice", n, "FormFactor"),
            smbios::FormatEnumeration(s + 14, 1, smbios::names::kFormFactors));
    SetText(state, Indexed("MemoryDevice", n, "Type"), smbios::FormatEnumeration(s + 18, 1, smbios::names::kDeviceTypes));
    SetText(state, Indexed("MemoryDevice", n, "TypeDetail"),
            smbios::FormatBitList(s + 19, 2, smbios::names::kTypeDetails));
    // Each field only when the formatted area holds all of its bytes.
    if (s[1] >= kDeviceSpeedLength) SetText(state, Indexed("MemoryDevice", n, "Speed"), Decimal(Word(s, 21)));
    if (s[1] >= kDeviceManufacturerLength) SetString(state, Indexed("MemoryDevice", n, "Manufacturer"), s, 23);
}

// The context must be the InventoryState that MemoryInventory passes to the walk, since the cast
// cannot check it.
bool Visit(const std::uint8_t* structure, void* context) {
    VisitMemoryStructure(*static_cast<InventoryState*>(context), structure);
    return true;
}

// The leading run of digits of a module size text: "128 MB, Single Bank" gives "128".
std::string SlotText(const char* enabledSize) {
    if (enabledSize == nullptr) return "??";
    if (std::strcmp(enabledSize, "Not installed") == 0) return "00";
    std::size_t digits = 0;
    while (enabledSize[digits] >= '0' && enabledSize[digits] <= '9') ++digits;
    return digits == 0 ? "XX" : std::string(enabledSize, digits);
}

}  // namespace

void VisitMemoryStructure(InventoryState& state, const std::uint8_t* structure) {
    switch (structure[0]) {
        case 4: VisitProcessor(state, structure); break;
        case 5: VisitController(state, structure); break;
        case 6: VisitModule(state, structure); break;
        case 16: VisitArray(state, structure); break;
        case 17: VisitDevice(state, structure); break;
        default: break;
    }
}

void AppendNote(InventoryState& state, const char* text) {
    if (text == nullptr) return;
    for (const char* c = text; *c != '\0' && state.note.size() < kNoteLimit; ++c) state.note += *c;
}

InventoryState& MemoryInventory(ProbeKit& kit) {
    platform::Machine& machine = kit.machine();
    InventoryState& state = machine.Shared<InventoryState>();
    // Callers that come during the walk wait for it; the inventory is not changed after it.
    platform::CriticalSectionGuard guard(machine.SharedLock<InventoryState>());
    if (!state.walked) {
        ForEachSmbiosStructure(kit, Visit, &state);
        AppendNote(state, SmbiosErrorText(kit).c_str());
        AppendNote(state, "\n");
        state.walked = true;
    }
    return state;
}

bool InstalledFromModules(const InventoryState& state, std::int16_t* megabytes) {
    // Totals from 32768 MB up turn negative here and fail the test: 40000 becomes -25536, and the
    // caller falls back to RAM. The output is left untouched in that case.
    const std::int16_t installed = static_cast<std::int16_t>(state.installed);
    if (installed < 16) return false;
    *megabytes = installed;
    return true;
}

// Joins three parts with semicolons. A controller with a 128 MB module and an empty slot gives
// "128+00;", then the module type, then ";T5"; an array gives its device sizes, then form factor,
// type and detail separated by commas, then ";T16".
std::string MemoryTypeText(const InventoryState& state) {
    if (state.source == kSourceNone) return state.note;
    const bool array = state.source == kSourceArray;
    const MemoryDetails& details = state.details;
    std::string text;
    for (int i = 0; i < state.slots && text.size() < kMemoryTypeLimit; ++i) {
        if (i > 0) text += '+';
        if (array) {
            const char* size = details.Find(Indexed("MemoryDevice", i, "Size").c_str());
            text += size != nullptr ? size : "??";
        } else {
            text += SlotText(details.Find(Indexed("MemoryModule", i, "EnabledSize").c_str()));
        }
    }
    text += ';';
    // One module speaks for the whole machine: the loop stops at the first slot that has a usable
    // description, and the part stays empty when none has.
    for (int i = 0; i < state.slots; ++i) {
        if (array) {
            const char* formFactor = details.Find(Indexed("MemoryDevice", i, "FormFactor").c_str());
            if (formFactor == nullptr) continue;
            const char* type = details.Find(Indexed("MemoryDevice", i, "Type").c_str());
            const char* detail = details.Find(Indexed("MemoryDevice", i, "TypeDetail").c_str());
            text += formFactor;
            text += ',';
            if (type != nullptr) text += type;
            text += ',';
            if (detail != nullptr) text += detail;
            break;
        }
        const char* current = details.Find(Indexed("MemoryModule", i, "CurrentType").c_str());
        // An empty or one-character type text is passed over in favour of a later module's.
        if (current != nullptr && std::strlen(current) > 1) {
            text += current;
            break;
        }
    }
    text += array ? ";T16" : ";T5";
    // The size loop may overshoot the limit by its last entry, and the later parts are added
    // unchecked, so the final cut is what enforces it. A long text can lose its ending.
    if (text.size() > kMemoryTypeLimit) text.resize(kMemoryTypeLimit);
    return text;
}

}  // namespace fnd::memory
