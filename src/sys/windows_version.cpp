#include "sys/windows_version.h"

#include <cstdio>
#include <cstring>

#include "frame/probe_kit.h"
#include "frame/registry.h"
#include "platform/registry.h"
#include "platform/timing.h"
#include "platform/version.h"

namespace fnd {

namespace {

constexpr const char* kNtCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWindowsCurrentVersion = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kServicePackPrefix = "Service Pack ";

// Sub-items of FullName and OSVersion are decoded into buffers of this size.
constexpr std::uint32_t kPartSize = 48;
// SubVersionNumber is read into a buffer of 48 bytes with at most 46 of them asked for.
constexpr std::uint32_t kSubVersionRead = 46;
// The ten-character date needs a buffer of at least this size.
constexpr std::uint32_t kInstallDateMinimum = 12;

// Seconds from 1601-01-01 (FILETIME's origin) to 1970-01-01.
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
// FILETIME counts in units of 100 nanoseconds.
constexpr std::uint64_t kTicksPerSecond = 10000000ull;

struct SuiteWord {
    std::uint16_t bit;
    const char* word;
};
// Words come out in row order, not in bit order, and with nothing between them: a mask of 0x0280
// gives "DataCenterHome".
constexpr SuiteWord kSuiteWords[] = {
    {0x0004, "BackOffice"}, {0x0400, "Web"},      {0x0080, "DataCenter"},       {0x0200, "Home"},
    {0x0001, "SmallBusiness"}, {0x0040, "Embedded"}, {0x0010, "TerminalServices"},
};

struct ProductTypeName {
    std::uint8_t type;
    const char* text;
};
constexpr ProductTypeName kProductTypes[] = {{1, "Workstation"}, {2, "DomainController"}, {3, "Server"}};

// The 95 family's release labels by minor version and the low word of the build number: the
// first row whose minor matches and whose build is at least `fromBuild`.
struct ReleaseLabel {
    std::uint32_t minor;
    std::uint32_t fromBuild;
    const char* text;
};
// Within one minor version the builds must run from high to low, because the first match wins:
// minor 0 with build 1000 passes over 1212 and 1111 and gives "OSR1". The rows from build 0 end
// the search with an empty label; a minor version without rows, such as 90, gives none either.
constexpr ReleaseLabel kReleaseLabels[] = {
    {0, 1212, "OSR2.1"}, {0, 1111, "OSR2"}, {0, 951, "OSR1"}, {0, 0, ""}, {10, 2222, "SE"}, {10, 0, ""},
};

struct ShortNameRow {
    std::uint32_t major;
    int platform;  // 0 any, 1 the 95 family, 2 NT
    int minor;     // -1 any
    const char* text;
};
// Only major version 4 needs the family, since NT 4.0 and Windows 95 are both 4.0. A version
// without a row is shown as its number by ShortName.
constexpr ShortNameRow kShortNames[] = {
    {3, 0, -1, "NT"}, {4, 2, -1, "NT"}, {4, 1, 0, "95"}, {4, 1, 10, "98"}, {4, 1, 90, "Me"},
    {5, 0, 0, "2000"}, {5, 0, 1, "XP"}, {5, 0, 2, "2003"},
};

// Text written into a fixed buffer, never past size - 1 characters.
class Text {
public:
    // The terminator is written at once, so the buffer needs at least one byte;
    // GetWindowsVersionItem turns away a size of 0 before it gets here.
    Text(char* buffer, std::uint32_t size) : buffer_(buffer), size_(size) { buffer_[0] = 0; }
    // False when `text` had to be cut.
    bool Append(const char* text) {
        while (*text) {
            // One byte stays reserved for the terminator, so a buffer of 48 holds 47 characters.
            // What fitted before the cut is kept, and later text finds no room.
            if (length_ + 1 >= size_) return false;
            buffer_[length_++] = *text++;
            buffer_[length_] = 0;
        }
        return true;
    }
    std::uint32_t size() const { return size_; }
    // Writing through this pointer does not move length_, so an Append afterwards would start
    // again at the old position. BuildType uses it as the only writer of its text.
    char* data() { return buffer_; }

private:
    char* buffer_;
    std::uint32_t size_;
    std::uint32_t length_ = 0;
};

bool IsNt(const platform::OsVersionInfo& v) { return v.dwPlatformId == platform::kVerPlatformWin32Nt; }
// On the 95 family the high word of the build number repeats the major and minor version:
// 0x040A08AE is version 4.10, build 2222.
std::uint32_t LowBuild(const platform::OsVersionInfo& v) { return v.dwBuildNumber & 0xFFFF; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The six fields of an MS-DOS packed date and time.
void UnpackDosDateTime(std::uint32_t v, platform::SystemTime* t) {
    // The low word is the time, with seconds stored in steps of two, and the high word is the
    // date, with years counted from 1980. For example, 0x2CF80000 gives year 22, month 7 and day
    // 24, which is 2002-07-24 at midnight.
    t->wSecond = static_cast<std::uint16_t>((v & 0x1F) * 2);
    t->wMinute = static_cast<std::uint16_t>((v >> 5) & 0x3F);
    t->wHour = static_cast<std::uint16_t>((v >> 11) & 0x1F);
    t->wDay = static_cast<std::uint16_t>((v >> 16) & 0x1F);
    t->wMonth = static_cast<std::uint16_t>((v >> 21) & 0x0F);
    t->wYear = static_cast<std::uint16_t>(1980 + (v >> 25));
}

// Seconds since 1970-01-01 00:00 UTC as local calendar time.
bool UnixSecondsToLocal(platform::Machine& machine, std::uint32_t seconds, platform::SystemTime* t) {
    // The 64-bit constants make the whole calculation 64 bits wide; in 32 bits the offset alone
    // would overflow.
    const std::uint64_t ticks = (kSecondsFrom1601To1970 + seconds) * kTicksPerSecond;
    platform::FileTime utc;
    utc.dwLowDateTime = static_cast<std::uint32_t>(ticks);
    utc.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
    platform::FileTime local;
    return machine.timing->FileTimeToLocalFileTime(utc, &local) && machine.timing->FileTimeToSystemTime(local, t);
}

// Declared ahead because DecodePart and Decode call each other. The recursion ends after one
// level, as the parts asked for are not themselves composed of parts.
void Decode(platform::Machine& machine, const char* item, Text& out);

void DecodePart(platform::Machine& machine, const char* item, char (&part)[kPartSize]) {
    Text text(part, kPartSize);
    Decode(machine, item, text);
}

// Version 5.1 with build 2600 gives "5.1.2600".
void Number(const platform::OsVersionInfo& v, Text& out) {
    char number[40];
    std::snprintf(number, sizeof number, "%lu.%lu.%lu", static_cast<unsigned long>(v.dwMajorVersion),
                  static_cast<unsigned long>(v.dwMinorVersion), static_cast<unsigned long>(LowBuild(v)));
    out.Append(number);
}

void BuildType(platform::Machine& machine, const platform::OsVersionInfo& v, Text& out) {
    if (!IsNt(v)) return;
    platform::Handle key = 0;
    if (machine.registry->RegOpenKeyExA(platform::kHkeyLocalMachine, kNtCurrentVersion, platform::kKeyRead, &key) !=
        platform::kErrorSuccess)
        return;
    // The count goes in as the room in the buffer and comes back as the number of bytes stored.
    // The registry writes straight into the output, without a buffer in between.
    std::uint32_t count = out.size();
    char* data = out.data();
    const long result =
        machine.registry->RegQueryValueExA(key, "CurrentType", nullptr, reinterpret_cast<std::uint8_t*>(data), &count);
    machine.registry->RegCloseKey(key);
    if (result != platform::kErrorSuccess) {
        // A failed query can leave something in the buffer, so the text is emptied again.
        data[0] = 0;
        return;
    }
    // A registry string may be stored without its terminator. One is set after the last byte read,
    // or on the buffer's last byte when the value fills it.
    data[count < out.size() ? count : out.size() - 1] = 0;
    data[out.size() - 1] = 0;
}

void Edition(const platform::OsVersionInfo& v, Text& out) {
    if (!IsNt(v)) return;
    // Domain controllers (2) and servers (3) both come out as "Server"; the tests below tell
    // workstations apart.
    if (v.wProductType != 1)
        out.Append("Server");
    else if (v.dwMajorVersion < 5)
        out.Append("Wkst");
    else if (v.wSuiteMask & 0x0200)
        out.Append("Home");
    else
        out.Append("Pro");
}

void InstallDate(platform::Machine& machine, const platform::OsVersionInfo& v, Text& out) {
    // A buffer that is too small gets an empty text, not a date cut in the middle.
    if (out.size() < kInstallDateMinimum) return;
    std::uint32_t value = 0;
    platform::SystemTime t;
    if (IsNt(v)) {
        // A value of 0 counts as no date, just like a missing one; otherwise it would show as the
        // start of 1970.
        if (!RegGetDword(machine, platform::kHkeyLocalMachine, kNtCurrentVersion, "InstallDate", &value, 0) ||
            value == 0)
            return;
        if (!UnixSecondsToLocal(machine, value, &t)) return;
    } else {
        if (!RegGetDword(machine, platform::kHkeyLocalMachine, kWindowsCurrentVersion, "FirstInstallDateTime",
                         &value, 0) ||
            value == 0)
            return;
        UnpackDosDateTime(value, &t);
    }
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
    out.Append(date);
}

// The 95 family takes its label from the release table. On NT the numeric service pack fields come
// first, and the text of the version record is used only when the major number is 0.
void ServicePack(platform::Machine& machine, const platform::OsVersionInfo& v, Text& out) {
    if (!IsNt(v)) {
        for (const ReleaseLabel& row : kReleaseLabels) {
            if (row.minor == v.dwMinorVersion && LowBuild(v) >= row.fromBuild) {
                out.Append(row.text);
                return;
            }
        }
        return;
    }
    if (v.wServicePackMajor != 0) {
        char pack[24];
        if (v.wServicePackMinor != 0)
            std::snprintf(pack, sizeof pack, "SP%u.%u", static_cast<unsigned>(v.wServicePackMajor),
                          static_cast<unsigned>(v.wServicePackMinor));
        else
            std::snprintf(pack, sizeof pack, "SP%u", static_cast<unsigned>(v.wServicePackMajor));
        out.Append(pack);
        platform::Handle key = 0;
        if (machine.registry->RegOpenKeyExA(platform::kHkeyLocalMachine, kNtCurrentVersion, platform::kKeyRead,
                                            &key) != platform::kErrorSuccess)
            return;
        char sub[kPartSize] = {};
        // Asking for 46 of the 48 bytes leaves room for the terminator, which lands at index 46 at
        // the latest.
        std::uint32_t count = kSubVersionRead;
        const long result = machine.registry->RegQueryValueExA(key, "SubVersionNumber", nullptr,
                                                               reinterpret_cast<std::uint8_t*>(sub), &count);
        machine.registry->RegCloseKey(key);
        sub[count < kSubVersionRead ? count : kSubVersionRead] = 0;
        // Just a suffix that begins with a letter is added: service pack 6 with "a" gives "SP6a",
        // while a value that starts with a digit is ignored.
        if (result == platform::kErrorSuccess && count != 0 && IsLetter(sub[0])) out.Append(sub);
        return;
    }
    const char* csd = v.szCSDVersion;
    const std::size_t prefix = std::strlen(kServicePackPrefix);
    // "Service Pack 4" is shortened to "SP4"; any other text, also an empty one, is passed on as
    // it is.
    if (std::strncmp(csd, kServicePackPrefix, prefix) == 0) {
        out.Append("SP");
        out.Append(csd + prefix);
    } else {
        out.Append(csd);
    }
}

void ShortName(const platform::OsVersionInfo& v, Text& out) {
    const int family = IsNt(v) ? 2 : 1;
    for (const ShortNameRow& row : kShortNames) {
        if (row.major != v.dwMajorVersion) continue;
        if (row.platform != 0 && row.platform != family) continue;
        if (row.minor >= 0 && static_cast<std::uint32_t>(row.minor) != v.dwMinorVersion) continue;
        out.Append(row.text);
        return;
    }
    // No row matched, so version 6.0 with build 6000 is shown as "6.0.6000".
    Number(v, out);
}

void Decode(platform::Machine& machine, const char* item, Text& out) {
    // The nested calls for FullName and OSVersion reach the same shared record, so the parts agree
    // and the system is not asked again.
    const platform::OsVersionInfo& v = FilledVersionRecord(machine).info;
    if (std::strcmp(item, "BuildType") == 0) {
        BuildType(machine, v, out);
    } else if (std::strcmp(item, "Edition") == 0) {
        Edition(v, out);
    } else if (std::strcmp(item, "FullName") == 0) {
        // The parts are decoded into buffers of their own so that a blank is written only before
        // one that has text: "Windows XP Pro SP2", but "Windows 98 SE" where there is no edition.
        char shortName[kPartSize], edition[kPartSize], pack[kPartSize];
        DecodePart(machine, "ShortName", shortName);
        DecodePart(machine, "Edition", edition);
        DecodePart(machine, "ServicePack", pack);
        out.Append("Windows ");
        out.Append(shortName);
        if (edition[0]) {
            out.Append(" ");
            out.Append(edition);
        }
        if (pack[0]) {
            out.Append(" ");
            out.Append(pack);
        }
    } else if (std::strcmp(item, "InstallDate") == 0) {
        InstallDate(machine, v, out);
    } else if (std::strcmp(item, "OSVersion") == 0) {
        char shortName[kPartSize], number[kPartSize];
        DecodePart(machine, "ShortName", shortName);
        DecodePart(machine, "Number", number);
        out.Append("Windows ");
        out.Append(shortName);
        out.Append(" ");
        out.Append(number);
        out.Append(" ");
        // The extra zero byte ends the text even when it fills the whole field of the record.
        char csd[sizeof v.szCSDVersion + 1] = {};
        std::memcpy(csd, v.szCSDVersion, sizeof v.szCSDVersion);
        out.Append(csd);
    } else if (std::strcmp(item, "ProductType") == 0) {
        for (const ProductTypeName& row : kProductTypes)
            if (row.type == v.wProductType) out.Append(row.text);
    } else if (std::strcmp(item, "ServicePack") == 0) {
        ServicePack(machine, v, out);
    } else if (std::strcmp(item, "ShortName") == 0) {
        ShortName(v, out);
    } else if (std::strcmp(item, "Suite") == 0) {
        for (const SuiteWord& row : kSuiteWords)
            if (v.wSuiteMask & row.bit) out.Append(row.word);
    } else if (std::strcmp(item, "Number") == 0) {
        Number(v, out);
    }
}

// Compares whole entries of the comma-separated list. Equal lengths are required, so the beginning
// of a name, such as "Edit" for "Edition", is not accepted, and upper and lower case must match.
bool KnownItem(const char* item) {
    const char* list = kWindowsVersionItems;
    const std::size_t length = std::strlen(item);
    if (length == 0) return false;
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n == length && std::strncmp(p, item, n) == 0) return true;
        // Steps over the comma as well, except after the last entry, where it must stop on the
        // terminator to end the loop.
        p += n + (end ? 1 : 0);
    }
    return false;
}

}  // namespace

