// The report's gathering over a backend of its own: what it asks for, in which order, and how
// it treats a refusal, a walk that never ends, a class that cannot be created and declarations
// that cannot be read. The same gathering runs in fndreport.exe (IDispatch) and in fndreplay.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fndreport/backend.h"
#include "fndreport/report.h"

namespace fndreport {
namespace {

// Answers by member name: "disk.DiskInfo" -> what it answers (for any arguments).
using Script = std::map<std::string, std::function<Answer(const std::vector<Arg>&)>>;

Answer Number(const char* type, long long n) {
    Answer a;
    a.type = type;
    a.status = Status::Ok;
    a.kind = Kind::Integer;
    a.integer = n;
    return a;
}
Answer Text(const std::string& s) {
    Answer a;
    a.type = "BSTR";
    a.status = Status::Ok;
    a.kind = Kind::Text;
    a.text = s;
    return a;
}
Answer Fails(Hresult hr) {
    Answer a;
    a.status = Status::Failed;
    a.hr = hr;
    return a;
}

class FakeObject : public AutomationObject {
public:
    FakeObject(std::string cls, const Script& script, std::vector<std::string>& calls)
        : cls_(std::move(cls)), script_(script), calls_(calls) {}
    Answer Get(const std::string& name, const std::string& type, const std::vector<Arg>& args) override {
        return Answered(name, type, args);
    }
    Answer Call(const std::string& name, const std::string& type, const std::vector<Arg>& args) override {
        return Answered(name, type, args);
    }
    Answer Put(const std::string& name, const std::vector<Arg>& args, const Arg&) override {
        Answer a = Answered(name, "void", args);
        if (a.ok()) a.kind = Kind::Empty;
        return a;
    }

private:
    Answer Answered(const std::string& name, const std::string& type, const std::vector<Arg>& args) {
        calls_.push_back(cls_ + "." + name);
        auto it = script_.find(cls_ + "." + name);
        Answer a = it == script_.end() ? Number(type.c_str(), 0) : it->second(args);
        if (a.type.empty()) a.type = type;
        return a;
    }
    std::string cls_;
    const Script& script_;
    std::vector<std::string>& calls_;
};

class FakeBackend : public Backend {
public:
    Script script;
    std::map<std::string, std::vector<MemberInfo>> declared;
    std::map<std::string, Hresult> createFails;
    std::vector<std::string> calls;

    Hresult Create(const std::string& progid, std::unique_ptr<AutomationObject>* object) override {
        const std::string cls = progid.substr(progid.find('.') + 1);
        auto f = createFails.find(cls);
        if (f != createFails.end()) return f->second;
        object->reset(new FakeObject(cls, script, calls));
        return 0;
    }
    Hresult ClassMembers(const std::string& cls, std::vector<MemberInfo>* out) override {
        auto it = declared.find(cls);
        if (it == declared.end()) return kElementNotFound;
        *out = it->second;
        return 0;
    }
    std::string Now() override { return "2027-01-02 12:00:00"; }
    double Seconds() override { return seconds += 0.5; }
    std::string NoBenchmarks() override { return noBenchmarks; }

    double seconds = 0;
    std::string noBenchmarks;
};

MemberInfo Getter(const char* name, ParamType out, std::vector<ParamType> ins = {}) {
    MemberInfo m;
    m.name = name;
    m.kind = MemberKind::Get;
    m.ins = std::move(ins);
    m.out = out;
    return m;
}

class Gathering : public ::testing::Test {
protected:
    Gathering() {
        run.options.yes = true;
        run.options.quick = true;
        run.consent = Consent::InAdvance;
    }
    void Only(std::vector<std::string> classes) { run.options.only = std::move(classes); }
    void Go() {
        StartDocument(run, backend, "test", "C:\\Fennodyne.dll");
        Gather(run, backend, "C:\\Fennodyne.dll", [](const std::string&) {});
        FinishDocument(run);
    }
    const Document& Cls(const char* c) { return run.doc["classes"][c]; }

