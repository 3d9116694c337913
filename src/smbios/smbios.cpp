// SMBIOS table acquisition, the structure index and the queries over it.
#include "smbios/smbios.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "frame/helper_processes.h"
#include "frame/probe_kit.h"
#include "platform/critical_section.h"
#include "platform/low_memory.h"
#include "platform/machine.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/temp_files.h"
#include "platform/timing.h"
#include "platform/version.h"

namespace fnd {
namespace {

// Acquires the firmware's structure table once, cuts it into an index of structure pointers and
// answers field queries from that index. Acquired picks the route: on Windows 95/98/Me the table
// is copied out of low memory, otherwise RunBiosReader starts a helper program and reads its
// output file. Later calls reuse the SmbiosState found through the machine object, which holds the
// table, the last error and the string table that queries overwrite. A query goes from
// GetSmbiosIndex to QuerySmbiosIndex, then to FormatSmbiosField. ReadBiosId bypasses the cached
// table and does its own read each time.
constexpr std::uint8_t kEndOfTable = 127;
constexpr std::uint8_t kTypeBios = 0;
constexpr std::uint8_t kTypeMemoryController = 5;
// The formatted length of the shortest BIOS structure (no characteristics extension bytes).
constexpr std::uint8_t kSmallestBiosLength = 0x12;
constexpr std::size_t kErrorTextMax = 127;

// The ROM area searched for the DMI entry point, and the end of the first megabyte.
constexpr std::uint32_t kRomAreaStart = 0xF0000;
constexpr std::uint32_t kLowMemoryEnd = 0x100000;
constexpr std::uint32_t kPageSize = 0x1000;

// Objects in several apartments share it: `lock` is held while the table is acquired (later
// callers wait for that one acquisition) and while the formatting buffers are filled and copied
// out; `textLock` while the error text or the BIOS id buffer is written or copied out. A reader
// run holds neither while the program runs (each run has an output file of its own), so the BIOS
// id can be read while the table is being acquired. The table and its index never change once
// acquired.
struct SmbiosState {
    platform::CriticalSection lock;
    bool tried = false;
    bool acquired = false;
    std::uint32_t entryPoint = 0;
    SmbiosTable table;
    smbios::StringTable strings;
    platform::CriticalSection textLock;
    std::string errorText;
    std::string biosId;
};

SmbiosState& State(ProbeKit& kit) { return kit.machine().Shared<SmbiosState>(); }

void SetError(SmbiosState& state, const char* text) {
    platform::CriticalSectionGuard guard(state.textLock);
    state.errorText.assign(text, strnlen(text, kErrorTextMax));
}

// GetVersion sets the top bit on 95/98/Me and leaves it clear on NT. Without a version service the
// machine is treated as NT.
bool IsWindows9x(platform::Machine& m) { return m.version && (m.version->GetVersion() & 0x80000000u) != 0; }

// Byte i of the table, zero beyond its end.
struct Bytes {
    const std::uint8_t* start;
    std::size_t length;
    // Lets BuildSmbiosIndex look at a byte and its successor without testing the end first; the
    // zeros it then sees also end its scans.
    std::uint8_t operator[](std::size_t i) const { return i < length ? start[i] : 0; }
};

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit
// a signed int.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// --- 95/98/Me: the table in the first megabyte ---

bool AcquireFromRom(platform::Machine& m, SmbiosState& state, std::vector<std::uint8_t>* table) {
    std::uint8_t page[kPageSize];
    bool pageRead = false;
    std::uint32_t pageBase = 0;
    std::uint8_t entry[16] = {};
    bool found = false;
    // Walks down in 16-byte steps from 0xFFFF0 to 0xF0000, so the highest valid entry point wins.
    // Aligned candidates end within their page: 0xFFFF0 lies at offset 0xFF0 of page 0xFF000 and
    // takes its last 16 bytes.
    for (std::uint32_t segment = 0xFFFF; segment >= 0xF000 && !found; --segment) {
        const std::uint32_t address = segment * 16;
        const std::uint32_t base = address & ~(kPageSize - 1);
        // One page serves 256 candidates, so low memory is read again only when the walk enters
        // another page or the last read failed.
        if (!pageRead || base != pageBase) {
            pageBase = base;
            pageRead = m.lowMemory && m.lowMemory->ReadLowMemory(base, page, kPageSize);
        }
        if (!pageRead) continue;  // an unreadable page holds no entry point
        const std::uint8_t* p = page + (address - base);
        if (std::memcmp(p, "_DMI", 4) != 0) continue;
        std::uint8_t sum = 0;
        // The first 15 bytes must add up to zero modulo 256, which rejects a chance match of the
        // signature.
        for (int i = 0; i < 15; ++i) sum = static_cast<std::uint8_t>(sum + p[i]);
        if (sum != 0) continue;
        state.entryPoint = address;
        std::memcpy(entry, p, 16);
        found = true;
    }
    if (!found) {
        SetError(state, "!Cannot get DMI info");
        return false;
    }
    // The entry point gives the table's length at offset 6 and its physical address at offset 8,
    // both little-endian.
    const std::uint32_t address = Le32(entry + 8);
    std::uint32_t length = Le16(entry + 6);
    if (address == 0 || address > 0xFFFFF) {
        char text[64];
        std::snprintf(text, sizeof text, "!DMI table out of 16-bit range: %08lx", static_cast<unsigned long>(address));
        SetError(state, text);
        return false;
    }
    // A table running past the ROM area is cut at its end: the read never leaves it.
    if (length > kLowMemoryEnd - address) length = kLowMemoryEnd - address;
    table->resize(length);
    // Finding an entry point took a successful page read, so lowMemory is not null here. A zero
    // length skips the read and yields an empty table, which still counts as acquired.
    if (length != 0 && !m.lowMemory->ReadLowMemory(address, table->data(), length)) {
        SetError(state, "!DMI table not readable");
        return false;
    }
    return true;
}

// --- NT family: the firmware reader program ---

std::string UnpredictableName(platform::Machine& m) {
    std::uint8_t random[8] = {};
    if (!m.tempFiles->RtlGenRandom(random, sizeof random)) {
        // No random source: fall back on the clock, which still differs between processes.
        std::uint32_t tick = m.timing ? m.timing->GetTickCount() : 0;
        static std::atomic<std::uint32_t> counter{0};
        tick ^= (counter.fetch_add(1) + 1) * 0x9E3779B9u;
        for (int i = 0; i < 8; ++i) random[i] = static_cast<std::uint8_t>(tick >> ((i % 4) * 8)) ^ static_cast<std::uint8_t>(i * 37);
    }
    char text[32];
    std::snprintf(text, sizeof text, "fndbios-%02x%02x%02x%02x%02x%02x%02x%02x.tmp", random[0], random[1], random[2],
                  random[3], random[4], random[5], random[6], random[7]);
    return text;
}

bool AcquireFromReader(ProbeKit& kit, std::vector<std::uint8_t>* table) {
    std::vector<char> buffer(kRawTableCapacity + 1);
    const std::uint32_t n = RunBiosReader(kit, "RAW", buffer.data(), kRawTableCapacity);
    if (n == 0) return false;
    // The table is binary and contains zeros, so its size comes from the returned count and not
    // from the terminator.
    table->assign(buffer.begin(), buffer.begin() + n);
    return true;
}

// With the state's lock held.
SmbiosState& Acquired(ProbeKit& kit) {
    SmbiosState& state = State(kit);
    if (state.tried) return state;
    state.tried = true;
    std::vector<std::uint8_t> bytes;
    platform::Machine& m = kit.machine();
    state.acquired = IsWindows9x(m) ? AcquireFromRom(m, state, &bytes) : AcquireFromReader(kit, &bytes);
    if (state.acquired) state.table.Assign(bytes.data(), bytes.size());
    return state;
}

}  // namespace

void BuildSmbiosIndex(const std::uint8_t* start, std::size_t length, SmbiosIndex* index) {
    *index = SmbiosIndex{};
    const Bytes t{start, length};
    std::size_t p = 0;
    bool biosSeen = false;
    while (p < length) {
        const std::uint8_t type = t[p];
        const std::uint8_t formatted = t[p + 1];
        // A formatted length of at least 4 guarantees that the walk advances. A length byte beyond
        // the end reads as zero and stops it here too.
        if (formatted < 4 || index->count >= SmbiosIndex::kMaxStructures || type == kEndOfTable) break;
        index->entries[index->count++] = start + p;
        if (type == kTypeBios) biosSeen = true;
        std::size_t q = p + formatted;
        // When this holds, the next structure starts directly after the formatted area. Searching
        // for a double zero would run into the following structures and lose them.
        const bool noStrings =
            type == kTypeMemoryController && !(t[q] == 0 && t[q + 1] == 0) && !(t[q] == 0x20 && t[q + 1] == 0);
        if (!noStrings) {
            while (!(t[q] == 0 && t[q + 1] == 0) && q < length) ++q;
            q += 2;
        }
        // Once a BIOS structure was seen, zero bytes between structures are padding, except a
        // zero followed by a length a BIOS structure can have: that is the type byte of a further
        // BIOS structure (option ROMs add their own), which must not be swallowed.
        if (biosSeen) {
            while (q < length && t[q] == 0 && t[q + 1] < kSmallestBiosLength) ++q;
        }
        p = q;
    }
    // At most 127 entries are filled, so the null always has a slot.
    index->entries[index->count] = nullptr;
}

// The index points into bytes_, so it is built after the copy, and a further Assign invalidates
// structure pointers handed out earlier. The guard area is not counted in size_, which keeps the
// walk from indexing it.
void SmbiosTable::Assign(const std::uint8_t* bytes, std::size_t length) {
    bytes_.assign(length + kGuardBytes, 0);
    if (length != 0) std::memcpy(bytes_.data(), bytes, length);
    size_ = length;
    BuildSmbiosIndex(bytes_.data(), size_, &index_);
}

const char* SmbiosStringByNumber(const std::uint8_t* structure, int n) {
    if (n < 1 || n > 256) return nullptr;
    // Byte 1 holds the formatted length, so the strings begin that many bytes after the
    // structure's start.
    const char* s = reinterpret_cast<const char*>(structure + structure[1]);
    for (int i = 1; i < n; ++i) {
        s += std::strlen(s) + 1;
        // An empty string marks the end of the set. With the strings "A" and "B", n = 2 returns
        // "B", while n = 3 steps onto the closing zero and returns null.
        if (*s == '\0') return nullptr;
    }
    return s;
}

void BuildStringTable(const std::uint8_t* structure, smbios::StringTable* table) {
    *table = smbios::StringTable{};
    const char* s = reinterpret_cast<const char*>(structure + structure[1]);
    // This is stricter than the index walk: a 20 00 pair counts as a string-set there but leaves
    // the table empty here.
    if (structure[0] == kTypeMemoryController && !(s[0] == 0 && s[1] == 0)) return;
    int recorded = 0;
    // The body runs before the test, so a structure without strings still records one empty text.
    // String n lands in entry n - 1; strings beyond the limit are walked over but not recorded.
    do {
        if (recorded < smbios::StringTable::kEntries - 1) table->entries[recorded++] = s;
        s += std::strlen(s) + 1;
    } while (*s != '\0');
}

std::string QuerySmbiosIndex(const SmbiosIndex& index, const char* structure, int instance, const char* field,
                             smbios::StringTable* strings) {
    const smbios::StructureDescriptor* descriptor = smbios::FindStructure(structure);
    if (descriptor == nullptr || field == nullptr) return {};
    const std::uint8_t* found = nullptr;
    int seen = 0;
    for (int i = 0; i < index.count; ++i) {
        if (index.entries[i][0] != descriptor->type) continue;
        ++seen;
        // With instance 0 or 1 the first match is taken, with 3 the third. If only two match,
        // nothing is found and the result is empty.
        if (seen >= instance) {
            found = index.entries[i];
            break;
        }
    }
    if (found == nullptr) return {};
    return FormatSmbiosField(found, field, strings);
}

namespace {

std::uint32_t Le32At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Size codes that say "see the extended field" (ROM of 16 MB and more, memory arrays of 2 TB
// and more, memory devices of 32 GB and more): where the structure carries that field, the
// answer follows it, in the unit of the original field. False: the original field answers.
bool ExtendedSizeAnswer(const std::uint8_t* structure, const smbios::FieldDescriptor& f, std::uint32_t offset,
                        std::string* answer) {
    const std::uint8_t length = structure[1];
    char text[40];
    if (structure[0] == 0 && f.kind == smbios::FieldKind::kRomSize && structure[offset] == 0xFF && length >= 0x1A) {
        const std::uint32_t extended = structure[0x18] | (structure[0x19] << 8);
        const std::uint32_t amount = extended & 0x3FFFu;
        const std::uint32_t unit = extended >> 14;
        if (unit > 1 || amount == 0) return false;  // a reserved unit or no size: the original
        std::snprintf(text, sizeof text, "%u KB", amount << (unit == 0 ? 10 : 20));
    } else if (structure[0] == 16 && offset == 7 && Le32At(structure + 7) == 0x80000000u && length >= 0x17) {
        const std::uint64_t bytes = Le32At(structure + 0x0F) | (static_cast<std::uint64_t>(Le32At(structure + 0x13)) << 32);
        if (bytes == 0) return false;
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes / 1024));
    } else if (structure[0] == 17 && f.kind == smbios::FieldKind::kDeviceSize && ExtendedDeviceSizeMb(structure) != 0) {
        std::snprintf(text, sizeof text, "%u MB", ExtendedDeviceSizeMb(structure));
    } else {
        return false;
    }
    *answer = text;
    return true;
}

}  // namespace