const WindowsVersionRecord& FilledVersionRecord(platform::Machine& machine) {
    WindowsVersionRecord& record = machine.Shared<WindowsVersionRecord>();
    // Filled once; callers that come meanwhile wait, and nothing changes it afterwards.
    platform::CriticalSectionGuard guard(machine.SharedLock<WindowsVersionRecord>());
    if (record.size == 0) {
        record.info = platform::OsVersionInfo{};
        record.size = kVersionRecordExtended;
        if (!machine.version->GetVersionExA(&record.info, true)) {
            record.info = platform::OsVersionInfo{};
            record.size = kVersionRecordBasic;
            machine.version->GetVersionExA(&record.info, false);
        }
    }
    return record;
}

bool GetWindowsVersionItem(platform::Machine& machine, const char* item, char* out, std::uint32_t size) {
    if (!out || size == 0) return false;
    // Empties the output before the name is looked at, so a null or unknown name leaves an empty
    // text along with the false result.
    Text text(out, size);
    if (!item) return false;
    // Here false means that the list was cut. For a known item the result is true even when its
    // text is empty or cut.
    if (std::strcmp(item, "*") == 0) return text.Append(kWindowsVersionItems);
    FilledVersionRecord(machine);
    if (!KnownItem(item)) return false;
    Decode(machine, item, text);
    return true;
}

