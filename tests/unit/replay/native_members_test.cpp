// The component's classes as native objects: every member the type library declares is there,
// called the way it is declared and answering with its declared type; a machine captured
// through the recorder and replayed answers every member the same through them; and the
// conversions at the automation boundary (ANSI text, null strings, dates, failures) come out
// as an automation client sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture/archive.h"
#include "fndreport/plan.h"
#include "native_members.h"
#include "native_members_common.h"
#include "sim/fake_machine.h"
#include "sim/recorder.h"
#include "sim/replay.h"
#include "unit/capture/capture_machines.h"

namespace fndreplay {
namespace {

using fndreport::Answer;
using fndreport::Arg;
using fndreport::Kind;
using fndreport::Status;
using detail::kDispBadParamCount;
using detail::kDispMemberNotFound;
using detail::kDispOverflow;
using detail::kDispTypeMismatch;
using detail::kDispUnknownName;
using detail::kEFail;

const char* const kClasses[] = {"cpu", "memory", "disk", "CDDrive", "video", "sound", "sys", "email"};

// --- The type library's declaration ---------------------------------------------------------

struct Declared {
    std::string cls;
    std::string name;
    Invocation how = Invocation::Get;
    std::vector<std::string> ins;  // IDL types of the [in] parameters
    std::string out = "void";      // the [out, retval] type
};

std::string Describe(const Declared& d) {
    return d.cls + "." + d.name + (d.how == Invocation::Get ? " (get)" : d.how == Invocation::Put ? " (put)" : " (call)");
}

// The members of the eight interfaces (Icpu ... Iemail) of src/resources/Fennodyne.idl.
const std::vector<Declared>& Idl() {
    static const std::vector<Declared> members = [] {
        std::ifstream in(FND_IDL_FILE);
        std::stringstream text;
        text << in.rdbuf();
        const std::string idl = text.str();
        std::vector<Declared> out;
        const std::regex interfaceBlock(R"(interface\s+I(\w+)\s*:\s*IDispatch\s*\{([^}]*)\})");
        const std::regex method(R"(\[([^\]]*)\]\s*HRESULT\s+(\w+)\s*\(([^)]*)\))");
        const std::regex parameter(R"(\[([^\]]*)\]\s*(\w+)\s*\*?\s*\w+)");
        for (std::sregex_iterator i(idl.begin(), idl.end(), interfaceBlock), end; i != end; ++i) {
            const std::string body = (*i)[2];
            for (std::sregex_iterator m(body.begin(), body.end(), method); m != end; ++m) {
                Declared d;
                d.cls = (*i)[1];
                d.name = (*m)[2];
                const std::string attributes = (*m)[1];
                d.how = attributes.find("propget") != std::string::npos   ? Invocation::Get
                        : attributes.find("propput") != std::string::npos ? Invocation::Put
                                                                          : Invocation::Call;
                const std::string params = (*m)[3];
                for (std::sregex_iterator p(params.begin(), params.end(), parameter); p != end; ++p) {
                    if (std::string((*p)[1]).find("retval") != std::string::npos) {
                        d.out = (*p)[2];
                    } else {
                        d.ins.push_back((*p)[2]);
                    }
                }
                out.push_back(d);
            }
        }
        return out;
    }();
    return members;
}

std::vector<Declared> IdlOf(const std::string& cls) {
    std::vector<Declared> out;
    for (const Declared& d : Idl())
        if (d.cls == cls) out.push_back(d);
    return out;
}

// A harmless argument of an IDL type.
Arg SomeArg(const std::string& type) {
    if (type == "BSTR") return Arg::Text("");
    if (type == "int" || type == "long") return Arg::Int(0);
    return Arg::Short(0);
}

// The call a declaration describes, with harmless arguments; a put's new value is its last.
Answer CallAsDeclared(NativeObject& object, const Declared& d) {
    std::vector<Arg> args;
    for (const std::string& type : d.ins) args.push_back(SomeArg(type));
    if (d.how != Invocation::Put) return object.Invoke(d.name, d.how, args, nullptr);
    const Arg value = args.back();
    args.pop_back();
    return object.Invoke(d.name, d.how, args, &value);
}

TEST(NativeMembers, TheDeclarationIsRead) {
    std::map<std::string, int> count;
    for (const Declared& d : Idl()) ++count[d.cls];
    EXPECT_EQ(count.size(), 8u);
    EXPECT_EQ(count["cpu"], 13);
    EXPECT_EQ(count["sys"], 76);  // 73 members, three of them with a setter too
    EXPECT_EQ(count["email"], 11);
}

// Every declared member is known to its class's object, called as declared, and answers with
// the declared type; nothing the class does not declare is known.
TEST(NativeMembers, EveryDeclaredMemberIsThereWithItsType) {
    fnd::fake::FakeMachine machine;
    // No internet: the upload test ends at once (with a server that takes every write on a
    // clock that stands still, it would write on for ever).
    machine.fakeNetwork.openFails = true;
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        const std::unique_ptr<NativeObject> object = CreateNativeObject(cls, machine);
        ASSERT_NE(object, nullptr);
        const std::vector<Declared> declared = IdlOf(cls);
        ASSERT_FALSE(declared.empty());
        for (const Declared& d : declared) {
            const Answer a = CallAsDeclared(*object, d);
            EXPECT_NE(a.hr, kDispUnknownName) << Describe(d);
            EXPECT_NE(a.hr, kDispMemberNotFound) << Describe(d);
            EXPECT_NE(a.hr, kDispBadParamCount) << Describe(d);
            EXPECT_NE(a.hr, kDispTypeMismatch) << Describe(d);
            EXPECT_EQ(a.type, d.how == Invocation::Put ? "void" : d.out) << Describe(d);
        }
        // And the object declares nothing more.
        const auto* table = dynamic_cast<const detail::ClassObject*>(object.get());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->members().size(), declared.size());
        for (const detail::Member& m : table->members()) {
            bool found = false;
            for (const Declared& d : declared) found = found || (d.name == m.name && d.how == m.how && d.ins.size() == m.ins.size());
            EXPECT_TRUE(found) << cls << "." << m.name;
        }
        EXPECT_EQ(object->Invoke("NoSuchMember", Invocation::Get, {}, nullptr).hr, kDispUnknownName);
        EXPECT_EQ(object->Invoke("", Invocation::Call, {}, nullptr).hr, kDispUnknownName);
    }
    EXPECT_EQ(CreateNativeObject("printer", machine), nullptr);
    EXPECT_EQ(CreateNativeObject("CPU", machine), nullptr);  // a class is named as the component names it
}

