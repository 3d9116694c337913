// fndreplay: replays a capture made by `fndreport --capture FILE` on any machine, natively,
// and writes the report of the captured machine: the report fndreport writes, made by the same
// gathering (over the component's classes as native objects) and the same writers.
//
//   fndreplay FILE --out DIR [--check]
//   fndreplay --compare FIRST.json SECOND.json
//
// Writes DIR/report.txt, report.json and report.html; report.json's "replay" section (and the
// end of report.txt) lists what the gathering asked for that the capture does not hold. With
// --check, the replayed report.json is compared field by field with the report made when the
// capture was (the capture's report.json), except the fields that depend on the moment
// (report_check.h), and each difference is named: its path, the captured and the replayed value.
// Exit 0 when the report is written (and, with --check, agrees), 1 when it could not be or
// disagrees, 2 when the capture is not one this program can read (the message says why).
// --compare compares two report.json files in the same way: exit 0 the same, 1 different, 2 a
// file that cannot be read or is no report.
#include <cstdio>
#include <cstring>
#include <string>

#include "capture/archive.h"
#include "fndreport/document.h"
#include "fndreport/files.h"
#include "fndreport/writers.h"
#include "replay_report.h"
#include "report_check.h"
#include "sim/replay.h"

namespace {

constexpr const char kUsage[] =
    "usage: fndreplay FILE --out DIR [--check]\n"
    "       fndreplay --compare FIRST.json SECOND.json\n";

// Prints the differences of two reports; the exit code of --compare.
int PrintComparison(const fndreplay::Json& first, const fndreplay::Json& second, const std::string& firstLabel,
                    const std::string& secondLabel) {
    const fndreplay::CheckResult r = fndreplay::CompareReports(first, second);
    for (const auto& d : r.differences) std::printf("%s\n", fndreplay::DifferenceText(d, firstLabel, secondLabel).c_str());
    std::printf("fndreplay: %d fields compared, %zu differ; %zu not compared as they depend on the moment\n", r.compared,
                r.differences.size(), r.notCompared.size());
    return r.same() ? 0 : 1;
}

int CompareFiles(const std::string& a, const std::string& b) {
    fndreport::Document docs[2];
    const std::string names[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!fndreport::LoadReport(names[k], docs[k], &error)) {
            std::fprintf(stderr, "fndreplay: %s\n", error.c_str());
            return 2;
        }
    }
    return PrintComparison(docs[0], docs[1], "first", "second");
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, out;
    bool check = false;
    if (argc >= 2 && std::strcmp(argv[1], "--compare") == 0) {
        if (argc != 4) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        return CompareFiles(argv[2], argv[3]);
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (argv[i][0] == '-' || !file.empty()) {
            std::fputs(kUsage, stderr);
            return 1;
        } else {
            file = argv[i];
        }
    }
    if (file.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    fnd::capture::Capture capture;
    std::string error;
    if (!fnd::capture::ReadCaptureFile(file, &capture, &error)) {
        std::fprintf(stderr, "fndreplay: %s\n", error.c_str());
        return 2;
    }
    fnd::sim::Replay replay;
    if (!replay.Load(capture, &error)) {
        std::fprintf(stderr, "fndreplay: %s: %s\n", file.c_str(), error.c_str());
        return 2;
    }
    std::string written;
    if (!fndreport::CheckFolder(out, &written)) {
        std::fprintf(stderr, "fndreplay: %s: the report cannot be written there\n", written.c_str());
        return 1;
    }
    const fndreport::Document doc = fndreplay::ReplayReport(replay, capture, file);
    if (!fndreport::WriteAll(out, {{"report.txt", fndreport::TextReport(doc)},
                                   {"report.json", fndreport::JsonReport(doc)},
                                   {"report.html", fndreport::HtmlReport(doc)}},
                             &written)) {
        std::fprintf(stderr, "fndreplay: %s\n", written.c_str());
        return 1;
    }
    const std::size_t missing = fndreport::ArrayOf(fndreport::Find(&doc, "replay"), "missing").size();
    std::printf("fndreplay: %s: report.txt, report.json and report.html written; %zu things asked for were not in "
                "the capture (report.json: replay)\n",
                out.c_str(), missing);
    if (check) {
        fndreport::Document captured;
        if (!fndreplay::CapturedReport(capture, &captured, &error)) {
            std::fprintf(stderr, "fndreplay: --check: %s to compare with\n", error.c_str());
            return 1;
        }
        // As report.json holds it: the document read back from the text written.
        const fndreport::Document replayed = fndreport::Document::parse(fndreport::JsonReport(doc));
        return PrintComparison(captured, replayed, "captured", "replayed");
    }
    return 0;
}
