// The gathering: which members the report reads, in which order, and how the indexed
// inventories are walked. Members with side effects (Sleep, sound playback, send,
// CalcFreeSpace, the prompts Enable and Enable2) are never called; the network tests
// (UpBandwidth, Ping) only when the person asks for them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "profile.h"
#include "report.h"

namespace fndreport {

const char* const kClassNames[8] = {"cpu", "memory", "disk", "CDDrive", "video", "sound", "sys", "email"};

const char* ConsentName(Consent c) {
    switch (c) {
        case Consent::InAdvance: return "given in advance";
        case Consent::Agreed: return "agreed at the prompt";
        case Consent::Refused: return "refused";
        case Consent::NotAsked: break;
    }
    return "not asked";
}

const char* ConsentText(Consent c) {
    switch (c) {
        case Consent::InAdvance:
            return "The person at this PC agreed before the report started (--yes): the component's gate was "
                   "opened through its exported Enable3.";
        case Consent::Agreed: return "The component's consent prompt was answered OK.";
        case Consent::Refused:
            return "Consent was refused at the component's prompt: nothing was gathered.";
        case Consent::NotAsked: break;
    }
    return "No member that asks for consent answered, so the component never asked.";
}

std::vector<std::string> Table::Columns() const {
    std::vector<std::string> columns;
    for (const Row& row : rows) {
        for (const auto& cell : row.cells) {
            if (std::find(columns.begin(), columns.end(), cell.first) == columns.end()) columns.push_back(cell.first);
        }
    }
    return columns;
}

namespace {

// Thrown when the gate refuses: the report then gathers nothing at all.
struct ConsentRefused {};

// Members that answer without asking for consent: an S_OK from them says nothing about it.
const std::set<std::string> kUngated = {
    "ControlBuild", "PSN", "OfficeSecurityCheck", "IEAutoConfigURLContents", "DiskDetail", "DiskDetailName",
    "enumAppDetails", "AppDetailName", "nsCacheCurrent", "nsCacheMax", "nsCachePath", "TypicalRole",
    "body", "subject",
};

struct Member {
    const char* name;
    const char* type;
    Hint hint;
};

struct BenchPlan {
    const char* member;
    const char* type;
    const char* title;
    const char* unit;
    double estimate;             // seconds it takes, as measured (see the tables below)
    const char* companion;       // read right after, or null
    const char* companionType;
};

constexpr Member kCpuMembers[] = {
    {"CPUDesc", "BSTR", Hint::None},     {"CPUID", "BSTR", Hint::None},          {"nCPUs", "short", Hint::None},
    {"ClockFrequency", "short", Hint::None}, {"ExternalClock", "short", Hint::None}, {"L1Cache", "short", Hint::None},
    {"L2Cache", "short", Hint::None},    {"BadTsc", "long", Hint::None},
};
constexpr const char* kCpuInfoItems[] = {"FullName", "L1Cache", "L2Cache", "L3Cache", "Cpuid1"};
// The estimates are each step's own time in a full report under Wine on the reference machine
// (15 processors, Wine 8), so the progress line says what the step really takes.
constexpr BenchPlan kCpuBenchmarks[] = {
    {"TestClockFrequency", "short", "clock measurement", "MHz", 3, nullptr, nullptr},
    {"IntSpeed", "float", "integer benchmark, Dhrystone 2.1", "thousand Dhrystones/s", 0.7, "TestTime", "double"},
    {"CpuLoad", "short", "processor load", "%", 2, nullptr, nullptr},
};

constexpr Member kMemoryMembers[] = {
    {"RAM", "short", Hint::None},          {"RAMInstalled", "short", Hint::None},
    {"MemorySlots", "short", Hint::None},  {"FreeMemorySlots", "short", Hint::None},
    {"MaxMemoryModuleSize", "short", Hint::None}, {"MemoryType", "BSTR", Hint::None},
};
constexpr const char* kMemoryDetailNames[] = {
    "Processor_SocketDesignation",  "Processor_MaxSpeed", "Processor_CurrentSpeed", "Processor_ExternalClock",
    "MemoryController_MaxMemoryModuleSize", "MemoryController_AssociatedSlots", "MemoryController_SupportedTypes",
    "MemoryArray_MaxCapacity", "MemoryArray_ErrorCorrection", "MemoryArray_NumberOfDevices",
};
// Per slot n: "MemoryModule<n>_<field>" and "MemoryDevice<n>_<field>".
constexpr const char* kModuleFields[] = {"SocketDesignation", "InstalledSize", "EnabledSize", "CurrentType"};
constexpr const char* kDeviceFields[] = {"Size",     "DeviceLocator", "BankLocator", "TotalWidth", "DataWidth",
                                         "FormFactor", "Type",        "TypeDetail",  "Speed",      "Manufacturer"};
constexpr BenchPlan kMemoryBenchmarks[] = {
    {"MemSpeed", "float", "memory throughput", "MB/s", 1.2, nullptr, nullptr},
};

constexpr Member kDiskMembers[] = {
    {"DrivePath", "BSTR", Hint::None},     {"DriveType", "BSTR", Hint::None},       {"PartType", "BSTR", Hint::None},
    {"VolName", "BSTR", Hint::None},       {"VolSer", "long", Hint::Hex32},         {"Size", "long", Hint::None},
    {"Used", "long", Hint::None},          {"Free", "long", Hint::None},            {"cluster_size", "short", Hint::None},
    {"LastScan", "DATE", Hint::None},      {"LastOpt", "DATE", Hint::None},         {"RecycleCurrent", "long", Hint::None},
    {"RecycleMaxPct", "short", Hint::None}, {"TempPath", "BSTR", Hint::None},       {"TempFileUsage", "long", Hint::None},
    {"ieCachePath", "BSTR", Hint::None},   {"ieCacheCurrent", "long", Hint::None},  {"ieCacheMax", "long", Hint::None},
    {"nsCachePath", "BSTR", Hint::None},   {"nsCacheCurrent", "long", Hint::None},  {"nsCacheMax", "long", Hint::None},
    {"TypicalRole", "BSTR", Hint::None},
};
// Read for every hard disk drive in the drive walk.
constexpr Member kDriveMembers[] = {
    {"PartType", "BSTR", Hint::None}, {"VolName", "BSTR", Hint::None},
    {"Size", "long", Hint::None},     {"Free", "long", Hint::None},
};
constexpr BenchPlan kDiskBenchmarks[] = {
    {"CachedSpeed", "float", "disk throughput, cached", "MB/s", 0.5, nullptr, nullptr},
    {"UncachedSpeed", "float", "disk throughput, uncached", "MB/s", 0.5, nullptr, nullptr},
};

constexpr Member kCdMembers[] = {
    {"CDModel", "BSTR", Hint::None},      {"CDRevision", "BSTR", Hint::None},    {"CDType", "short", Hint::None},
    {"MaxReadSpeed", "short", Hint::None}, {"MaxWriteSpeed", "short", Hint::None},
};

constexpr Member kVideoMembers[] = {
    {"VideoDesc", "BSTR", Hint::None}, {"VidHoriz", "short", Hint::None},
    {"VidVert", "short", Hint::None},  {"VidBpp", "short", Hint::None},
};
constexpr BenchPlan kVideoBenchmarks[] = {
    {"VidSpeed", "float", "drawing benchmark", "million pixels/s", 0.7, nullptr, nullptr},
};

constexpr Member kSoundMembers[] = {
    {"NWaveDevices", "short", Hint::None}, {"NMidiDevices", "short", Hint::None},
    {"NMixerDevices", "short", Hint::None}, {"NMCIDevices", "short", Hint::None},
    {"MasterVolume", "long", Hint::None},  {"isSoundMuted", "long", Hint::None},
    {"isVolumeOnTaskBar", "long", Hint::None},
};

constexpr Member kSysMembers[] = {
    {"OSVersion", "BSTR", Hint::None},        {"OSProductType", "BSTR", Hint::None},
    {"WindowsInstallDate", "DATE", Hint::None}, {"comp_name", "BSTR", Hint::None},
    {"make", "BSTR", Hint::None},             {"model", "BSTR", Hint::None},
    {"serial", "BSTR", Hint::None},           {"PSN", "BSTR", Hint::None},
    {"BIOS", "BSTR", Hint::None},             {"BIOSID", "BSTR", Hint::None},
    {"BUS", "BSTR", Hint::None},              {"isLaptop", "long", Hint::None},
    {"NumFonts", "short", Hint::None},        {"flags", "long", Hint::Hex32},
    {"FloppyFastBoot", "long", Hint::None},   {"PagingDrive", "BSTR", Hint::None},
    {"MinPagingFileSize", "long", Hint::None}, {"MaxPagingFileSize", "long", Hint::None},
    {"MaxPhysPage", "long", Hint::None},      {"MinFileCache", "long", Hint::None},
    {"MaxFileCache", "long", Hint::None},     {"RWin", "long", Hint::None},
    {"IPAddress", "BSTR", Hint::None},        {"IEFlags", "short", Hint::None},
    {"IEProxyServer", "BSTR", Hint::None},    {"IEAutoConfigURL", "BSTR", Hint::None},
    {"IEAutoConfigURLContents", "BSTR", Hint::None}, {"IERestricted", "long", Hint::None},
    {"BHOs", "BSTR", Hint::None},             {"AureateVersion", "short", Hint::None},
    {"OfficeSecurityCheck", "long", Hint::None}, {"InstalledApps", "BSTR", Hint::None},
    {"RunningApps", "BSTR", Hint::None},      {"RunningAppsOnly", "long", Hint::None},
    {"ControlBuild", "short", Hint::None},
};
// They send traffic: each runs only when the person asks for it (--upload, --ping HOST).
constexpr BenchPlan kUploadTest = {"UpBandwidth", "short", "upload bandwidth", "kbit/s", 13, nullptr, nullptr};
constexpr BenchPlan kPingTest = {"Ping", "long", "ping", "ms", 2, nullptr, nullptr};

// The firmware fields a technician reads, structure by structure.
struct SmbiosPlan {
    const char* id;
    const char* structure;
    int maxInstances;
    std::vector<const char*> fields;
};
const SmbiosPlan kSmbios[] = {
    {"smbios_bios", "BIOS", 1, {"Vendor", "Version", "Release Date", "ROM Size", "Characteristics"}},
    {"smbios_system", "System", 2, {"Manufacturer", "Product Name", "Version", "Serial Number", "UUID", "Wakeup Type"}},
    {"smbios_baseboard", "Baseboard", 4, {"Manufacturer", "Product Name", "Version", "Serial Number"}},
    {"smbios_chassis", "Chassis", 4,
     {"Manufacturer", "Chassis Type", "Version", "Serial Number", "Asset Tag Number", "Bootup State"}},
    {"smbios_processor", "Processor", 16,
     {"Socket Designation", "Processor Type", "Processor Family", "Processor Manufacturer", "Processor Version",
      "Processor ID", "Voltage", "External Clock (MHz)", "Max Speed (MHz)", "Current Speed (MHz)", "Status",
      "Processor Upgrade"}},
    {"smbios_cache", "Cache", 16,
     {"Socket Designation", "Cache Configuration", "Max Cache Size", "Installed Size", "Cache Speed (ns)",
      "System Cache Type", "Associativity"}},
    {"smbios_memory_device", "Memory Device", 64,
     {"Device Locator", "Bank Locator", "Size", "Form Factor", "Memory Type", "Type Detail", "Speed (MHz)",
      "Total Width (bits)", "Data Width (bits)", "Manufacturer", "Serial Number", "Part Number"}},
};

constexpr Member kDeviceMembers[] = {
    {"DeviceClass", "BSTR", Hint::None},      {"DeviceVendor", "BSTR", Hint::None},
    {"DeviceProduct", "BSTR", Hint::None},    {"DeviceDriverDate", "BSTR", Hint::None},
    {"DeviceCFlags", "long", Hint::Hex32},    {"DeviceProblem", "long", Hint::None},
    {"DeviceStatus", "long", Hint::Hex32},
};
constexpr Member kMonitorMembers[] = {
    {"Monitor", "BSTR", Hint::None},         {"MonMaxHRes", "short", Hint::None},
    {"MonMaxVRes", "short", Hint::None},     {"MonMaxHSize", "short", Hint::None},
    {"MonMaxVSize", "short", Hint::None},    {"MonitorRanges", "BSTR", Hint::None},
    {"ManufactureYear", "short", Hint::None}, {"ManufactureWeek", "short", Hint::None},
    {"MonSerialNr", "long", Hint::Hex32},
};
constexpr Member kFileMembers[] = {
    {"FileVersion", "BSTR", Hint::None},     {"FileProductName", "BSTR", Hint::None},
    {"FileCompanyName", "BSTR", Hint::None}, {"FileDescription", "BSTR", Hint::None},
    {"FileSize", "long", Hint::None},        {"FileTime", "DATE", Hint::None},
};

// Upper bounds of the walks, so that a member answering 1 for ever cannot keep the report going.
constexpr int kMaxDisks = 32;
constexpr int kMaxDiskDetails = 32;
constexpr int kMaxDrives = 26;
constexpr int kMaxDevices = 2000;
constexpr int kMaxApps = 5000;
constexpr int kMaxAppDetails = 32;
constexpr int kMaxMonitors = 16;
constexpr int kMaxMci = 64;
constexpr int kMaxSlots = 64;

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

std::string NowText() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return buffer;
}

class Gatherer {
public:
    Gatherer(Report& report, const std::function<void(const std::string&)>& progress)
        : report_(report), progress_(progress) {}