// What IDispatch answers for a call it cannot make: a member of another class, the wrong kind of
// call, too many or too few arguments, an argument that does not change to the declared type.
TEST(NativeMembers, TheDispatchRefusesWhatItCannotCall) {
    fnd::fake::FakeMachine machine;
    const auto cpu = CreateNativeObject("cpu", machine);
    const auto memory = CreateNativeObject("memory", machine);
    const auto sys = CreateNativeObject("sys", machine);
    const auto disk = CreateNativeObject("disk", machine);
    const Arg text = Arg::Text("C:\\");
    struct Case {
        const char* what;
        Answer answer;
        fndreport::Hresult hr;
    };
    const Case cases[] = {
        {"another class's member", memory->Invoke("CPUDesc", Invocation::Get, {}, nullptr), kDispUnknownName},
        {"a property called as a method", cpu->Invoke("CPUDesc", Invocation::Call, {}, nullptr), kDispMemberNotFound},
        {"a method read as a property", cpu->Invoke("CpuInfo", Invocation::Get, {Arg::Text("FullName")}, nullptr),
         kDispMemberNotFound},
        {"a put of a read-only property", cpu->Invoke("CPUDesc", Invocation::Put, {}, &text), kDispMemberNotFound},
        {"a getter of a write-only name", sys->Invoke("RunningAppsOnly", Invocation::Call, {}, nullptr), kDispMemberNotFound},
        {"too many arguments", cpu->Invoke("CPUDesc", Invocation::Get, {Arg::Short(1)}, nullptr), kDispBadParamCount},
        {"too few arguments", sys->Invoke("SMBIOSstring", Invocation::Get, {Arg::Text("BIOS"), Arg::Short(0)}, nullptr),
         kDispBadParamCount},
        {"a put without its index", sys->Invoke("FilePath", Invocation::Put, {}, &text), kDispBadParamCount},
        {"a text that is no number", disk->Invoke("DiskInfo", Invocation::Get, {Arg::Text("first")}, nullptr),
         kDispTypeMismatch},
        {"a number too large for a short", disk->Invoke("DiskInfo", Invocation::Get, {Arg::Int(70000)}, nullptr),
         kDispOverflow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.hr, c.hr) << c.what << ": " << fndreport::Hex(c.answer.hr);
        EXPECT_EQ(c.answer.status, Status::Failed) << c.what;
    }
    // Names in any letter case, as GetIDsOfNames takes them; numbers as text and text as numbers.
    EXPECT_TRUE(cpu->Invoke("cpudesc", Invocation::Get, {}, nullptr).ok());
    EXPECT_TRUE(disk->Invoke("DiskInfo", Invocation::Get, {Arg::Text(" 0 ")}, nullptr).ok());
    EXPECT_TRUE(sys->Invoke("DeviceInfo", Invocation::Call, {Arg::Short(0)}, nullptr).ok());
    const Arg number = Arg::Short(7);
    ASSERT_TRUE(sys->Invoke("FileName", Invocation::Put, {}, &number).ok());
    EXPECT_EQ(sys->Invoke("FileName", Invocation::Get, {}, nullptr).text, "7");
}

