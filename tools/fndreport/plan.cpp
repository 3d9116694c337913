/*
 * Holds the hand-written tables that steer a report, with small lookups over them. The plan tables
 * are static locals built on first use and returned by reference, so the pointers that
 * FindBenchmark, ClaimOf and FindItems return into them stay valid until the process ends. These
 * three scan from the top and return the first entry that fits, or null. Names are compared
 * exactly, case included.
 */
#include "plan.h"

#include <algorithm>
#include <set>

namespace fndreport {

// The tables below repeat these spellings in their `cls` fields and "class.member" keys, so a
// class renamed here has to be renamed there too.
const char* const kClassNames[8] = {"cpu", "memory", "disk", "CDDrive", "video", "sound", "sys", "email"};

const std::vector<ItemPlan>& ItemPlans() {
    // A class may have several entries, as sys does, so class and member together identify one.
    // The trailing `true` is listsMore; the other entries keep its default, false.
    static const std::vector<ItemPlan> plans = {
        {"cpu",
         "CpuInfo",
         {"FullName", "L1Cache", "L2Cache", "L3Cache", "Cpuid1", "Brand", "Family", "Model", "Stepping", "Cores",
          "Threads", "CacheL1Data", "CacheL1Code", "CacheL2", "CacheL3", "Hypervisor", "Features"}},
        {"memory",
         "MemoryDetail",
         {"Processor_SocketDesignation", "Processor_MaxSpeed", "Processor_CurrentSpeed", "Processor_ExternalClock",
          "MemoryController_MaxMemoryModuleSize", "MemoryController_AssociatedSlots",
          "MemoryController_SupportedTypes", "MemoryArray_MaxCapacity", "MemoryArray_ErrorCorrection",
          "MemoryArray_NumberOfDevices"}},
        // "*" lists the items of the version record; the ones of today's Windows are not in it.
        {"sys",
         "WindowsVersion",
         {"*", "ProductName", "EditionID", "DisplayVersion", "CurrentBuild", "UBR", "TrueNumber", "Architecture",
          "ModernName"},
         true},
        {"sys", "FreeSystemResources", {"0", "1", "2"}},
    };
    return plans;
}

const std::vector<SmbiosPlan>& SmbiosPlans() {
    // The structure and field names are what the report passes to SMBIOSstring, so they are not
    // free captions: rewording "Max Speed (MHz)" changes what is asked for.
    static const std::vector<SmbiosPlan> plans = {
        {"smbios_bios", "BIOS", 1,
         {"Vendor", "Version", "Release Date", "ROM Size", "Characteristics", "BIOS Revision", "Firmware Revision",
          "Extended ROM Size"}},
        {"smbios_system", "System", 2,
         {"Manufacturer", "Product Name", "Version", "Serial Number", "UUID", "Wakeup Type", "SKU Number", "Family"}},
        {"smbios_baseboard", "Baseboard", 4, {"Manufacturer", "Product Name", "Version", "Serial Number"}},
        {"smbios_chassis", "Chassis", 4,
         {"Manufacturer", "Chassis Type", "Version", "Serial Number", "Asset Tag Number", "Bootup State"}},
        {"smbios_processor", "Processor", 16,
         {"Socket Designation", "Processor Type", "Processor Family", "Processor Manufacturer", "Processor Version",
          "Processor ID", "Voltage", "External Clock (MHz)", "Max Speed (MHz)", "Current Speed (MHz)", "Status",
          "Processor Upgrade", "Part Number", "Core Count", "Core Enabled", "Thread Count", "Characteristics",
          "Processor Family 2", "Core Count 2", "Core Enabled 2", "Thread Count 2", "Thread Enabled"}},
        {"smbios_cache", "Cache", 16,
         {"Socket Designation", "Cache Configuration", "Max Cache Size", "Installed Size", "Cache Speed (ns)",
          "System Cache Type", "Associativity"}},
        {"smbios_memory_device", "Memory Device", 64,
         {"Device Locator", "Bank Locator", "Size", "Form Factor", "Memory Type", "Type Detail", "Speed (MHz)",
          "Total Width (bits)", "Data Width (bits)", "Manufacturer", "Serial Number", "Part Number", "Rank",
          "Extended Size", "Configured Memory Speed", "Minimum Voltage", "Maximum Voltage", "Configured Voltage",
          "Memory Technology", "Memory Operating Mode Capability", "Firmware Version", "Module Manufacturer ID",
          "Module Product ID", "Memory Subsystem Controller Manufacturer ID", "Memory Subsystem Controller Product ID",
          "Non-Volatile Size", "Volatile Size", "Cache Size", "Logical Size", "Extended Speed",
          "Extended Configured Memory Speed"}},
    };
    return plans;
}

// The estimates are each step's own time in a full report under Wine on the reference machine
// (15 processors, Wine 8), so that the progress line says what the step really takes; make
// bench prints each step of a full report beside it.
const std::vector<BenchmarkPlan>& BenchmarkPlans() {
    // Position decides what the last two strings mean: the sixth value is the companion, the
    // seventh the network option. A network benchmark without a companion therefore needs the
    // explicit nullptr; without it "--upload" would be taken for a member name and `network` would
    // stay null.
    static const std::vector<BenchmarkPlan> plans = {
        {"cpu", "TestClockFrequency", "clock measurement", "MHz", 3},
        {"cpu", "IntSpeed", "integer benchmark, Dhrystone 2.1", "thousand Dhrystones/s", 0.7, "TestTime"},
        {"cpu", "CpuLoad", "processor load", "%", 2},
        {"memory", "MemSpeed", "memory throughput", "MB/s", 1.2},
        {"disk", "CachedSpeed", "disk throughput, cached", "MB/s", 0.5},
        {"disk", "UncachedSpeed", "disk throughput, uncached", "MB/s", 0.5},
        {"video", "VidSpeed", "drawing benchmark", "million pixels/s", 0.8},
        {"sys", "UpBandwidth", "upload bandwidth", "kbit/s", 13, nullptr, "--upload"},
        {"sys", "Ping", "ping", "ms", 2, nullptr, "--ping HOST"},
    };
    return plans;
}

// A companion leads to the entry of the benchmark it belongs to: ("cpu", "TestTime") returns the
// IntSpeed entry. A caller that must tell the two apart has to compare `member` with the entry's
// own.
const BenchmarkPlan* FindBenchmark(const std::string& cls, const std::string& member) {
    for (const BenchmarkPlan& b : BenchmarkPlans()) {
        // The test of b.companion has to come before the comparison: comparing a std::string with
        // a null pointer is undefined, and most entries have no companion.
        if (cls == b.cls && (member == b.member || (b.companion && member == b.companion))) return &b;
    }
    return nullptr;
}

const std::vector<ClaimPlan>& ClaimPlans() {
    static const std::vector<ClaimPlan> plans = {
        {"disk", "DiskDetailName", "disks"},
        {"disk", "DiskDetailValue", "disks"},
        {"sys", "Device*", "devices"},
        {"sys", "NMonitors", "monitors"},
        {"sys", "AppDetail*", "applications"},
        {"sys", "File*", "the component's own file"},
    };
    return plans;
}

// For "Device*" the star is dropped and the first six characters of the member are compared with
// "Device", so "DeviceStatus" and "Device" itself fit and "Dev" does not. A pattern without a star
// must equal the whole name: for disk, "DiskDetailName" is claimed and "DiskDetail" is not.
const ClaimPlan* ClaimOf(const std::string& cls, const std::string& member) {
    for (const ClaimPlan& c : ClaimPlans()) {
        if (cls != c.cls) continue;
        std::string pattern = c.pattern;
        if (!pattern.empty() && pattern.back() == '*') {
            pattern.pop_back();
            if (member.compare(0, pattern.size(), pattern) == 0) return &c;
        } else if (member == pattern) {
            return &c;
        }
    }
    return nullptr;
}

// Keyed by class and member, so the same member name in another class is not held back.
bool IsNotCalled(const std::string& cls, const std::string& member) {
    static const std::set<std::string> never = {
        "sys.Sleep",          "sys.Enable",        "sys.Enable2",      "sound.PlaySoundSync", "sound.PlaySoundMCI",
        "disk.CalcFreeSpace", "email.send",        "email.AddTo",      "email.AddCC",         "email.AddBCC",
        "email.ClearRecipients", "email.Attach",   "email.ClearAttachments",
    };
    return never.count(cls + "." + member) > 0;
}

std::vector<std::string> RowLead(const std::string& list) {
    if (list == "optical_drives") return {"CDModel", "CDRevision"};
    return {};
}

const std::vector<const char*>& DriveMembers() {
    static const std::vector<const char*> members = {"PartType", "VolName", "Size", "Free"};
    return members;
}

bool IsHex(const std::string& cls, const std::string& member) {
    static const std::set<std::string> hex = {"disk.VolSer", "sys.flags", "sys.DeviceCFlags", "sys.DeviceStatus",
                                              "sys.MonSerialNr"};
    return hex.count(cls + "." + member) > 0;
}

// Unlike IsHex and IsNotCalled this goes by the member name alone, so a name added here counts for
// every class that has a member so called.
bool IsUngated(const std::string& member) {
    static const std::set<std::string> ungated = {
        "ControlBuild", "PSN", "OfficeSecurityCheck", "IEAutoConfigURLContents", "DiskDetail", "DiskDetailName",
        "enumAppDetails", "AppDetailName", "nsCacheCurrent", "nsCacheMax", "nsCachePath", "TypicalRole",
        "body", "subject",
    };
    return ungated.count(member) > 0;
}

const ItemPlan* FindItems(const std::string& cls, const std::string& member) {
    for (const ItemPlan& p : ItemPlans()) {
        if (cls == p.cls && member == p.member) return &p;
    }
    return nullptr;
}

}  // namespace fndreport
