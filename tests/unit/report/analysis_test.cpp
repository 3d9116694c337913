// The report's summary, findings and comparison over report documents made of crafted answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "fndreport/analysis.h"
#include "fndreport/writers.h"

namespace fndreport {
namespace {

// --- a small builder of report.json documents -------------------------------------------------

std::string JsonQuote(const std::string& text) { return Document(text).dump(); }

// std::to_string of a double gives six decimals, so Num(99) holds 99.000000 although the type says
// long. The comparison tests still expect such values to print as "0" and "64", so whole numbers
// must come out without their decimals.
std::string Num(double v) { return "{\"type\":\"long\",\"status\":\"ok\",\"value\":" + std::to_string(v) + "}"; }
std::string Str(const std::string& t) { return "{\"type\":\"BSTR\",\"status\":\"ok\",\"value\":" + JsonQuote(t) + "}"; }
// An answer with a status and an error name but no value. The unjudged cases look for this error
// as "not available (E_NOTIMPL)", so the name here and the expected texts must change together.
std::string NotImpl() { return "{\"type\":\"long\",\"status\":\"not available\",\"hresult\":\"0x80004001\",\"error\":\"E_NOTIMPL\"}"; }

using Cells = std::vector<std::pair<std::string, std::string>>;  // column -> answer JSON

// Collects one class of a report as pairs of a name and JSON that is already encoded, and joins
// them into an object in Json(). The adding methods return the same object, so a case can be
// written as one chain. Nothing checks for duplicates: a name added twice is written as two equal
// keys, so a case should add each name once.
struct ClassDoc {
    explicit ClassDoc(std::string n) : name(std::move(n)) {}
    std::string name;
    Cells members;
    std::vector<std::pair<std::string, std::string>> lists;       // id -> list JSON
    std::vector<std::pair<std::string, std::string>> benchmarks;  // member -> benchmark JSON