// --- A machine captured and replayed --------------------------------------------------------

// Members whose answers move with the moment, called but not compared: the benchmarks (each
// run measures afresh on the machine's clock), the clock measured against the time-stamp
// counter, and the processor's load.
const std::set<std::string> kMoment = {
    "cpu.ClockFrequency",     // measured against the time-stamp counter
    "cpu.IntSpeed",           // benchmark
    "cpu.BadTsc",             // set by the clock measurement
    "cpu.CpuLoad",            // load
    "cpu.TestClockFrequency", // benchmark
    "cpu.TestTime",           // benchmark's time
    "memory.MemSpeed",        // benchmark
    "disk.CachedSpeed",       // benchmark
    "disk.UncachedSpeed",     // benchmark
    "video.VidSpeed",         // benchmark
    "sys.UpBandwidth",        // benchmark (upload)
    "sys.Ping",               // round-trip time
};

std::string Show(const Answer& a) {
    std::string s = a.type + " ";
    if (!a.ok()) return s + "failed " + fndreport::Hex(a.hr);
    char number[64];
    switch (a.kind) {
        case Kind::Text: return s + (a.null ? "null" : "\"" + a.text + "\"");
        case Kind::Integer: return s + std::to_string(a.integer);
        case Kind::Real:
            std::snprintf(number, sizeof number, "%.9g", a.real);
            return s + number;
        case Kind::Date:
            std::snprintf(number, sizeof number, "%.9f", a.real);
            return s + number + " " + a.text;
        case Kind::Empty: return s + "empty";
        default: return s + "?";
    }
}

// Every member of every class, as the report walks them: the plain properties, the items and
// selections with the members they select for, the puts and what they change, the methods.
class Walk {
public:
    explicit Walk(fnd::platform::Machine& machine) : machine_(machine) {}

    std::map<std::string, std::string> Run() {
        Cpu();
        Memory();
        Disk();
        CDDrive();
        Video();
        Sound();
        Sys();
        Email();
        return answers_;
    }