std::uint32_t ExtendedDeviceSizeMb(const std::uint8_t* structure) {
    if (structure[0] != 17 || structure[1] < 0x20 || (structure[12] | (structure[13] << 8)) != 0x7FFF) return 0;
    return Le32At(structure + 0x1C) & 0x7FFFFFFFu;
}

std::string FormatSmbiosField(const std::uint8_t* structure, const char* field, smbios::StringTable* strings) {
    if (structure[0] >= smbios::kCatalogueSize || field == nullptr) return {};
    const smbios::StructureDescriptor& descriptor = smbios::kSmbiosCatalogue[structure[0]];
    BuildStringTable(structure, strings);
    std::uint32_t offset = 0;
    const smbios::FieldDescriptor* f = smbios::FindField(descriptor, field, &offset);
    if (f == nullptr || offset >= structure[1]) return {};
    if (f->whole && offset + f->width > structure[1]) return {};
    std::string extended;
    if (ExtendedSizeAnswer(structure, *f, offset, &extended)) return extended;
    return smbios::FormatField(*f, structure + offset, *strings);
}

const SmbiosIndex* GetSmbiosIndex(ProbeKit& kit) {
    SmbiosState& state = State(kit);
    platform::CriticalSectionGuard guard(state.lock);
    const bool first = !state.tried;
    Acquired(kit);
    if (!state.acquired) return nullptr;
    if (first || state.table.index().count > 0) return &state.table.index();
    return nullptr;
}