    // The name is quoted later, in Json(), but the answer is pasted in as it stands. It has to
    // come from Num, Str, NotImpl or other complete JSON; plain text here would make the whole
    // report fail to parse.
    ClassDoc& Member(const std::string& m, const std::string& answer) {
        members.push_back({m, answer});
        return *this;
    }
    // Encodes the rows at once, each with its position as "index" and its cells under "values". An
    // empty vector still gives a list of status ok with no rows, which is how the cases tell an
    // empty list from one that failed.
    ClassDoc& List(const std::string& id, const std::vector<Cells>& rows) {
        std::string r;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::string values;
            for (const auto& c : rows[i]) values += (values.empty() ? "" : ",") + JsonQuote(c.first) + ":" + c.second;
            // The std::string in the middle is needed: the separator before it is a plain
            // character pointer, and two of those cannot be joined with +.
            r += (i ? "," : "") + std::string("{\"index\":") + std::to_string(i) + ",\"values\":{" + values + "}}";
        }
        lists.push_back({id, "{\"title\":\"t\",\"status\":\"ok\",\"columns\":[],\"rows\":[" + r + "]}"});
        return *this;
    }
    // The error sits under "start", beside the list's own status, and not in a row. The case
    // DeviceListNotBuilt expects the finding to carry this error name into its sentence.
    ClassDoc& FailedList(const std::string& id) {
        lists.push_back({id, "{\"title\":\"t\",\"status\":\"not available\",\"start\":" + NotImpl() + ",\"rows\":[]}"});
        return *this;
    }
    // The title is made from the member's name, so IntSpeed becomes "IntSpeed test", the label
    // under which the summary test looks for the line. The default unit suits the clock cases,
    // which call this without one.
    ClassDoc& Bench(const std::string& m, const std::string& answer, const std::string& unit = "MHz") {
        benchmarks.push_back({m, "{\"title\":\"" + m + " test\",\"unit\":\"" + unit + "\",\"result\":" + answer + "}"});
        return *this;
    }
    // Puts the parts together in the order they were added. A kind with no items becomes an empty
    // object and is not left out, so a class made by the constructor alone is already a complete
    // one.
    std::string Json() const {
        auto object = [](const std::vector<std::pair<std::string, std::string>>& items) {
            std::string o;
            for (const auto& i : items) o += (o.empty() ? "" : ",") + JsonQuote(i.first) + ":" + i.second;
            return "{" + o + "}";
        };
        return "{\"progid\":\"Fennodyne." + name + "\",\"members\":" + object(members) + ",\"lists\":" + object(lists) +
               ",\"benchmarks\":" + object(benchmarks) + "}";
    }
};

// Wraps the classes in the header that marks a Fennodyne report. With no classes the result is
// still a valid report with an empty "classes" object; the format argument lets the refusal tests
// make a report of a lower or higher format.
std::string ReportText(const std::vector<ClassDoc>& classes, int format = kReportFormat) {
    std::string c;
    for (const ClassDoc& k : classes) c += (c.empty() ? "" : ",") + JsonQuote(k.name) + ":" + k.Json();
    return "{\"report\":\"Fennodyne diagnostic report\",\"format_version\":" + std::to_string(format) +
           ",\"generated\":\"2026-12-22 10:00:00\",\"classes\":{" + c + "}}";
}

Document Parse(const std::string& text) { return Document::parse(text); }

// Finds a finding by its id and returns a reference into the analysis, so the Analysis must
// outlive the result. A missing id is recorded as a failure that does not stop the test; the
// static blank Finding then gives the caller something valid to refer to.
const Finding& FindingOf(const Analysis& a, const std::string& id) {
    auto it = std::find_if(a.findings.begin(), a.findings.end(), [&](const Finding& f) { return f.id == id; });
    if (it == a.findings.end()) {
        static Finding none;
        ADD_FAILURE() << "no finding " << id;
        return none;
    }
    return *it;
}

// A disk class whose current drive, C:\, is also the one row of its drive list. The recycle bin
// and temp folder cases need that match, because their percentages are taken from the size of the
// drive. Sizes here are in MB, while those cases give their usage in KB: 150 * 1024 KB is 150 MB,
// 15 % of a 1,000 MB drive.
ClassDoc Disk(double sizeMb, double freeMb) {
    ClassDoc d("disk");
    d.Member("DrivePath", Str("C:\\")).Member("TempPath", Str("C:\\TEMP\\"));
    d.List("drives", {{{"DrivePath", Str("C:\\")}, {"DriveType", Str("Hard disk")}, {"Size", Num(sizeMb)},
                       {"Free", Num(freeMb)}}});
    return d;
}

// One row of the device list. The cases treat a problem of 28 as a problem and both 0 and -1 as
// none; the row with -1 and blank names still counts among "the 2 devices".
Cells Device(const std::string& cls, const std::string& product, double problem) {
    return {{"DeviceClass", Str(cls)}, {"DeviceProduct", Str(product)}, {"DeviceProblem", Num(problem)}};
}

// One row of the application list. RunFrom decides whether the program counts as a startup
// program: RunKeys and WinIni do, Desktop and StartMenu do not.
Cells App(const std::string& file, const std::string& from) {
    return {{"FileName", Str(file)}, {"RunFrom", Str(from)}};
}

// --- every finding fires on its condition, stays quiet otherwise, and says when it cannot judge

struct FindingCase {
    const char* name;
    std::vector<ClassDoc> classes;
    // The id of the one finding the case looks at. The others are worked out as well, mostly from
    // answers that are not there, and are ignored.
    const char* finding;
    Verdict verdict;
    const char* detail;  // a text one of the details holds (or the sentence, when there is none)
};

class Findings : public ::testing::TestWithParam<FindingCase> {};

// Runs the whole analysis over a report made of the case's classes, then judges one finding by its
// verdict, its sources, its wording and whether it has details.
TEST_P(Findings, VerdictAndWhatGaveIt) {
    const FindingCase& c = GetParam();
    const Analysis a = Analyze(Parse(ReportText(c.classes)));
    const Finding& f = FindingOf(a, c.finding);
    // Compared by name so that a failure prints words instead of enum numbers. The std::string
    // makes it a comparison of text; two character pointers would be compared by address.
    EXPECT_EQ(VerdictName(f.verdict), std::string(VerdictName(c.verdict))) << f.text;
    // Holds for unjudged findings too: even then the report must name the answers that were looked
    // for.
    EXPECT_FALSE(f.sources.empty());
    std::string all = f.text;
    for (const std::string& d : f.details) all += "\n" + d;
    // The sentence and the details are searched as one text, so a case need not say which of them
    // carries its words.
    EXPECT_NE(all.find(c.detail), std::string::npos) << all;
    // Details list what gave a positive verdict, so a clear or unjudged finding must have none and
    // put its reason in the sentence.
    if (c.verdict != Verdict::Found) {
        EXPECT_TRUE(f.details.empty()) << all;
    }
}

// Several cases sit on a limit. 99 MB free of 1,000 is 9.9 %, which is found although it prints as
// 10 %, while exactly 100 MB is clear, so the verdict must use the unrounded share. 0x42 holds two
// bits, 0x40 and 0x02, and two cases check that both are reported. A clock of 2445 MHz lies 45 MHz
// from 24 x 100; the expected 1.8 % is 45 / 2445, where 45 / 2400 would round to 1.9 %.
const FindingCase kFindingCases[] = {
    {"DeviceWithProblem",
     {ClassDoc("sys").List("devices", {Device("Display", "Card", 28), Device("Net", "Nic", 0)})},
     "device-problems", Verdict::Found, "Display, Card: problem code 28"},
    {"DevicesWithoutProblem",
     {ClassDoc("sys").List("devices", {Device("Net", "Nic", 0), Device("", "", -1)})},
     "device-problems", Verdict::Clear, "None of the 2 devices"},
    {"DeviceListNotBuilt", {ClassDoc("sys").FailedList("devices")}, "device-problems", Verdict::Unjudged,
     "not available (E_NOTIMPL)"},
    {"DeviceListNotGathered", {ClassDoc("cpu")}, "device-problems", Verdict::Unjudged, "not gathered"},
    {"FlagsMmioAndPaging", {ClassDoc("sys").Member("flags", Num(0x42))}, "flags", Verdict::Found,
     "paging is turned off"},
    {"FlagsMmioNamed", {ClassDoc("sys").Member("flags", Num(0x42))}, "flags", Verdict::Found, "Mmio=0"},
    {"FlagsUnknownBit", {ClassDoc("sys").Member("flags", Num(0x100))}, "flags", Verdict::Found, "0x100"},
    {"FlagsNone", {ClassDoc("sys").Member("flags", Num(0))}, "flags", Verdict::Clear, "None of the settings"},
    {"FlagsNotBuilt", {ClassDoc("sys").Member("flags", NotImpl())}, "flags", Verdict::Unjudged,
     "sys.flags is not available (E_NOTIMPL)"},
    {"RestrictedScripting", {ClassDoc("sys").Member("IERestricted", Num(0x80))}, "restricted-zone", Verdict::Found,
     "active scripting"},
    {"RestrictedJava", {ClassDoc("sys").Member("IERestricted", Num(0x1))}, "restricted-zone", Verdict::Found,
     "Java permissions"},
    {"RestrictedLocked", {ClassDoc("sys").Member("IERestricted", Num(0))}, "restricted-zone", Verdict::Clear,
     "allows none"},
    {"DriveNearlyFull", {Disk(1000, 99)}, "low-free-space", Verdict::Found, "C:\\: 99 MB free of 1,000 MB (10 %)"},
    {"DriveAtTenPercent", {Disk(1000, 100)}, "low-free-space", Verdict::Clear, "10 % or more"},
    {"DriveWithoutWalkUsesTheDiskObject",
     {ClassDoc("disk").Member("DrivePath", Str("D:\\")).Member("Size", Num(1000)).Member("Free", Num(5))},
     "low-free-space", Verdict::Found, "D:\\: 5 MB free"},
    {"DriveSizesNotBuilt", {ClassDoc("disk").Member("Size", NotImpl()).Member("Free", NotImpl())}, "low-free-space",
     Verdict::Unjudged, "disk.Size is not available"},
    {"RecycleBinLarge", {Disk(1000, 500).Member("RecycleCurrent", Num(150 * 1024))}, "recycle-bin", Verdict::Found,
     "150 MB, 15 %"},
    {"RecycleBinSmall", {Disk(1000, 500).Member("RecycleCurrent", Num(50 * 1024))}, "recycle-bin", Verdict::Clear,
     "50 MB, 5 %"},
    {"NoRecycleBin", {Disk(1000, 500).Member("RecycleCurrent", Num(-1))}, "recycle-bin", Verdict::Clear,
     "no recycle bin on C:"},
    {"RecycleBinDriveUnknown",
     {ClassDoc("disk").Member("DrivePath", Str("E:\\")).Member("RecycleCurrent", Num(10)).List("drives", {})},
     "recycle-bin", Verdict::Unjudged, "size of the drive of E:\\"},
    {"TempFolderLarge", {Disk(100, 50).Member("TempFileUsage", Num(10 * 1024))}, "temp-folder", Verdict::Found,
     "10 MB, 10 %"},
    {"TempFolderSmall", {Disk(1000, 50).Member("TempFileUsage", Num(10 * 1024))}, "temp-folder", Verdict::Clear,
     "10 MB, 1 %"},
    {"TempFolderNotBuilt", {Disk(1000, 50).Member("TempFileUsage", NotImpl())}, "temp-folder", Verdict::Unjudged,
     "disk.TempFileUsage"},
    {"StartupFromRunKey",
     {ClassDoc("sys").List("applications", {App("C:\\A\\a.exe", "RunKeys"), App("C:\\B\\b.exe", "Desktop")})},
     "startup-programs", Verdict::Found, "C:\\A\\a.exe (RunKeys)"},
    {"StartupFromWinIni", {ClassDoc("sys").List("applications", {App("C:\\W\\w.exe", "WinIni")})},
     "startup-programs", Verdict::Found, "(WinIni)"},
    {"NoStartupPrograms", {ClassDoc("sys").List("applications", {App("C:\\B\\b.exe", "StartMenu")})},
     "startup-programs", Verdict::Clear, "None of the 1 applications"},
    {"EmptyApplicationList", {ClassDoc("sys").List("applications", {})}, "startup-programs", Verdict::Unjudged,
     "list is empty"},
    {"ClockOnStep", {ClassDoc("cpu").Member("ClockFrequency", Num(2400))}, "processor-clock", Verdict::Clear,
     "24 x 100.0 MHz"},
    {"ClockOffStep", {ClassDoc("cpu").Member("ClockFrequency", Num(2445))}, "processor-clock", Verdict::Found,
     "1.8 % from 24 x 100.0 MHz"},
    {"ClockOnThirdStep", {ClassDoc("cpu").Member("ClockFrequency", Num(733))}, "processor-clock", Verdict::Clear,
     "11 x 66.7 MHz"},
    {"ClockMeasuredFarFromReported",
     {ClassDoc("cpu").Member("ClockFrequency", Num(2400)).Bench("TestClockFrequency", Num(2000))},
     "processor-clock", Verdict::Found, "measured clock, 2000 MHz"},
    {"ClockMeasuredClose",
     {ClassDoc("cpu").Member("ClockFrequency", Num(2400)).Bench("TestClockFrequency", Num(2398))},
     "processor-clock", Verdict::Clear, "bus step"},
    {"ClockZero", {ClassDoc("cpu").Member("ClockFrequency", Num(0))}, "processor-clock", Verdict::Unjudged, "0 MHz"},
    {"SlotsFree", {ClassDoc("memory").Member("MemorySlots", Num(4)).Member("FreeMemorySlots", Num(2))},
     "free-memory-slots", Verdict::Found, "2 of 4 memory slots are free"},
    {"SlotsFull", {ClassDoc("memory").Member("MemorySlots", Num(2)).Member("FreeMemorySlots", Num(0))},
     "free-memory-slots", Verdict::Clear, "All 2"},
    {"NoSlotsListed", {ClassDoc("memory").Member("MemorySlots", Num(0)).Member("FreeMemorySlots", Num(0))},
     "free-memory-slots", Verdict::Unjudged, "no memory slots"},
};

// Stands after the table because ValuesIn copies the cases when this line is initialised, in the
// order of the file. The case names become test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Report, Findings, ::testing::ValuesIn(kFindingCases),
                         [](const ::testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

// --- the clock against the steps of the processor's generation ---------------------------------

// A processor as CpuInfo describes it: its maker's CPUID signature, family and model in decimal
// and the hypervisor ("" on real hardware), with the clock it reports.
ClassDoc Processor(const std::string& vendor, const std::string& family, const std::string& model, double mhz,
                   const std::string& hypervisor = "") {
    ClassDoc cpu("cpu");
    cpu.Member("ClockFrequency", Num(mhz));
    // The register words after the maker's signature are the same for all processors made here,
    // even where they do not fit the family and model. The generation can therefore be told only
    // from the signature and the two decimal items below.
    cpu.Member("CpuInfo(\"Cpuid1\")", Str(vendor + " 000906EA 00100800 7FFAFBFF BFEBFBFF"));
    cpu.Member("CpuInfo(\"Family\")", Str(family)).Member("CpuInfo(\"Model\")", Str(model));
    // Added even when blank. A blank answer has to count as real hardware, or all the cases
    // without a hypervisor would come out unjudged.
    cpu.Member("CpuInfo(\"Hypervisor\")", Str(hypervisor));
    return cpu;
}

// Holds a finished cpu class where FindingCase holds a list of classes, since the finding is
// always processor-clock. The added source shows which rule judged the clock: the multiplier cases
// name a CpuInfo item, and the bus-step cases name the clock itself.
struct ClockCase {
    const char* name;
    ClassDoc cpu;
    Verdict verdict;
    const char* text;    // what the sentence or a detail says
    const char* source;  // an answer the finding names
};

class ClockSteps : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockSteps, JudgedByTheProcessorsGeneration) {
    const ClockCase& c = GetParam();
    const Analysis a = Analyze(Parse(ReportText({c.cpu})));
    const Finding& f = FindingOf(a, "processor-clock");
    EXPECT_EQ(VerdictName(f.verdict), std::string(VerdictName(c.verdict))) << f.text;
    std::string all = f.text;
    for (const std::string& d : f.details) all += "\n" + d;
    EXPECT_NE(all.find(c.text), std::string::npos) << all;
    // Looks for one source among those named, so a finding may list more without breaking the
    // case.
    EXPECT_NE(std::find(f.sources.begin(), f.sources.end(), c.source), f.sources.end()) << c.source;
    if (c.verdict != Verdict::Found) {
        EXPECT_TRUE(f.details.empty()) << all;
    }
}

// The same clock is judged differently by generation. 2445 MHz on family 25 is 5 MHz from 98 x 25,
// 0.2 %, and clear; on family 16 it is measured against 24 x 100, 1.8 % off, and found. On a
// virtual machine it is not judged at all, so the hypervisor must be looked at before the steps. A
// maker, family or model not known to use a multiplier step falls back to the bus steps: 2533 MHz
// is then 19 x 133.3 and clear.
const ClockCase kClockCases[] = {
    {"VirtualMachine", Processor("AuthenticAMD", "25", "1", 2445, "KVMKVMKVM"), Verdict::Unjudged,
     "Could not be judged: a virtual machine (hypervisor KVMKVMKVM).", "cpu.CpuInfo(\"Hypervisor\")"},
    {"VirtualMachineOfAnUnnamedHypervisor", Processor("GenuineIntel", "6", "158", 2400, "unnamed"), Verdict::Unjudged,
     "a virtual machine (hypervisor unnamed)", "cpu.CpuInfo(\"Hypervisor\")"},
    {"SandyBridgeOnItsStep", Processor("GenuineIntel", "6", "42", 3400), Verdict::Clear,
     "The clock sits on its multiplier step: 3400 MHz is 0.0 % from 34 x 100.0 MHz", "cpu.CpuInfo(\"Model\")"},
    {"AlderLakeNearItsStep", Processor("GenuineIntel", "6", "151", 2496), Verdict::Clear, "25 x 100.0 MHz = 2500 MHz",
     "cpu.CpuInfo(\"Family\")"},
    // 19 x 133.3 MHz, which the bus steps accept: no multiplier of today's Intel parts gives it.
    {"CoffeeLakeOffItsStep", Processor("GenuineIntel", "6", "158", 2533), Verdict::Found,
     "far from every multiple of this processor's 100 MHz multiplier step: 2533 MHz is 1.3 % from 25 x 100.0 MHz",
     "cpu.CpuInfo(\"Cpuid1\")"},
    {"NehalemExKeepsItsBusStep", Processor("GenuineIntel", "6", "46", 2533), Verdict::Clear,
     "The clock sits on its bus step: 2533 MHz is 0.0 % from 19 x 133.3 MHz", "cpu.ClockFrequency"},
    {"WestmereKeepsItsBusStep", Processor("GenuineIntel", "6", "44", 2933), Verdict::Clear, "22 x 133.3 MHz",
     "cpu.ClockFrequency"},
    {"LynnfieldKeepsItsBusStep", Processor("GenuineIntel", "6", "30", 2933), Verdict::Clear, "22 x 133.3 MHz",
     "cpu.ClockFrequency"},
    {"SilvermontAtomKeepsItsBusStep", Processor("GenuineIntel", "6", "55", 1333), Verdict::Clear, "20 x 66.7 MHz",
     "cpu.ClockFrequency"},
    {"ZenOnItsStep", Processor("AuthenticAMD", "25", "1", 2445), Verdict::Clear,
     "The clock sits on its multiplier step: 2445 MHz is 0.2 % from 98 x 25.0 MHz = 2450 MHz", "cpu.CpuInfo(\"Model\")"},
    {"ZenOffItsStep", Processor("AuthenticAMD", "23", "113", 1012), Verdict::Found,
     "25 MHz multiplier step: 1012 MHz is 1.2 % from 40 x 25.0 MHz", "cpu.CpuInfo(\"Family\")"},
    {"HygonOnItsStep", Processor("HygonGenuine", "24", "0", 2000), Verdict::Clear, "80 x 25.0 MHz",
     "cpu.CpuInfo(\"Model\")"},
    {"K10KeepsItsBusStep", Processor("AuthenticAMD", "16", "4", 2445), Verdict::Found,
     "far from every bus-step multiple: 2445 MHz is 1.8 % from 24 x 100.0 MHz", "cpu.ClockFrequency"},
    {"PentiumIIIKeepsItsBusStep", Processor("GenuineIntel", "6", "8", 733), Verdict::Clear, "11 x 66.7 MHz",
     "cpu.ClockFrequency"},
    {"OtherMakerKeepsItsBusStep", Processor("CentaurHauls", "6", "159", 2533), Verdict::Clear, "19 x 133.3 MHz",
     "cpu.ClockFrequency"},
    {"NoFamilyKeepsItsBusStep", Processor("GenuineIntel", "", "", 2533), Verdict::Clear, "19 x 133.3 MHz",
     "cpu.ClockFrequency"},
};
INSTANTIATE_TEST_SUITE_P(Report, ClockSteps, ::testing::ValuesIn(kClockCases),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// 2500 MHz is exactly 25 x 100, so the step alone would give a clear verdict. The finding must
// come from the benchmark's 3400 MHz, and the single detail shows that the step added no complaint
// of its own.
TEST(ReportFindings, TheMultiplierStepStillHearsTheMeasuredClock) {
    ClassDoc cpu = Processor("GenuineIntel", "6", "151", 2500);
    cpu.Bench("TestClockFrequency", Num(3400));
    const Analysis a = Analyze(Parse(ReportText({cpu})));
    const Finding& f = FindingOf(a, "processor-clock");
    EXPECT_EQ(f.verdict, Verdict::Found);
    ASSERT_EQ(f.details.size(), 1u);
    EXPECT_NE(f.details[0].find("the measured clock, 3400 MHz"), std::string::npos) << f.details[0];
}

TEST(ReportFindings, EveryFindingIsUnjudgedInAnEmptyReport) {
    const Analysis a = Analyze(Parse(ReportText({})));
    // The number of findings is fixed whatever was gathered, so a finding added to the analysis
    // needs this count raised.
    ASSERT_EQ(a.findings.size(), 9u);
    for (const Finding& f : a.findings) {
        EXPECT_EQ(f.verdict, Verdict::Unjudged) << f.id << ": " << f.text;
        // rfind from position 0 can match nowhere but at the start, so this checks a prefix and
        // not mere presence.
        EXPECT_EQ(f.text.rfind("Could not be judged: ", 0), 0u) << f.id;
    }
}

// --- the summary ------------------------------------------------------------------------------

const SummaryLine* LineOf(const Analysis& a, const std::string& section, const std::string& label) {
    for (const SummarySection& s : a.summary) {
        if (s.id != section) continue;
        for (const SummaryLine& l : s.lines) {
            // Points into the analysis, so it stays valid only as long as that object lives. If a
            // label occurs twice in a section, the first line wins.
            if (l.label == label) return &l;
        }
    }
    // Null is a useful answer here: several tests use it to show that a line was left out.
    return nullptr;
}

// Checks how answers are worded. An answer of blanks is known and reads "(empty)", while a member
// absent from the report gives an unknown line that says "not gathered". Amounts get thousands
// separators, as in 2,000 MB, but the screen mode stays 1024 x 768.
TEST(ReportSummary, LinesCarryTheAnswersAndTheirSources) {
    ClassDoc sys("sys");
    sys.Member("make", Str("Acme")).Member("model", Str("Box 9")).Member("BIOS", Str(" "));
    sys.Member("WindowsVersion(\"FullName\")", Str("Windows XP Pro SP1"));
    ClassDoc cpu("cpu");
    cpu.Member("CPUDesc", Str("Intel Pentium III")).Member("ClockFrequency", Num(733)).Member("L1Cache", Num(32));
    cpu.Member("L2Cache", Num(256)).Bench("IntSpeed", Num(1250), "thousand Dhrystones/s");
    ClassDoc video("video");
    video.Member("VidHoriz", Num(1024)).Member("VidVert", Num(768)).Member("VidBpp", Num(16));
    const Analysis a = Analyze(Parse(ReportText({sys, cpu, Disk(2000, 500), video})));

    struct Expect {
        const char* section;
        const char* label;
        const char* value;
        bool known;
    } expected[] = {
        {"machine", "Make", "Acme", true},
        {"machine", "BIOS", "(empty)", true},
        {"machine", "Serial number", "sys.serial not gathered", false},
        {"windows", "Version", "Windows XP Pro SP1", true},
        {"processor", "Clock", "733 MHz", true},
        {"processor", "Caches", "L1 32 KB, L2 256 KB", true},
        {"drives", "C:\\", "Hard disk, 2,000 MB, 500 MB free (25 %)", true},
        {"display", "Mode", "1024 x 768, 16 bits per pixel", true},
        {"display", "Adapter", "video.VideoDesc not gathered", false},
        {"benchmarks", "IntSpeed test", "1,250 thousand Dhrystones/s", true},
    };
    for (const Expect& e : expected) {
        const SummaryLine* l = LineOf(a, e.section, e.label);
        // Fatal on purpose, since the checks below read through the pointer. A missing line
        // therefore ends the test and the remaining expectations are not tried.
        ASSERT_NE(l, nullptr) << e.section << "/" << e.label;
        EXPECT_EQ(l->value, e.value) << e.section << "/" << e.label;
        EXPECT_EQ(l->known, e.known) << e.section << "/" << e.label;
        // Unknown lines are held to this as well: they must still name the member they wanted.
        EXPECT_FALSE(l->sources.empty()) << e.section << "/" << e.label;
    }
}

// --- the summary of a machine of today -----------------------------------------------------------

Cells Module(const std::string& locator, const std::string& size, const std::string& speed,
             const std::string& configured, const std::string& maker, const std::string& part) {
    // The two extended speeds are the same for all modules, so they show up wherever they are
    // wrongly used. They may appear only where the ordinary field holds 65535: DIMM_B1 reads 8000
    // and 7200, while DIMM_A1 keeps its own 4800 and 4400.
    return {{"Device Locator", Str(locator)}, {"Bank Locator", Str("BANK 0")}, {"Size", Str(size)},
            {"Memory Type", Str("DDR5")},     {"Speed (MHz)", Str(speed)},      {"Manufacturer", Str(maker)},
            {"Part Number", Str(part)},       {"Configured Memory Speed", Str(configured)},
            {"Extended Speed", Str("8000")},  {"Extended Configured Memory Speed", Str("7200")}};
}

// Gives old and new sources side by side with different contents, so the result shows which one
// wins. The brand must replace "Intel Pentium III", the CpuInfo caches the two zero sizes, and the
// modern Windows name the full name of 6.2.9200.
TEST(ReportSummary, TodaysProcessorWindowsAndMemoryModules) {
    ClassDoc cpu("cpu");
    cpu.Member("CPUDesc", Str("Intel Pentium III")).Member("ClockFrequency", Num(3000)).Member("nCPUs", Num(24));
    cpu.Member("L1Cache", Num(0)).Member("L2Cache", Num(0));
    const std::vector<std::pair<const char*, const char*>> items = {
        {"Brand", "12th Gen Intel(R) Core(TM) i9-12900K"}, {"Family", "6"}, {"Model", "151"}, {"Stepping", "2"},
        {"Cores", "16"}, {"Threads", "24"}, {"CacheL1Data", "48 KB"}, {"CacheL1Code", "32 KB"},
        {"CacheL2", "1280 KB"}, {"CacheL3", "30720 KB"}, {"Hypervisor", "Microsoft Hv"}};
    for (const auto& i : items) cpu.Member(std::string("CpuInfo(\"") + i.first + "\")", Str(i.second));
    ClassDoc sys("sys");
    sys.Member("WindowsVersion(\"FullName\")", Str("Windows 6.2.9200 Pro"));
    sys.Member("WindowsVersion(\"ModernName\")", Str("Windows 11 Pro 23H2 (build 22631.3007)"));
    sys.Member("WindowsVersion(\"Architecture\")", Str("x64"));
    // Three rows with three outcomes. The first has a part number ending in a space, which must be
    // trimmed; the second is an empty slot; the third has a maker and part that say nothing, "Not
    // Specified" and "Unknown", which must be dropped from its line.
    sys.List("smbios_memory_device", {Module("DIMM_A1", "32768 MB", "4800", "4400 MT/s", "Samsung", "M323R4GA3BB0-CQKOD "),
                                      Module("DIMM_A2", "Not Installed", "Unknown", "Unknown", "Not Specified", ""),
                                      Module("DIMM_B1", "32768 MB", "65535", "65535 MT/s", "Not Specified", "Unknown")});
    ClassDoc memory("memory");
    // The slot counts still come from here although the modules come from the firmware: "4 slots,
    // 2 free" does not follow from the three rows above.
    memory.Member("RAMInstalled", Num(0)).Member("MemorySlots", Num(4)).Member("FreeMemorySlots", Num(2));
    memory.List("memory_slots", {{{"MemoryDevice_DeviceLocator", Str("DIMM_A1")}}});
    const Analysis a = Analyze(Parse(ReportText({cpu, memory, sys})));

    struct Expect {
        const char* section;
        const char* label;
        const char* value;
        const char* source;
    } expected[] = {
        {"processor", "Name", "12th Gen Intel(R) Core(TM) i9-12900K (family 6, model 151, stepping 2)",
         "cpu.CpuInfo(\"Stepping\")"},
        {"processor", "Clock", "3000 MHz", "cpu.ClockFrequency"},
        {"processor", "Cores", "16 cores, 24 threads per package", "cpu.CpuInfo(\"Threads\")"},
        {"processor", "Caches", "L1 48 KB data + 32 KB code, L2 1280 KB, L3 30720 KB", "cpu.CpuInfo(\"CacheL3\")"},
        {"processor", "Hypervisor", "Microsoft Hv (a virtual machine)", "cpu.CpuInfo(\"Hypervisor\")"},
        {"windows", "Version", "Windows 11 Pro 23H2 (build 22631.3007), x64", "sys.WindowsVersion(\"ModernName\")"},
        // 64 GB, where the inventory's 16-bit total has wrapped round to 0.
        {"memory", "Installed", "64.0 GB in 2 modules", "sys.SMBIOSstring(\"Memory Device\", i, ...)"},
        {"memory", "DIMM_A1", "32.0 GB DDR5, 4800 MT/s (configured 4400 MT/s), Samsung M323R4GA3BB0-CQKOD",
         "sys.SMBIOSstring(\"Memory Device\", i, ...)"},
        {"memory", "DIMM_B1", "32.0 GB DDR5, 8000 MT/s (configured 7200 MT/s)", "sys.SMBIOSstring(\"Memory Device\", i, ...)"},
        {"memory", "Slots", "4 slots, 2 free", "memory.MemorySlots"},
    };
    for (const Expect& e : expected) {
        const SummaryLine* l = LineOf(a, e.section, e.label);
        ASSERT_NE(l, nullptr) << e.section << "/" << e.label;
        EXPECT_EQ(l->value, e.value) << e.section << "/" << e.label;
        EXPECT_TRUE(l->known) << e.section << "/" << e.label;
        // A line may draw on several answers; the case names one that shows the intended source
        // was used.
        EXPECT_NE(std::find(l->sources.begin(), l->sources.end(), e.source), l->sources.end()) << e.source;
    }
    // The empty slot is no module, and the firmware's modules stand for the inventory's slots.
    EXPECT_EQ(LineOf(a, "memory", "DIMM_A2"), nullptr);
    EXPECT_EQ(LineOf(a, "memory", "Slot 0"), nullptr);
}

// Each case gives the CpuInfo items a processor answers and the three lines expected from them. An
// item can be absent or present but blank, and both must lead to the same wording.
struct ProcessorLinesCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> items;  // CpuInfo items
    const char* nameLine;
    const char* caches;
    const char* cores;  // null: no such line
};

class ProcessorLines : public ::testing::TestWithParam<ProcessorLinesCase> {};

TEST_P(ProcessorLines, LeaveOutWhatTheProcessorDoesNotTell) {
    const ProcessorLinesCase& c = GetParam();
    ClassDoc cpu("cpu");
    // The older inventory's answers, the same in all cases. They should show in a line only when
    // the CpuInfo items have nothing for it, so "AMD 1586" in a result means the brand was missing
    // or blank.
    cpu.Member("CPUDesc", Str("AMD 1586")).Member("L1Cache", Num(0)).Member("L2Cache", Num(0));
    for (const auto& i : c.items) cpu.Member(std::string("CpuInfo(\"") + i.first + "\")", Str(i.second));
    const Analysis a = Analyze(Parse(ReportText({cpu})));
    const SummaryLine* name = LineOf(a, "processor", "Name");
    const SummaryLine* caches = LineOf(a, "processor", "Caches");
    const SummaryLine* cores = LineOf(a, "processor", "Cores");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(caches, nullptr);
    EXPECT_EQ(name->value, c.nameLine);
    EXPECT_EQ(caches->value, c.caches);
    if (c.cores) {
        ASSERT_NE(cores, nullptr);
        EXPECT_EQ(cores->value, c.cores);
    } else {
        // The streamed text is evaluated only when the check fails, and then the pointer is not
        // null, so reading through it here is sound.
        EXPECT_EQ(cores, nullptr) << cores->value;
    }
    // No case names a hypervisor: the item is absent or blank, and neither may be shown as a
    // virtual machine.
    EXPECT_EQ(LineOf(a, "processor", "Hypervisor"), nullptr);
}

// Without a brand, the family given is left out too and the old name stands alone. With a brand,
// its outer spaces go and the brackets hold just the parts that were answered, "(stepping 3)" for
// one. A single cache size is enough to replace the whole inventory line: "L2 512 KB" has no L1
// beside it. One core is written in the singular.
const ProcessorLinesCase kProcessorLines[] = {
    {"ItemsNotInTheReport", {}, "AMD 1586", "L1 0 KB, L2 0 KB", nullptr},
    {"NoBrandString",
     {{"Brand", ""}, {"Family", "5"}, {"CacheL1Data", ""}, {"CacheL1Code", ""}, {"Hypervisor", ""}},
     "AMD 1586", "L1 0 KB, L2 0 KB", nullptr},
    {"BrandWithoutLeafOne",
     {{"Brand", "  AMD Athlon(tm) 64 Processor 3200+  "}, {"Family", ""}, {"Model", ""}, {"Stepping", ""},
      {"CacheL2", "512 KB"}, {"Cores", "1"}, {"Threads", ""}},
     "AMD Athlon(tm) 64 Processor 3200+", "L2 512 KB", "1 core per package"},
    {"OnlyTheCodeCache", {{"Brand", "X"}, {"Stepping", "3"}, {"CacheL1Code", "64 KB"}, {"Threads", "2"}},
     "X (stepping 3)", "L1 64 KB code", "2 threads per package"},
};
INSTANTIATE_TEST_SUITE_P(Report, ProcessorLines, ::testing::ValuesIn(kProcessorLines),
                         [](const ::testing::TestParamInfo<ProcessorLinesCase>& info) {
                             return std::string(info.param.name);
                         });

// One module without a size makes the firmware's sum incomplete, so the total falls back to
// RAMInstalled, 1,024 MB, instead of reporting the 512 KB that is known. The module still has its
// own line with "Unknown" as its size, and speeds of "0", "Unknown" or blank are left out.
TEST(ReportSummary, AModuleOfUnknownSizeLeavesTheTotalToTheInventory) {
    ClassDoc sys("sys");
    sys.List("smbios_memory_device", {Module("DIMM0", "Unknown", "0", "Unknown", "", ""),
                                      Module("DIMM1", "512 KB", "", "", "", "")});
    ClassDoc memory("memory");
    memory.Member("RAMInstalled", Num(1024));
    const Analysis a = Analyze(Parse(ReportText({memory, sys})));
    const SummaryLine* installed = LineOf(a, "memory", "Installed");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->value, "1,024 MB");
    const SummaryLine* unknown = LineOf(a, "memory", "DIMM0");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->value, "Unknown DDR5");
    const SummaryLine* small = LineOf(a, "memory", "DIMM1");
    ASSERT_NE(small, nullptr);
    // A size given in KB stays in KB; turned into whole megabytes it would become 0.
    EXPECT_EQ(small->value, "512 KB DDR5");
}

