// The findings of a report: each one found, clear or "could not be judged", with the answers
// that gave it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis.h"
#include "format.h"

namespace fndreport {

// Unjudged leaves the switch for the shared return, which also serves a value outside the
// enumeration.
const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Found: return "found";
        case Verdict::Clear: return "clear";
        case Verdict::Unjudged: break;
    }
    return "could not be judged";
}

namespace {

// A whole of zero or less gives "0 %" instead of a division by zero. The result is rounded for
// reading only: 9.6 of 100 shows as "10 %", while the verdicts compare the unrounded numbers.
std::string Percent(double part, double whole) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f %%", whole > 0 ? 100.0 * part / whole : 0.0);
    return buffer;
}


// "1 device", "3 devices".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// `why` is a clause without a full stop, since the sentence is closed here. The sources are kept,
// so that the reader still sees which answers were needed.
Finding Unjudged(const std::string& id, const std::string& title, const std::vector<std::string>& sources,
                 const std::string& why) {
    Finding f;
    f.id = id;
    f.title = title;
    f.sources = sources;
    f.verdict = Verdict::Unjudged;
    f.text = "Could not be judged: " + why + ".";
    return f;
}

// A member answer that must be a number for the finding to be judged.
struct Need {
    // Only the pointer is held, so the text must outlive the Need; the callers pass literals or
    // their own parameters.
    const char* source;
    double value = 0;
};

// Reads every needed number; false and the reason when one is missing.
bool Numbers(const Reader& r, std::vector<Need>& needs, std::string& why) {
    for (Need& n : needs) {
        const Document* a = r.Get(n.source);
        if (!NumberOf(a, n.value)) {
            why = std::string(n.source) + " is " + Missing(a);
            // An answer can be ok and still hold text; Missing describes an absent value, so this
            // case gets its own wording. The loop stops at the first failure, and the values after
            // it stay 0.
            if (IsOk(a)) why = std::string(n.source) + " is no number";
            return false;
        }
    }
    return true;
}

// Rows without a numeric DeviceProblem are counted apart and left out of the total. With 12 rows,
// 2 of them unread and 2 with a code, the text is "2 of 10 devices report a problem code. 2
// devices did not answer DeviceProblem."
Finding DeviceProblems(const Reader& r) {
    const char* title = "Devices with a problem code";
    const Document* list = r.List("sys", "devices");
    std::vector<std::string> sources = {"sys.DeviceInfo", "sys.DeviceClass", "sys.DeviceProduct", "sys.DeviceProblem"};
    if (!Reader::ListOk(list)) return Unjudged("device-problems", title, sources, "the device list is " + Reader::ListMissing(list));
    Finding f{"device-problems", title, Verdict::Clear, "", {}, sources};
    int judged = 0, unread = 0;
    for (const Row& row : Reader::Rows(list)) {
        double problem = 0;
        if (!NumberOf(row.Cell("DeviceProblem"), problem)) {
            ++unread;
            continue;
        }
        ++judged;
        // -1 is the cleared record of a device whose entry could not be read, not a code.
        if (problem == 0 || problem == -1) continue;
        f.details.push_back(Shown(row.Cell("DeviceClass")) + ", " + Shown(row.Cell("DeviceProduct")) +
                            ": problem code " + PlainNumber(problem));
    }
    // Rows that all failed to answer say nothing about the devices, so they must not end as a
    // clear finding.
    if (judged == 0 && unread > 0) return Unjudged("device-problems", title, sources, "no device answered DeviceProblem");
    if (!f.details.empty()) {
        f.verdict = Verdict::Found;
        f.text = std::to_string(f.details.size()) + " of " + Count(judged, "device", "devices") +
                 (f.details.size() == 1 ? " reports" : " report") + " a problem code.";
    } else {
        f.text = "None of the " + std::to_string(judged) + " devices reports a problem code.";
    }
    if (unread > 0) f.text += " " + std::to_string(unread) + " devices did not answer DeviceProblem.";
    return f;
}

// One bit of a settings value and the sentence shown when it is set. Bits walks its table in
// order, so the order of the entries is the order of the details.
struct BitText {
    unsigned bit;
    const char* text;
};

