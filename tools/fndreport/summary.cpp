// The summary of a report: the machine's identity, Windows, processor, memory, drives, disks,
// display, optical drives, sound and benchmark scores, each line naming the answers behind it.
#include <cmath>
#include <cstdio>
#include <functional>

#include "analysis.h"
#include "format.h"

namespace fndreport {
namespace {

// A benchmark result as people read it: "27,106", "12.3"; a text result as it is.
std::string Result(const Document* a) {
    // A null answer can't go to Measured, which needs a document to read, so it yields an empty
    // number here. Empty means there is no number to format, and both a null and a text result
    // then go on to Shown.
    const std::string number = a ? Measured(*a) : std::string();
    return number.empty() ? Shown(a) : number;
}


using Values = std::vector<const Document*>;

// Turns the reader's answers into summary lines, so that a missing answer becomes a line saying
// what is missing instead of leaving a gap. It keeps only a reference to the reader, which must
// therefore outlive the builder.
class SummaryBuilder {
public:
    explicit SummaryBuilder(const Reader& r) : r_(r) {}

    // A line from members that must all have answered; `f` formats their answers.
    SummaryLine Line(const std::string& label, const std::vector<std::string>& sources,
                     const std::function<std::string(const Values&)>& f) const {
        SummaryLine line;
        line.label = label;
        line.sources = sources;
        Values values;
        for (const std::string& s : sources) {
            const Document* a = r_.Get(s);
            if (!IsOk(a)) {
                // The first source without a good answer decides the whole line: its name and the
                // reason become the value, `f` is not called and later sources are not looked up.
                // With video.VidVert missing, the Mode line names video.VidVert, although its
                // sources still list all three. This is why the formatters can use v[0], v[1] and
                // so on without checking them.
                line.value = s + " " + Missing(a);
                return line;
            }
            values.push_back(a);
        }
        line.value = f(values);
        line.known = true;
        return line;
    }
    SummaryLine Plain(const std::string& label, const std::string& source, const std::string& unit = "") const {
        // The lambda captures `unit` by reference, which holds because Line calls it before
        // returning. Keeping it for later use would leave the reference dangling.
        return Line(label, {source}, [&](const Values& v) {
            std::string text = fndreport::Shown(v[0]);
            // The unit is added only to a real value, so a blank answer reads "(empty)" and not
            // "(empty) MHz".
            return unit.empty() || text == "(empty)" ? text : text + " " + unit;
        });
    }
    // One line per row of a list; `f` formats a row. A list that is missing or empty says so.
    void Rows(SummarySection& s, const std::string& cls, const std::string& id, const std::string& source,
              const std::function<SummaryLine(const Row&)>& f) const {
        const Document* list = r_.List(cls, id);
        if (!Reader::ListOk(list)) {
            // An unreadable list is marked as not known, while a list that was read and has no
            // rows is marked as known: that there are none is itself an answer.
            s.lines.push_back({"List", source + " " + Reader::ListMissing(list), false, {source}});
            return;
        }
        std::vector<Row> rows = Reader::Rows(list);
        if (rows.empty()) s.lines.push_back({"List", "none found", true, {source}});
        for (const Row& row : rows) {
            SummaryLine line = f(row);
            // Replaces whatever sources `f` set, so a row formatter only has to fill in the label,
            // the value and the known flag.
            line.sources = {source};
            s.lines.push_back(line);
        }
    }

private:
    const Reader& r_;
};

// The cells of a row joined with ", ", each that has a value; missing ones are left out.
std::string Joined(const Row& row, std::initializer_list<std::pair<const char*, const char*>> cells) {
    // Cells appear in the order the caller gives them. The second string of each pair is put
    // straight after the value, so it brings its own space: CapacityMB 500 with " MB" gives "500
    // MB".
    std::string out;
    for (const auto& c : cells) {
        const Document* a = row.Cell(c.first);
        if (!IsOk(a)) continue;
        std::string text = Plain(a);
        if (text.empty()) continue;
        out += (out.empty() ? "" : ", ") + text + c.second;
    }
    // Keeps a row visible when none of its cells has a value, instead of giving a line with a
    // label and nothing after it.
    return out.empty() ? "(nothing known)" : out;
}

// Keeps what stands before the first space, which drops the time. Text without a space comes back
// whole.
std::string DatePart(const std::string& dateTime) {
    std::size_t space = dateTime.find(' ');
    return space == std::string::npos ? dateTime : dateTime.substr(0, space);
}

std::string Percent(double part, double whole) {
    char buffer[32];
    // A whole of zero or less gives "0 %" and so avoids dividing by zero. 250 of 1000 gives "25
    // %", without decimals.
    std::snprintf(buffer, sizeof buffer, "%.0f %%", whole > 0 ? 100.0 * part / whole : 0.0);
    return buffer;
}

std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here, since the length below needs a first and a last visible
    // character. For "  a b " these are at 2 and 4, so three characters are kept.
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// What an answer told, trimmed: "" when it is not in the report, failed or is blank.
std::string Told(const Document* a) { return IsOk(a) ? Trimmed(Plain(a)) : std::string(); }

// The result serves both as the key handed to Reader::Get and as the source named in the line, so
// its spelling, quotes included, has to match the report's: cpu.CpuInfo("Brand").
std::string CpuItem(const char* item) { return std::string("cpu.CpuInfo(\"") + item + "\")"; }
std::string VersionItem(const char* item) { return std::string("sys.WindowsVersion(\"") + item + "\")"; }

// Parts joined with `separator`, the empty ones left out.
std::string JoinTold(const std::vector<std::string>& parts, const char* separator) {
    // The separator is written only between two kept parts, so {"a", "", "b"} with ", " gives "a,
    // b". Callers rely on this and pass empty strings for whatever is not known.
    std::string out;
    for (const std::string& p : parts) {
        if (!p.empty()) out += (out.empty() ? "" : separator) + p;
    }
    return out;
}

// The processor as it names itself: its brand string with family, model and stepping; empty
// when it has no brand string (or the report did not ask for it).
SummaryLine BrandLine(const Reader& r) {
    // The line is marked as known even when the value is empty. The caller has to test the value,
    // and Summary then uses cpu.CPUDesc instead.
    SummaryLine l{"Name", Told(r.Get(CpuItem("Brand"))), true, {CpuItem("Brand")}};
    if (l.value.empty()) return l;
    std::vector<std::string> parts;
    for (const char* item : {"Family", "Model", "Stepping"}) {
        const std::string v = Told(r.Get(CpuItem(item)));
        if (v.empty()) continue;
        std::string name = item;
        // Lowers the first letter by its distance from 'A', so "Family" becomes "family". This
        // works only for names that begin with an ASCII capital, as the three above do.
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
        parts.push_back(name + " " + v);
        // Only items that contributed text are added to the sources. With family 6, model 158 and
        // no stepping, the name gets " (family 6, model 158)" and Stepping is not listed.
        l.sources.push_back(CpuItem(item));
    }
    if (!parts.empty()) l.value += " (" + JoinTold(parts, ", ") + ")";
    return l;
}

// "1 core", "8 cores".
std::string Counted(const std::string& n, const char* one, const char* many) {
    // Empty text stays empty so that JoinTold drops it; otherwise a lone " cores" would appear.
    // The count is compared as text, so only exactly "1" takes the singular.
    return n.empty() ? n : n + " " + (n == "1" ? one : many);
}

// Cores and threads per package; empty when the processor does not tell.
SummaryLine CoresLine(const Reader& r) {
    const std::string cores = Told(r.Get(CpuItem("Cores"))), threads = Told(r.Get(CpuItem("Threads")));
    SummaryLine l{"Cores", JoinTold({Counted(cores, "core", "cores"), Counted(threads, "thread", "threads")}, ", "),
                  true, {CpuItem("Cores"), CpuItem("Threads")}};
    // Added only when something was told, because Summary recognises a processor without these
    // items by the empty value. With 8 cores and no thread count the line reads "8 cores per
    // package".
    if (!l.value.empty()) l.value += " per package";
    return l;
}

// The cache sizes the processor's cache leaves tell; empty when they tell none.
SummaryLine CacheLine(const Reader& r) {
    const std::string l1d = Told(r.Get(CpuItem("CacheL1Data"))), l1i = Told(r.Get(CpuItem("CacheL1Code")));
    const std::string l2 = Told(r.Get(CpuItem("CacheL2"))), l3 = Told(r.Get(CpuItem("CacheL3")));
    // Labels are attached only to sizes that were told, here and for the levels below. Data "32
    // KB", code "32 KB", no L2 and an L3 of "16 MB" give "L1 32 KB data + 32 KB code, L3 16 MB".
    const std::string l1 = JoinTold({l1d.empty() ? l1d : l1d + " data", l1i.empty() ? l1i : l1i + " code"}, " + ");
    SummaryLine l{"Caches",
                  JoinTold({l1.empty() ? l1 : "L1 " + l1, l2.empty() ? l2 : "L2 " + l2, l3.empty() ? l3 : "L3 " + l3}, ", "),
                  true,
                  {CpuItem("CacheL1Data"), CpuItem("CacheL1Code"), CpuItem("CacheL2"), CpuItem("CacheL3")}};
    return l;
}

// A firmware size ("16384 MB", "512 KB", "2 GB") in MB.
bool SizeMb(const std::string& text, double& mb) {
    char unit[8] = {};
    double amount = 0;
    // Both a number and a unit must be read, so "Unknown" fails at once. The width of 7 leaves
    // room for the terminator in the 8-byte buffer; a longer unit is cut off and then matches none
    // of the names below.
    if (std::sscanf(text.c_str(), "%lf %7s", &amount, unit) != 2 || amount < 0) return false;
    const std::string u = unit;
    // Units step by 1024: "512 KB" gives 0.5 and "2 GB" gives 2048. On failure `mb` is left as it
    // was, so Modules can count on its initial 0.
    if (u == "KB" || u == "kB") mb = amount / 1024.0;
    else if (u == "MB") mb = amount;
    else if (u == "GB") mb = amount * 1024.0;
    else if (u == "TB") mb = amount * 1024.0 * 1024.0;
    else return false;
    return true;
}

// A memory module of the firmware's memory device table: a row whose size says it is there.
struct Module {
    // `sized` tells whether the size text could be turned into megabytes; where it could not, `mb`
    // stays 0 and `value` shows the firmware's own text.
    std::string label, value;
    bool sized = false;
    double mb = 0;
};

// Used only as the source named in the lines. The modules themselves are read from the list
// smbios_memory_device.
const char* const kModuleSource = "sys.SMBIOSstring(\"Memory Device\", i, ...)";

// A speed of the memory device table: the word's answer, or the double word's where the word
// says "see the extended field" (65535).
std::string Speed(const Row& row, const char* field, const char* extended, bool withUnit) {
    std::string v = Told(row.Cell(field));
    // These values stand for a speed that is not known, and the empty result lets the caller leave
    // it out.
    if (v == "Unknown" || v == "0" || v == "0 MT/s") return "";
    if (v == "65535" || v == "65535 MT/s") {
        v = Told(row.Cell(extended));
        if (v.empty() || v == "0") return "";
        // The extended answer gets its unit here whatever `withUnit` says. With "65535" in the
        // word and "6400" in the extended field, the result is "6400 MT/s".
        return v + " MT/s";
    }
    // `withUnit` says that the field's text already carries its unit and must not get a second
    // one. Without it, "3200" becomes "3200 MT/s".
    return withUnit || v.empty() ? v : v + " MT/s";
}

std::vector<Module> Modules(const Reader& r) {
    std::vector<Module> out;
    const Document* list = r.List("sys", "smbios_memory_device");
    // No list gives no modules, which is what sends Summary to the inventory for both the
    // installed total and the slot lines.
    if (!Reader::ListOk(list)) return out;
    for (const Row& row : Reader::Rows(list)) {
        const std::string size = Told(row.Cell("Size"));
        // Rows without a module have to go here, or they would be counted in the "in N modules"
        // text and each get a line of their own.
        if (size.empty() || size == "Not Installed" || size == "No Module Installed") continue;
        Module m;
        m.label = Told(row.Cell("Device Locator"));
        if (m.label.empty()) m.label = "Module " + std::to_string(row.index);
        m.sized = SizeMb(size, m.mb);
        const std::string type = Told(row.Cell("Memory Type"));
        // A size that could not be read, or that comes to less than 1 MB, is shown in the
        // firmware's own words.
        std::string first = m.sized && m.mb >= 1 ? Megabytes(m.mb) : size;
        if (!type.empty() && type != "Unknown") first += " " + type;
        std::string speed = Speed(row, "Speed (MHz)", "Extended Speed", false);
        const std::string configured = Speed(row, "Configured Memory Speed", "Extended Configured Memory Speed", true);
        // Rated 3200 and configured 2933 give "3200 MT/s (configured 2933 MT/s)". With no rated
        // speed the bracket stands alone, without a leading space. The std::string around the
        // literal is needed because two character pointers can't be added.
        if (!configured.empty()) speed += (speed.empty() ? "" : " ") + std::string("(configured ") + configured + ")";
        std::vector<std::string> maker;
        for (const char* field : {"Manufacturer", "Part Number"}) {
            const std::string v = Told(row.Cell(field));
            // Placeholder texts are dropped so that they are not shown as the name of a maker or
            // part.
            if (!v.empty() && v != "Unknown" && v != "Not Specified") maker.push_back(v);
        }
        m.value = JoinTold({first, speed, JoinTold(maker, " ")}, ", ");
        out.push_back(m);
    }
    return out;
}

// Fills the sections in the order in which they are returned. Each is copied into `out` by
// push_back, so lines have to be added before that call; a later change to the local section would
// be lost.
std::vector<SummarySection> Summary(const Reader& r) {
    SummaryBuilder b(r);
    std::vector<SummarySection> out;

    SummarySection machine{"machine", "Machine", {}};
    machine.lines.push_back(b.Plain("Make", "sys.make"));
    machine.lines.push_back(b.Plain("Model", "sys.model"));
    machine.lines.push_back(b.Plain("Serial number", "sys.serial"));
    machine.lines.push_back(b.Plain("BIOS", "sys.BIOS"));
    machine.lines.push_back(b.Plain("Computer name", "sys.comp_name"));
    out.push_back(machine);

    SummarySection windows{"windows", "Windows", {}};
    // Today's name of the Windows that runs, with the machine's architecture; the version
    // record's name where the report has no such name.
    const std::string modern = Told(r.Get(VersionItem("ModernName")));
    // A missing architecture leaves the name standing alone, while both items stay listed as
    // sources.
    if (!modern.empty()) {
        windows.lines.push_back({"Version", JoinTold({modern, Told(r.Get(VersionItem("Architecture")))}, ", "), true,
                                 {VersionItem("ModernName"), VersionItem("Architecture")}});
    } else {
        windows.lines.push_back(b.Plain("Version", "sys.WindowsVersion(\"FullName\")"));
    }
    windows.lines.push_back(b.Line("Installed", {"sys.WindowsInstallDate"},
                                   [](const Values& v) { return DatePart(Shown(v[0])); }));
    out.push_back(windows);

    SummarySection cpu{"processor", "Processor", {}};
    // The processor as CPUID describes it where the report holds those items; the record's
    // name and cache sizes otherwise.
    const SummaryLine brand = BrandLine(r);
    cpu.lines.push_back(brand.value.empty() ? b.Plain("Name", "cpu.CPUDesc") : brand);
    cpu.lines.push_back(b.Plain("Clock", "cpu.ClockFrequency", "MHz"));
    cpu.lines.push_back(b.Plain("Count", "cpu.nCPUs"));
    // Unlike the name and the caches, the cores have no older answer to fall back on, so the line
    // is left out when nothing is told.
    const SummaryLine cores = CoresLine(r);
    if (!cores.value.empty()) cpu.lines.push_back(cores);
    const SummaryLine caches = CacheLine(r);
    if (!caches.value.empty()) {
        cpu.lines.push_back(caches);
    } else {
        cpu.lines.push_back(b.Line("Caches", {"cpu.L1Cache", "cpu.L2Cache"}, [](const Values& v) {
            return "L1 " + Shown(v[0]) + " KB, L2 " + Shown(v[1]) + " KB";
        }));
    }
    const std::string hypervisor = Told(r.Get(CpuItem("Hypervisor")));
    // The line appears only for an answer with text in it. Its absence can also mean that the item
    // failed or is not in the report.
    if (!hypervisor.empty()) {
        cpu.lines.push_back({"Hypervisor", hypervisor + " (a virtual machine)", true, {CpuItem("Hypervisor")}});
    }
    out.push_back(cpu);

    SummarySection memory{"memory", "Memory", {}};
    // The memory modules the firmware lists: their sizes add up to the installed memory (the
    // inventory's 16-bit total cannot hold 64 GB and more).
    const std::vector<Module> modules = Modules(r);
    double modulesMb = 0;
    // Starts false for an empty list, since the loop would otherwise leave it true and report 0 MB
    // in 0 modules.
    bool allSized = !modules.empty();
    for (const Module& m : modules) {
        // One unreadable size is enough to give up the sum, because it would count as 0. Of two
        // 8192 MB modules with one unreadable, the total would come to 8192 instead of 16384.
        allSized = allSized && m.sized;
        modulesMb += m.mb;
    }
    if (allSized) {
        memory.lines.push_back({"Installed",
                                Megabytes(modulesMb) + " in " + std::to_string(modules.size()) +
                                    (modules.size() == 1 ? " module" : " modules"),
                                true,
                                {kModuleSource}});
    } else {
        memory.lines.push_back(b.Line("Installed", {"memory.RAMInstalled"}, [](const Values& v) {
            double mb = 0;
            return NumberOf(v[0], mb) ? Megabytes(mb) : Shown(v[0]) + " MB";
        }));
    }
    memory.lines.push_back(b.Line("Slots", {"memory.MemorySlots", "memory.FreeMemorySlots"}, [](const Values& v) {
        return Shown(v[0]) + " slots, " + Shown(v[1]) + " free";
    }));
    // One line per module where the firmware lists them, one per slot of the inventory otherwise.
    for (const Module& m : modules) memory.lines.push_back({m.label, m.value, true, {kModuleSource}});
    // Depends on there being no modules, not on `allSized`: modules with an unreadable size still
    // get their own lines above, while the installed total comes from the inventory.
    if (modules.empty()) b.Rows(memory, "memory", "memory_slots", "memory.MemoryDetail", [](const Row& row) {
        SummaryLine l;
        l.label = "Slot " + std::to_string(row.index);
        // Both the MemoryDevice and the MemoryModule cells are asked for, and Joined keeps
        // whichever of them have a value.
        l.value = Joined(row, {{"MemoryDevice_DeviceLocator", ""},
                               {"MemoryDevice_Size", ""},
                               {"MemoryDevice_Type", ""},
                               {"MemoryDevice_Speed", ""},
                               {"MemoryModule_SocketDesignation", ""},
                               {"MemoryModule_InstalledSize", ""},
                               {"MemoryModule_CurrentType", ""}});
        l.known = true;
        return l;
    });
    out.push_back(memory);

    SummarySection drives{"drives", "Drives", {}};
    // Tests only whether the list is present. One that is present but failed still goes to Rows,
    // which gives the reason; the single drive's properties are used only when there is no list at
    // all.
    if (r.List("disk", "drives")) {
        b.Rows(drives, "disk", "drives", "disk.drives (DriveType, PartType, Size, Free)", [](const Row& row) {
            SummaryLine l;
            const Document* path = row.Cell("DrivePath");
            l.label = IsOk(path) ? Plain(path) : "#" + std::to_string(row.index);
            double size = 0, free = 0;
            l.value = Shown(row.Cell("DriveType"));
            // Both numbers are needed, and a size above zero, before sizes and the share are
            // shown. A drive with size 0 shows its type alone; one with 1000 MB and 250 MB free
            // ends in "(25 %)".
            if (NumberOf(row.Cell("Size"), size) && NumberOf(row.Cell("Free"), free) && size > 0) {
                const Document* fs = row.Cell("PartType");
                l.value += (IsOk(fs) && !Plain(fs).empty() ? ", " + Plain(fs) : std::string()) + ", " +
                            Megabytes(size) + ", " + Megabytes(free) + " free (" + Percent(free, size) + ")";
            }
            l.known = true;
            return l;
        });
    } else {
        drives.lines.push_back(b.Line("Drive", {"disk.DrivePath", "disk.PartType", "disk.Size", "disk.Free"},
                                      [](const Values& v) {
                                          double size = 0, free = 0;
                                          // If either answer is not a number, both are shown as
                                          // they were given, with MB after them.
                                          if (!NumberOf(v[2], size) || !NumberOf(v[3], free)) {
                                              return Shown(v[0]) + " " + Shown(v[1]) + ", " + Shown(v[2]) + " MB, " +
                                                     Shown(v[3]) + " MB free";
                                          }
                                          return Shown(v[0]) + " " + Shown(v[1]) + ", " + Megabytes(size) + ", " +
                                                 Megabytes(free) + " free";
                                      }));
    }
    out.push_back(drives);

    SummarySection disks{"disks", "Physical disks", {}};
    b.Rows(disks, "disk", "disks", "disk.DiskInfo", [](const Row& row) {
        SummaryLine l;
        l.label = "Disk " + std::to_string(row.index);
        l.value = Joined(row, {{"Type", ""}, {"Product", ""}, {"CapacityMB", " MB"}, {"DriveLetters", ""}});
        l.known = true;
        return l;
    });
    out.push_back(disks);

    SummarySection display{"display", "Display", {}};
    display.lines.push_back(b.Plain("Adapter", "video.VideoDesc"));
    display.lines.push_back(b.Line("Mode", {"video.VidHoriz", "video.VidVert", "video.VidBpp"}, [](const Values& v) {
        return Shown(v[0]) + " x " + Shown(v[1]) + ", " + Shown(v[2]) + " bits per pixel";
    }));
    out.push_back(display);

    SummarySection optical{"optical", "Optical drives", {}};
    b.Rows(optical, "CDDrive", "optical_drives", "CDDrive.enumCD", [](const Row& row) {
        SummaryLine l;
        l.label = "Drive " + std::to_string(row.index);
        l.value = Joined(row, {{"CDModel", ""}, {"CDRevision", ""}});
        l.known = true;
        return l;
    });
    out.push_back(optical);

    SummarySection sound{"sound", "Sound", {}};
    sound.lines.push_back(b.Line("Devices", {"sound.NWaveDevices", "sound.NMidiDevices", "sound.NMixerDevices"},
                                 [](const Values& v) {
                                     return Shown(v[0]) + " wave, " + Shown(v[1]) + " MIDI, " + Shown(v[2]) + " mixer";
                                 }));
    {
        const Document* list = r.List("sound", "mci_devices");
        // All devices share one line, so Rows is not used here. The line starts as not known and
        // becomes known once the list could be read, even if it names no device.
        SummaryLine l{"MCI devices", "", false, {"sound.MCIDevice"}};
        if (!Reader::ListOk(list)) {
            l.value = "sound.MCIDevice " + Reader::ListMissing(list);
        } else {
            for (const Row& row : Reader::Rows(list)) {
                const Document* a = row.Cell("MCIDevice");
                if (IsOk(a) && !Plain(a).empty()) l.value += (l.value.empty() ? "" : ", ") + Plain(a);
            }
            if (l.value.empty()) l.value = "none found";
            l.known = true;
        }
        sound.lines.push_back(l);
    }
    out.push_back(sound);

    SummarySection bench{"benchmarks", "Benchmark scores", {}};
    // Goes through every class in the report, so a new class with benchmarks shows up here without
    // a change to this code.
    if (const Document* classes = Find(&r.doc(), "classes")) {
        for (const auto& c : classes->items()) {
            const Document* list = Find(&c.value(), "benchmarks");
            if (!list || !list->is_object()) continue;
            for (const auto& m : list->items()) {
                const Document* result = Find(&m.value(), "result");
                SummaryLine l;
                l.label = Field(&m.value(), "title");
                l.sources = {c.key() + "." + m.key()};
                l.known = IsOk(result);
                // The unit follows only a result that is good. Otherwise the value is the reason,
                // which also covers a benchmark without any result.
                l.value = l.known ? Result(result) + " " + Field(&m.value(), "unit") : Missing(result);
                bench.lines.push_back(l);
            }
        }
    }
    // Keeps the section from being empty when no class holds a benchmark.
    if (bench.lines.empty()) bench.lines.push_back({"Benchmarks", "none in this report", false, {}});
    out.push_back(bench);
    return out;
}

}  // namespace

// The temporary Reader lives until the end of this full expression, which covers the whole call
// and the builder inside it that refers to the reader.
std::vector<SummarySection> Summarise(const Document& report) { return Summary(Reader(report)); }

}  // namespace fndreport