// A modern name that is there but blank must not hide the full name. The architecture goes with
// the modern name, so x86 is not added to the line here.
TEST(ReportSummary, BlankModernNameKeepsTheRecordsName) {
    ClassDoc sys("sys");
    sys.Member("WindowsVersion(\"FullName\")", Str("Windows 98 SE"));
    sys.Member("WindowsVersion(\"ModernName\")", Str(""));
    sys.Member("WindowsVersion(\"Architecture\")", Str("x86"));
    const Analysis a = Analyze(Parse(ReportText({sys})));
    const SummaryLine* l = LineOf(a, "windows", "Version");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->value, "Windows 98 SE");
}

// The list of items failed, so FullName is not in the report at all. The line must name the item
// it wanted but take the reason from the "*" answer, which says more than "not gathered".
TEST(ReportSummary, AVersionItemNotReadSaysWhyTheItemListFailed) {
    ClassDoc sys("sys");
    sys.Member("WindowsVersion(\"*\")", NotImpl());
    const Analysis a = Analyze(Parse(ReportText({sys})));
    const SummaryLine* l = LineOf(a, "windows", "Version");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->value, "sys.WindowsVersion(\"FullName\") not available (E_NOTIMPL)");
}

TEST(ReportSummary, TheAnalysisJoinsTheDocument) {
    Document doc = Parse(ReportText({Disk(1000, 10)}));
    // Analysed before AddAnalysis changes the document, so the count compared below comes from the
    // gathered answers alone.
    const Analysis a = Analyze(doc);
    AddAnalysis(doc);
    ASSERT_TRUE(doc["summary"]["drives"]["lines"].is_array());
    ASSERT_EQ(doc["findings"].size(), a.findings.size());
    // The disk has 10 MB free of 1,000 MB, and low free space is the one condition this document
    // has data for. The index therefore also fixes that finding's place in the list.
    EXPECT_EQ(doc["findings"][3]["verdict"], "found");
    // Read back from report.json, the analysis is the same.
    const Document back = Document::parse(JsonReport(doc));
    EXPECT_EQ(back["summary"], doc["summary"]);
    EXPECT_EQ(back["findings"], doc["findings"]);
}

