#include "replay_report.h"

#include <algorithm>

#include "fndreport/analysis.h"
#include "native_backend.h"
#include "sim/fake_ui.h"

namespace fndreplay {

using fndreport::Document;

namespace {

constexpr int kIdOk = 1;

void Quiet(const std::string&) {}

fndreport::Run Gathered(fnd::platform::Machine& machine, const fndreport::Options& options, const std::string& module,
                        fndreport::Consent consent, const std::function<void(const std::string&)>& progress) {
    fndreport::Run run;
    run.options = options;
    run.consent = consent;
    NativeBackend backend(machine);
    const std::function<void(const std::string&)> say = progress ? progress : Quiet;
    fndreport::StartDocument(run, backend, kProgram, module);
    fndreport::Gather(run, backend, module, say);
    return run;
}

void Finish(fndreport::Run& run) {
    fndreport::FinishDocument(run);
    fndreport::AddAnalysis(run.doc);
}

// The captured run's options, as report.json holds them.
fndreport::Options OptionsOf(const Document& captured) {
    fndreport::Options o;
    const Document* options = fndreport::Find(&captured, "options");
    if (!options || !options->is_object()) return o;
    o.yes = options->value("yes", false);
    o.quick = options->value("quick", false);
    o.upload = options->value("upload", false);
    o.drive = options->value("drive", std::string());
    o.ping = options->value("ping", std::string());
    o.baseline = options->value("baseline", std::string());
    if (const Document* only = fndreport::Find(options, "only")) {
        if (only->is_array()) {
            for (const Document& c : *only) {
                if (c.is_string()) o.only.push_back(c.get<std::string>());
            }
        }
    }
    return o;
}

}  // namespace

std::vector<std::string> BoxNotes(const fnd::fake::FakeUi& ui) {
    std::vector<std::string> notes;
    for (const fnd::fake::FakeUi::Box& box : ui.boxes) {
        const std::string note = "The component showed the message \"" + box.text + "\" (caption \"" + box.caption +
                                 "\"); the report answered it with OK.";
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    }
    return notes;
}

Document GatherReport(fnd::platform::Machine& machine, const fndreport::Options& options, const std::string& module,
                      fndreport::Consent consent, const std::function<void(const std::string&)>& progress) {
    fndreport::Run run = Gathered(machine, options, module, consent, progress);
    Finish(run);
    return run.doc;
}

bool CapturedReport(const fnd::capture::Capture& capture, Document* out, std::string* error) {
    const fnd::capture::Entry* entry = capture.Find("report");
    if (!entry) {
        if (error) *error = "the capture holds no report";
        return false;
    }
    Document doc = Document::parse(entry->data, nullptr, false);
    std::string why;
    if (doc.is_discarded() || !fndreport::IsReport(doc, &why)) {
        if (error) *error = "the capture's " + entry->name + " is " + (doc.is_discarded() ? "not JSON" : why);
        return false;
    }
    *out = std::move(doc);
    return true;
}

Document ReplayReport(fnd::sim::Replay& replay, const fnd::capture::Capture& capture, const std::string& file,
                      const std::function<void(const std::string&)>& progress) {
    Document captured;
    const bool hasReport = CapturedReport(capture, &captured, nullptr);
    const fndreport::Options options = hasReport ? OptionsOf(captured) : fndreport::Options();
    // Consent as the person gave it then: in advance (--yes), or at the prompt.
    const fndreport::Consent consent = options.yes ? fndreport::Consent::InAdvance : fndreport::Consent::NotAsked;
    const std::string module = hasReport ? fndreport::Field(&captured, "component") : std::string();
    // The capture holds no screen: every box the component shows is answered OK, as fndreport
    // answers the component's information boxes.
    fnd::fake::FakeUi& ui = replay.simulated().fakeUi;
    ui.boxes.clear();
    ui.unanswered = kIdOk;
    fndreport::Run run = Gathered(replay.machine(), options, module, consent, progress);
    run.notes = BoxNotes(ui);
    if (hasReport) {
        if (const Document* b = fndreport::Find(&captured, "baseline")) run.doc["baseline"] = *b;
    }

    // The benchmarks as they were measured.
    Document& classes = run.doc["classes"];
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        const Document* then = hasReport ? fndreport::Find(fndreport::Find(fndreport::Find(&captured, "classes"), it.key()), "benchmarks")
                                         : nullptr;
        if (then && then->is_object()) it.value()["benchmarks"] = *then;
    }
    Finish(run);

    Document section = {{"capture", file}};
    for (const auto& kv : capture.info) section["index"][kv.first] = kv.second;
    section["benchmarks"] = hasReport ? "as the captured report holds them, measured when the capture was made"
                                      : "not run: the capture holds no report with their results";
    section["missing"] = replay.missing();
    section["not_captured"] = replay.notCaptured();
    run.doc["replay"] = section;
    return run.doc;
}

}  // namespace fndreplay