    // The members each class answered (a test checks none was left out).
    const std::set<std::string>& asked() const { return asked_; }

private:
    Answer Ask(const std::string& member, Invocation how, const std::vector<Arg>& args = {}, const Arg* value = nullptr) {
        const Answer a = object_->Invoke(member, how, args, value);
        const std::string name = cls_ + "." + member;
        asked_.insert(name + (how == Invocation::Put ? " (put)" : ""));
        std::string key = name;
        if (!args.empty()) {
            key += "(";
            for (std::size_t i = 0; i < args.size(); ++i)
                key += (i ? "," : "") + (args[i].type == fndreport::ArgType::Text ? "\"" + args[i].text + "\"" : std::to_string(args[i].number));
            key += ")";
        }
        if (value) key += " = " + value->text;
        key += " #" + std::to_string(++calls_);
        answers_[key] = kMoment.count(name) ? "(moment)" : Show(a);
        return a;
    }
    Answer Get(const std::string& member, const std::vector<Arg>& args = {}) { return Ask(member, Invocation::Get, args); }
    Answer Call(const std::string& member, const std::vector<Arg>& args = {}) { return Ask(member, Invocation::Call, args); }
    Answer Put(const std::string& member, const std::vector<Arg>& args, const Arg& value) {
        return Ask(member, Invocation::Put, args, &value);
    }

    void Begin(const char* cls) {
        cls_ = cls;
        object_ = CreateNativeObject(cls, machine_);
    }
    // The class's properties without arguments, in the order of the declaration.
    void Plain() {
        for (const Declared& d : IdlOf(cls_))
            if (d.how == Invocation::Get && d.ins.empty() && cls_ + "." + d.name != "sys.UpBandwidth") Get(d.name);
    }
    void Items(const char* member, bool call) {
        for (const fndreport::ItemPlan& plan : fndreport::ItemPlans()) {
            if (cls_ != plan.cls || std::string(member) != plan.member) continue;
            for (const char* item : plan.items) {
                const Arg arg = std::string(member) == "FreeSystemResources" ? Arg::Short(std::atoi(item)) : Arg::Text(item);
                const Answer a = call ? Call(member, {arg}) : Get(member, {arg});
                if (plan.listsMore && std::string(item) == "*" && a.ok()) {
                    std::stringstream list(a.text);
                    for (std::string more; std::getline(list, more, ',');) Call(member, {Arg::Text(more)});
                }
            }
        }
    }