// --- comparison -------------------------------------------------------------------------------

TEST(ReportCompare, ChangesByCategoryAndBenchmarkRatios) {
    // The old and the new report differ in one setting, one hardware member, one application and
    // two benchmarks, while make and OSVersion stay equal. The new application is put first, so
    // the old one moves from row 0 to row 1; rows must be matched by their file and RunFrom, not
    // by position.
    ClassDoc sysOld("sys"), sysNew("sys");
    sysOld.Member("flags", Num(0)).Member("make", Str("Acme")).Member("OSVersion", Str("5.1"));
    sysOld.List("applications", {App("C:\\A\\a.exe", "RunKeys")});
    sysNew.Member("flags", Num(0x40)).Member("make", Str("Acme")).Member("OSVersion", Str("5.1"));
    sysNew.List("applications", {App("C:\\B\\b.exe", "Desktop"), App("C:\\A\\a.exe", "RunKeys")});
    ClassDoc cpuOld("cpu"), cpuNew("cpu");
    cpuOld.Member("nCPUs", Num(1)).Bench("IntSpeed", Num(1000), "x").Bench("CpuLoad", NotImpl(), "%");
    cpuNew.Member("nCPUs", Num(2)).Bench("IntSpeed", Num(1500), "x").Bench("CpuLoad", Num(5), "%");

    const Comparison c = Compare(Parse(ReportText({cpuOld, sysOld})), Parse(ReportText({cpuNew, sysNew})));
    // Returns a pointer into the comparison, or null when the key has no change, which the tests
    // below use to show that equal or moved items are not reported.
    auto find = [&](const std::string& key) -> const Change* {
        for (const Change& ch : c.changes) {
            if (ch.key == key) return &ch;
        }
        return nullptr;
    };
    const Change* flags = find("sys.flags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->category, "Settings");
    EXPECT_EQ(flags->before, "0");
    // 0x40 shown in decimal, with no trace of the decimals the builder writes.
    EXPECT_EQ(flags->after, "64");
    const Change* cpus = find("cpu.nCPUs");
    ASSERT_NE(cpus, nullptr);
    EXPECT_EQ(cpus->category, "Hardware");
    // A new application is added, the one that moved in the list is not a change.
    const Change* added = find("sys.applications[C:\\B\\b.exe / Desktop].FileName");
    // The key holds the row's identity, file and RunFrom, where a row number might be expected.
    // The same program started from two places therefore counts as two rows.
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->added);
    EXPECT_EQ(added->category, "Software");
    EXPECT_EQ(find("sys.applications[C:\\A\\a.exe / RunKeys].FileName"), nullptr);
    EXPECT_EQ(find("sys.make"), nullptr);
    // Hardware first, then software, then settings.
    EXPECT_EQ(c.changes.front().category, "Hardware");
    EXPECT_EQ(c.changes.back().category, "Settings");

    ASSERT_EQ(c.benchmarks.size(), 2u);
    EXPECT_TRUE(c.benchmarks[0].hasRatio);
    // The ratio is the new result over the old, 1500 / 1000. A benchmark without a result on one
    // side keeps its place in the list but has no ratio.
    EXPECT_DOUBLE_EQ(c.benchmarks[0].ratio, 1.5);
    EXPECT_FALSE(c.benchmarks[1].hasRatio);  // the old run has no result
    const std::string text = ComparisonText(c, "old.json", "new.json");
    EXPECT_NE(text.find("sys.flags: 0 -> 64"), std::string::npos) << text;
    EXPECT_NE(text.find("1.500"), std::string::npos) << text;
}

