// The native gathering of a replay.
#include "native_gather.h"

#include <functional>
#include <sstream>

#include "cpu/cpu.h"
#include "frame/probe_kit.h"
#include "memory/inventory.h"
#include "memory/ram.h"
#include "smbios/smbios.h"
#include "sys/browser_settings.h"
#include "sys/config_probes.h"
#include "sys/identity.h"
#include "sys/windows_today.h"
#include "sys/windows_version.h"

namespace fndreplay {
namespace {

// Setting the text flag is what makes SameAnswer compare strings; number stays at 0 and is not
// looked at for such a value.
Value Text(const std::string& member, const std::string& s) {
    Value v;
    v.member = member;
    v.type = "BSTR";
    v.text = true;
    v.string = s;
    return v;
}
// Short, long and DATE all travel as a double, which holds each 16-bit or 32-bit integer exactly,
// so a single numeric comparison serves them all. The type is only a label here: nothing is
// converted or range-checked by it.
Value Number(const std::string& member, const char* type, double n) {
    Value v;
    v.member = member;
    v.type = type;
    v.number = n;
    return v;
}

// The items of an item list ("A,B,C").
std::vector<std::string> Items(const char* list) {
    // Nothing is trimmed. "A,,C" gives three items, the middle one empty; a trailing comma adds
    // none, and an empty list gives no items.
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(item);
    return out;
}

}  // namespace

// Returns cpu, memory and sys in that order, with the members in the order they are read. Each
// class has its own block, so its kit is destroyed before the next one is made and nothing a kit
// holds passes between classes; only the machine is shared.
std::vector<ClassValues> GatherNative(fnd::platform::Machine& machine) {
    std::vector<ClassValues> out;
    {
        // One object per class, as script creates them: a kit and the class's own state.
        fnd::ProbeKit kit(machine);
        fnd::cpu::CpuProbe cpu(kit);
        // SameAnswer tests for this class name, and for the exact spelling of the Cpuid1 member
        // below, so a change to either must be made there too.
        ClassValues c{"cpu", {}};
        c.members.push_back(Text("CPUDesc", cpu.CPUDesc()));
        c.members.push_back(Text("CPUID", cpu.CPUID()));
        c.members.push_back(Number("nCPUs", "short", cpu.nCPUs()));
        c.members.push_back(Number("ExternalClock", "short", cpu.ExternalClock()));
        c.members.push_back(Number("L1Cache", "short", cpu.L1Cache()));
        c.members.push_back(Number("L2Cache", "short", cpu.L2Cache()));
        for (const char* item : {"FullName", "L1Cache", "L2Cache", "L3Cache", "Cpuid1"}) {
            // The label is the call as script writes it, quotes included: CpuInfo("L1Cache"). That
            // keeps it distinct from the plain L1Cache property recorded above.
            c.members.push_back(Text(std::string("CpuInfo(\"") + item + "\")", cpu.CpuInfo(item)));
        }
        // The processor of today (a report that does not read them is not compared on them).
        for (const char* item : {"Brand", "Family", "Model", "Stepping", "Cores", "Threads", "CacheL1Data",
                                 "CacheL1Code", "CacheL2", "CacheL3", "Hypervisor", "Features"}) {
            c.members.push_back(Text(std::string("CpuInfo(\"") + item + "\")", cpu.CpuInfo(item)));
        }
        out.push_back(c);
    }
    {
        fnd::ProbeKit kit(machine);
        ClassValues m{"memory", {}};
        m.members.push_back(Number("RAM", "short", fnd::memory::InstalledRam(kit)));
        const fnd::memory::InventoryState& inventory = fnd::memory::MemoryInventory(kit);
        std::int16_t installed = 0;
        // The condition runs before either branch, so installed is already filled when it is read.
        // When the modules give no total, the value falls back to the one recorded as RAM.
        m.members.push_back(Number("RAMInstalled", "short",
                                   fnd::memory::InstalledFromModules(inventory, &installed) ? installed
                                                                                            : fnd::memory::InstalledRam(kit)));
        // Cut to 16 bits before being widened to double, so that the recorded number is one an
        // automation short can hold.
        m.members.push_back(Number("MemorySlots", "short", static_cast<std::int16_t>(inventory.slots)));
        m.members.push_back(Number("FreeMemorySlots", "short", static_cast<std::int16_t>(inventory.freeSlots)));
        m.members.push_back(Number("MaxMemoryModuleSize", "short", static_cast<std::int16_t>(inventory.maxModuleSize)));
        m.members.push_back(Text("MemoryType", fnd::memory::MemoryTypeText(inventory)));
        out.push_back(m);
    }
    {
        fnd::ProbeKit kit(machine);
        ClassValues s{"sys", {}};
        s.members.push_back(Text("BIOS", fnd::MachineBios(kit)));
        s.members.push_back(Text("make", fnd::MachineMaker(kit)));
        s.members.push_back(Text("model", fnd::MachineModel(kit)));
        s.members.push_back(Text("comp_name", fnd::MachineComputerName(kit)));
        s.members.push_back(Text("serial", fnd::MachineSerial(kit)));
        s.members.push_back(Text("BUS", fnd::MachineBuses(kit)));
        s.members.push_back(Text("BIOSID", fnd::ReadBiosId(kit)));
        s.members.push_back(Text("OSVersion", fnd::WindowsVersionText(machine, "OSVersion")));
        s.members.push_back(Text("OSProductType", fnd::WindowsVersionText(machine, "ProductType")));
        // A DATE counts days, so the tolerance of 1e-6 in SameAnswer is about 0.09 second here.
        s.members.push_back(Number("WindowsInstallDate", "DATE", fnd::WindowsInstallDate(kit)));
        // The items as the member lists them ("*"), each read as script reads it.
        const std::string list = fnd::WindowsVersionAnswer(machine, "*");
        s.members.push_back(Text("WindowsVersion(\"*\")", list));
        // The number of members recorded here follows the machine's own list, so two machines can
        // give class values of different lengths.
        for (const std::string& item : Items(list.c_str())) {
            s.members.push_back(Text("WindowsVersion(\"" + item + "\")", fnd::WindowsVersionAnswer(machine, item.c_str())));
        }
        // The Windows of today.
        for (const char* item : {"ProductName", "EditionID", "DisplayVersion", "CurrentBuild", "UBR", "TrueNumber",
                                 "Architecture", "ModernName"}) {
            // Asked for by name whether or not the list above holds them; an item that is also in
            // the list is recorded twice, under the same label.
            s.members.push_back(Text(std::string("WindowsVersion(\"") + item + "\")", fnd::WindowsVersionAnswer(machine, item)));
        }
        s.members.push_back(Number("NumFonts", "short", fnd::NumFonts(kit)));
        s.members.push_back(Number("flags", "long", fnd::ConfigFlags(kit)));
        s.members.push_back(Number("isLaptop", "long", fnd::IsLaptop(kit)));
        s.members.push_back(Number("FloppyFastBoot", "long", fnd::FloppyFastBoot(kit)));
        s.members.push_back(Text("PagingDrive", fnd::PagingDrive(kit)));
        s.members.push_back(Number("MinPagingFileSize", "long", fnd::MinPagingFileSize(kit)));
        s.members.push_back(Number("MaxPagingFileSize", "long", fnd::MaxPagingFileSize(kit)));
        s.members.push_back(Number("MaxPhysPage", "long", fnd::MaxPhysPage(kit)));
        s.members.push_back(Number("MinFileCache", "long", fnd::MinFileCache(kit)));
        s.members.push_back(Number("MaxFileCache", "long", fnd::MaxFileCache(kit)));
        s.members.push_back(Number("IERestricted", "long", fnd::IeRestricted(kit)));
        s.members.push_back(Number("AureateVersion", "short", fnd::AdvertisingComponentVersion(kit)));
        s.members.push_back(Number("RWin", "long", fnd::ReceiveWindow(kit)));
        s.members.push_back(Number("IEFlags", "short", fnd::IeFlags(kit)));
        s.members.push_back(Text("IEProxyServer", fnd::IeProxyServer(kit)));
        s.members.push_back(Text("IEAutoConfigURL", fnd::IeAutoConfigUrl(kit)));
        s.members.push_back(Text("BHOs", fnd::BrowserHelperObjects(kit)));
        out.push_back(s);
    }
    return out;
}

// Descriptions to be read by people, not keys: some entries are a bare class, others a class with
// the members left out. The list is built on the first call and lives until the program ends, so
// the reference stays valid.
const std::vector<std::string>& ClassesNotGathered() {
    static const std::vector<std::string> names = {"memory: MemSpeed and MemoryDetail", "disk", "CDDrive", "video", "sound", "email",
                                                   "cpu: ClockFrequency and the benchmarks",
                                                   "sys: firmware, files, applications, devices, monitors, fonts, "
                                                   "resources and network members"};
    return names;
}

// Compares by value only: the automation type of the replayed answer is not checked, so a short
// and a long of equal value agree.
bool SameAnswer(const std::string& className, const Value& replayed, const std::string& capturedText,
                double capturedNumber, bool capturedIsText, std::string* how) {
    // Cleared first, so an empty text afterwards means that no special rule was applied. The
    // pointer may be null.
    if (how) how->clear();
    // A text and a number never agree, even "5" and 5.
    if (replayed.text != capturedIsText) return false;
    if (!replayed.text) {
        const double d = replayed.number - capturedNumber;
        // Both bounds are strict, and a NaN on either side fails them, so it counts as a
        // difference.
        return d < 1e-6 && d > -1e-6;
    }
    if (className == "cpu" && replayed.member == "CpuInfo(\"Cpuid1\")") {
        // "VENDOR EAX EBX ECX EDX": the first two digits of EBX are the APIC ID.
        std::string a = replayed.string, b = capturedText;
        // Finds the second space, the one before EBX. In "GenuineIntel 000306A9 01100800 ..." it
        // is at index 21, so the two digits masked are at 22 and 23, and "01100800" and "03100800"
        // both become "..100800". With no space at all, npos + 1 wraps to 0 and the search gives
        // npos again.
        const std::size_t at = a.find(' ', a.find(' ') + 1);
        // Equal lengths make the same position valid in both texts, and the last test ensures that
        // two characters follow the space. If any test fails, the texts are compared whole.
        if (at != std::string::npos && a.size() == b.size() && at + 2 < a.size()) {
            a.replace(at + 1, 2, "..");
            b.replace(at + 1, 2, "..");
            // Names the rule as soon as it is applied, so it is set even when the masked texts
            // then differ.
            if (how) *how = "without the APIC ID";
        }
        return a == b;
    }
    return replayed.string == capturedText;
}

}  // namespace fndreplay
