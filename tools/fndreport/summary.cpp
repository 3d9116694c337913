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
    const std::string number = a ? Measured(*a) : std::string();
    return number.empty() ? Shown(a) : number;
}


using Values = std::vector<const Document*>;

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
        return Line(label, {source}, [&](const Values& v) {
            std::string text = fndreport::Shown(v[0]);
            return unit.empty() || text == "(empty)" ? text : text + " " + unit;
        });
    }
    // One line per row of a list; `f` formats a row. A list that is missing or empty says so.
    void Rows(SummarySection& s, const std::string& cls, const std::string& id, const std::string& source,
              const std::function<SummaryLine(const Row&)>& f) const {
        const Document* list = r_.List(cls, id);
        if (!Reader::ListOk(list)) {
            s.lines.push_back({"List", source + " " + Reader::ListMissing(list), false, {source}});
            return;
        }
        std::vector<Row> rows = Reader::Rows(list);
        if (rows.empty()) s.lines.push_back({"List", "none found", true, {source}});
        for (const Row& row : rows) {
            SummaryLine line = f(row);
            line.sources = {source};
            s.lines.push_back(line);
        }
    }

private:
    const Reader& r_;
};

// The cells of a row joined with ", ", each that has a value; missing ones are left out.
std::string Joined(const Row& row, std::initializer_list<std::pair<const char*, const char*>> cells) {
    std::string out;
    for (const auto& c : cells) {
        const Document* a = row.Cell(c.first);
        if (!IsOk(a)) continue;
        std::string text = Plain(a);
        if (text.empty()) continue;
        out += (out.empty() ? "" : ", ") + text + c.second;
    }
    return out.empty() ? "(nothing known)" : out;
}

std::string DatePart(const std::string& dateTime) {
    std::size_t space = dateTime.find(' ');
    return space == std::string::npos ? dateTime : dateTime.substr(0, space);
}

std::string Percent(double part, double whole) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f %%", whole > 0 ? 100.0 * part / whole : 0.0);
    return buffer;
}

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
    windows.lines.push_back(b.Plain("Version", "sys.WindowsVersion(\"FullName\")"));
    windows.lines.push_back(b.Line("Installed", {"sys.WindowsInstallDate"},
                                   [](const Values& v) { return DatePart(Shown(v[0])); }));
    out.push_back(windows);

    SummarySection cpu{"processor", "Processor", {}};
    cpu.lines.push_back(b.Plain("Name", "cpu.CPUDesc"));
    cpu.lines.push_back(b.Plain("Clock", "cpu.ClockFrequency", "MHz"));
    cpu.lines.push_back(b.Plain("Count", "cpu.nCPUs"));
    cpu.lines.push_back(b.Line("Caches", {"cpu.L1Cache", "cpu.L2Cache"}, [](const Values& v) {
        return "L1 " + Shown(v[0]) + " KB, L2 " + Shown(v[1]) + " KB";
    }));
    out.push_back(cpu);

    SummarySection memory{"memory", "Memory", {}};
    memory.lines.push_back(b.Line("Installed", {"memory.RAMInstalled"}, [](const Values& v) {
        double mb = 0;
        return NumberOf(v[0], mb) ? Megabytes(mb) : Shown(v[0]) + " MB";
    }));
    memory.lines.push_back(b.Line("Slots", {"memory.MemorySlots", "memory.FreeMemorySlots"}, [](const Values& v) {
        return Shown(v[0]) + " slots, " + Shown(v[1]) + " free";
    }));
    b.Rows(memory, "memory", "memory_slots", "memory.MemoryDetail", [](const Row& row) {
        SummaryLine l;
        l.label = "Slot " + std::to_string(row.index);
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
    if (r.List("disk", "drives")) {
        b.Rows(drives, "disk", "drives", "disk.drives (DriveType, PartType, Size, Free)", [](const Row& row) {
            SummaryLine l;
            const Document* path = row.Cell("DrivePath");
            l.label = IsOk(path) ? Plain(path) : "#" + std::to_string(row.index);
            double size = 0, free = 0;
            l.value = Shown(row.Cell("DriveType"));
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
                l.value = l.known ? Result(result) + " " + Field(&m.value(), "unit") : Missing(result);
                bench.lines.push_back(l);
            }
        }
    }
    if (bench.lines.empty()) bench.lines.push_back({"Benchmarks", "none in this report", false, {}});
    out.push_back(bench);
    return out;
}

}  // namespace

std::vector<SummarySection> Summarise(const Document& report) { return Summary(Reader(report)); }

}  // namespace fndreport