// 0x08 has no entry, so a value with that bit set lists it among the unknown bits.
constexpr BitText kFlagBits[] = {
    {0x01, "Windows is set to start in safe mode (WIN.INI SafeMode)"},
    {0x02, "the display driver's memory-mapped I/O is off (SYSTEM.INI Mmio=0)"},
    {0x04, "the display uses a software mouse cursor (SYSTEM.INI SwCursor)"},
    {0x10, "the floppy fast-boot setting is on"},
    {0x20, "drives are hidden by the NoDrives policy"},
    {0x40, "virtual memory paging is turned off (SYSTEM.INI paging=off)"},
    {0x80, "the protected-mode IDE driver is turned off (NOIDE)"},
};

// The entries run without a gap from 0x1 to 0x20000, so the known mask is 0x3FFFF and a bit from
// 0x40000 up is reported as unknown.
constexpr BitText kRestrictedBits[] = {
    {0x1, "Java permissions are granted"},
    {0x2, "ActiveX controls and plug-ins may run"},
    {0x4, "signed ActiveX controls may be downloaded"},
    {0x8, "ActiveX controls not marked as safe may be initialised and scripted"},
    {0x10, "ActiveX controls marked safe may be scripted"},
    {0x20, "unsigned ActiveX controls may be downloaded"},
    {0x40, "cookies stored on the computer are allowed"},
    {0x80, "active scripting is allowed"},
    {0x100, "Java applets may be scripted"},
    {0x200, "scripts may paste from the clipboard"},
    {0x400, "data sources may be accessed across domains"},
    {0x800, "files may be dragged, dropped or pasted"},
    {0x1000, "desktop items may be installed"},
    {0x2000, "programs and files may be launched in a frame"},
    {0x4000, "software channels are permitted"},
    {0x8000, "form data may be submitted unencrypted"},
    {0x10000, "sub-frames may navigate across domains"},
    {0x20000, "user data may persist"},
};

// Judges a bit mask against a table whose length is deduced from the argument. One set bit is
// enough for Found, known or not. With kFlagBits, 0x28 gives the NoDrives detail for 0x20 and
// "bits 0x8 are not known to this report", and the text ends in "(0x28).".
template <std::size_t N>
Finding Bits(const Reader& r, const char* id, const char* title, const char* source, const BitText (&table)[N],
             const char* clearText, const char* foundText) {
    std::vector<Need> need = {{source}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged(id, title, {source}, why);
    // Converting a negative double straight to unsigned is undefined. By way of long long, an
    // answer of -1 becomes 0xFFFFFFFF, with every bit set.
    const unsigned bits = static_cast<unsigned>(static_cast<long long>(need[0].value)) ;
    Finding f{id, title, Verdict::Clear, clearText, {}, {source}};
    // Collects the bits of the whole table, set or not, so that what remains outside it can be
    // named below.
    unsigned known = 0;
    for (const BitText& b : table) {
        known |= b.bit;
        if (bits & b.bit) f.details.push_back(b.text);
    }
    if (bits & ~known) {
        char text[64];
        std::snprintf(text, sizeof text, "bits 0x%X are not known to this report", bits & ~known);
        f.details.push_back(text);
    }
    if (!f.details.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "%s (0x%X).", foundText, bits);
        f.verdict = Verdict::Found;
        f.text = text;
    }
    return f;
}

// The drives of the report: the walked list, or the disk object's own drive in a report without it.
struct DriveFacts {
    std::string path;
    std::string type;
    // Both are in MB: Megabytes prints them as such, and FolderShare converts its KB before
    // comparing.
    double size = 0, free = 0;
    // True only when size and free were both read and the size is above zero. Where it is false,
    // the two numbers must not be used.
    bool sized = false;
};

// There are three ways through: a good list gives one entry per row, a failed list gives the
// reason, and a report without the list gives the single drive of the disk object. An entry may be
// unsized, so callers have to check `sized`.
bool Drives(const Reader& r, std::vector<DriveFacts>& out, std::string& why) {
    const Document* list = r.List("disk", "drives");
    if (list) {
        // A list that is present but failed does not fall back to the single drive: that would
        // judge one drive as if it were all of them.
        if (!Reader::ListOk(list)) {
            why = "the drive list is " + Reader::ListMissing(list);
            return false;
        }
        for (const Row& row : Reader::Rows(list)) {
            DriveFacts d;
            d.path = Shown(row.Cell("DrivePath"));
            d.type = Shown(row.Cell("DriveType"));
            // A drive that reports a size of 0 counts as unsized, which keeps it out of the share
            // calculations. The row is still added, with its path and type.
            d.sized = NumberOf(row.Cell("Size"), d.size) && NumberOf(row.Cell("Free"), d.free) && d.size > 0;
            out.push_back(d);
        }
        return true;
    }
    std::vector<Need> need = {{"disk.Size"}, {"disk.Free"}};
    // Here both numbers are required, so a failed Size or Free ends in a reason and not in an
    // unsized entry.
    if (!Numbers(r, need, why)) return false;
    DriveFacts d;
    d.path = Shown(r.Get("disk.DrivePath"));
    d.type = Shown(r.Get("disk.DriveType"));
    d.size = need[0].value;
    d.free = need[1].value;
    d.sized = d.size > 0;
    out.push_back(d);
    return true;
}