bool ForEachSmbiosStructure(ProbeKit& kit, SmbiosVisitor visitor, void* context) {
    // With an empty table the first call in the process walks nothing and returns true, while
    // later calls get no index and return false.
    const SmbiosIndex* index = GetSmbiosIndex(kit);
    if (index == nullptr) return false;
    for (int i = 0; i < index->count; ++i) {
        if (!visitor(index->entries[i], context)) return false;
    }
    return true;
}

std::string SmbiosQuery(ProbeKit& kit, const char* structure, int instance, const char* field) {
    if (smbios::FindStructure(structure) == nullptr) return {};
    SmbiosState& state = State(kit);
    platform::CriticalSectionGuard guard(state.lock);
    const SmbiosIndex* index = GetSmbiosIndex(kit);
    if (index == nullptr) return {};
    return QuerySmbiosIndex(*index, structure, instance, field, &state.strings);
}

std::string SmbiosErrorText(ProbeKit& kit) {
    SmbiosState& state = State(kit);
    platform::CriticalSectionGuard guard(state.textLock);
    return state.errorText;
}

bool ParseBiosIdArea(const std::uint8_t* area, std::size_t size, std::string* text) {
    if (size < 1) return false;
    // Read as signed, a length byte of 0x80 or more turns negative and fails the lower bound.
    const int length = static_cast<std::int8_t>(area[0]);
    // The size comparison must come before area[length] is read. A length byte of 10 means nine
    // characters in area[1] to area[9] and a zero in area[10].
    if (length < 6 || length > 63 || static_cast<std::size_t>(length) >= size || area[length] != 0) return false;
    for (int i = 1; i < length; ++i) {
        if (area[i] < 0x20 || area[i] > 0x7E) return false;
    }
    text->assign(reinterpret_cast<const char*>(area + 1), static_cast<std::size_t>(length - 1));
    return true;
}