    // Every answer passes here: the first refusal stops the whole report. Only a member behind
    // the gate can answer a refusal.
    Answer Seen(const char* member, Answer a) {
        if (a.status == Status::Failed && a.hr == E_FAIL && !kUngated.count(member) &&
            report_.consent != Consent::InAdvance && report_.consent != Consent::Agreed) {
            throw ConsentRefused();
        }
        if (a.ok() && report_.consent == Consent::NotAsked && !kUngated.count(member)) {
            report_.consent = Consent::Agreed;
        }
        return a;
    }
    Answer Get(AutoObject& o, const char* name, const char* type, std::initializer_list<Arg> args = {}) {
        report_.current = class_ + "." + name;
        return Seen(name, o.Get(name, type, args));
    }
    Answer Call(AutoObject& o, const char* name, const char* type, std::initializer_list<Arg> args = {}) {
        report_.current = class_ + "." + name;
        return Seen(name, o.Call(name, type, args));
    }
    Answer Put(AutoObject& o, const char* name, std::initializer_list<Arg> args, const Arg& value) {
        report_.current = class_ + "." + name + " (put)";
        return Seen(name, o.Put(name, args, value));
    }

    void Members(ClassReport& c, AutoObject& o, const Member* members, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            c.members.push_back({members[i].name, Get(o, members[i].name, members[i].type), members[i].hint});
        }
    }

