// Captures: the container read back as written, hostile and corrupt containers refused with a
// message (never a crash or a read outside the bytes), and simulated Windows 95, NT 4 and XP
// machines captured through the recorder and replayed with the same answers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "capture/archive.h"
#include "fndreport/analysis.h"
#include "fndreport/writers.h"
#include "replay_report.h"
#include "report_check.h"
#include "unit/capture/capture_machines.h"
#include "sim/capture_text.h"
#include "sim/fake_machine.h"
#include "sim/fake_modern_windows.h"
#include "sim/recorder.h"
#include "sim/replay.h"
#include "platform/fonts.h"

namespace fnd {
namespace {

using capture::Capture;

std::string Bytes(const Capture& c) {
    std::string bytes, error;
    EXPECT_TRUE(capture::Serialize(c, &bytes, &error)) << error;
    return bytes;
}

bool ParseBytes(const std::string& bytes, Capture* out, std::string* error) {
    return capture::Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out, error);
}

Capture Sample() {
    Capture c;
    c.info = {{"made-by", "test"}, {"made-at", "2027-01-02 10:30:00"}};
    c.Add("registry.reg", "registry", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"A\"=\"b\"\n");
    c.Add("empty.bin", "raw", "");
    c.Add("cpuid.txt", "cpuid", "CPU 0:\n");
    c.notCaptured = {"timing"};
    return c;
}

void PutU32(std::string* s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

TEST(CaptureArchive, ReadsBackWhatItWrote) {
    const Capture written = Sample();
    Capture read;
    std::string error;
    ASSERT_TRUE(ParseBytes(Bytes(written), &read, &error)) << error;
    EXPECT_EQ(read.info, written.info);
    EXPECT_EQ(read.notCaptured, written.notCaptured);
    ASSERT_EQ(read.entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.entries[i].name, written.entries[i].name);
        EXPECT_EQ(read.entries[i].kind, written.entries[i].kind);
        EXPECT_EQ(read.entries[i].data, written.entries[i].data);
    }
    ASSERT_NE(read.Find("cpuid"), nullptr);
    EXPECT_EQ(read.Find("nothing"), nullptr);
    EXPECT_EQ(read.Info("made-by"), "test");
}

TEST(CaptureArchive, RefusesEntriesItCannotWrite) {
    for (const char* name : {"", "../up", "/abs", "a//b", "a/./b", "spa ce", "index.txt"}) {
        Capture c;
        c.Add(name, "raw", "x");
        std::string bytes, error;
        EXPECT_FALSE(capture::Serialize(c, &bytes, &error)) << name;
    }
    Capture twice;
    twice.Add("a", "raw", "");
    twice.Add("a", "raw", "");
    std::string bytes, error;
    EXPECT_FALSE(capture::Serialize(twice, &bytes, &error));
}

// A capture made wrong in one way, and a part of the message that says how.
struct Corruption {
    const char* name;
    std::function<void(std::string&)> spoil;
    const char* message;
};
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

// Offsets in Sample()'s bytes: magic 0-7, version 8, count 12, first name length 16.
const Corruption kCorruptions[] = {
    {"Empty", [](std::string& s) { s.clear(); }, "not a capture"},
    {"ShortMagic", [](std::string& s) { s.resize(5); }, "not a capture"},
    {"TextModeLineEnds", [](std::string& s) { s.erase(6, 1); }, "not a capture"},
    {"EndsInHeader", [](std::string& s) { s.resize(10); }, "ends inside its header"},
    {"NewerFormat", [](std::string& s) { PutU32(&s, 8, capture::kFormatVersion + 1); }, "formats 1 to"},
    {"FormatZero", [](std::string& s) { PutU32(&s, 8, 0); }, "format 0"},
    {"NoEntries", [](std::string& s) { PutU32(&s, 12, 0); }, "no entries"},
    {"TooManyEntries", [](std::string& s) { PutU32(&s, 12, 0xFFFFFFFFu); }, "more than 1024"},
    {"MoreEntriesThanHeld", [](std::string& s) { PutU32(&s, 12, 5); }, "ends before entry 5"},
    {"FewerEntriesThanHeld", [](std::string& s) { PutU32(&s, 12, 3); }, "follow the last entry"},
    {"TrailingBytes", [](std::string& s) { s += "xyz"; }, "3 bytes follow"},
    {"ZeroNameLength", [](std::string& s) { s[16] = 0; s[17] = 0; }, "name of 0 bytes"},
    {"HugeNameLength", [](std::string& s) { s[16] = '\xff'; s[17] = '\xff'; }, "name of 65535 bytes"},
    {"TruncatedInName", [](std::string& s) { s.resize(20); }, "inside the name of entry 1"},
    {"TruncatedInLength", [](std::string& s) { s.resize(16 + 2 + 9 + 2); }, "inside the header of entry 1"},
    {"IndexLongerThanFile", [](std::string& s) { PutU32(&s, 27, 0x7FFFFFF0u); }, "more than an entry may be"},
    {"IndexPastEnd", [](std::string& s) { PutU32(&s, 27, 0x00FFFFF0u); }, "only"},
    {"TruncatedInData", [](std::string& s) { s.resize(s.size() - 1); }, "are left in the file"},
    {"FirstIsNotIndex", [](std::string& s) { s[18] = 'j'; }, "not the index"},
    {"BadNameCharacter", [](std::string& s) { s[18] = '\x01'; }, "not allowed"},
    {"IndexWithoutHeader", [](std::string& s) { s[31] = 'F'; }, "does not start"},
    {"IndexNewerVersion",
     [](std::string& s) {
         const std::size_t at = s.find("fennodyne-capture ") + 18;
         s[at] = '7';
     },
     "newer than this program reads"},
    {"EntryNotInIndex",
     [](std::string& s) {
         const std::size_t at = s.find("entry cpuid.txt cpuid");
         s[at] = '#';
     },
     "is not in the index"},
    {"IndexListsAbsentEntry",
     [](std::string& s) {
         const std::size_t at = s.rfind("cpuid.txt");
         s[at] = 'k';
     },
     "not in the index"},
    {"EntryWithoutKind",
     [](std::string& s) {
         const std::size_t at = s.find("entry cpuid.txt cpuid");
         s.replace(at, 21, "entry cpuid.txt\tcpuid");
     },
     "needs a name and a kind"},
    {"NulInIndex",
     [](std::string& s) {
         const std::size_t at = s.find("made-by test");
         s[at + 8] = '\0';
     },
     "NUL"},
    {"DuplicateName",
     [](std::string& s) {
         const std::size_t at = s.rfind("empty.bin");
         s.replace(at, 9, "cpuid.txt");
     },
     "used twice"},
};

class CaptureCorruption : public ::testing::TestWithParam<Corruption> {};

TEST_P(CaptureCorruption, IsRefusedWithAMessage) {
    std::string bytes = Bytes(Sample());
    GetParam().spoil(bytes);
    // The bytes live in a buffer of their own size, so a read past them is caught by the
    // address sanitizer of the fuzz build and by the checks here.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    Capture out;
    std::string error;
    EXPECT_FALSE(capture::Parse(exact.data(), exact.size(), &out, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureCorruption, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureArchive, OversizedFileIsRefusedBeforeItIsRead) {
    Capture out;
    std::string error;
    EXPECT_FALSE(capture::Parse(reinterpret_cast<const std::uint8_t*>("x"), capture::kMaxFileBytes + 1, &out, &error));
    EXPECT_NE(error.find("larger than a capture may be"), std::string::npos);
    EXPECT_FALSE(capture::ReadCaptureFile("/nonexistent/capture.fndcap", &out, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// Entry texts that do not read give a message when the replay is built.
struct BadEntry {
    const char* name;
    const char* kind;
    std::string data;
    const char* message;
};
void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.name; }
const BadEntry kBadEntries[] = {
    {"RegistryNotRegedit", "registry", "hello\n", "not a registry file"},
    {"RegistryBadValue", "registry", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n", "bad dword"},
    {"FactsUnknownKind", "registry-facts", "gone HKEY_LOCAL_MACHINE\\A\n", "unknown kind"},
    {"FactsValueWithoutName", "registry-facts", "absent-value HKEY_LOCAL_MACHINE\\A\n", "names no value"},
    {"VersionNotNumber", "version", "major five\n", "\"major\" is not a number"},
    {"VersionOverflow", "version", "get-version 0x100000000\n", "not a number that fits"},
    {"VersionTwice", "version", "major 4\nmajor 5\n", "twice"},
    {"VersionLongCsd", "version", "csd " + std::string(200, 'x') + "\n", "longer than 127"},
    {"SystemOverflow", "system", "processor-level 70000\n", "processor-level"},
    {"LibrariesExportWithoutEntry", "libraries", "export kernel32.dll\n", "needs a module and an entry point"},
    {"LibrariesUnknownLine", "libraries", "library kernel32.dll\n", "unknown kind"},
    {"MemoryStatusExNotYesOrNo", "memory", "status-ex maybe\n", "yes or no"},
    {"MemoryTotalTooLarge", "memory", "total-phys 4294967296\n", "total-phys"},
    {"FirmwareOutputBadName", "firmware-reader", "x", "firmware/WORD.out"},
    {"LowMemoryPastTheMegabyte", "low-memory", "xx", "low-memory/AAAAAAAA.bin"},
};

class CaptureBadEntry : public ::testing::TestWithParam<BadEntry> {};

TEST_P(CaptureBadEntry, IsRefusedWhenReplayed) {
    Capture c;
    c.Add("entry.txt", GetParam().kind, GetParam().data);
    sim::Replay replay;
    std::string error;
    EXPECT_FALSE(replay.Load(c, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

TEST(CaptureReplay, LowMemoryBlocksStayInsideTheFirstMegabyte) {
    for (const char* name : {"low-memory/000fffff.bin", "low-memory/00100000.bin", "low-memory/ffffffff.bin"}) {
        Capture c;
        c.Add(name, "low-memory", "xy");
        sim::Replay replay;
        std::string error;
        EXPECT_FALSE(replay.Load(c, &error)) << name;
        EXPECT_NE(error.find("past the first megabyte"), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureBadEntry, ::testing::ValuesIn(kBadEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Simulated machines captured and replayed -------------------------------------------------

// The machines (capture_machines.h), shared with the native objects' tests.
using machines::Build;
using machines::kMachines;
using machines::MachineCase;

// The report of a machine as fndreport gathers it (no benchmarks), natively.
fndreport::Document Report(platform::Machine& machine) {
    fndreport::Options options;
    options.yes = true;
    options.quick = true;
    return fndreplay::GatherReport(machine, options, "C:\\WINDOWS\\SYSTEM\\Fennodyne.dll");
}

// A member's value in a report, as text ("\"x\"", "12"), or "(none)".
std::string Value(const fndreport::Document& report, const char* cls, const std::string& member) {
    const fndreport::Document* a =
        fndreport::Find(fndreport::Find(fndreport::Find(fndreport::Find(&report, "classes"), cls), "members"), member);
    const fndreport::Document* v = fndreport::Find(a, "value");
    return v ? v->dump() : "(none)";
}

std::string Differences(const fndreplay::CheckResult& r) {
    std::string out;
    for (const auto& d : r.differences) out += fndreplay::DifferenceText(d, "live", "replayed") + "\n";
    return out;
}

class CaptureMachine : public ::testing::TestWithParam<MachineCase> {};

TEST_P(CaptureMachine, ReplaysWithTheSameAnswers) {
    fake::FakeMachine original;
    Build(original, GetParam());
    // Something the component never reads, which the capture must not hold.
    std::string error;
    ASSERT_TRUE(original.fakeRegistry.Import("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Private]\n\"Secret\"=\"never read\"\n",
                                             &error));
    // A counter that moves between the clock measurement's two reads, wherever the clock is
    // measured from it (95/98/Me).
    original.fakeProcessor.tscReadings = {1000000000ull, 8500000000ull};
    sim::Recorder recorder(original);
    const fndreport::Document live = Report(recorder.machine());

    // Through the file's bytes, as a capture travels.
    Capture read;
    ASSERT_TRUE(ParseBytes(Bytes(recorder.Capture({{"made-by", "test"}})), &read, &error)) << error;
    sim::Replay replay;
    ASSERT_TRUE(replay.Load(read, &error)) << error;
    const fndreport::Document replayed = Report(replay.machine());

    // The whole report, field by field.
    const fndreplay::CheckResult same = fndreplay::CompareReports(live, replayed);
    EXPECT_TRUE(same.same()) << Differences(same);
    EXPECT_GT(same.compared, 300);
    EXPECT_EQ(Value(live, "sys", "comp_name"), std::string("\"PC-") + GetParam().name + "\"");
    for (const auto& [cls, member] : {std::pair{"sys", "OSVersion"}, {"cpu", "CPUDesc"}, {"sys", "make"}}) {
        EXPECT_NE(Value(live, cls, member), "\"\"") << member;
        EXPECT_NE(Value(live, cls, member), "(none)") << member;
    }
    // Measured from the time-stamp counter's reads, which the capture holds in order.
    EXPECT_EQ(Value(replayed, "cpu", "ClockFrequency"), Value(live, "cpu", "ClockFrequency"));
    if (GetParam().profile == fake::OsProfile::Win95) {
        EXPECT_NE(Value(live, "cpu", "ClockFrequency"), "0");
    }
    EXPECT_NE(Value(live, "memory", "RAM"), "0");
    EXPECT_NE(Value(live, "sys", "NumFonts"), "0");
    if (GetParam().profile == fake::OsProfile::Win10) {
        // Its true version comes from RtlGetVersion, through the capture as well.
        EXPECT_EQ(Value(live, "sys", "WindowsVersion(\"TrueNumber\")").rfind("\"10.0.", 0), 0u);
        EXPECT_EQ(Value(live, "sys", "WindowsVersion(\"Architecture\")").rfind("\"x64", 0), 0u);
    }
    EXPECT_TRUE(replay.missing().empty()) << replay.missing().front();
    // What the component never read is not in the capture.
    EXPECT_EQ(read.Find("registry")->data.find("Secret"), std::string::npos);
    // Every key the recorder saw closed again on the original machine.
    EXPECT_EQ(original.fakeRegistry.OpenKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureMachine, ::testing::ValuesIn(kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureReplay, WhatTheCaptureLacksAnswersAbsentAndIsListed) {
    fake::FakeMachine original;
    Build(original, kMachines[2]);
    sim::Recorder recorder(original);
    Report(recorder.machine());
    Capture c = recorder.Capture();
    // A capture from an older program: no registry facts, no computer name, no CPUID leaf 1.
    std::vector<capture::Entry> kept;
    for (auto& e : c.entries) {
        if (e.kind == "registry-facts" || e.kind == "computer-name") continue;
        if (e.kind == "cpuid") {
            const std::size_t at = e.data.find("   0x00000001");
            e.data.erase(at, e.data.find('\n', at) + 1 - at);
        }
        kept.push_back(e);
    }
    c.entries = kept;
    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(c, &error)) << error;
    const fndreport::Document values = Report(replay.machine());
    const std::vector<std::string> missing = replay.missing();
    auto listed = [&](const std::string& what) {
        for (const auto& m : missing) {
            if (m.find(what) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(listed("the computer's name"));
    EXPECT_TRUE(listed("CPUID leaf 0x00000001"));
    EXPECT_TRUE(listed("registry key HKEY_LOCAL_MACHINE\\"));
    // The computer's name answers as a machine that cannot tell it.
    EXPECT_EQ(Value(values, "sys", "comp_name"), "\"\"");
    // The Windows 95 machine's paging settings come from its SYSTEM.INI through the capture.
    {
        fake::FakeMachine win95;
        Build(win95, kMachines[0]);
        sim::Recorder r95(win95);
        const fndreport::Document live = Report(r95.machine());
        EXPECT_EQ(Value(live, "sys", "PagingDrive"), "\"D:\"");
        EXPECT_EQ(Value(live, "sys", "MinPagingFileSize"), "20480");
    }
    EXPECT_FALSE(replay.notCaptured().empty());
}

// A value whose size alone is asked is kept whole, so the replay finds it; a statistic of
// 95/98/Me moves on with each read and is read no more often than the gathering reads it.
TEST(CaptureRecorder, SizeOnlyQueriesKeepTheValueButNeverReadAStatisticTwice) {
    fake::FakeMachine m;
    m.fakeRegistry.SetDword("HKEY_LOCAL_MACHINE\\Software\\X", "Here", 7);
    m.fakeRegistry.SetDword("HKEY_DYN_DATA\\PerfStats\\StatData", "KERNEL\\CPUUsage", 5);
    int statisticReads = 0;
    m.fakeRegistry.onQuery = [&](const std::string& path, const std::string&) {
        if (path.find("PerfStats") != std::string::npos) ++statisticReads;
    };
    sim::Recorder recorder(m);
    platform::Registry& reg = *recorder.machine().registry;
    for (const auto& [root, key, name] : {std::tuple{platform::kHkeyLocalMachine, "Software\\X", "Here"},
                                          std::tuple{platform::kHkeyDynData, "PerfStats\\StatData", "KERNEL\\CPUUsage"}}) {
        platform::Handle h = 0;
        ASSERT_EQ(reg.RegOpenKeyExA(root, key, platform::kKeyRead, &h), platform::kErrorSuccess);
        std::uint32_t size = 0;
        EXPECT_EQ(reg.RegQueryValueExA(h, name, nullptr, nullptr, &size), platform::kErrorSuccess);
        EXPECT_EQ(size, 4u);
        reg.RegCloseKey(h);
    }
    EXPECT_EQ(statisticReads, 1);
    const auto& keys = recorder.registryKeys();
    ASSERT_EQ(keys.at("HKEY_LOCAL_MACHINE\\SOFTWARE\\X").values.size(), 1u);
    EXPECT_TRUE(keys.at("HKEY_DYN_DATA\\PERFSTATS\\STATDATA").values.empty());
}

TEST(CaptureRecorder, RegistryTextKeepsEveryValueType) {
    std::map<std::string, sim::RecordedKey> keys;
    sim::RecordedKey& k = keys["HKEY_LOCAL_MACHINE\\A"];
    k.path = "HKEY_LOCAL_MACHINE\\A";
    k.exists = true;
    k.values = {{"", platform::kRegSz, {'d', 0}},
                {"quote\"back\\", platform::kRegSz, {'a', '"', '\\', 0}},
                {"binary", platform::kRegBinary, {0, 1, 0xff}},
                {"dword", platform::kRegDword, {1, 2, 3, 4}},
                {"short dword", platform::kRegDword, {1, 2}},
                {"no terminator", platform::kRegSz, {'a', 'b'}},
                {"high bytes", platform::kRegSz, {0xe4, 0}},
                {"multi", platform::kRegMultiSz, {'a', 0, 'b', 0, 0}},
                {"empty", platform::kRegSz, {}}};
    std::vector<std::string> skipped;
    const std::string text = sim::RegistryText(keys, &skipped);
    fake::FakeRegistry back;
    std::string error;
    ASSERT_TRUE(back.Import(text, &error)) << error << "\n" << text;
    for (const auto& v : k.values) {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(back.GetValue(k.path, v.name, &type, &data)) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }
    EXPECT_TRUE(skipped.empty());
}

}  // namespace
}  // namespace fnd

namespace fnd {
namespace {

// fndreplay's report of a capture: gathered with the captured run's options and component,
// the benchmarks as the captured report holds them, what the capture lacked listed beside.
TEST(CaptureReplay, TheReplayedReportIsTheCapturedOneWithItsOwnSection) {
    fake::FakeMachine original;
    Build(original, kMachines[2]);
    original.fakeUi.unanswered = 1;  // IDOK, as fndreport answers the component's boxes
    sim::Recorder recorder(original);
    fndreport::Document captured = Report(recorder.machine());
    captured["notes"] = fndreplay::BoxNotes(original.fakeUi);
    captured["classes"]["cpu"]["benchmarks"]["IntSpeed"]["result"] = {{"type", "float"}, {"status", "ok"}, {"value", 27106.5}};
    fndreport::AddAnalysis(captured);
    Capture c = recorder.Capture({{"made-by", "test"}});
    c.Add("report.json", "report", captured.dump());
    // Without the computer's name: the replay lists it as missing.
    std::vector<capture::Entry> kept;
    for (auto& e : c.entries) {
        if (e.kind != "computer-name") kept.push_back(e);
    }
    c.entries = kept;

    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(c, &error)) << error;
    const fndreport::Document replayed = fndreplay::ReplayReport(replay, c, "pc.fndcap");
    EXPECT_EQ(replayed["classes"]["cpu"]["benchmarks"]["IntSpeed"]["result"]["value"], 27106.5);
    EXPECT_EQ(replayed["component"], "C:\\WINDOWS\\SYSTEM\\Fennodyne.dll");
    EXPECT_EQ(replayed["consent"]["state"], "given in advance");
    const fndreport::Document& section = replayed["replay"];
    EXPECT_EQ(section["capture"], "pc.fndcap");
    EXPECT_EQ(section["index"]["made-by"], "test");
    EXPECT_NE(section["missing"].dump().find("the computer's name"), std::string::npos) << section.dump();
    EXPECT_NE(fndreport::TextReport(replayed).find("the computer's name"), std::string::npos);
    // The one difference is the name the capture did not hold (and what is made from it).
    const fndreplay::CheckResult r = fndreplay::CompareReports(captured, replayed);
    for (const auto& d : r.differences) {
        EXPECT_TRUE(d.path.find("comp_name") != std::string::npos || d.path.find("/summary/machine/") == 0) << d.path;
    }
    EXPECT_FALSE(r.same());
}

}  // namespace
}  // namespace fnd

namespace fnd {
namespace {

// A box the component shows during a replay is answered OK and listed in the report's notes,
// as fndreport lists the boxes it answers.
TEST(CaptureReplay, TheComponentsBoxesAreAnsweredAndNoted) {
    fake::FakeMachine original;
    Build(original, kMachines[2]);
    original.fakeLibraries.RemoveExport("setupapi.dll", "SetupDiEnumDeviceInterfaces");
    sim::Recorder recorder(original);
    Report(recorder.machine());
    ASSERT_FALSE(original.fakeUi.boxes.empty()) << "no box on the original machine";
    const std::string shown = original.fakeUi.boxes.front().text;
    Capture c = recorder.Capture({{"made-by", "test"}});
    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(c, &error)) << error;
    const fndreport::Document replayed = fndreplay::ReplayReport(replay, c, "pc.fndcap");
    EXPECT_NE(replayed["notes"].dump().find(shown), std::string::npos) << replayed["notes"].dump();
}

}  // namespace
}  // namespace fnd

namespace fnd {
namespace {

// The time-stamp counter's reads in the index: a list of decimal numbers, answered in order
// and then as the last one; anything else refuses the capture, naming the key.
TEST(CaptureReplay, TimeStampCounterReadsAreNumbersAnsweredInOrder) {
    const struct {
        const char* name;
        const char* reads;
        bool loads;
    } kCases[] = {
        {"TwoReads", "100,250", true},
        {"OneRead", "18446744073709551615", true},
        {"NotANumber", "100,x", false},
        {"EmptyRead", "100,,250", false},
        {"Negative", "-1", false},
        {"TooLong", "123456789012345678901", false},
        {"TrailingComma", "100,", false},
    };
    for (const auto& c : kCases) {
        Capture capture = Sample();
        capture.info.emplace_back("time-stamp-counter", c.reads);
        sim::Replay replay;
        std::string error;
        EXPECT_EQ(replay.Load(capture, &error), c.loads) << c.name << ": " << error;
        if (!c.loads) {
            EXPECT_NE(error.find("time-stamp-counter"), std::string::npos) << c.name << ": " << error;
        }
    }
    std::string many;
    for (int i = 0; i < 65; ++i) many += (i ? "," : "") + std::to_string(i);
    Capture capture = Sample();
    capture.info.emplace_back("time-stamp-counter", many);
    sim::Replay tooMany;
    std::string error;
    EXPECT_FALSE(tooMany.Load(capture, &error)) << "65 reads";

    capture = Sample();
    capture.info.emplace_back("time-stamp-counter", "100,250");
    sim::Replay replay;
    ASSERT_TRUE(replay.Load(capture, &error)) << error;
    platform::Processor& p = *replay.machine().processor;
    EXPECT_EQ(p.ReadTimeStampCounter(), 100u);
    EXPECT_EQ(p.ReadTimeStampCounter(), 250u);
    EXPECT_TRUE(replay.missing().empty());
    p.ReadTimeStampCounter();  // one read more than the capture holds
    ASSERT_EQ(replay.missing().size(), 1u);
    EXPECT_EQ(replay.missing().front(), "a read of the time-stamp counter");
}

}  // namespace
}  // namespace fnd