    fndreport::Run run;
    FakeBackend backend;
};

// Plain members are asked in the order of their declaration, each typed as declared; the
// document's head takes the backend's time.
TEST_F(Gathering, AsksThePlainMembersInTheirDeclaredOrder) {
    Only({"video"});
    backend.declared["video"] = {Getter("VideoDesc", ParamType::Text), Getter("VidHoriz", ParamType::Short),
                                 Getter("VidSpeed", ParamType::Float)};
    backend.script["video.VideoDesc"] = [](const std::vector<Arg>&) { return Text("Adapter"); };
    Go();
    EXPECT_EQ(run.doc["generated"], "2027-01-02 12:00:00");
    const Document& members = Cls("video")["members"];
    ASSERT_EQ(members.size(), 2u) << members.dump();  // VidSpeed is a benchmark
    EXPECT_EQ(members.begin().key(), "VideoDesc");
    EXPECT_EQ(members["VideoDesc"]["value"], "Adapter");
    EXPECT_EQ(members["VidHoriz"]["type"], "short");
    EXPECT_EQ(Cls("video")["benchmarks"]["VidSpeed"]["result"]["reason"], "--quick");
}

// A refusal at the gate ends the report: nothing read before it stays (the ungated members
// answer before the prompt).
TEST_F(Gathering, ARefusalKeepsNothing) {
    run.consent = Consent::NotAsked;
    Only({"disk"});
    backend.declared["disk"] = {Getter("TypicalRole", ParamType::Text), Getter("Used", ParamType::Long)};
    backend.script["disk.TypicalRole"] = [](const std::vector<Arg>&) { return Text("read before"); };
    backend.script["disk.Used"] = [](const std::vector<Arg>&) { return Fails(kEFail); };
    Go();
    EXPECT_STREQ(ConsentName(run.consent), ConsentName(Consent::Refused));
    EXPECT_TRUE(run.doc["classes"].empty()) << run.doc["classes"].dump();
    EXPECT_EQ(run.doc["gathered"], false);
}

// Without consent in advance, the first answer of a gated member is the prompt's yes.
TEST_F(Gathering, TheFirstAnswerIsConsentAtThePrompt) {
    run.consent = Consent::NotAsked;
    Only({"cpu"});
    backend.declared["cpu"] = {Getter("CPUDesc", ParamType::Text)};
    Go();
    EXPECT_STREQ(ConsentName(run.consent), ConsentName(Consent::Agreed));
}

// A selector that answers 1 for ever ends at the walk's bound.
TEST_F(Gathering, AWalkThatNeverEndsStopsAtItsBound) {
    Only({"disk"});
    backend.declared["disk"] = {Getter("DiskInfo", ParamType::Short, {ParamType::Short})};
    backend.script["disk.DiskInfo"] = [](const std::vector<Arg>&) { return Number("short", 1); };
    backend.script["disk.DriveType"] = [](const std::vector<Arg>&) { return Text("No root directory"); };
    Go();
    EXPECT_EQ(Cls("disk")["lists"]["disks"]["rows"].size(), 32u);
}

// A class that cannot be created says why; the declarations that cannot be read give a note
// and the report asks the members of its own table.
TEST_F(Gathering, ACreationFailureAndUnreadableDeclarationsAreSaid) {
    Only({"sound", "email"});
    backend.createFails["sound"] = kClassNotRegistered;
    Go();
    EXPECT_EQ(Cls("sound")["created"], false);
    EXPECT_EQ(Cls("sound")["create"]["error"], "REGDB_E_CLASSNOTREG");
    const std::string notes = Cls("email")["notes"].dump();
    EXPECT_NE(notes.find("could not be read (0x8002802B)"), std::string::npos) << notes;
}

// A backend that measures nothing (a replay) skips every benchmark, saying why.
TEST_F(Gathering, ABackendWithoutBenchmarksSaysWhy) {
    run.options.quick = false;
    backend.noBenchmarks = "not replayed";
    Only({"cpu"});
    backend.declared["cpu"] = {Getter("IntSpeed", ParamType::Float), Getter("TestTime", ParamType::Double)};
    Go();
    const Document& b = Cls("cpu")["benchmarks"]["IntSpeed"];
    EXPECT_EQ(b["result"]["reason"], "not replayed");
    EXPECT_EQ(b["extra"]["TestTime"]["reason"], "not replayed");
    EXPECT_FALSE(b.contains("seconds"));
    for (const std::string& c : backend.calls) EXPECT_NE(c, "cpu.IntSpeed");
}

}  // namespace
}  // namespace fndreport
