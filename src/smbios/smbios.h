// The firmware's SMBIOS structure table: acquired once per process, cut into structures (the
// index), and queried field by field through the catalogue (smbios/catalogue.h).
//
// Acquisition depends on the Windows family: on 95/98/Me the system ROM area of the first
// megabyte is searched for the DMI entry point and the table is read from there; on the NT
// family the firmware reader program (fndbios.exe in the system folder) writes the raw table
// into a temporary file. Objects in several apartments may ask at once: the table is acquired
// once under a lock that later callers wait for, and each answer is made and copied out under it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "smbios/catalogue.h"

namespace fnd {

class ProbeKit;

// Pointers to the start (type byte) of each indexed structure, in table order, at most 127,
// followed by a null entry.
struct SmbiosIndex {
    static constexpr int kMaxStructures = 127;
    const std::uint8_t* entries[kMaxStructures + 1] = {};
    int count = 0;
};

// A structure table held in memory with its index. The bytes are followed by a zeroed guard
// area longer than any formatted area, so that decoding a structure cut off by the table's end
// reads zeros rather than leaving the buffer.
class SmbiosTable {
public:
    static constexpr std::size_t kGuardBytes = 512;

    SmbiosTable() = default;
    SmbiosTable(const SmbiosTable&) = delete;
    SmbiosTable& operator=(const SmbiosTable&) = delete;

    // Copies `length` bytes and indexes them.
    void Assign(const std::uint8_t* bytes, std::size_t length);

    const SmbiosIndex& index() const { return index_; }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
    SmbiosIndex index_;
};

// Index building over the table [start, start + length): stops at a formatted length below 4,
// at 127 structures and at the end-of-table structure (type 127, not indexed); a type 5
// structure followed by bytes other than 00 00 or 20 00 has no string-set; once a type 0
// structure was seen, zero bytes between structures are passed over, but not one followed by a
// BIOS structure's length (0x12 or more), which starts a further type 0. Never reads outside
// the given bytes.
void BuildSmbiosIndex(const std::uint8_t* start, std::size_t length, SmbiosIndex* index);

// The n-th string (from 1) of a structure's string-set, or null when n < 1, n > 256 or the
// set ends before it. String 1 of a structure without strings is the empty text. The structure
// must lie in a SmbiosTable.
const char* SmbiosStringByNumber(const std::uint8_t* structure, int n);

// Records the strings of one structure (at most 63; entry 63 stays null). A type 5 structure
// whose formatted area is not followed by two zero bytes has none. The structure must lie in a
// SmbiosTable.
void BuildStringTable(const std::uint8_t* structure, smbios::StringTable* table);

// Field `field` (ASCII case ignored) of one structure of a SmbiosTable, formatted by the
// catalogue; the empty text when the type is not catalogued, the field is unknown or it lies
// beyond the structure's formatted length. `strings` is rebuilt for the structure.
std::string FormatSmbiosField(const std::uint8_t* structure, const char* field, smbios::StringTable* strings);

// A memory device (type 17) whose size word is 0x7FFF (32 GB or more) and whose formatted area
// holds the extended size: that size in MB. Otherwise 0.
std::uint32_t ExtendedDeviceSizeMb(const std::uint8_t* structure);

// Field `field` of the instance-th structure named `structure` in `index` (instance 1 or less:
// the first), formatted; the empty text when there is no such value. Names match with ASCII
// case ignored; a null name matches nothing. `strings` is the string table to (re)build.
std::string QuerySmbiosIndex(const SmbiosIndex& index, const char* structure, int instance, const char* field,
                             smbios::StringTable* strings);

// --- Process-wide: the table of this machine ---

// The index of this process's table. The first call acquires the table and builds the index
// and returns it even when it holds no structure; null when the acquisition failed. Later calls
// return it when it holds at least one structure and null otherwise; a failed acquisition is
// never retried.
const SmbiosIndex* GetSmbiosIndex(ProbeKit& kit);

// Calls `visitor(structure, context)` for every indexed structure in table order. False when
// a call answered false (the walk stops there) or when there is no index; true otherwise.
using SmbiosVisitor = bool (*)(const std::uint8_t* structure, void* context);
bool ForEachSmbiosStructure(ProbeKit& kit, SmbiosVisitor visitor, void* context);

// The same with any callable `bool(const std::uint8_t*)`.
template <class Visitor>
bool ForEachSmbiosStructure(ProbeKit& kit, Visitor&& visitor) {
    using V = std::remove_reference_t<Visitor>;
    return ForEachSmbiosStructure(
        kit, [](const std::uint8_t* s, void* c) -> bool { return (*static_cast<V*>(c))(s); },
        const_cast<void*>(static_cast<const void*>(&visitor)));
}

// SmbiosQuery(structure name, instance, field name) over this process's table.
std::string SmbiosQuery(ProbeKit& kit, const char* structure, int instance, const char* field);

// The last acquisition failure message (at most 127 characters); empty while nothing failed.
std::string SmbiosErrorText(ProbeKit& kit);

// The BIOS identification text in the ROM area as read from physical address 0xFEC70 on:
// a length byte L (signed) with 6 <= L <= 63, then L - 1 bytes in 0x20-0x7E, then a zero
// byte. `area` holds `size` bytes from that address. False, and `text` untouched, when the
// bytes there are no such text.
bool ParseBiosIdArea(const std::uint8_t* area, std::size_t size, std::string* text);
constexpr std::uint32_t kBiosIdAddress = 0xFEC70;

// The BIOS identification text (at most 99 characters); empty when none could be read. Runs
// its whole procedure on every call.
std::string ReadBiosId(ProbeKit& kit);

// Runs the firmware reader program with `command` ("RAW" or "BIOSID") and reads its output
// file into `buffer` (`capacity` bytes, NUL added after the bytes read). The number of bytes
// read, or 0 on failure with the reason in SmbiosErrorText.
std::uint32_t RunBiosReader(ProbeKit& kit, const char* command, char* buffer, std::uint32_t capacity);

// Reader program contract: its name in the system folder and the capacity of the RAW read.
constexpr const char* kBiosReaderName = "fndbios.exe";
constexpr std::uint32_t kRawTableCapacity = 16384;
constexpr std::uint32_t kBiosIdCapacity = 100;
// How long the reader program may run, in milliseconds.
constexpr std::uint32_t kBiosReaderTimeoutMs = 20000;

}  // namespace fnd