    void Cpu() {
        Begin("cpu");
        Plain();
        Items("CpuInfo", true);
        Call("CpuInfo", {Arg::Text("NoSuchItem")});
    }
    void Memory() {
        Begin("memory");
        Plain();
        Items("MemoryDetail", true);
        Call("MemoryDetail", {Arg::Text("NoSuchDetail")});
    }
    void Disk() {
        Begin("disk");
        Plain();
        // The details of each disk found (of the last one asked when none is).
        for (int i = 0; i < 6; ++i) {
            if (Get("DiskInfo", {Arg::Short(i)}).integer != 1 && i > 0) continue;
            for (int j = 0; j < 24; ++j) {
                Get("DiskDetail", {Arg::Short(j)});
                Get("DiskDetailName");
                Get("DiskDetailValue");
            }
        }
        for (const char* root : {"A:\\", "C:\\", "D:\\", "Z:\\"}) {
            Put("DrivePath", {}, Arg::Text(root));
            Call("CalcFreeSpace");
            Plain();
        }
    }
    void CDDrive() {
        Begin("CDDrive");
        Plain();  // before any drive is selected
        for (int i = 0; i < 4; ++i) {
            Call("enumCD", {Arg::Short(i)});
            Plain();
        }
    }
    void Video() {
        Begin("video");
        Plain();
    }
    void Sound() {
        Begin("sound");
        Plain();
        const Answer count = Get("NMCIDevices");
        for (int i = -1; i <= count.integer + 1; ++i) Get("MCIDevice", {Arg::Short(i)});
        Call("PlaySoundSync", {Arg::Text("C:\\WINDOWS\\MEDIA\\chord.wav")});
        Call("PlaySoundMCI", {Arg::Text("C:\\WINDOWS\\MEDIA\\The Microsoft Sound.wav"), Arg::Short(1)});
    }
    void Sys() {
        Begin("sys");
        Call("Enable");
        Call("Enable2", {Arg::Short(2)});
        Plain();
        Items("WindowsVersion", true);
        Items("FreeSystemResources", false);
        for (const fndreport::SmbiosPlan& plan : fndreport::SmbiosPlans()) {
            for (int i = 0; i < plan.maxInstances; ++i) {
                bool any = false;
                for (const char* field : plan.fields)
                    any = Get("SMBIOSstring", {Arg::Text(plan.structure), Arg::Short(i), Arg::Text(field)}).text != "" || any;
                if (!any) break;
            }
        }
        for (int i = 0; i < 400; ++i) {
            const bool found = Call("DeviceInfo", {Arg::Int(i)}).integer == 1;
            for (const char* m : {"DeviceClass", "DeviceVendor", "DeviceProduct", "DeviceDriverDate", "DeviceCFlags",
                                  "DeviceProblem", "DeviceStatus"})
                Get(m);
            if (!found) break;
        }
        const Answer monitors = Get("NMonitors");
        for (int i = 0; i <= monitors.integer; ++i) {
            for (const char* m : {"Monitor", "MonMaxHRes", "MonMaxVRes", "MonMaxHSize", "MonMaxVSize", "MonitorRanges",
                                  "ManufactureYear", "ManufactureWeek", "MonSerialNr"})
                Get(m, {Arg::Short(i)});
        }
        for (long only : {0, 1}) {
            Put("RunningAppsOnly", {}, Arg::Int(only));
            for (int i = 0; i < 200; ++i) {
                // The details are asked of the first application even when there is none.
                if (Call("enumApps", {Arg::Short(i)}).integer != 1 && i > 0) break;
                for (int j = 0; j < 40; ++j) {
                    if (Call("enumAppDetails", {Arg::Short(j)}).integer != 1) break;
                    Get("AppDetailName");
                    Get("AppDetailValue");
                }
            }
        }
        for (const auto& [flags, folder, file] : {std::tuple{0, "C:\\WINDOWS\\SYSTEM", "KERNEL32.DLL"},
                                                  std::tuple{1, "", "USER.EXE"}, std::tuple{2, "", "REGEDIT.EXE"},
                                                  std::tuple{0, "C:\\NOWHERE", "NOTHING.DLL"}}) {
            Put("FilePath", {Arg::Short(flags)}, Arg::Text(folder));
            Put("FileName", {}, Arg::Text(file));
            Get("FilePath", {Arg::Short(flags)});
            for (const char* m : {"FileName", "FileVersion", "FileTime", "FileSize", "FileProductName", "FileCompanyName",
                                  "FileDescription"})
                Get(m);
        }
        Call("Ping", {Arg::Text("127.0.0.1")});
        Call("Sleep", {Arg::Int(20)});
        // UpBandwidth is not run: it sends traffic (the report runs it only when asked, with
        // --upload) and, a benchmark, it is not compared; against the simulated FTP server,
        // which takes every write on a clock that stands still, it would not end.
    }
    void Email() {
        Begin("email");
        Plain();
        Put("body", {}, Arg::Text("The report of this PC."));
        Put("subject", {}, Arg::Text("Report"));
        for (const char* m : {"AddTo", "AddCC", "AddBCC"}) Call(m, {Arg::Text("support@fennodyne.example")});
        Call("Attach", {Arg::Text("C:\\report.txt")});
        Plain();
        Call("send");
        Call("ClearRecipients");
        Call("ClearAttachments");
        Call("send");
    }

