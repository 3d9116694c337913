/*
 * Turns a parsed JSON report into a readable summary and a list of judged findings, and compares
 * two such reports. Analyze wraps the document in a Reader; the summary and the findings fetch
 * answers through it by "class.member" source names or by walked lists, and an answer without a
 * value becomes a reason in words instead of an error. The text, HTML and JSON writers then work
 * from the finished result, not from the document. Compare flattens both documents into keyed text
 * values and matches them key by key. Rows, readers and benchmark entries borrow pointers into the
 * parsed document, so it must stay alive and unchanged while they are used. IsReport is the format
 * check; Analyze and Compare do not call it themselves.
 */
#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace fndreport {

// Unjudged leaves the switch and shares the final return, so a value outside the enumerators gets
// the same wording. The HTML page and the findings JSON write these words into data-verdict and
// "verdict", so a change here also changes that output.
const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Found: return "found";
        case Verdict::Clear: return "clear";
        case Verdict::Unjudged: break;
    }
    return "could not be judged";
}

// Works in one pass over the input, so the ampersands it adds are not escaped a second time. Both
// kinds of quote are replaced because the result also goes into attribute values. Dropping the
// carriage return makes a CR LF pair one break: "a<b" followed by CR LF becomes "a&lt;b<br>".
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\n': out += "<br>"; break;
            case '\r': break;
            default: out += ch;
        }
    }
    return out;
}

namespace {

// --- reading answers out of the document ------------------------------------------------------
//
// An answer is {"type", "status": "ok" | "not available" | "skipped", "value" | "hresult" ...}.

std::string Number(double v) {
    char buffer[48];
    // Whole numbers are printed in full because %.4g would show 20480 as 2.048e+04. Below 1e15 a
    // double holds whole numbers exactly, so no digit is invented. Fractions keep four significant
    // digits (3.14159 gives 3.142), and infinities and NaN also take the second branch.
    if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.4g", v);
    }
    return buffer;
}

// Accepts a null answer. A missing key and a value that is not a string both give an empty string,
// so callers can chain lookups without checks but cannot tell "absent" from "empty".
std::string Field(const JsonValue* a, const char* key) {
    const JsonValue* v = a ? a->Find(key) : nullptr;
    return v && v->is(JsonValue::Type::String) ? v->text : std::string();
}

// Null counts as not ok. This is the guard to pass before Plain, which dereferences its pointer
// without a check.
bool IsOk(const JsonValue* a) { return a && Field(a, "status") == "ok"; }

// Why there is no value: "not gathered", "not available (E_NOTIMPL)", "skipped (--quick)".
std::string Missing(const JsonValue* a) {
    // A null pointer means that the class, member or cell is absent from the report, as opposed to
    // having been asked for and failing.
    if (!a) return "not gathered";
    const std::string status = Field(a, "status");
    if (status == "skipped") return "skipped (" + Field(a, "reason") + ")";
    if (status == "not available") {
        // The symbolic error name is preferred; without one the "hresult" text stands in the
        // brackets.
        std::string name = Field(a, "error");
        return "not available (" + (name.empty() ? Field(a, "hresult") : name) + ")";
    }
    // Any other status ends here, and so does an ok answer: FolderShare calls this for a path that
    // answered but is blank, and its reason then reads "disk.TempPath is not available".
    return "not available";
}

// The value of an answer that is ok, as a person reads it.
std::string Plain(const JsonValue* a) {
    // The answer must not be null here; callers test it with IsOk first.
    const JsonValue* v = a->Find("value");
    // A date carries its readable form in "text", which wins over the raw "value". Without that
    // text the value is shown like any other.
    if (Field(a, "type") == "DATE" && !Field(a, "text").empty()) return Field(a, "text");
    if (!v || v->is(JsonValue::Type::Null)) return "";
    if (v->is(JsonValue::Type::String)) return v->text;
    if (v->is(JsonValue::Type::Number)) return Number(v->number);
    if (v->is(JsonValue::Type::Bool)) return v->boolean ? "true" : "false";
    // Arrays and objects have no one-line form and count as blank, which Shown turns into
    // "(empty)".
    return "";
}

// Safe to call with null. The result is never an empty string: it is the reason for a missing
// answer, "(empty)" for blank text, or the text itself. Code that has to test for emptiness must
// therefore use Plain, as Joined does.
std::string Shown(const JsonValue* a) {
    if (!IsOk(a)) return Missing(a);
    std::string text = Plain(a);
    bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    return blank ? "(empty)" : text;
}

// Writes `out` only on success, so a caller's starting value survives a failure. A string such as
// "128" is not converted and counts as no number.
bool NumberOf(const JsonValue* a, double& out) {
    if (!IsOk(a)) return false;
    const JsonValue* v = a->Find("value");
    if (!v || !v->is(JsonValue::Type::Number)) return false;
    out = v->number;
    return true;
}

// One item of a walked list. `values` points into the document; when it is null, Cell returns null
// too, which IsOk, Missing, Shown and NumberOf accept.
struct Row {
    int index = 0;
    const JsonValue* values = nullptr;
    const JsonValue* Cell(const std::string& column) const { return values ? values->Find(column) : nullptr; }
};

// Read-only lookups over one report. It keeps a reference to the document and returns pointers
// into it, with null for whatever is absent, so the caller must keep the document alive for as
// long as the reader or its results are in use.
class Reader {
public:
    explicit Reader(const JsonValue& doc) : doc_(doc) {}