// The class is in both reports and just the member is gone, so this is the loss of one item and
// not of a whole class.
TEST(ReportCompare, RemovedItemsAreListed) {
    ClassDoc before("sys"), after("sys");
    before.Member("BHOs", Str("Helper"));
    const Comparison c = Compare(Parse(ReportText({before})), Parse(ReportText({after})));
    ASSERT_EQ(c.changes.size(), 1u);
    EXPECT_TRUE(c.changes[0].removed);
    EXPECT_EQ(c.changes[0].before, "Helper");
}

struct NotReportCase {
    const char* name;
    std::string text;
    const char* why;
};

class NotAReport : public ::testing::TestWithParam<NotReportCase> {};

// Works on text that parses as JSON, so it tests the check of the content alone. Text that is not
// JSON is covered by the file tests further down.
TEST_P(NotAReport, IsRefusedWithWhatItIs) {
    const Document doc = Parse(GetParam().text);
    std::string error;
    EXPECT_FALSE(IsReport(doc, &error));
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
}

// A document can fail for its kind or for its format. A report with the right heading but no
// format_version counts as an earlier format. The last text names format 3 outright, so it must be
// changed when kReportFormat is raised.
const NotReportCase kNotReports[] = {
    {"OtherDocument", "{\"name\":\"x\"}", "not a Fennodyne report"},
    {"Array", "[1,2]", "not a Fennodyne report"},
    {"EarlierFormat", "{\"report\":\"Fennodyne diagnostic report\",\"classes\":{}}", "earlier format"},
    {"LaterFormat", ReportText({}, kReportFormat + 1), "a report of format 3"},
};
INSTANTIATE_TEST_SUITE_P(Report, NotAReport, ::testing::ValuesIn(kNotReports),
                         [](const ::testing::TestParamInfo<NotReportCase>& info) { return std::string(info.param.name); });