// The titles and sentences of the findings spell out 10 % and 5 % as text, so a change to one of
// these shares needs the same change there. Only the limit sentence in FolderShare is worked out
// from the share.
constexpr double kLowFreeShare = 0.10;
constexpr double kRecycleShare = 0.10;
constexpr double kTempShare = 0.05;

Finding LowFreeSpace(const Reader& r) {
    const char* title = "Drives with less than 10 % free";
    std::vector<std::string> sources = {"disk.DrivePath", "disk.Size", "disk.Free"};
    std::vector<DriveFacts> drives;
    std::string why;
    if (!Drives(r, drives, why)) return Unjudged("low-free-space", title, sources, why);
    Finding f{"low-free-space", title, Verdict::Clear, "", {}, sources};
    int judged = 0;
    for (const DriveFacts& d : drives) {
        if (!d.sized) continue;
        ++judged;
        // Exactly 10 % free is still clear. With 9,000 MB free of 100,000 MB the bound is 10,000
        // MB, so the drive is listed with "9,000 MB free of 97.7 GB (9 %)".
        if (d.free < kLowFreeShare * d.size) {
            f.details.push_back(d.path + ": " + Megabytes(d.free) + " free of " + Megabytes(d.size) + " (" +
                                Percent(d.free, d.size) + ")");
        }
    }
    // Unsized drives are passed over silently; only when no drive is left does the finding become
    // unjudged.
    if (judged == 0) return Unjudged("low-free-space", title, sources, "no drive answered its size");
    f.verdict = f.details.empty() ? Verdict::Clear : Verdict::Found;
    f.text = f.details.empty() ? "Every drive with a size (" + std::to_string(judged) + ") has 10 % or more free."
                               : Count(f.details.size(), "drive has", "drives have") + " less than 10 % free.";
    return f;
}

// The size in MB of the drive whose path starts with `letter`.
bool DriveSize(const std::vector<DriveFacts>& drives, char letter, double& size) {
    // Only the first character of each path is compared, without regard to case, so "c:" matches
    // "C:\". The casts are needed because toupper is undefined for a negative char. Unsized drives
    // never match, and `size` is then left as it was.
    for (const DriveFacts& d : drives) {
        if (d.sized && !d.path.empty() && std::toupper(static_cast<unsigned char>(d.path[0])) ==
                                              std::toupper(static_cast<unsigned char>(letter))) {
            size = d.size;
            return true;
        }
    }
    return false;
}