    const JsonValue* Class(const std::string& c) const {
        const JsonValue* classes = doc_.Find("classes");
        return classes ? classes->Find(c) : nullptr;
    }
    // "sys.make" or "sys.WindowsVersion("FullName")": the member answer. An item of
    // WindowsVersion that the report did not read, because the list of items ("*") failed,
    // answers as that list did.
    const JsonValue* Get(const std::string& source) const {
        // Splits at the first dot only, so a dot inside a member's argument stays with the member.
        // sys.WindowsVersion("FullName") gives the class "sys" and the member
        // WindowsVersion("FullName"), quotes and brackets included, which must match the report's
        // key exactly.
        std::size_t dot = source.find('.');
        const JsonValue* c = Class(source.substr(0, dot));
        const JsonValue* members = c ? c->Find("members") : nullptr;
        if (!members) return nullptr;
        const std::string member = source.substr(dot + 1);
        const JsonValue* a = members->Find(member);
        // 15 is the length of "WindowsVersion(", so this matches whatever the argument is. The "*"
        // answer is passed on only if it failed; when that list was read and the item is not in
        // it, the result stays null and reads as "not gathered".
        if (!a && member.compare(0, 15, "WindowsVersion(") == 0) {
            const JsonValue* all = members->Find("WindowsVersion(\"*\")");
            if (all && !IsOk(all)) return all;
        }
        return a;
    }
    // A walked list, or null when the class or the list is not in the report.
    const JsonValue* List(const std::string& c, const std::string& id) const {
        const JsonValue* k = Class(c);
        const JsonValue* lists = k ? k->Find("lists") : nullptr;
        return lists ? lists->Find(id) : nullptr;
    }
    // A list has its own "status" beside its rows. Rows does not look at it, so callers check here
    // first to tell a failed list from an empty one.
    static bool ListOk(const JsonValue* list) { return list && Field(list, "status") == "ok"; }
    // Why a list has no rows to read.
    static std::string ListMissing(const JsonValue* list) {
        if (!list) return "not gathered";
        // The reason for a failed list is held by the answer of its starting call, under "start".
        // If that is absent as well, Missing gets null and says "not gathered".
        return Missing(list->Find("start"));
    }
    // A null list or one without "rows" gives an empty vector, so the result can be looped over
    // without a check. The rows hold pointers, not copies of the cells.
    static std::vector<Row> Rows(const JsonValue* list) {
        std::vector<Row> rows;
        const JsonValue* items = list ? list->Find("rows") : nullptr;
        if (!items) return rows;
        for (const JsonValue& r : items->items) {
            Row row;
            const JsonValue* index = r.Find("index");
            // A row without an index gets 0, which then appears in labels such as "Slot 0".
            row.index = index ? static_cast<int>(index->number) : 0;
            row.values = r.Find("values");
            rows.push_back(row);
        }
        return rows;
    }
    const JsonValue& doc() const { return doc_; }

private:
    const JsonValue& doc_;
};

// --- the summary ------------------------------------------------------------------------------

using Values = std::vector<const JsonValue*>;

// Builds summary lines from sources and keeps nothing but the reference to the reader, so one
// builder serves all sections and the reader must outlive it.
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
            const JsonValue* a = r_.Get(s);
            // The first source without an answer ends the line and its reason becomes the value,
            // so `f` never sees a partial set. If cpu.L1Cache answers and cpu.L2Cache does not,
            // the line reads "cpu.L2Cache not available (E_NOTIMPL)" and the L1 size is not shown.
            if (!IsOk(a)) {
                line.value = s + " " + Missing(a);
                return line;
            }
            // Values are collected in the order of the sources, so v[0] in a formatter is the
            // answer to the first source. Reordering a source list means reordering the
            // formatter's indexes.
            values.push_back(a);
        }
        line.value = f(values);
        line.known = true;
        return line;
    }
    SummaryLine Plain(const std::string& label, const std::string& source, const std::string& unit = "") const {
        // Capturing the unit by reference is fine because Line calls the formatter before it
        // returns. The unit follows real values only: "2400 MHz", but a plain "(empty)".
        return Line(label, {source}, [&](const Values& v) {
            std::string text = fndreport::Shown(v[0]);
            return unit.empty() || text == "(empty)" ? text : text + " " + unit;
        });
    }
    // One line per row of a list; `f` formats a row. A list that is missing or empty says so.
    void Rows(SummarySection& s, const std::string& cls, const std::string& id, const std::string& source,
              const std::function<SummaryLine(const Row&)>& f) const {
        // Keeps two cases apart: a list that failed or is absent gives one line marked unknown
        // with the reason, while a list that was read and has no rows gives "none found" marked
        // known, since that is an answer.
        const JsonValue* list = r_.List(cls, id);
        if (!Reader::ListOk(list)) {
            s.lines.push_back({"List", source + " " + Reader::ListMissing(list), false, {source}});
            return;
        }
        std::vector<Row> rows = Reader::Rows(list);
        if (rows.empty()) s.lines.push_back({"List", "none found", true, {source}});
        for (const Row& row : rows) {
            SummaryLine line = f(row);
            // Replaces whatever sources the formatter set, so row formatters need not fill them
            // in.
            line.sources = {source};
            s.lines.push_back(line);
        }
    }

private:
    const Reader& r_;
};

// The cells of a row joined with ", ", each that has a value; missing ones are left out.
std::string Joined(const Row& row, std::initializer_list<std::pair<const char*, const char*>> cells) {
    // In contrast to Line, a missing cell does not spoil the result, because the rest of the row
    // is still worth showing. The suffix goes only with a cell that has a value: no Type, Product
    // "Disk A" and CapacityMB 40000 give "Disk A, 40000 MB".
    std::string out;
    for (const auto& c : cells) {
        const JsonValue* a = row.Cell(c.first);
        if (!IsOk(a)) continue;
        std::string text = Plain(a);
        if (text.empty()) continue;
        out += (out.empty() ? "" : ", ") + text + c.second;
    }
    return out.empty() ? "(nothing known)" : out;
}

// Takes the text before the first blank: "2001-05-14 10:20:30" gives "2001-05-14". Text without a
// blank, such as "(empty)", comes back whole.
std::string DatePart(const std::string& dateTime) {
    std::size_t space = dateTime.find(' ');
    return space == std::string::npos ? dateTime : dateTime.substr(0, space);
}

// A whole of zero or less gives "0 %" instead of a division by zero. The result is rounded for
// display only: 96 of 1000 reads "10 %". The limits in the findings are therefore tested on the
// raw numbers, not on this text.
std::string Percent(double part, double whole) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f %%", whole > 0 ? 100.0 * part / whole : 0.0);
    return buffer;
}