    fnd::platform::Machine& machine_;
    std::string cls_;
    std::unique_ptr<NativeObject> object_;
    std::map<std::string, std::string> answers_;
    std::set<std::string> asked_;
    int calls_ = 0;
};

// What the capture tests' machines lack for the classes beyond identity: drives, folders and
// files, devices through the setup library (NT family), sound devices and a mixer, running
// programs and their windows.
void Furnish(fnd::fake::FakeMachine& m) {
    auto& c = m.fakeStorage.AddVolume('C', 700ull << 20, 4ull << 30, "FAT32");
    c.label = "SYSTEM";
    c.serial = 0x1234ABCD;
    m.fakeStorage.AddVolume('D', 0, 650u << 20, "CDFS").driveType = fnd::platform::kDriveCdrom;
    for (const char* folder : {"C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP", "C:\\Program Files"})
        m.fakeStorage.AddFolder(folder);
    m.fakeStorage.AddFile("C:\\WINDOWS\\SYSTEM\\KERNEL32.DLL", 471040);
    m.fakeStorage.AddFile("C:\\WINDOWS\\TEMP\\~DF1234.TMP", 65536);
    m.fakeStorage.AddFile("C:\\WINDOWS\\REGEDIT.EXE", 120320);
    m.fakeLibraries.AddModule("setupapi.dll", fnd::fake::SetupApiExports());
    m.fakeSetupApi.AddDevice(fnd::platform::kGuidDevclassDisplay)
        .Text(fnd::platform::kSpdrpDeviceDesc, "Standard VGA Adapter")
        .Texts(fnd::platform::kSpdrpHardwareId, {"PCI\\VEN_1234&DEV_1111", "PCI\\VEN_1234"})
        .Number(fnd::platform::kSpdrpConfigFlags, 0);
    m.fakeSetupApi.AddDevice().Text(fnd::platform::kSpdrpDeviceDesc, "System board");
    m.fakeMultimedia.waveOutDevices = 2;
    m.fakeMultimedia.midiOutDevices = 1;
    m.fakeMultimedia.AddMixer({{7, fnd::platform::kMixerControlTypeVolume, 0xC000}, {8, fnd::platform::kMixerControlTypeMute, 1}});
    m.fakeProcessList.processes = {{8, "C:\\WINDOWS\\SYSTEM32\\SMSS.EXE"}, {12, "C:\\WINDOWS\\EXPLORER.EXE"}};
    m.fakeTopWindows.titles = {"Program Manager", "Untitled - Notepad"};
}

class NativeMembersReplay : public ::testing::TestWithParam<fnd::machines::MachineCase> {};

TEST_P(NativeMembersReplay, EveryMemberAnswersTheSame) {
    fnd::fake::FakeMachine original;
    fnd::machines::Build(original, GetParam());
    Furnish(original);
    fnd::sim::Recorder recorder(original);
    Walk live(recorder.machine());
    const std::map<std::string, std::string> asked = live.Run();

    std::string bytes, error;
    ASSERT_TRUE(fnd::capture::Serialize(recorder.Capture({{"made-by", "test"}}), &bytes, &error)) << error;
    fnd::capture::Capture read;
    ASSERT_TRUE(fnd::capture::Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &read, &error))
        << error;
    fnd::sim::Replay replay;
    ASSERT_TRUE(replay.Load(read, &error)) << error;
    Walk again(replay.machine());
    const std::map<std::string, std::string> replayed = again.Run();

    ASSERT_EQ(replayed.size(), asked.size());
    int differences = 0;
    for (const auto& [key, answer] : asked) {
        const auto other = replayed.find(key);
        ASSERT_NE(other, replayed.end()) << key;
        if (other->second != answer && ++differences <= 40)
            ADD_FAILURE() << key << ": " << answer << " on the machine, " << other->second << " on the replay";
    }
    EXPECT_EQ(differences, 0);
    // Every declared member was asked (the walk leaves none out).
    for (const Declared& d : Idl()) {
        const std::string name = d.cls + "." + d.name + (d.how == Invocation::Put ? " (put)" : "");
        if (name == "sys.UpBandwidth") continue;
        EXPECT_TRUE(live.asked().count(name)) << name;
    }
    // The walk saw the machine: its name, its Windows, its processor and firmware.
    auto has = [&](const std::string& prefix, const std::string& part) {
        for (const auto& [key, answer] : asked)
            if (key.rfind(prefix + " #", 0) == 0 && answer.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("sys.comp_name", std::string("PC-") + GetParam().name));
    EXPECT_FALSE(has("sys.OSVersion", "\"\""));
    EXPECT_FALSE(has("cpu.CPUDesc", "\"\""));
    EXPECT_FALSE(has("sys.make", "\"\""));
}

