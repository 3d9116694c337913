// The sys class gathered in pieces, as a concurrent report gathers it (the BIOS id, the device
// walk and the application walk each through a sys object of its own, the rest keeping their
// places), comes out as the class gathered whole: the same members and lists in the same order.
// Over the corpus's captured machines, replayed natively.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/archive.h"
#include "fndreport/backend.h"
#include "fndreport/report.h"
#include "native_backend.h"
#include "sim/replay.h"

namespace fndreplay {
namespace {

using fndreport::Document;
using fndreport::SysPart;

void Quiet(const std::string&) {}

Document SysGathered(fnd::platform::Machine& machine, SysPart part) {
    fndreport::Run run;
    run.options.yes = true;
    run.options.quick = true;
    run.options.only = {"sys"};
    run.consent = fndreport::Consent::InAdvance;
    run.sysPart = part;
    run.doc = {{"classes", Document::object()}};
    NativeBackend backend(machine);
    fndreport::Gather(run, backend, "C:\\WINDOWS\\SYSTEM\\Fennodyne.dll", Quiet);
    return run.doc["classes"]["sys"];
}

const SysPart kPieces[] = {SysPart::BiosIdOnly, SysPart::DevicesOnly, SysPart::ApplicationsOnly};

class SysPieces : public ::testing::TestWithParam<const char*> {};

TEST_P(SysPieces, MergeIntoTheClassGatheredWhole) {
    fnd::capture::Capture capture;
    std::string error;
    ASSERT_TRUE(fnd::capture::ReadCaptureFile(std::string(FND_TESTDATA_DIR) + "/captures/" + GetParam() + ".fndcap",
                                              &capture, &error))
        << error;
    // Each gathering over a machine of its own, as each would find the PC.
    auto gathered = [&](SysPart part) {
        fnd::sim::Replay replay;
        EXPECT_TRUE(replay.Load(capture, &error)) << error;
        return SysGathered(replay.machine(), part);
    };
    const Document whole = gathered(SysPart::All);
    Document rest = gathered(SysPart::Rest);
    for (SysPart piece : kPieces) {
        const Document theirs = gathered(piece);
        fndreport::MergeSysPiece(rest, piece, &theirs);
    }
    ASSERT_FALSE(whole["lists"]["applications"]["rows"].empty());
    ASSERT_TRUE(whole["lists"].contains("devices"));
    ASSERT_TRUE(whole["members"].contains("BIOSID"));
    EXPECT_EQ(rest.dump(1), whole.dump(1));
}

INSTANTIATE_TEST_SUITE_P(Corpus, SysPieces, ::testing::Values("win98", "winxp", "win10"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A piece whose object could not be created, or whose thread never finished: its places go
// (nothing null is left in the document), and a note says what is missing and why.
struct LostCase {
    const char* name;
    SysPart piece;
    bool finished;
    std::vector<const char*> gone;  // "members/BIOSID", "lists/devices", ...
    const char* note;
};
const LostCase kLost[] = {
    {"bios_id_not_created", SysPart::BiosIdOnly, true, {"members/BIOSID"},
     "The BIOS id's own sys object answered nothing (not available (REGDB_E_CLASSNOTREG, 0x80040154)): BIOSID is "
     "missing."},
    {"devices_unfinished", SysPart::DevicesOnly, false, {"members/NMonitors", "lists/devices", "lists/monitors"},
     "The device walk's own sys object answered nothing (its gathering did not finish): NMonitors and the lists "
     "of devices and monitors are missing."},
    {"applications_not_created", SysPart::ApplicationsOnly, true, {"lists/applications"},
     "The application walk's own sys object answered nothing (not available (REGDB_E_CLASSNOTREG, 0x80040154)): "
     "the list of applications is missing."},
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class SysPieceLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(SysPieceLost, LeavesNoPlaceAndSaysWhy) {
    Document rest = {{"created", true},
                     {"members", {{"OSVersion", {{"ok", true}}}, {"BIOSID", nullptr}, {"NMonitors", nullptr}}},
                     {"lists", {{"devices", nullptr}, {"monitors", nullptr}, {"applications", nullptr}}},
                     {"notes", Document::array()}};
    fndreport::Answer notRegistered;
    notRegistered.type = "IDispatch";
    notRegistered.status = fndreport::Status::Failed;
    notRegistered.hr = fndreport::kClassNotRegistered;
    const Document theirs = {{"created", false}, {"create", fndreport::AnswerDocument(notRegistered)}};
    fndreport::MergeSysPiece(rest, GetParam().piece, GetParam().finished ? &theirs : nullptr);
    for (const char* path : GetParam().gone) {
        const std::string p(path);
        const std::string section = p.substr(0, p.find('/')), key = p.substr(p.find('/') + 1);
        EXPECT_FALSE(rest[section].contains(key)) << path;
    }
    EXPECT_TRUE(rest["members"].contains("OSVersion"));
    ASSERT_EQ(rest["notes"].size(), 1u);
    EXPECT_EQ(rest["notes"][0], GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(Pieces, SysPieceLost, ::testing::ValuesIn(kLost),
                         [](const ::testing::TestParamInfo<LostCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fndreplay