std::string ReadBiosId(ProbeKit& kit) {
    SmbiosState& state = State(kit);
    platform::Machine& m = kit.machine();
    std::string id;
    if (IsWindows9x(m)) {
        std::uint8_t area[64];
        if (m.lowMemory && m.lowMemory->ReadLowMemory(kBiosIdAddress, area, sizeof area))
            ParseBiosIdArea(area, sizeof area, &id);
    } else {
        char buffer[kBiosIdCapacity + 1] = {};
        if (RunBiosReader(kit, "BIOSID", buffer, kBiosIdCapacity) != 0) id = buffer;
    }
    platform::CriticalSectionGuard guard(state.textLock);
    state.biosId = id;
    return id;
}

std::uint32_t RunBiosReader(ProbeKit& kit, const char* command, char* buffer, std::uint32_t capacity) {
    platform::Machine& m = kit.machine();
    SmbiosState& state = State(kit);
    if (!m.paths || !m.processes || !m.tempFiles) {
        SetError(state, "!CreateProcess failed");
        return 0;
    }

    // The output file: an unpredictable name in the temporary folder.
    char tempPath[261] = {};
    const std::uint32_t tempLength = m.paths->GetTempPathA(260, tempPath);
    if (tempLength == 0 || tempLength >= 260) std::strcpy(tempPath, "C:");
    const std::string outputFile = std::string(tempPath) + "\\" + UnpredictableName(m);

    // The program by its full path, also as the application name, so nothing is searched for.
    char systemDir[256] = {};
    const std::uint32_t systemLength = m.paths->GetSystemDirectoryA(systemDir, 256);
    if (systemLength == 0 || systemLength > 255) systemDir[0] = '\0';
    const std::string application = std::string(systemDir) + "\\" + kBiosReaderName;
    const std::string commandText = application + " " + command + " >" + outputFile;
    if (commandText.size() >= 260) {
        SetError(state, "!Command line too long");
        return 0;
    }
    char commandLine[260];
    std::memcpy(commandLine, commandText.c_str(), commandText.size() + 1);

    const std::uint32_t flags =
        m.processes->GetStdHandleFileType(platform::kStdOutputHandle) != platform::kFileTypeUnknown
            ? 0
            : platform::kCreateNoWindow;
    platform::ProcessInformation process;
    {
        // Started and noted as one step: a list of the running programs taken meanwhile has
        // either no reader in it or knows it for the component's own.
        platform::CriticalSectionGuard helpers(HelperProcessesLock(m));
        if (!m.processes->CreateProcessA(application.c_str(), commandLine, flags, &process)) {
            SetError(state, "!CreateProcess failed");
            return 0;
        }
        RunningHelpers(m).running.insert(process.dwProcessId);
    }
    auto closeProcess = [&] {
        m.processes->CloseHandle(process.hProcess);
        m.processes->CloseHandle(process.hThread);
        // The reader has ended (or was ended): its id is no longer the component's.
        platform::CriticalSectionGuard helpers(HelperProcessesLock(m));
        RunningHelpers(m).running.erase(process.dwProcessId);
    };
    const std::uint32_t wait = m.processes->WaitForSingleObject(process.hProcess, kBiosReaderTimeoutMs);
    if (wait == platform::kWaitFailed) {
        closeProcess();
        m.tempFiles->DeleteFileA(outputFile.c_str());
        SetError(state, "!Wait for process failed");
        return 0;
    }
    if (wait == platform::kWaitTimeout) {
        // A reader that hangs is ended before its output is read; its exit code then reads
        // STILL_ACTIVE, which counts as a failure.
        m.processes->TerminateProcess(process.hProcess, platform::kStillActive);
        m.processes->WaitForSingleObject(process.hProcess, 5000);
    }
    std::uint32_t exitCode = 0;
    if (!m.processes->GetExitCodeProcess(process.hProcess, &exitCode)) {
        closeProcess();
        m.tempFiles->DeleteFileA(outputFile.c_str());
        SetError(state, "!GetExitCodeProcess failed");
        return 0;
    }
    closeProcess();

    buffer[0] = '\0';
    const platform::Handle file = m.tempFiles->CreateFileA(outputFile.c_str(), platform::kGenericRead,
                                                           platform::kFileShareRead, platform::kOpenExisting, nullptr);
    if (file == 0) {
        SetError(state, "!Temp file open failed");
        return 0;
    }
    std::uint32_t read = 0;
    const bool readOk = m.tempFiles->ReadFile(file, buffer, capacity, &read);
    m.tempFiles->CloseFile(file);
    m.tempFiles->DeleteFileA(outputFile.c_str());
    if (!readOk) {
        buffer[0] = '\0';
        SetError(state, "!Temp file read failed");
        return 0;
    }
    if (read >= capacity) {
        buffer[0] = '\0';
        SetError(state, "!Spawn output buffer too small");
        return 0;
    }
    buffer[read] = '\0';
    if (exitCode != 0) {
        SetError(state, buffer);
        return 0;
    }
    if (read == 0) {
        // Success without output would otherwise be a failure with no reason given.
        SetError(state, "!Reader program wrote nothing");
        return 0;
    }
    return read;
}

}  // namespace fnd