    void Benchmarks(ClassReport& c, AutoObject& o, const BenchPlan* plans, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const BenchPlan& s = plans[i];
            Benchmark b;
            b.member = s.member;
            b.title = s.title;
            b.unit = s.unit;
            b.estimate = s.estimate;
            if (report_.options.quick) {
                b.answer = Answer::Skip(s.type, "--quick");
                if (s.companion) b.extra.push_back({s.companion, Answer::Skip(s.companionType, "--quick")});
                c.benchmarks.push_back(b);
                continue;
            }
            Timed(c, b, s, [&] { return Get(o, s.member, s.type); });
            if (s.companion) b.extra.push_back({s.companion, Get(o, s.companion, s.companionType)});
            c.benchmarks.push_back(b);
        }
    }

    // One timed call, with a progress line before and after.
    template <class Run>
    void Timed(const ClassReport& c, Benchmark& b, const BenchPlan& s, Run&& run) {
        char line[512];
        std::snprintf(line, sizeof line, "Running the %s (%s.%s), about %g s ...", b.title.c_str(), c.name.c_str(),
                      s.member, s.estimate);
        progress_(line);
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        b.answer = run();
        QueryPerformanceCounter(&end);
        b.seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
        std::string result = b.answer.ok() ? ValueText(b.answer) + " " + s.unit : FailureText(b.answer);
        std::snprintf(line, sizeof line, "  %s: %s (%.1f s)", b.title.c_str(), result.c_str(), b.seconds);
        progress_(line);
    }

    static Benchmark Planned(const BenchPlan& s) {
        Benchmark b;
        b.member = s.member;
        b.title = s.title;
        b.unit = s.unit;
        b.estimate = s.estimate;
        return b;
    }

    // The upload test and the ping, each only when asked for (also with --quick).
    void NetworkTests(ClassReport& c, AutoObject& o) {
        Benchmark upload = Planned(kUploadTest);
        if (report_.options.upload) Timed(c, upload, kUploadTest, [&] { return Get(o, "UpBandwidth", "short"); });
        else upload.answer = Answer::Skip("short", "not run: it sends traffic; --upload runs it");
        c.benchmarks.push_back(upload);

        const std::string& host = report_.options.ping;
        Benchmark ping = Planned(kPingTest);
        if (!host.empty()) ping.title += " of " + host;
        if (!host.empty()) Timed(c, ping, kPingTest, [&] { return Call(o, "Ping", "long", {Arg::Text(host)}); });
        else ping.answer = Answer::Skip("long", "not run: it sends traffic; --ping HOST runs it");
        c.benchmarks.push_back(ping);
    }

    // A walk's first call failed: the table says why, and has no rows.
    static bool Started(Table& t, const Answer& first) {
        if (first.ok()) return true;
        t.started = false;
        t.start = first;
        return false;
    }

    // One detail of a walked row: the column is the detail's name; a name that failed keeps its
    // own cell with its result, beside the value under the detail's number.
    static void DetailCell(Table::Row& row, int j, const char* nameMember, const Answer& name, const Answer& value) {
        const std::string number = "detail " + std::to_string(j);
        if (!name.ok()) row.cells.push_back({std::string(nameMember) + " (" + number + ")", name});
        row.cells.push_back({name.ok() && !name.text.empty() ? name.text : number, value});
    }

    static int Count(const Answer& a, int cap) {
        if (!a.ok() || a.kind != Kind::Integer) return 0;
        return static_cast<int>(std::max<long long>(0, std::min<long long>(a.integer, cap)));
    }

    // --- the classes -------------------------------------------------------------------

    void Cpu(ClassReport& c, AutoObject& o) {
        // CPUDesc first: it records the processor class the clock measurement needs.
        Members(c, o, kCpuMembers, std::size(kCpuMembers));
        for (const char* item : kCpuInfoItems) {
            c.members.push_back({"CpuInfo(" + Quoted(item) + ")", Call(o, "CpuInfo", "BSTR", {Arg::Text(item)})});
        }
        Benchmarks(c, o, kCpuBenchmarks, std::size(kCpuBenchmarks));
    }

    void Memory(ClassReport& c, AutoObject& o) {
        Members(c, o, kMemoryMembers, std::size(kMemoryMembers));
        for (const char* name : kMemoryDetailNames) {
            c.members.push_back({"MemoryDetail(" + Quoted(name) + ")", Call(o, "MemoryDetail", "BSTR", {Arg::Text(name)})});
        }
        Table t;
        t.id = "memory_slots";
        t.title = "Memory slots";
        t.walk = "MemorySlots, then MemoryDetail(\"MemoryModule<n>_...\") and MemoryDetail(\"MemoryDevice<n>_...\")";
        const Answer* slots = nullptr;
        for (const Item& m : c.members) {
            if (m.key == "MemorySlots") slots = &m.answer;
        }
        if (slots && Started(t, *slots)) {
            const int count = Count(*slots, kMaxSlots);
            std::vector<Table::Row> rows(static_cast<std::size_t>(count));
            std::set<std::string> used;  // columns with a value in some slot
            for (int n = 0; n < count; ++n) {
                rows[n].index = n;
                auto ask = [&](const char* family, const char* field) {
                    char name[96];
                    std::snprintf(name, sizeof name, "%s%d_%s", family, n, field);
                    Answer a = Call(o, "MemoryDetail", "BSTR", {Arg::Text(name)});
                    std::string column = std::string(family) + "_" + field;
                    if (!a.ok() || !a.null) used.insert(column);
                    rows[n].cells.push_back({column, a});
                };
                for (const char* f : kDeviceFields) ask("MemoryDevice", f);
                for (const char* f : kModuleFields) ask("MemoryModule", f);
            }
            // A slot is described either by devices or by modules: keep the columns that say something.
            for (Table::Row& row : rows) {
                row.cells.erase(std::remove_if(row.cells.begin(), row.cells.end(),
                                               [&](const std::pair<std::string, Answer>& cell) {
                                                   return !used.count(cell.first);
                                               }),
                                row.cells.end());
            }
            t.rows = rows;
        }
        c.tables.push_back(t);
        Benchmarks(c, o, kMemoryBenchmarks, std::size(kMemoryBenchmarks));
    }

    void Disk(ClassReport& c, AutoObject& o) {
        if (!report_.options.drive.empty()) {
            Answer put = Put(o, "DrivePath", {}, Arg::Text(report_.options.drive));
            if (!put.ok()) c.notes.push_back("DrivePath = \"" + report_.options.drive + "\" failed: " + FailureText(put));
        }
        c.notes.push_back("Not called by the report: CalcFreeSpace (the size members gather the drive state "
                          "themselves).");
        Members(c, o, kDiskMembers, std::size(kDiskMembers));

        Table t;
        t.id = "disks";
        t.title = "Physical disks";
        t.walk = "DiskInfo(i), DiskDetail(j), DiskDetailName, DiskDetailValue";
        for (int i = 0; i < kMaxDisks; ++i) {
            Answer select = Get(o, "DiskInfo", "short", {Arg::Short(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            Table::Row row;
            row.index = i;
            for (int j = 0; j < kMaxDiskDetails; ++j) {
                Answer detail = Get(o, "DiskDetail", "short", {Arg::Short(j)});
                if (!detail.ok()) {
                    row.cells.push_back({"DiskDetail(" + std::to_string(j) + ")", detail});
                    break;
                }
                if (detail.integer == 0) break;
                Answer name = Get(o, "DiskDetailName", "BSTR");
                DetailCell(row, j, "DiskDetailName", name, Get(o, "DiskDetailValue", "BSTR"));
            }
            t.rows.push_back(row);
        }
        c.tables.push_back(t);
        Drives(c);
        Benchmarks(c, o, kDiskBenchmarks, std::size(kDiskBenchmarks));
    }

    // Every drive letter, through a disk object of its own so that the one above keeps its drive.
    void Drives(ClassReport& c) {
        Table t;
        t.id = "drives";
        t.title = "Drives";
        t.walk = "a second disk object: DrivePath = \"X:\\\" for X = A ... Z, then DriveType, and for a hard disk "
                 "PartType, VolName, Size and Free";
        AutoObject o;
        HRESULT created = o.Create(c.progid);
        if (FAILED(created)) {
            Answer a;
            a.type = "IDispatch";
            a.status = Status::Failed;
            a.hr = created;
            Started(t, a);
            return c.tables.push_back(t);
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const std::string root = std::string(1, letter) + ":\\";
            Answer put = Put(o, "DrivePath", {}, Arg::Text(root));
            if (letter == 'A' && !Started(t, put)) break;
            Answer type = Get(o, "DriveType", "BSTR");
            if (letter == 'A' && !Started(t, type)) break;
            if (type.ok() && type.text == "No root directory") continue;
            Table::Row row;
            row.index = letter - 'A';
            Answer path;
            path.type = "BSTR";
            path.status = Status::Ok;
            path.kind = Kind::Text;
            path.text = root;
            row.cells.push_back({"DrivePath", path});
            row.cells.push_back({"DriveType", type});
            if (type.ok() && type.text == "Hard disk") {
                for (const Member& m : kDriveMembers) row.cells.push_back({m.name, Get(o, m.name, m.type)});
            }
            t.rows.push_back(row);
        }
        c.tables.push_back(t);
    }

    void CdDrive(ClassReport& c, AutoObject& o) {
        Table t;
        t.id = "optical_drives";
        t.title = "Optical drives";
        t.walk = "enumCD(i), then CDModel, CDRevision, CDType, MaxReadSpeed, MaxWriteSpeed";
        for (int i = 0; i < kMaxDrives; ++i) {
            Answer select = Call(o, "enumCD", "short", {Arg::Short(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            Table::Row row;
            row.index = i;
            for (const Member& m : kCdMembers) row.cells.push_back({m.name, Get(o, m.name, m.type)});
            t.rows.push_back(row);
        }
        c.tables.push_back(t);
    }

    void Video(ClassReport& c, AutoObject& o) {
        Members(c, o, kVideoMembers, std::size(kVideoMembers));
        Benchmarks(c, o, kVideoBenchmarks, std::size(kVideoBenchmarks));
    }

    void Sound(ClassReport& c, AutoObject& o) {
        Members(c, o, kSoundMembers, std::size(kSoundMembers));
        c.notes.push_back("Not called by the report: PlaySoundSync and PlaySoundMCI (they play sounds).");
        Table t;
        t.id = "mci_devices";
        t.title = "MCI devices";
        t.walk = "NMCIDevices, then MCIDevice(1 ... NMCIDevices)";
        const Answer& count = c.members[3].answer;  // NMCIDevices
        if (Started(t, count)) {
            const int n = Count(count, kMaxMci);
            for (int i = 1; i <= n; ++i) {
                Table::Row row;
                row.index = i;
                row.cells.push_back({"MCIDevice", Get(o, "MCIDevice", "BSTR", {Arg::Short(i)})});
                t.rows.push_back(row);
            }
        }
        c.tables.push_back(t);
    }

    void Email(ClassReport& c, AutoObject& o) {
        c.members.push_back({"subject", Get(o, "subject", "BSTR")});
        c.members.push_back({"body", Get(o, "body", "BSTR")});
        c.notes.push_back("A message is only composed and handed on by script: the report calls neither the "
                          "recipient and attachment members nor send.");
    }

    void Sys(ClassReport& c, AutoObject& o, const std::string& modulePath) {
        Members(c, o, kSysMembers, std::size(kSysMembers));

        Answer all = Call(o, "WindowsVersion", "BSTR", {Arg::Text("*")});
        c.members.push_back({"WindowsVersion(\"*\")", all});
        if (all.ok()) {
            std::string items = all.text;
            std::size_t begin = 0;
            while (begin <= items.size()) {
                std::size_t end = items.find(',', begin);
                if (end == std::string::npos) end = items.size();
                std::string item = items.substr(begin, end - begin);
                if (!item.empty()) {
                    c.members.push_back({"WindowsVersion(" + Quoted(item.c_str()) + ")",
                                         Call(o, "WindowsVersion", "BSTR", {Arg::Text(item)})});
                }
                begin = end + 1;
            }
        }
        for (int i = 0; i < 3; ++i) {
            c.members.push_back({"FreeSystemResources(" + std::to_string(i) + ")",
                                 Get(o, "FreeSystemResources", "short", {Arg::Short(i)})});
        }

        // The component's own file, through the file members.
        std::size_t slash = modulePath.find_last_of("\\/");
        if (slash != std::string::npos) {
            const std::string folder = modulePath.substr(0, slash + 1);
            const std::string file = modulePath.substr(slash + 1);
            Answer path = Put(o, "FilePath", {Arg::Short(0)}, Arg::Text(folder));
            Answer name = Put(o, "FileName", {}, Arg::Text(file));
            if (path.ok() && name.ok()) {
                c.notes.push_back("The file members describe the component's own file " + modulePath + ".");
            } else {
                c.notes.push_back("Selecting the component's file " + modulePath + " failed: FilePath " +
                                  (path.ok() ? "ok" : FailureText(path)) + ", FileName " +
                                  (name.ok() ? "ok" : FailureText(name)) + ".");
            }
            c.members.push_back({"FilePath(0)", Get(o, "FilePath", "BSTR", {Arg::Short(0)})});
            c.members.push_back({"FileName", Get(o, "FileName", "BSTR")});
            Members(c, o, kFileMembers, std::size(kFileMembers));
        }

        for (const SmbiosPlan& s : kSmbios) Smbios(c, o, s);
        Devices(c, o);
        Applications(c, o);
        NetworkTests(c, o);
        c.notes.push_back("Not called by the report: Sleep (waits), Enable and Enable2 (the consent prompts). "
                          "UpBandwidth and Ping send traffic: they run only with --upload and --ping HOST.");
    }

    void Smbios(ClassReport& c, AutoObject& o, const SmbiosPlan& s) {
        Table t;
        t.id = s.id;
        t.title = std::string("Firmware table: ") + s.structure;
        t.walk = "SMBIOSstring(\"" + std::string(s.structure) + "\", i, field) for instance i = 1, 2, ...";
        for (int i = 1; i <= s.maxInstances; ++i) {
            Table::Row row;
            row.index = i;
            bool any = false;
            for (const char* field : s.fields) {
                Answer a = Get(o, "SMBIOSstring", "BSTR", {Arg::Text(s.structure), Arg::Short(i), Arg::Text(field)});
                if (i == 1 && !Started(t, a)) return c.tables.push_back(t);
                if (a.ok() && !a.null && !a.text.empty()) any = true;
                row.cells.push_back({field, a});
            }
            // The instances end where every field of one comes back empty.
            if (!any) break;
            t.rows.push_back(row);
        }
        c.tables.push_back(t);
    }

    void Devices(ClassReport& c, AutoObject& o) {
        progress_("Walking the Plug and Play devices (sys.DeviceInfo) ...");
        Table t;
        t.id = "devices";
        t.title = "Plug and Play devices";
        t.walk = "DeviceInfo(i), then DeviceClass ... DeviceStatus";
        for (int i = 0; i < kMaxDevices; ++i) {
            Answer select = Call(o, "DeviceInfo", "short", {Arg::Int(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            Table::Row row;
            row.index = i;
            for (const Member& m : kDeviceMembers) row.cells.push_back({m.name, Get(o, m.name, m.type)});
            t.rows.push_back(row);
        }
        c.tables.push_back(t);

        // The monitor table is filled as the devices are walked.
        Table m;
        m.id = "monitors";
        m.title = "Monitors";
        m.walk = "NMonitors (after the device walk), then Monitor(i) ... MonSerialNr(i)";
        Answer count = Get(o, "NMonitors", "short");
        c.members.push_back({"NMonitors", count});
        if (Started(m, count)) {
            const int n = Count(count, kMaxMonitors);
            for (int i = 0; i < n; ++i) {
                Table::Row row;
                row.index = i;
                for (const Member& mm : kMonitorMembers) {
                    row.cells.push_back({mm.name, Get(o, mm.name, mm.type, {Arg::Short(i)})});
                }
                m.rows.push_back(row);
            }
        }
        c.tables.push_back(m);
    }

    void Applications(ClassReport& c, AutoObject& o) {
        progress_("Scanning the applications (sys.enumApps) ...");
        Table t;
        t.id = "applications";
        t.title = "Applications";
        t.walk = "enumApps(i), enumAppDetails(j), AppDetailName, AppDetailValue";
        for (int i = 0; i < kMaxApps; ++i) {
            Answer select = Call(o, "enumApps", "short", {Arg::Short(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            Table::Row row;
            row.index = i;
            for (int j = 0; j < kMaxAppDetails; ++j) {
                Answer detail = Call(o, "enumAppDetails", "short", {Arg::Short(j)});
                if (!detail.ok()) {
                    row.cells.push_back({"enumAppDetails(" + std::to_string(j) + ")", detail});
                    break;
                }
                if (detail.integer == 0) break;
                Answer name = Get(o, "AppDetailName", "BSTR");
                DetailCell(row, j, "AppDetailName", name, Get(o, "AppDetailValue", "BSTR"));
            }
            t.rows.push_back(row);
        }
        c.tables.push_back(t);
    }

    void Run(const std::string& modulePath) {
        report_.generated = NowText();
        for (const char* name : kClassNames) {
            const auto& only = report_.options.only;
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            // The class joins the report before it is filled, so that a crash report shows what
            // the class had answered up to then.
            report_.classes.emplace_back();
            ClassReport& c = report_.classes.back();
            c.name = name;
            c.progid = std::string("Fennodyne.") + name;
            class_ = c.name;
            ProfilePhase(c.name);
            progress_("Gathering " + c.name + " ...");
            AutoObject o;
            report_.current = c.progid + " (create)";
            c.created = o.Create(c.progid);
            if (SUCCEEDED(c.created)) {
                const std::string n = c.name;
                if (n == "cpu") Cpu(c, o);
                else if (n == "memory") Memory(c, o);
                else if (n == "disk") Disk(c, o);
                else if (n == "CDDrive") CdDrive(c, o);
                else if (n == "video") Video(c, o);
                else if (n == "sound") Sound(c, o);
                else if (n == "sys") Sys(c, o, modulePath);
                else if (n == "email") Email(c, o);
            }
        }
        report_.current.clear();
    }

private:
    Report& report_;
    const std::function<void(const std::string&)>& progress_;
    std::string class_;
};

}  // namespace

void Gather(Report& report, const std::string& modulePath, const std::function<void(const std::string&)>& progress) {
    Gatherer g(report, progress);
    try {
        g.Run(modulePath);
    } catch (const ConsentRefused&) {
        // Nothing of what was read before the refusal stays in the report.
        report.classes.clear();
        report.consent = Consent::Refused;
        progress("Consent was refused: nothing gathered.");
    }
}

}  // namespace fndreport