// Shows that the refusals above come from what is wrong in those documents, since an empty report
// of the current format passes.
TEST(ReportCompare, AReportOfThisFormatIsAccepted) {
    std::string error;
    EXPECT_TRUE(IsReport(Parse(ReportText({})), &error)) << error;
}

// --- report files read back -------------------------------------------------------------------

// A file of the test's own in the system's temporary folder, removed afterwards.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& content) {
        // A writable array and not a literal, because mkstemp writes the chosen name over the X
        // characters.
        char name[] = "/tmp/fndreport-test-XXXXXX";
        const int fd = mkstemp(name);
        // mkstemp also creates and opens the file. Its descriptor is not used, as the stream below
        // opens the file again by name.
        if (fd >= 0) close(fd);
        path = name;
        // The stream is a temporary that ends with this statement, so the content is flushed and
        // closed before a test reads the file. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path.c_str()); }
};

struct BadFileCase {
    const char* name;
    std::string text;
    const char* why;
};

class BadReportFile : public ::testing::TestWithParam<BadFileCase> {};

// The message must begin its reason with the file's path followed by "is", so the reasons in the
// table are written to continue that sentence.
TEST_P(BadReportFile, IsRefusedWithWhatItIs) {
    TempFile file(GetParam().text);
    Document doc;
    std::string error;
    EXPECT_FALSE(LoadReport(file.path, doc, &error));
    EXPECT_NE(error.find(file.path + " is " + GetParam().why), std::string::npos) << error;
}