INSTANTIATE_TEST_SUITE_P(Machines, NativeMembersReplay, ::testing::ValuesIn(fnd::machines::kMachines),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The conversions at the automation boundary ---------------------------------------------

TEST(NativeMembersConversion, AnsiTextReachesTheClientInItsCodePage) {
    fnd::fake::FakeMachine machine;
    // Windows-1252: 0x80 is the euro sign, 0xFC u with diaeresis.
    machine.fakeComputerName.name = "PC-\x80-M\xFCller";
    const auto sys = CreateNativeObject("sys", machine);
    const Answer name = sys->Invoke("comp_name", Invocation::Get, {}, nullptr);
    ASSERT_TRUE(name.ok()) << fndreport::Hex(name.hr);
    EXPECT_EQ(name.type, "BSTR");
    EXPECT_EQ(name.text, "PC-\xE2\x82\xAC-M\xC3\xBCller");
    // And back: a script's text in the code page (what it lacks becomes '?'), read out again.
    const Arg file = Arg::Text("B\xC3\xBC" "cher \xD0\x96.txt");
    ASSERT_TRUE(sys->Invoke("FileName", Invocation::Put, {}, &file).ok());
    EXPECT_EQ(sys->Invoke("FileName", Invocation::Get, {}, nullptr).text, "B\xC3\xBC" "cher ?.txt");
    // The email class keeps the script's own characters.
    const auto email = CreateNativeObject("email", machine);
    const Arg body = Arg::Text("Gr\xC3\xBC\xC3\x9F" "e \xD0\x96 \xF0\x9F\x98\x80");
    ASSERT_TRUE(email->Invoke("body", Invocation::Put, {}, &body).ok());
    EXPECT_EQ(email->Invoke("body", Invocation::Get, {}, nullptr).text, body.text);
    // A byte that starts no UTF-8 sequence reaches the member as U+FFFD.
    const Arg broken = Arg::Text("a\xFF" "b");
    ASSERT_TRUE(email->Invoke("subject", Invocation::Put, {}, &broken).ok());
    EXPECT_EQ(email->Invoke("subject", Invocation::Get, {}, nullptr).text, "a\xEF\xBF\xBD" "b");
}

TEST(NativeMembersConversion, NullAndEmptyStringsStayApart) {
    fnd::fake::FakeMachine machine;
    const auto memory = CreateNativeObject("memory", machine);
    const Answer detail = memory->Invoke("MemoryDetail", Invocation::Call, {Arg::Text("NoSuchDetail")}, nullptr);
    ASSERT_TRUE(detail.ok());
    EXPECT_EQ(detail.kind, Kind::Text);
    EXPECT_TRUE(detail.null);
    // A getter of the selected drive with none selected leaves the cleared slot: a null BSTR, 0.
    const auto cd = CreateNativeObject("CDDrive", machine);
    const Answer model = cd->Invoke("CDModel", Invocation::Get, {}, nullptr);
    ASSERT_TRUE(model.ok());
    EXPECT_TRUE(model.null);
    EXPECT_EQ(cd->Invoke("CDType", Invocation::Get, {}, nullptr).integer, 0);
    // An empty text is no null one.
    const auto disk = CreateNativeObject("disk", machine);
    const Answer role = disk->Invoke("TypicalRole", Invocation::Get, {}, nullptr);
    ASSERT_TRUE(role.ok());
    EXPECT_FALSE(role.null);
    EXPECT_EQ(role.text, "");
    const auto email = CreateNativeObject("email", machine);
    EXPECT_FALSE(email->Invoke("body", Invocation::Get, {}, nullptr).null);  // never set: empty
}

TEST(NativeMembersConversion, DatesAreShownAsTheClientSplitsThem) {
    struct Case {
        double date;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {36526.5, "2000-01-01 12:00:00"},
        {-1.25, "1899-12-29 06:00:00"},               // the fraction is the time whatever the sign
        {36526.0 + 59.6 / 86400, "2000-01-01 00:01:00"},  // to the nearest second
        {36526.0 + 86399.6 / 86400, "2000-01-02 00:00:00"},
        {2958465.0, "9999-12-31 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958466.0, ""},  // past the year 9999
        {-657435.0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::DateText(c.date), c.text) << c.date;

    // A member's DATE: the install date of an NT machine (seconds since 1970 in its registry).
    fnd::fake::FakeMachine machine;
    machine.fakeVersion.Use(fnd::fake::OsProfile::Nt4);
    std::string error;
    ASSERT_TRUE(machine.fakeRegistry.Import("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
                                            "\"InstallDate\"=dword:3b9aca00\n",
                                            &error))
        << error;
    const auto sys = CreateNativeObject("sys", machine);
    const Answer date = sys->Invoke("WindowsInstallDate", Invocation::Get, {}, nullptr);
    ASSERT_TRUE(date.ok()) << fndreport::Hex(date.hr);
    EXPECT_EQ(date.type, "DATE");
    EXPECT_EQ(date.kind, Kind::Date);
    EXPECT_GT(date.real, 37000.0);  // 2001
    EXPECT_EQ(date.text, detail::DateText(date.real));
    EXPECT_EQ(date.text.substr(0, 10), "2001-09-09");
}

// A refused gate: the gathering members fail with E_FAIL and their declared type, the ones that
// need no consent still answer, and the prompt is the component's own.
TEST(NativeMembersConversion, AFailingMemberGivesItsHresult) {
    fnd::fake::FakeMachine machine;
    const auto sys = CreateNativeObject("sys", machine);
    machine.ForgetProcessState();  // consent not given after all
    machine.fakeUi.answers = {2};  // IDCANCEL
    const Answer bios = sys->Invoke("BIOS", Invocation::Get, {}, nullptr);
    EXPECT_EQ(bios.status, Status::Failed);
    EXPECT_EQ(bios.hr, kEFail);
    EXPECT_EQ(bios.type, "BSTR");
    EXPECT_EQ(bios.note, "Invoke");
    ASSERT_EQ(machine.fakeUi.boxes.size(), 1u);
    EXPECT_EQ(machine.fakeUi.boxes[0].caption, "Fennodyne Utility");
    const Arg name = Arg::Text("X.DLL");
    EXPECT_EQ(sys->Invoke("FileName", Invocation::Put, {}, &name).hr, kEFail);
    EXPECT_TRUE(sys->Invoke("PSN", Invocation::Get, {}, nullptr).ok());
    EXPECT_EQ(sys->Invoke("ControlBuild", Invocation::Get, {}, nullptr).integer, 121);
    // Enable asks again; refused, it answers 0 (no failure).
    const Answer enable = sys->Invoke("Enable", Invocation::Call, {}, nullptr);
    ASSERT_TRUE(enable.ok());
    EXPECT_EQ(enable.type, "long");
    EXPECT_EQ(enable.integer, 0);
}

}  // namespace
}  // namespace fndreplay