// The order of the sections here is the order in all outputs. Section ids become the object keys
// in SummaryJson and the data-section values in the HTML, so they must be unique.
std::vector<SummarySection> Summary(const Reader& r) {
    SummaryBuilder b(r);
    std::vector<SummarySection> out;

    SummarySection machine{"machine", "Machine", {}};
    machine.lines.push_back(b.Plain("Make", "sys.make"));
    machine.lines.push_back(b.Plain("Model", "sys.model"));
    machine.lines.push_back(b.Plain("Serial number", "sys.serial"));
    machine.lines.push_back(b.Plain("BIOS", "sys.BIOS"));
    machine.lines.push_back(b.Plain("Computer name", "sys.comp_name"));
    // The section is copied into the result, so lines added to the local variable after this point
    // would be lost.
    out.push_back(machine);

    SummarySection windows{"windows", "Windows", {}};
    windows.lines.push_back(b.Plain("Version", "sys.WindowsVersion(\"FullName\")"));
    // DatePart runs only on an install date that answered; the reason for a missing one, which
    // contains blanks, would otherwise be cut at its first word.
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
    memory.lines.push_back(b.Plain("Installed", "memory.RAMInstalled", "MB"));
    memory.lines.push_back(b.Line("Slots", {"memory.MemorySlots", "memory.FreeMemorySlots"}, [](const Values& v) {
        return Shown(v[0]) + " slots, " + Shown(v[1]) + " free";
    }));
    b.Rows(memory, "memory", "memory_slots", "memory.MemoryDetail", [](const Row& row) {
        SummaryLine l;
        l.label = "Slot " + std::to_string(row.index);
        // Asks for two families of cells, MemoryDevice_ and MemoryModule_. Joined leaves out those
        // the row did not answer, so a slot described by either family alone still gets its line.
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
    // Tests whether the list is present, not whether it succeeded. A list that failed still goes
    // to Rows, which reports why; only a report without the list falls back to the disk object's
    // single drive. Drives makes the same choice for the findings.
    if (r.List("disk", "drives")) {
        b.Rows(drives, "disk", "drives", "disk.drives (DriveType, PartType, Size, Free)", [](const Row& row) {
            SummaryLine l;
            const JsonValue* path = row.Cell("DrivePath");
            l.label = IsOk(path) ? Plain(path) : "#" + std::to_string(row.index);
            double size = 0, free = 0;
            l.value = Shown(row.Cell("DriveType"));
            // Sizes are added only if both are numbers and the size is above zero; otherwise the
            // drive type stands alone. Type "Fixed", PartType "FAT32", size 20000 and free 5000
            // give "Fixed, FAT32, 20000 MB, 5000 MB free (25 %)".
            if (NumberOf(row.Cell("Size"), size) && NumberOf(row.Cell("Free"), free) && size > 0) {
                const JsonValue* fs = row.Cell("PartType");
                l.value += (IsOk(fs) && !Plain(fs).empty() ? ", " + Plain(fs) : std::string()) + ", " +
                           Number(size) + " MB, " + Number(free) + " MB free (" + Percent(free, size) + ")";
            }
            l.known = true;
            return l;
        });
    } else {
        drives.lines.push_back(b.Line("Drive", {"disk.DrivePath", "disk.PartType", "disk.Size", "disk.Free"},
                                      [](const Values& v) {
                                          return Shown(v[0]) + " " + Shown(v[1]) + ", " + Shown(v[2]) + " MB, " +
                                                 Shown(v[3]) + " MB free";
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
        // These rows are joined into a single line instead of one line each, so the builder's Rows
        // does not fit and the failed and empty cases are handled here.
        const JsonValue* list = r.List("sound", "mci_devices");
        SummaryLine l{"MCI devices", "", false, {"sound.MCIDevice"}};
        if (!Reader::ListOk(list)) {
            l.value = "sound.MCIDevice " + Reader::ListMissing(list);
        } else {
            for (const Row& row : Reader::Rows(list)) {
                const JsonValue* a = row.Cell("MCIDevice");
                if (IsOk(a) && !Plain(a).empty()) l.value += (l.value.empty() ? "" : ", ") + Plain(a);
            }
            if (l.value.empty()) l.value = "none found";
            l.known = true;
        }
        sound.lines.push_back(l);
    }
    out.push_back(sound);

    SummarySection bench{"benchmarks", "Benchmark scores", {}};
    // Walks whatever benchmarks the report holds, in document order, instead of a fixed list of
    // names, so a new benchmark appears in the summary without a change here.
    if (const JsonValue* classes = r.doc().Find("classes")) {
        for (const auto& c : classes->members) {
            const JsonValue* list = c.second.Find("benchmarks");
            if (!list) continue;
            for (const auto& m : list->members) {
                const JsonValue* result = m.second.Find("result");
                SummaryLine l;
                l.label = Field(&m.second, "title");
                l.sources = {c.first + "." + m.first};
                // Must be set before the value, which depends on it: a score with its unit when
                // the result is ok, otherwise the reason without a unit.
                l.known = IsOk(result);
                l.value = l.known ? Shown(result) + " " + Field(&m.second, "unit") : Missing(result);
                bench.lines.push_back(l);
            }
        }
    }
    // Keeps the section from being an empty table when no class has benchmarks. The line is marked
    // unknown and has no sources to name.
    if (bench.lines.empty()) bench.lines.push_back({"Benchmarks", "none in this report", false, {}});
    out.push_back(bench);
    return out;
}

// --- the findings -----------------------------------------------------------------------------

// "1 device", "3 devices".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

Finding Unjudged(const std::string& id, const std::string& title, const std::vector<std::string>& sources,
                 const std::string& why) {
    // The reason is placed between a colon and a full stop, so `why` must be a clause without its
    // own end mark: "disk.Size is not gathered" gives "Could not be judged: disk.Size is not
    // gathered."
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
    // The name is not copied, so it must outlive the Need; the callers pass string literals.
    // `value` means something only after Numbers has returned true.
    const char* source;
    double value = 0;
};

// Reads every needed number; false and the reason when one is missing.
bool Numbers(const Reader& r, std::vector<Need>& needs, std::string& why) {
    // Stops at the first source that is not a number, so the reason names one source even if
    // several are missing. Results are written back into the caller's vector in the same order.
    for (Need& n : needs) {
        const JsonValue* a = r.Get(n.source);
        if (!NumberOf(a, n.value)) {
            why = std::string(n.source) + " is " + Missing(a);
            // An ok answer that holds text or a boolean would be called "not available" by
            // Missing, so the reason is replaced with one that fits.
            if (IsOk(a)) why = std::string(n.source) + " is no number";
            return false;
        }
    }
    return true;
}

Finding DeviceProblems(const Reader& r) {
    const char* title = "Devices with a problem code";
    const JsonValue* list = r.List("sys", "devices");
    std::vector<std::string> sources = {"sys.DeviceInfo", "sys.DeviceClass", "sys.DeviceProduct", "sys.DeviceProblem"};
    if (!Reader::ListOk(list)) return Unjudged("device-problems", title, sources, "the device list is " + Reader::ListMissing(list));
    Finding f{"device-problems", title, Verdict::Clear, "", {}, sources};
    // Two counts, because a device that did not answer must not pass for one without a problem.
    int judged = 0, unread = 0;
    for (const Row& row : Reader::Rows(list)) {
        double problem = 0;
        if (!NumberOf(row.Cell("DeviceProblem"), problem)) {
            ++unread;
            continue;
        }
        // Counted before the test below, so a device with the cleared record is part of the total
        // even though it is not reported.
        ++judged;
        // -1 is the cleared record of a device whose entry could not be read, not a code.
        if (problem == 0 || problem == -1) continue;
        f.details.push_back(Shown(row.Cell("DeviceClass")) + ", " + Shown(row.Cell("DeviceProduct")) +
                            ": problem code " + Number(problem));
    }
    // Unjudged needs rows that exist but gave no number. A list that was read and is empty leaves
    // both counts at zero and goes on as Clear.
    if (judged == 0 && unread > 0) return Unjudged("device-problems", title, sources, "no device answered DeviceProblem");
    if (!f.details.empty()) {
        f.verdict = Verdict::Found;
        // The verb follows the number of problem devices, the noun the number judged: 2 found
        // among 30 gives "2 of 30 devices report a problem code."
        f.text = std::to_string(f.details.size()) + " of " + Count(judged, "device", "devices") +
                 (f.details.size() == 1 ? " reports" : " report") + " a problem code.";
    } else {
        f.text = "None of the " + std::to_string(judged) + " devices reports a problem code.";
    }
    // Added under either verdict, so the reader can see how much of the list the verdict rests on.
    if (unread > 0) f.text += " " + std::to_string(unread) + " devices did not answer DeviceProblem.";
    return f;
}

// One bit of a settings value and the sentence fragment shown in a finding's details when that bit
// is set.
struct BitText {
    unsigned bit;
    const char* text;
};

// Has no entry for 0x08. If sys.flags holds that bit, Bits reports it among the unknown ones
// instead of dropping it.
constexpr BitText kFlagBits[] = {
    {0x01, "Windows is set to start in safe mode (WIN.INI SafeMode)"},
    {0x02, "the display driver's memory-mapped I/O is off (SYSTEM.INI Mmio=0)"},
    {0x04, "the display uses a software mouse cursor (SYSTEM.INI SwCursor)"},
    {0x10, "the floppy fast-boot setting is on"},
    {0x20, "drives are hidden by the NoDrives policy"},
    {0x40, "virtual memory paging is turned off (SYSTEM.INI paging=off)"},
    {0x80, "the protected-mode IDE driver is turned off (NOIDE)"},
};

// The entries cover the bits from 0x1 to 0x20000 without a gap, so a bit counts as unknown from
// 0x40000 up.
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

// Judges a value in which each set bit is something to report. N is deduced from the table, so the
// length cannot get out of step with its entries, and the loop builds the mask of known bits from
// the same table.
template <std::size_t N>
Finding Bits(const Reader& r, const char* id, const char* title, const char* source, const BitText (&table)[N],
             const char* clearText, const char* foundText) {
    std::vector<Need> need = {{source}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged(id, title, {source}, why);
    // Goes through a signed 64-bit integer because converting a negative double straight to
    // unsigned is undefined. A value that arrives as -1 thus keeps its bit pattern and becomes
    // 0xFFFFFFFF.
    const unsigned bits = static_cast<unsigned>(static_cast<long long>(need[0].value)) ;
    Finding f{id, title, Verdict::Clear, clearText, {}, {source}};
    unsigned known = 0;
    for (const BitText& b : table) {
        known |= b.bit;
        if (bits & b.bit) f.details.push_back(b.text);
    }
    // Bits without a table entry also make the verdict Found. With kFlagBits, 0x09 gives the safe
    // mode line for 0x01 and then "bits 0x8 are not known to this report".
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
    // `sized` is the field to test before using the numbers: it needs a numeric size, a numeric
    // free amount and a size above zero. When it is false, `size` may still have been filled in.
    std::string path;
    std::string type;
    double size = 0, free = 0;
    bool sized = false;
};

// Appends to `out`. A failed list makes the whole call fail, whereas a single drive without sizes
// stays in the result with `sized` false and is left for the caller to skip.
bool Drives(const Reader& r, std::vector<DriveFacts>& out, std::string& why) {
    const JsonValue* list = r.List("disk", "drives");
    if (list) {
        if (!Reader::ListOk(list)) {
            why = "the drive list is " + Reader::ListMissing(list);
            return false;
        }
        for (const Row& row : Reader::Rows(list)) {
            DriveFacts d;
            d.path = Shown(row.Cell("DrivePath"));
            d.type = Shown(row.Cell("DriveType"));
            d.sized = NumberOf(row.Cell("Size"), d.size) && NumberOf(row.Cell("Free"), d.free) && d.size > 0;
            out.push_back(d);
        }
        return true;
    }
    // Reached only when the report has no drive list. Here both numbers are required, since there
    // is no other drive to judge.
    std::vector<Need> need = {{"disk.Size"}, {"disk.Free"}};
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

// Limits as fractions of the drive's size. Titles and texts in LowFreeSpace and Findings spell
// them out as "10 %" and "5 %", so the wording has to change together with a value.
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
        // A drive without a usable size is neither judged nor counted, so the number in the
        // closing text covers judged drives only.
        if (!d.sized) continue;
        ++judged;
        // A strict comparison, so a drive at the limit is not reported. With 20000 MB the limit is
        // 2000 MB: 1400 MB free is listed as "1400 MB free of 20000 MB (7 %)".
        if (d.free < kLowFreeShare * d.size) {
            f.details.push_back(d.path + ": " + Number(d.free) + " MB free of " + Number(d.size) + " MB (" +
                                Percent(d.free, d.size) + ")");
        }
    }
    // Has to come before the verdict is set; with no judged drive the empty details would
    // otherwise read as Clear.
    if (judged == 0) return Unjudged("low-free-space", title, sources, "no drive answered its size");
    f.verdict = f.details.empty() ? Verdict::Clear : Verdict::Found;
    f.text = f.details.empty() ? "Every drive with a size (" + std::to_string(judged) + ") has 10 % or more free."
                               : Count(f.details.size(), "drive has", "drives have") + " less than 10 % free.";
    return f;
}

// The size in MB of the drive whose path starts with `letter`.
bool DriveSize(const std::vector<DriveFacts>& drives, char letter, double& size) {
    // Compares first letters without regard to case, so a folder on "c:" finds the drive "C:". The
    // casts are needed because toupper is undefined for negative char values. The first sized
    // match wins, and `size` is untouched when there is none.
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
    // Three answers are needed, and any one missing gives Unjudged: the folder's size in KB, a
    // path that tells which drive it is on, and that drive's size in MB.
    std::vector<std::string> sources = {kbSource, pathSource, "disk.Size"};
    std::vector<Need> need = {{kbSource}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged(id, title, sources, why);
    const JsonValue* pathAnswer = r.Get(pathSource);
    // A blank path is refused here because path[0] is used below to pick the drive.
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
    // A negative size is treated as "no such folder" and is Clear. The test comes after the drive
    // lookup, so it is reached only if the drive's size is known.
    if (kb < 0) {
        Finding f{id, title, Verdict::Clear, std::string("There is no ") + what + " on " + path.substr(0, 1) + ":.", {}, sources};
        return f;
    }
    // Brings the folder's KB to the MB of the drive sizes. 2097152 KB is 2048 MB; on a 20000 MB
    // drive with a share of 0.10 the limit is 2000 MB, so the verdict is Found although the text
    // rounds the share to "10 %".
    const double usedMb = kb / 1024.0;
    char text[256];
    std::snprintf(text, sizeof text, "The %s holds %.0f MB, %s of its drive (%.0f MB); the limit here is %.0f %%.",
                  what, usedMb, Percent(usedMb, sizeMb).c_str(), sizeMb, share * 100);
    Finding f{id, title, usedMb > share * sizeMb ? Verdict::Found : Verdict::Clear, text, {}, sources};
    return f;
}

// The RunFrom values that count as starting with Windows. They are matched exactly, including
// case.
constexpr const char* kStartupSources[] = {"Startup", "WinIni", "RunKeys"};

Finding StartupPrograms(const Reader& r) {
    const char* title = "Programs started with Windows";
    std::vector<std::string> sources = {"sys.enumApps", "sys.AppDetailValue (FileName, RunFrom)"};
    const JsonValue* list = r.List("sys", "applications");
    if (!Reader::ListOk(list)) return Unjudged("startup-programs", title, sources, "the application list is " + Reader::ListMissing(list));
    Finding f{"startup-programs", title, Verdict::Clear, "", {}, sources};
    int judged = 0;
    for (const Row& row : Reader::Rows(list)) {
        const JsonValue* from = row.Cell("RunFrom");
        // Rows whose RunFrom did not answer are skipped and not counted, so the total in the text
        // covers only applications whose start is known.
        if (!IsOk(from)) continue;
        ++judged;
        const std::string where = Plain(from);
        // The array holds C strings but `where` is a std::string, so the search compares contents,
        // not pointers.
        if (std::find(std::begin(kStartupSources), std::end(kStartupSources), where) == std::end(kStartupSources)) continue;
        f.details.push_back(Shown(row.Cell("FileName")) + " (" + where + ")");
    }
    // Gives different reasons for a list without rows and for rows that gave no RunFrom. In either
    // case nothing was judged, so Clear would claim too much.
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
// Wider than the bus-step limit. A measured 960 MHz against a reported 1000 MHz is 4 % away and is
// flagged; 980 MHz is 2 % away and is not.
constexpr double kMeasuredDeviation = 0.03;

Finding ProcessorClock(const Reader& r) {
    const char* title = "Processor clock against its bus step";
    std::vector<std::string> sources = {"cpu.ClockFrequency"};
    std::vector<Need> need = {{"cpu.ClockFrequency"}};
    std::string why;
    if (!Numbers(r, need, why)) return Unjudged("processor-clock", title, sources, why);
    const double mhz = need[0].value;
    // The clock is the divisor of both deviations below, so zero and negative values must stop
    // here.
    if (mhz <= 0) return Unjudged("processor-clock", title, sources, "cpu.ClockFrequency is " + Number(mhz) + " MHz");
    // Picks a half-open index range in kBusSteps, so the order of that array matters. Above 1900
    // MHz the candidates are 100 and 133.3, above 385 MHz they are 50 and 66.7, and otherwise 25,
    // 33.3 and 60.
    const std::size_t first = mhz > 1900.0 ? 5 : mhz > 385.0 ? 3 : 0;
    const std::size_t last = mhz > 1900.0 ? 7 : mhz > 385.0 ? 5 : 3;
    double best = 1e9, bestStep = 0, bestMultiple = 0;
    for (std::size_t i = first; i < last; ++i) {
        // Rounds to the nearest multiple of the step and measures the distance as a share of the
        // clock. For 1466 MHz, 29 x 50 = 1450 is 1.1 % away and 22 x 66.7 = 1467 is under 0.1 %,
        // so the second step wins.
        const double n = std::floor(mhz / kBusSteps[i] + 0.5);
        const double deviation = std::fabs(n * kBusSteps[i] - mhz) / mhz;
        if (deviation < best) {
            best = deviation;
            bestStep = kBusSteps[i];
            bestMultiple = n;
        }
    }
    Finding f{"processor-clock", title, Verdict::Clear, "", {}, sources};
    char text[256];
    std::snprintf(text, sizeof text, "%.0f MHz is %.1f %% from %.0f x %.1f MHz = %.0f MHz.", mhz, best * 100,
                  bestMultiple, bestStep, bestMultiple * bestStep);
    // 1940 MHz shows the Found case: its nearest candidate is 19 x 100 = 1900 MHz, 2.1 % away and
    // so over the 1 % limit.
    if (best >= kClockDeviation) {
        f.verdict = Verdict::Found;
        f.details.push_back(std::string("the clock is far from every bus-step multiple: ") + text);
    }
    double measured = 0;
    const JsonValue* test = nullptr;
    // The measured clock is optional. Without the benchmark, `test` stays null, NumberOf fails and
    // the verdict rests on the bus step alone.
    if (const JsonValue* bench = r.Class("cpu") ? r.Class("cpu")->Path({"benchmarks", "TestClockFrequency"}) : nullptr) {
        test = bench->Find("result");
    }
    if (NumberOf(test, measured) && measured > 0) {
        // The benchmark is named as a source only when its number was used in the judgement.
        f.sources.push_back("cpu.TestClockFrequency");
        if (std::fabs(measured - mhz) / mhz >= kMeasuredDeviation) {
            f.verdict = Verdict::Found;
            f.details.push_back("the measured clock, " + Number(measured) + " MHz, is " + Percent(std::fabs(measured - mhz), mhz) +
                                " away from the reported " + Number(mhz) + " MHz");
        }
    }
    // Both checks share one Found text, and the details say which of them failed. The bus-step
    // sentence is used as the text only when neither did.
    f.text = f.verdict == Verdict::Found ? "The processor clock is off its expected value."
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
    // Zero slots means there is nothing to judge; without this test the text would be "All 0
    // memory slots are in use."
    if (slots <= 0) return Unjudged("free-memory-slots", title, sources, "the firmware tables list no memory slots");
    // Found is a hint here, not a fault: it says that memory can be added. With 4 slots and 2 free
    // the text starts "2 of 4 memory slots are free".
    Finding f{"free-memory-slots", title, free > 0 ? Verdict::Found : Verdict::Clear, "", {}, sources};
    f.text = free > 0 ? Number(free) + " of " + Number(slots) + " memory slots are free: memory can be added without "
                                                                "removing a module."
                      : "All " + Number(slots) + " memory slots are in use.";
    return f;
}

// The order here is the order in the text, the page and the JSON. Each check decides for itself
// whether it can be judged, so one missing answer does not stop the others.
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

// JsonQuote makes each item a JSON string; this adds only the commas and brackets. An empty list
// gives "[]".
std::string JsonArrayOf(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonQuote(items[i]);
    return out + "]";
}

// Text that fills or exceeds the width still gets one blank, so that two columns never run
// together. The width counts bytes, not displayed characters.
std::string Pad(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

Analysis Analyze(const JsonValue& report) {
    // The reader lives only for this call. The result is built before it goes away, and the
    // caller's document is not modified.
    Reader r(report);
    return {Summary(r), Findings(r)};
}

std::string AnalysisText(const Analysis& a) {
    std::string out = "Summary\n=======\n";
    for (const SummarySection& s : a.summary) {
        out += "  " + s.title + "\n";
        for (const SummaryLine& l : s.lines) out += "    " + Pad(l.label, 34) + l.value + "\n";
    }
    out += "\nFindings\n========\n";
    for (const Finding& f : a.findings) {
        // The marks stand for found, clear and not judged, in that order of testing; a verdict
        // that is neither of the first two gets "[?]".
        std::string mark = f.verdict == Verdict::Found ? "[!]" : f.verdict == Verdict::Clear ? "[ ]" : "[?]";
        out += "  " + mark + " " + f.title + ": " + f.text + "\n";
        for (const std::string& d : f.details) out += "        - " + d + "\n";
        std::string from;
        for (const std::string& s : f.sources) from += (from.empty() ? "" : ", ") + s;
        out += "        from " + from + "\n";
    }
    return out;
}

// Details of one finding shown on the page's first screen.
constexpr std::size_t kHtmlDetails = 4;

// Text that comes from the analysis passes through HtmlEscape, in attributes as well as in cells;
// class names and verdict names are fixed strings from this code and go in as they are. Keep to
// this when adding a field, since values such as device names come from the examined computer.
std::string AnalysisHtml(const Analysis& a) {
    std::string out = "<div class=\"first-screen\">\n<section id=\"summary\" class=\"summary-box\">\n<h2>Summary</h2>\n";
    out += "<div class=\"summary-cols\">\n";
    for (const SummarySection& s : a.summary) {
        out += "<table class=\"summary-table\" data-section=\"" + HtmlEscape(s.id) + "\">\n";
        out += "<tr class=\"summary-head\"><th colspan=\"2\">" + HtmlEscape(s.title) + "</th></tr>\n";
        for (const SummaryLine& l : s.lines) {
            std::string from;
            // The sources of a line are not shown in the table but go into the title attribute of
            // its value cell, where a browser shows them as a tooltip.
            for (const std::string& src : l.sources) from += (from.empty() ? "" : ", ") + src;
            out += "<tr><td class=\"label\">" + HtmlEscape(l.label) +
                   "</td><td class=\"" + (l.known ? "val" : "na") + "\" title=\"" + HtmlEscape(from) + "\">" +
                   HtmlEscape(l.value) + "</td></tr>\n";
        }
        out += "</table>\n";
    }
    out += "</div>\n</section>\n<section id=\"findings\" class=\"findings-box\">\n<h2>Findings</h2>\n";
    for (const Finding& f : a.findings) {
        const char* cls = f.verdict == Verdict::Found ? "found" : f.verdict == Verdict::Clear ? "clear" : "unjudged";
        out += std::string("<div class=\"finding ") + cls + "\" data-finding=\"" + HtmlEscape(f.id) +
               "\" data-verdict=\"" + VerdictName(f.verdict) + "\"><b>" + HtmlEscape(f.title) + ":</b> " +
               HtmlEscape(f.text);
        if (!f.details.empty()) {
            // The first screen shows a few; the text report and report.json list them all.
            out += "<ul>";
            for (std::size_t i = 0; i < f.details.size() && i < kHtmlDetails; ++i) {
                out += "<li>" + HtmlEscape(f.details[i]) + "</li>";
            }
            // With 6 details the page lists 4 and then "and 2 more".
            if (f.details.size() > kHtmlDetails) {
                out += "<li>and " + std::to_string(f.details.size() - kHtmlDetails) + " more (report.txt lists all)</li>";
            }
            out += "</ul>";
        }
        std::string from;
        for (const std::string& s : f.sources) from += (from.empty() ? "" : ", ") + s;
        out += "<div class=\"from\">from " + HtmlEscape(from) + "</div></div>\n";
    }
    return out + "</section>\n</div>\n";
}

// Writes one object keyed by section id, so a consumer can pick a section by name.
std::string SummaryJson(const Analysis& a) {
    std::string out = "{";
    for (std::size_t i = 0; i < a.summary.size(); ++i) {
        const SummarySection& s = a.summary[i];
        out += (i ? "," : "") + JsonQuote(s.id) + ":{\"title\":" + JsonQuote(s.title) + ",\"lines\":[";
        for (std::size_t j = 0; j < s.lines.size(); ++j) {
            const SummaryLine& l = s.lines[j];
            // The std::string around the comma is needed: the operands would otherwise be two char
            // pointers, which cannot be added. The line above does without it because JsonQuote
            // supplies the string.
            out += std::string(j ? "," : "") + "{\"label\":" + JsonQuote(l.label) + ",\"value\":" + JsonQuote(l.value) +
                   ",\"known\":" + (l.known ? "true" : "false") + ",\"sources\":" + JsonArrayOf(l.sources) + "}";
        }
        out += "]}";
    }
    return out + "}";
}

// Writes an array, so the order of the findings is kept and the id is a field of the element, not
// a key as in SummaryJson.
std::string FindingsJson(const Analysis& a) {
    std::string out = "[";
    for (std::size_t i = 0; i < a.findings.size(); ++i) {
        const Finding& f = a.findings[i];
        out += std::string(i ? "," : "") + "{\"id\":" + JsonQuote(f.id) + ",\"title\":" + JsonQuote(f.title) +
               ",\"verdict\":" + JsonQuote(VerdictName(f.verdict)) + ",\"text\":" + JsonQuote(f.text) +
               ",\"details\":" + JsonArrayOf(f.details) + ",\"sources\":" + JsonArrayOf(f.sources) + "}";
    }
    return out + "]";
}

// --- comparison -------------------------------------------------------------------------------

bool IsReport(const JsonValue& doc, std::string* error) {
    // `error` may be null when the caller wants only the yes or no. On success it is not written.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Checked first, so that an unrelated JSON document is called "not a Fennodyne report" and is
    // not blamed on its format version.
    const JsonValue* title = doc.Find("report");
    if (!title || !title->is(JsonValue::Type::String) || title->text != kReportTitle || !doc.Find("classes")) {
        return fail("not a Fennodyne report");
    }
    const JsonValue* format = doc.Find("format_version");
    if (!format || !format->is(JsonValue::Type::Number)) {
        return fail("a report of an earlier format (no format_version); this program reads format " +
                    std::to_string(kReportFormat));
    }
    // Requires an exact match, so a newer format is refused as well as an older one.
    if (format->number != kReportFormat) {
        return fail("a report of format " + Number(format->number) + "; this program reads format " +
                    std::to_string(kReportFormat));
    }
    return true;
}

namespace {

// sys members that describe the installed software; the other sys members not listed as
// hardware are settings.
const std::set<std::string> kSoftware = {
    "OSVersion", "OSProductType", "WindowsInstallDate", "InstalledApps", "RunningApps", "BHOs", "AureateVersion",
    "FilePath(0)", "FileName", "FileVersion", "FileProductName", "FileCompanyName", "FileDescription", "FileSize",
    "FileTime", "OfficeSecurityCheck", "ControlBuild",
};
// Like the set above, this is matched on the exact member name. A sys member found in neither set
// ends up under Settings.
const std::set<std::string> kSysHardware = {
    "comp_name", "make", "model", "serial", "PSN", "BIOS", "BIOSID", "BUS", "isLaptop", "NMonitors",
};
const std::set<std::string> kSysHardwareLists = {"devices", "monitors"};

// disk members that describe folders and caches the user sets, not the drive.
const std::set<std::string> kDiskSettings = {
    "TempPath", "TempFileUsage", "ieCachePath", "ieCacheCurrent", "ieCacheMax", "nsCachePath", "nsCacheCurrent",
    "nsCacheMax", "RecycleMaxPct", "TypicalRole",
};

// Called with either a member or a list name, the other one being empty. The tests go from special
// to general: the disk settings must come before the rule that other classes are hardware. The
// returned names must be those in kCategories, because Compare keeps only changes whose category
// is listed there.
std::string Category(const std::string& cls, const std::string& member, const std::string& list) {
    if (cls == "disk" && kDiskSettings.count(member)) return "Settings";
    if (cls != "sys") return cls == "email" ? "Settings" : "Hardware";
    if (!list.empty()) {
        // 7 is the length of "smbios_", so any list with that prefix is hardware. The remaining
        // sys lists, such as "applications", are software.
        if (kSysHardwareLists.count(list) || list.compare(0, 7, "smbios_") == 0) return "Hardware";
        return "Software";
    }
    if (member.compare(0, 14, "WindowsVersion") == 0 || kSoftware.count(member)) return "Software";
    if (kSysHardware.count(member)) return "Hardware";
    return "Settings";
}

const std::vector<std::pair<std::string, JsonValue>>& Cells(const Row& row) {
    // The empty vector is static because the function returns a reference; a local one would be
    // gone before the caller's loop starts.
    static const std::vector<std::pair<std::string, JsonValue>> none;
    return row.values ? row.values->members : none;
}

// One flattened answer. The value is the text from Shown, so a missing answer is stored as its
// reason.
struct Flat {
    std::string category;
    std::string value;
};

// Every answer of a report under a stable key, in report order.
void Flatten(const JsonValue& doc, std::vector<std::string>& order, std::map<std::string, Flat>& values) {
    // A key enters `order` the first time only. If it came again, the later value would replace
    // the earlier one but keep its place, so the order has no duplicates.
    auto put = [&](const std::string& key, const std::string& category, const JsonValue* a) {
        if (!values.count(key)) order.push_back(key);
        values[key] = {category, Shown(a)};
    };
    const JsonValue* classes = doc.Find("classes");
    if (!classes) return;
    for (const auto& c : classes->members) {
        const std::string& cls = c.first;
        if (const JsonValue* members = c.second.Find("members")) {
            for (const auto& m : members->members) put(cls + "." + m.first, Category(cls, m.first, ""), &m.second);
        }
        const JsonValue* lists = c.second.Find("lists");
        if (!lists) continue;
        for (const auto& l : lists->members) {
            const std::string category = Category(cls, "", l.first);
            // A failed list is stored as one answer under the list's own name, for example
            // "sys.devices" with its reason. Against a report in which the list was read, this
            // shows as that key removed and the row keys added, or the other way round.
            if (Field(&l.second, "status") != "ok") {
                put(cls + "." + l.first, category, l.second.Find("start"));
                continue;
            }
            // Rows are keyed by what they describe (their first two cells), not by position,
            // so that one item more or less does not shift every later row.
            std::map<std::string, int> seen;
            for (const Row& row : Reader::Rows(&l.second)) {
                std::string name;
                int cells = 0;
                for (const auto& cell : Cells(row)) {
                    // Stops at the third cell. A change in one of the two naming cells gives the
                    // row a new name, so it is reported as one row removed and another added, not
                    // as a changed cell.
                    if (cells++ == 2) break;
                    name += (name.empty() ? "" : " / ") + Shown(&cell.second);
                }
                if (name.empty()) name = "#" + std::to_string(row.index);
                // Rows with the same name are numbered in list order: the first stays "Net /
                // Modem", the second becomes "Net / Modem #2", and its cells get keys such as
                // "sys.devices[Net / Modem #2].DeviceProblem". The counter starts afresh for each
                // list.
                int n = ++seen[name];
                if (n > 1) name += " #" + std::to_string(n);
                for (const auto& cell : Cells(row)) {
                    put(cls + "." + l.first + "[" + name + "]." + cell.first, category, &cell.second);
                }
            }
        }
    }
}

// `result` points into the report, so the document must outlive the map that holds these entries.
struct BenchFlat {
    std::string title, unit;
    const JsonValue* result = nullptr;
};

void Benchmarks(const JsonValue& doc, std::vector<std::string>& order, std::map<std::string, BenchFlat>& out) {
    const JsonValue* classes = doc.Find("classes");
    if (!classes) return;
    for (const auto& c : classes->members) {
        const JsonValue* list = c.second.Find("benchmarks");
        if (!list) continue;
        for (const auto& b : list->members) {
            // Benchmarks are matched by class and name, not by title, so a changed title does not
            // separate an old score from its new one.
            std::string key = c.first + "." + b.first;
            if (!out.count(key)) order.push_back(key);
            out[key] = {Field(&b.second, "title"), Field(&b.second, "unit"), b.second.Find("result")};
        }
    }
}

// Sets the order of the groups in Compare and in both comparison outputs, which also use the names
// as headings. A name returned by Category but absent here would drop its changes from the result.
constexpr const char* kCategories[] = {"Hardware", "Software", "Settings"};

}  // namespace

Comparison Compare(const JsonValue& before, const JsonValue& after) {
    Comparison c;
    c.beforeGenerated = Field(&before, "generated");
    c.afterGenerated = Field(&after, "generated");
    std::vector<std::string> orderB, orderA;
    std::map<std::string, Flat> b, a;
    Flatten(before, orderB, b);
    Flatten(after, orderA, a);
    std::vector<Change> all;
    for (const std::string& key : orderA) {
        // Uses find, not the index operator, which would insert an empty entry for a key that the
        // old report does not have. The lookups with a[key] here insert nothing because orderA
        // lists exactly the keys of `a`.
        auto old = b.find(key);
        if (old == b.end()) {
            all.push_back({a[key].category, key, "", a[key].value, true, false});
        } else if (old->second.value != a[key].value) {
            all.push_back({a[key].category, key, old->second.value, a[key].value, false, false});
        }
    }
    for (const std::string& key : orderB) {
        // The new report's keys were handled above; this pass adds those that exist only in the
        // old one.
        if (!a.count(key)) all.push_back({b[key].category, key, b[key].value, "", false, true});
    }
    // Regroups by category while keeping the order within each group: added and changed keys in
    // the new report's order, then the removed ones in the old report's order.
    for (const char* category : kCategories) {
        for (const Change& ch : all) {
            if (ch.category == category) c.changes.push_back(ch);
        }
    }

    std::vector<std::string> benchB, benchA;
    std::map<std::string, BenchFlat> bb, ba;
    Benchmarks(before, benchB, bb);
    Benchmarks(after, benchA, ba);
    // Appends the old report's extra keys, so that benchA covers both reports, with the new
    // report's order first.
    for (const std::string& key : benchB) {
        if (!ba.count(key)) benchA.push_back(key);
    }
    for (const std::string& key : benchA) {
        // Each key comes from at least one of the maps, so `o` and `n` are never both null. That
        // is why the title and unit below can fall back on `o` without a check.
        const BenchFlat* o = bb.count(key) ? &bb[key] : nullptr;
        const BenchFlat* n = ba.count(key) ? &ba[key] : nullptr;
        BenchmarkChange ch;
        ch.key = key;
        ch.title = n ? n->title : o->title;
        ch.unit = n ? n->unit : o->unit;
        ch.before = o ? Shown(o->result) : "not in the report";
        ch.after = n ? Shown(n->result) : "not in the report";
        double x = 0, y = 0;
        // A ratio needs a number on both sides and an old score other than zero, which is the
        // divisor. Scores of 200 and then 250 give 1.25, shown as "1.250".
        if (o && n && NumberOf(o->result, x) && NumberOf(n->result, y) && x != 0) {
            ch.hasRatio = true;
            ch.ratio = y / x;
        }
        c.benchmarks.push_back(ch);
    }
    return c;
}

namespace {

// Tests hasRatio first because `ratio` is set only in that case.
std::string RatioText(const BenchmarkChange& b) {
    if (!b.hasRatio) return "no ratio";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", b.ratio);
    return text;
}

// Compare sets at most one of the two flags; with neither, the key is in both reports with
// different values.
std::string ChangeText(const Change& ch) {
    if (ch.added) return "added: " + ch.after;
    if (ch.removed) return "removed (was " + ch.before + ")";
    return ch.before + " -> " + ch.after;
}

}  // namespace

std::string ComparisonText(const Comparison& c, const std::string& beforeName, const std::string& afterName) {
    std::string out = "Fennodyne report comparison\n";
    out += "Old: " + beforeName + " (" + c.beforeGenerated + ")\n";
    out += "New: " + afterName + " (" + c.afterGenerated + ")\n";
    // Writes every category even without changes, so that "no change" is stated and not left to be
    // inferred from a missing heading.
    for (const char* category : kCategories) {
        out += std::string("\n") + category + "\n" + std::string(std::char_traits<char>::length(category), '-') + "\n";
        bool any = false;
        for (const Change& ch : c.changes) {
            if (ch.category != category) continue;
            any = true;
            out += "  " + ch.key + ": " + ChangeText(ch) + "\n";
        }
        if (!any) out += "  no change\n";
    }
    out += "\nBenchmarks (ratio new / old)\n----------------------------\n";
    if (c.benchmarks.empty()) out += "  none in either report\n";
    for (const BenchmarkChange& b : c.benchmarks) {
        // The unit is written once, after the new score, although it belongs to both.
        out += "  " + Pad(b.key, 24) + Pad(RatioText(b), 10) + b.before + " -> " + b.after + " " + b.unit + "\n";
    }
    return out;
}

// Builds a complete page with its styles inline, so it needs no other file. Names, keys and values
// go through HtmlEscape; the category names are constants of this code.
std::string ComparisonHtml(const Comparison& c, const std::string& beforeName, const std::string& afterName) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Fennodyne report comparison</title>\n"
        "<style>\nbody { font-family: \"Liberation Sans\", Arial, sans-serif; margin: 1.5em; color: #222; }\n"
        "table { border-collapse: collapse; margin: 0.3em 0 1em; }\n"
        "th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; font-size: 0.9em; }\n"
        "th { background: #e8eef8; }\ntd.added { color: #060; }\ntd.removed { color: #a33; }\n"
        "td.num { text-align: right; }\n</style>\n</head>\n<body>\n<h1>Fennodyne report comparison</h1>\n";
    out += "<p>Old: " + HtmlEscape(beforeName) + " (" + HtmlEscape(c.beforeGenerated) + ")<br>New: " +
           HtmlEscape(afterName) + " (" + HtmlEscape(c.afterGenerated) + ")</p>\n";
    for (const char* category : kCategories) {
        out += std::string("<h2>") + category + "</h2>\n<table class=\"changes\" data-category=\"" + category +
               "\">\n<tr><th>Answer</th><th>Old</th><th>New</th></tr>\n";
        bool any = false;
        for (const Change& ch : c.changes) {
            if (ch.category != category) continue;
            any = true;
            // The class is set on the row and on the "New" cell; the style rules above match the
            // cell, as td.added and td.removed. An unchanged key never gets here, so "changed" is
            // what remains.
            const char* cls = ch.added ? "added" : ch.removed ? "removed" : "changed";
            out += std::string("<tr class=\"") + cls + "\"><td>" + HtmlEscape(ch.key) + "</td><td>" +
                   (ch.added ? "" : HtmlEscape(ch.before)) + "</td><td class=\"" + cls + "\">" +
                   (ch.removed ? "(removed)" : HtmlEscape(ch.after)) + "</td></tr>\n";
        }
        if (!any) out += "<tr><td colspan=\"3\">no change</td></tr>\n";
        out += "</table>\n";
    }
    out += "<h2>Benchmarks</h2>\n<table class=\"benchmarks\">\n<tr><th>Benchmark</th><th>Old</th><th>New</th>"
           "<th>New / old</th></tr>\n";
    for (const BenchmarkChange& b : c.benchmarks) {
        out += "<tr><td>" + HtmlEscape(b.title + " (" + b.key + ")") + "</td><td>" + HtmlEscape(b.before + " " + b.unit) +
               "</td><td>" + HtmlEscape(b.after + " " + b.unit) + "</td><td class=\"num\">" + HtmlEscape(RatioText(b)) +
               "</td></tr>\n";
    }
    return out + "</table>\n</body>\n</html>\n";
}

}  // namespace fndreport