// The first six are not JSON in different ways, among them valid JSON with text after it and a raw
// control character inside a string. Their reason stops after the colon because the parser's own
// message follows. The last two are valid JSON refused for content; the format numbers in the last
// one depend on kReportFormat.
const BadFileCase kBadFiles[] = {
    {"Empty", "", "not a Fennodyne report (not JSON: "},
    {"TrailingText", "{} x", "not a Fennodyne report (not JSON: "},
    {"UnterminatedString", "\"abc", "not a Fennodyne report (not JSON: "},
    {"TrailingComma", "[1,]", "not a Fennodyne report (not JSON: "},
    {"ControlCharacterInString", std::string("\"a\x01\""), "not a Fennodyne report (not JSON: "},
    {"BadEscape", "\"\\x\"", "not a Fennodyne report (not JSON: "},
    {"OtherDocument", "{\"name\": \"not a report\"}", "not a Fennodyne report"},
    {"Format1", ReportText({}, 1), "a report of format 1; this program reads format 2"},
};
INSTANTIATE_TEST_SUITE_P(Report, BadReportFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// A file that cannot be opened gets a message of its own, compared whole, so it is not mistaken
// for a file with bad content.
TEST(ReportFile, AMissingFileCannotBeRead) {
    Document doc;
    std::string error;
    EXPECT_FALSE(LoadReport("/nonexistent/fndreport/report.json", doc, &error));
    EXPECT_EQ(error, "/nonexistent/fndreport/report.json cannot be read");
}

TEST(ReportJson, TextsReadBackAsWrittenAndBadUtf8BecomesReplacement) {
    Document doc = Parse(ReportText({}));
    // Mixes characters that JSON must escape, such as the tab, the quote and control character 2,
    // with valid UTF-8 of two and four bytes. All of them must come back unchanged.
    const std::string odd = std::string("tab\tquote\"ctl\x02\x7F \xC3\xA9 \xF0\x9F\x98\x80");
    doc["notes"] = {odd, std::string("bad \xC3 byte")};
    const Document back = Document::parse(JsonReport(doc));
    EXPECT_EQ(back["notes"][0], odd);
    // 0xC3 starts a two-byte character but a space follows it, so that one byte is replaced by
    // U+FFFD, the bytes EF BF BD. The space and the rest of the text must survive, and the written
    // report must still parse.
    EXPECT_EQ(back["notes"][1], "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace fndreport
