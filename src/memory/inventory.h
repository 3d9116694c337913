// The memory module inventory: one walk over the SMBIOS structures per process collects the
// slot and module counters and fills the MemoryDetails store; the inventory members answer
// from what it collected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/probe_kit.h"
#include "memory/memory_details.h"

namespace fnd::memory {

// Which description of the memory the counters come from.
constexpr std::uint32_t kSourceNone = 0;
constexpr std::uint32_t kSourceController = 5;  // memory controller (type 5) and modules (type 6)
constexpr std::uint32_t kSourceArray = 16;      // system-memory array (type 16) and devices (type 17)

constexpr std::size_t kNoteLimit = 511;
constexpr std::size_t kMemoryTypeLimit = 127;

// Process-wide inventory state, filled by the walk and never reset afterwards.
struct InventoryState {
    bool walked = false;
    std::uint32_t source = kSourceNone;
    std::uint16_t arrayHandle = 0;
    std::vector<std::uint16_t> slotHandles;  // the controller's module handles (from offset 15)
    std::uint16_t deviceCounter = 0;         // devices of the array seen so far
    std::int16_t slots = 0;
    std::uint16_t freeSlots = 0;
    std::uint16_t installed = 0;             // MB, wraps modulo 65536
    std::uint16_t maxModuleSize = 0;         // MB, from the last memory controller
    MemoryDetails details;
    std::string note;                        // MemoryNoteText
};

// Takes one structure of the table (its type byte first) into the inventory. Structures of
// other types, and structures too short for the fields read, are passed over.
void VisitMemoryStructure(InventoryState& state, const std::uint8_t* structure);

// Appends to the note text, keeping at most kNoteLimit characters.
void AppendNote(InventoryState& state, const char* text);

// The process's inventory, walked on the first call.
InventoryState& MemoryInventory(ProbeKit& kit);

// The module total for `RAMInstalled` when it is at least 16 MB (as a signed 16-bit number);
// false when the caller should answer with `RAM` instead.
bool InstalledFromModules(const InventoryState& state, std::int16_t* megabytes);

// The `MemoryType` summary: sizes per slot, the module type, and which description was used.
std::string MemoryTypeText(const InventoryState& state);

}  // namespace fnd::memory
