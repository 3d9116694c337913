/*
 * Supplies the parts of a replayed report that do not come from gathering. OpenReplay checks the
 * capture and fills the ReplaySource, which ReplayBenchmarks and AddReplaySection then read.
 * ParseReplayList turns the component's list into the ReplayList that AddReplaySection writes out.
 * ReplayBenchmarks changes benchmarks already in the document and adds none, so it has to follow
 * the gathering.
 */
#include "replay.h"

#include "capture/archive.h"
#include "sim/replay.h"

namespace fndreport {

bool OpenReplay(const std::string& file, ReplaySource* out, std::string* error) {
    fnd::capture::Capture capture;
    std::string why;
    if (!fnd::capture::ReadCaptureFile(file, &capture, &why)) {
        *error = why;
        return false;
    }
    // Built just to learn whether the capture loads, and dropped on return. Since `out` is filled
    // after this point, a failure leaves it as it was.
    fnd::sim::Replay replay;
    if (!replay.Load(capture, &why)) {
        *error = file + ": " + why;
        return false;
    }
    out->file = file;
    out->info = capture.info;
    out->report = Document();
    if (const fnd::capture::Entry* e = capture.Find("report")) {
        // Parsing runs with exceptions off, so a damaged report comes back as discarded and
        // `out->report` stays null; OpenReplay still succeeds without it.
        Document doc = Document::parse(e->data, nullptr, false);
        if (!doc.is_discarded() && doc.is_object()) out->report = std::move(doc);
    }
    return true;
}

// The first line has to be the exact header, so an empty text fails. After it, the text up to the
// first space is the key and the rest the value, spaces included: "missing a b" adds "a b" to
// `missing`. Unknown keys are passed over.
bool ParseReplayList(const std::string& text, ReplayList* out) {
    *out = ReplayList();
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            if (line != "fennodyne-replay 1") return false;
            first = false;
            continue;
        }
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "error") out->error = value;
        else if (key == "missing") out->missing.push_back(value);
        else if (key == "not-captured") out->notCaptured.push_back(value);
        else if (key == "this-pc") out->thisPc.push_back(value);
    }
    return !first;
}

void ReplayBenchmarks(Document& doc, const ReplaySource& source, bool quick) {
    if (quick) return;
    const Reader captured(source.report);
    Document* classes = doc.contains("classes") ? &doc["classes"] : nullptr;
    if (!classes || !classes->is_object()) return;
    for (auto& c : classes->items()) {
        Document& cls = c.value();
        if (!cls.is_object() || !cls.contains("benchmarks") || !cls["benchmarks"].is_object()) continue;
        const Document* thenBenchmarks = Find(captured.Class(c.key()), "benchmarks");
        for (auto& b : cls["benchmarks"].items()) {
            Document& bench = b.value();
            const Document* was = Find(thenBenchmarks, b.key());
            const Document* result = Find(was, "result");
            // Taken before the result is overwritten below, because a skipped result still names
            // the type found in this run.
            const std::string type = Field(Find(&bench, "result"), "type");
            // Times of this run must not stand beside a result measured then.
            bench.erase("seconds");
            bench.erase("extra");
            if (result && result->is_object() && Field(result, "status") == "skipped") {
                bench["result"] = {{"type", type},
                                   {"status", "skipped"},
                                   {"reason", "not measured when the capture was made (" + Field(result, "reason") + ")"}};
                bench["from_capture"] = true;
            } else if (result && result->is_object()) {
                bench["result"] = *result;
                if (const Document* s = Find(was, "seconds")) bench["seconds"] = *s;
                if (const Document* e = Find(was, "extra")) bench["extra"] = *e;
                bench["from_capture"] = true;
            } else {
                bench["result"] = {{"type", type},
                                   {"status", "skipped"},
                                   {"reason", source.report.is_object()
                                                  ? "benchmarks are not replayed; the capture's report has no result of it"
                                                  : "benchmarks are not replayed; the capture holds no report"}};
            }
        }
    }
}

void AddReplaySection(Document& doc, const ReplaySource& source, bool quick, const ReplayList* list,
                      const std::string& listError) {
    Document r = Document::object();
    r["capture"] = source.file;
    for (const auto& kv : source.info) r["index"][kv.first] = kv.second;
    r["benchmarks"] = quick                      ? "none (--quick)"
                      : source.report.is_object() ? "the results of the report made with the capture, as measured then"
                                                  : "not replayed, and the capture holds no report";
    // These three are written even without a list, as empty arrays; `list_error` is what tells a
    // list that was not there from one with nothing to report.
    r["missing"] = list ? list->missing : std::vector<std::string>();
    r["not_captured"] = list ? list->notCaptured : std::vector<std::string>();
    r["this_pc"] = list ? list->thisPc : std::vector<std::string>();
    if (list && !list->error.empty()) r["error"] = list->error;
    if (!list) r["list_error"] = listError;
    doc["replay"] = r;
}

}  // namespace fndreport