// A folder (recycle bin or temporary folder, sizes in KB) over a share of its drive.
Finding FolderShare(const Reader& r, const char* id, const char* title, const char* kbSource, const char* pathSource,
                    double share, const char* what) {
    std::vector<std::string> sources = {kbSource, pathSource, "disk.Size"};
    std::vector<Need> need = {{kbSource}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged(id, title, sources, why);
    const Document* pathAnswer = r.Get(pathSource);
    // An empty path is turned away here because path[0] picks the drive below.
    if (!IsOk(pathAnswer) || Plain(pathAnswer).empty()) {
        return Unjudged(id, title, sources, std::string(pathSource) + " is " + Missing(pathAnswer));
    }
    const std::string path = Plain(pathAnswer);
    std::vector<DriveFacts> drives;
    if (!Drives(r, drives, why)) return Unjudged(id, title, sources, why);
    double sizeMb = 0;
    if (!DriveSize(drives, path[0], sizeMb)) {
        return Unjudged(id, title, sources, "the size of the drive of " + path + " is not in the report");
    }
    const double kb = need[0].value;
    // A negative size means that the folder is not there, which is clear and not a failure. This
    // is tested after the drive lookup, so a drive of unknown size gives an unjudged finding
    // first.
    if (kb < 0) {
        Finding f{id, title, Verdict::Clear, std::string("There is no ") + what + " on " + path.substr(0, 1) + ":.", {}, sources};
        return f;
    }
    // 2,097,152 KB are 2,048 MB. On a drive of 102,400 MB that is 2 %, under the 5,120 MB that a
    // share of 0.05 allows, so the finding is clear; a folder exactly at the limit is clear as
    // well.
    const double usedMb = kb / 1024.0;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.0f %%", share * 100);
    const std::string text = std::string("The ") + what + " holds " + Megabytes(usedMb) + ", " + Percent(usedMb, sizeMb) +
                             " of its drive (" + Megabytes(sizeMb) + "); the limit here is " + limit + ".";
    Finding f{id, title, usedMb > share * sizeMb ? Verdict::Found : Verdict::Clear, text, {}, sources};
    return f;
}

// The RunFrom texts that count as starting with Windows. They are compared exactly, case included;
// an application with another text is judged but not listed.
constexpr const char* kStartupSources[] = {"Startup", "WinIni", "RunKeys"};

Finding StartupPrograms(const Reader& r) {
    const char* title = "Programs started with Windows";
    std::vector<std::string> sources = {"sys.enumApps", "sys.AppDetailValue (FileName, RunFrom)"};
    const Document* list = r.List("sys", "applications");
    if (!Reader::ListOk(list)) return Unjudged("startup-programs", title, sources, "the application list is " + Reader::ListMissing(list));
    Finding f{"startup-programs", title, Verdict::Clear, "", {}, sources};
    int judged = 0;
    for (const Row& row : Reader::Rows(list)) {
        const Document* from = row.Cell("RunFrom");
        // A row whose RunFrom failed is left out of the count, so the clear sentence speaks only
        // for applications that answered.
        if (!IsOk(from)) continue;
        ++judged;
        const std::string where = Plain(from);
        if (std::find(std::begin(kStartupSources), std::end(kStartupSources), where) == std::end(kStartupSources)) continue;
        f.details.push_back(Shown(row.Cell("FileName")) + " (" + where + ")");
    }
    // Nothing judged has two causes, told apart by the rows: an empty list, or rows of which none
    // answered RunFrom.
    if (judged == 0) {
        return Unjudged("startup-programs", title, sources,
                        Reader::Rows(list).empty() ? "the application list is empty" : "no application answered RunFrom");
    }
    f.verdict = f.details.empty() ? Verdict::Clear : Verdict::Found;
    f.text = f.details.empty() ? "None of the " + std::to_string(judged) + " applications starts with Windows."
                               : Count(f.details.size(), "program starts", "programs start") + " with Windows (Startup folder, "
                                                                     "WIN.INI or a Run key).";
    return f;
}

// The bus steps a processor clock is a multiple of, chosen by the clock's range.
constexpr double kBusSteps[] = {25.0, 33.3333333, 60.0, 50.0, 66.6666666, 100.0, 133.3333333};
constexpr double kClockDeviation = 0.01;  // the clock is "on a step" within 1 %
constexpr double kMeasuredDeviation = 0.03;

// Intel family 6 models from 0x2A (Sandy Bridge) on whose clock is not a multiple of 100 MHz:
// Nehalem and Westmere parts (all below 0x2A but these three) and the Atoms whose bus runs at
// 83.3, 80 or 133.3 MHz (Saltwell, Silvermont, Airmont).
constexpr int kIntelBusStepModels[] = {0x2C, 0x2E, 0x2F, 0x35, 0x36, 0x37, 0x4A, 0x4C, 0x4D, 0x5A, 0x5D};

// The step of a processor's clock multiplier, from the maker, family and model the processor
// reports (CpuInfo): 100 MHz on Intel since Sandy Bridge, 25 MHz on AMD and Hygon since family
// 17h; 0 where the clock is judged by its bus step.
double MultiplierStep(const std::string& vendor, int family, int model) {
    // The processor's text is matched exactly. Intel family 6 model 0x9E gives 100; model 0x2C is
    // past the 0x2A bound but is in the list, so it gives 0, as do another family and an unknown
    // maker.
    if (vendor == "GenuineIntel") {
        if (family != 6 || model < 0x2A) return 0.0;
        for (int m : kIntelBusStepModels) {
            if (model == m) return 0.0;
        }
        return 100.0;
    }
    if ((vendor == "AuthenticAMD" || vendor == "HygonGenuine") && family >= 0x17) return 25.0;
    return 0.0;
}

// An item's text, trimmed; "" when it is not in the report, failed or is blank.
std::string Told(const Reader& r, const std::string& source) {
    const Document* a = r.Get(source);
    // Failed, missing and blank all come back as "", so a caller cannot tell them apart:
    // ProcessorClock takes each of them as no hypervisor.
    if (!IsOk(a)) return "";
    const std::string text = Plain(a);
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// A decimal item: false when it is not one.
bool Decimal(const std::string& text, int& out) {
    // Nine digits at most keep the value at 999,999,999 or below, which fits a 32-bit int. Signs,
    // blanks and hex digits are refused, and `out` is then left unchanged.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(text.c_str());
    return true;
}

// Finds the nearest multiple of a clock step and judges how far the reported clock is from it,
// then holds a measured clock against the reported one if there is a benchmark result. Either
// check alone can make the finding Found.
Finding ProcessorClock(const Reader& r) {
    const char* title = "Processor clock against its bus step";
    std::vector<std::string> sources = {"cpu.ClockFrequency"};
    // A virtual machine's clock is its host's, or what its hypervisor makes of it.
    const std::string hypervisor = Told(r, "cpu.CpuInfo(\"Hypervisor\")");
    if (!hypervisor.empty()) {
        sources.push_back("cpu.CpuInfo(\"Hypervisor\")");
        return Unjudged("processor-clock", title, sources, "a virtual machine (hypervisor " + hypervisor + ")");
    }
    std::vector<Need> need = {{"cpu.ClockFrequency"}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged("processor-clock", title, sources, why);
    const double mhz = need[0].value;
    // The deviations below are divided by this clock, so zero has to stop here.
    if (mhz <= 0) return Unjudged("processor-clock", title, sources, "cpu.ClockFrequency is " + PlainNumber(mhz) + " MHz");

    // The maker is the first word of Cpuid1 ("GenuineIntel 000906EA ...").
    const std::string cpuid1 = Told(r, "cpu.CpuInfo(\"Cpuid1\")");
    // Without a blank, find gives npos and the whole text is taken; an empty text gives an empty
    // vendor and so a step of 0.
    const std::string vendor = cpuid1.substr(0, cpuid1.find(' '));
    int family = 0, model = 0;
    double step = 0;
    // Both numbers have to be read: a model without its family cannot choose a step, and 0 leads
    // to the bus steps below.
    if (Decimal(Told(r, "cpu.CpuInfo(\"Family\")"), family) && Decimal(Told(r, "cpu.CpuInfo(\"Model\")"), model)) {
        step = MultiplierStep(vendor, family, model);
    }
    double best = 1e9, bestStep = 0, bestMultiple = 0;
    if (step > 0) {
        // Named as sources only on this path, where they decided which step was used.
        for (const char* item : {"cpu.CpuInfo(\"Cpuid1\")", "cpu.CpuInfo(\"Family\")", "cpu.CpuInfo(\"Model\")"}) {
            sources.push_back(item);
        }
        bestStep = step;
        // Adding 0.5 before floor rounds to the nearest multiple. At a step of 100, 3,700 MHz is
        // 37 x 100 with no deviation; 3,750 MHz goes to 38 x 100 = 3,800 MHz, 1.3 % off, and is
        // Found.
        bestMultiple = std::floor(mhz / step + 0.5);
        best = std::fabs(bestMultiple * step - mhz) / mhz;
    } else {
        // These are positions in kBusSteps, so its order matters: 25, 33.3 and 60 serve clocks up
        // to 385 MHz, 50 and 66.7 those up to 1,900 MHz, and 100 and 133.3 those above. At 2,660
        // MHz, 27 x 100 is 1.5 % off but 20 x 133.3 only 0.3 %, so the second is kept.
        const std::size_t first = mhz > 1900.0 ? 5 : mhz > 385.0 ? 3 : 0;
        const std::size_t last = mhz > 1900.0 ? 7 : mhz > 385.0 ? 5 : 3;
        for (std::size_t i = first; i < last; ++i) {
            const double n = std::floor(mhz / kBusSteps[i] + 0.5);
            const double deviation = std::fabs(n * kBusSteps[i] - mhz) / mhz;
            // Strictly less, so that on a tie the step that stands earlier in the table is kept.
            if (deviation < best) {
                best = deviation;
                bestStep = kBusSteps[i];
                bestMultiple = n;
            }
        }
    }
    Finding f{"processor-clock", title, Verdict::Clear, "", {}, sources};
    char text[256];
    std::snprintf(text, sizeof text, "%.0f MHz is %.1f %% from %.0f x %.1f MHz = %.0f MHz.", mhz, best * 100,
                  bestMultiple, bestStep, bestMultiple * bestStep);
    if (best >= kClockDeviation) {
        f.verdict = Verdict::Found;
        f.details.push_back(step > 0 ? std::string("the clock is far from every multiple of this processor's ") +
                                           PlainNumber(step) + " MHz multiplier step: " + text
                                     : std::string("the clock is far from every bus-step multiple: ") + text);
    }
    double measured = 0;
    const Document* test = nullptr;
    // Without a benchmark entry `test` stays null and the finding rests on the reported clock
    // alone.
    if (const Document* bench = r.Benchmark("cpu", "TestClockFrequency")) test = Find(bench, "result");
    if (NumberOf(test, measured) && measured > 0) {
        f.sources.push_back("cpu.TestClockFrequency");
        // For a reported 3,000 MHz, a measured 2,900 MHz is 3.3 % away and is Found. The
        // difference counts in both directions, and agreement here does not undo a Found from the
        // step check.
        if (std::fabs(measured - mhz) / mhz >= kMeasuredDeviation) {
            f.verdict = Verdict::Found;
            f.details.push_back("the measured clock, " + PlainNumber(measured) + " MHz, is " + Percent(std::fabs(measured - mhz), mhz) +
                                " away from the reported " + PlainNumber(mhz) + " MHz");
        }
    }
    f.text = f.verdict == Verdict::Found ? "The processor clock is off its expected value."
             : step > 0                  ? std::string("The clock sits on its multiplier step: ") + text
                                         : std::string("The clock sits on its bus step: ") + text;
    return f;
}

Finding FreeSlots(const Reader& r) {
    const char* title = "Free memory slots";
    std::vector<std::string> sources = {"memory.MemorySlots", "memory.FreeMemorySlots"};
    std::vector<Need> need = {{"memory.MemorySlots"}, {"memory.FreeMemorySlots"}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged("free-memory-slots", title, sources, why);
    const double slots = need[0].value, free = need[1].value;
    // Zero slots would otherwise read as "All 0 memory slots are in use".
    if (slots <= 0) return Unjudged("free-memory-slots", title, sources, "the firmware tables list no memory slots");
    // Found means here that free slots exist, which is an opportunity and not a fault.
    Finding f{"free-memory-slots", title, free > 0 ? Verdict::Found : Verdict::Clear, "", {}, sources};
    f.text = free > 0 ? PlainNumber(free) + " of " + PlainNumber(slots) + " memory slots are free: memory can be added without "
                                                                "removing a module."
                      : "All " + PlainNumber(slots) + " memory slots are in use.";
    return f;
}

// The order of these calls is the order of the result. Each judge adds its finding whatever the
// verdict, so a report with few answers still gives nine entries, some of them unjudged.
std::vector<Finding> Findings(const Reader& r) {
    std::vector<Finding> out;
    out.push_back(DeviceProblems(r));
    out.push_back(Bits(r, "flags", "Risky display, boot and disk settings", "sys.flags", kFlagBits,
                       "None of the settings that sys.flags watches is set.", "Settings a technician checks are set"));
    out.push_back(Bits(r, "restricted-zone", "Restricted Sites zone", "sys.IERestricted", kRestrictedBits,
                       "The Restricted Sites zone allows none of the actions watched.",
                       "The Restricted Sites zone allows actions it normally blocks"));
    out.push_back(LowFreeSpace(r));
    out.push_back(FolderShare(r, "recycle-bin", "Recycle bin over 10 % of its drive", "disk.RecycleCurrent", "disk.DrivePath",
                              kRecycleShare, "recycle bin"));
    out.push_back(FolderShare(r, "temp-folder", "Temporary folder over 5 % of its drive", "disk.TempFileUsage", "disk.TempPath",
                              kTempShare, "temporary folder"));
    out.push_back(StartupPrograms(r));
    out.push_back(ProcessorClock(r));
    out.push_back(FreeSlots(r));
    return out;
}

}  // namespace

// The Reader keeps only a reference to the report and lives until Findings has returned.
std::vector<Finding> Judge(const Document& report) { return Findings(Reader(report)); }

}  // namespace fndreport
