#include "plan.h"

#include <algorithm>
#include <set>

namespace fndreport {

const char* const kClassNames[8] = {"cpu", "memory", "disk", "CDDrive", "video", "sound", "sys", "email"};

const std::vector<ItemPlan>& ItemPlans() {
    static const std::vector<ItemPlan> plans = {
        {"cpu", "CpuInfo", {"FullName", "L1Cache", "L2Cache", "L3Cache", "Cpuid1"}},
        {"memory",
         "MemoryDetail",
         {"Processor_SocketDesignation", "Processor_MaxSpeed", "Processor_CurrentSpeed", "Processor_ExternalClock",
          "MemoryController_MaxMemoryModuleSize", "MemoryController_AssociatedSlots",
          "MemoryController_SupportedTypes", "MemoryArray_MaxCapacity", "MemoryArray_ErrorCorrection",
          "MemoryArray_NumberOfDevices"}},
        {"sys", "WindowsVersion", {"*"}, true},
        {"sys", "FreeSystemResources", {"0", "1", "2"}},
    };
    return plans;
}

const std::vector<BenchmarkPlan>& BenchmarkPlans() {
    static const std::vector<BenchmarkPlan> plans = {
        {"cpu", "TestClockFrequency", "clock measurement", "MHz", 3},
        {"cpu", "IntSpeed", "integer benchmark, Dhrystone 2.1", "thousand Dhrystones/s", 2, "TestTime"},
        {"cpu", "CpuLoad", "processor load", "%", 2},
        {"memory", "MemSpeed", "memory throughput", "MB/s", 3},
        {"disk", "CachedSpeed", "disk throughput, cached", "MB/s", 5},
        {"disk", "UncachedSpeed", "disk throughput, uncached", "MB/s", 10},
        {"video", "VidSpeed", "drawing benchmark", "million pixels/s", 5},
        {"sys", "UpBandwidth", "upload bandwidth", "kbit/s", 13, nullptr, "--upload"},
        {"sys", "Ping", "ping", "ms", 2, nullptr, "--ping HOST"},
    };
    return plans;
}

const BenchmarkPlan* FindBenchmark(const std::string& cls, const std::string& member) {
    for (const BenchmarkPlan& b : BenchmarkPlans()) {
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