std::string WindowsVersionText(platform::Machine& machine, const char* item) {
    char text[kWindowsVersionTextSize];
    // The result can be ignored because the buffer is terminated on each path; an unknown item
    // comes back as an empty string.
    GetWindowsVersionItem(machine, item, text, sizeof text);
    return text;
}

double WindowsInstallDate(ProbeKit& kit) {
    platform::Machine& machine = kit.machine();
    std::uint32_t value = 0;
    platform::SystemTime t;
    bool parts = true;
    if (kit.DetectOs()) {
        // A value of 0 is not singled out as it is in InstallDate: it goes through the conversion
        // as the first second of 1970.
        RegGetDword(machine, platform::kHkeyLocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                    "InstallDate", &value, 0);
        parts = UnixSecondsToLocal(machine, value, &t);
    } else {
        RegGetDword(machine, platform::kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                    "FirstInstallDateTime", &value, 0);
        UnpackDosDateTime(value, &t);
    }
    double date = 0.0;
    // Parts that could not be converted or do not form a date give 1980-01-01, so the caller gets
    // a usable date in place of an error. The test of parts comes first because t may be unset
    // when it is false.
    if (!parts || !ProbeKit::DateFromParts(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, &date))
        ProbeKit::DateFromParts(1980, 1, 1, 0, 0, 0, &date);
    return date;
}

}  // namespace fnd
