// fndreplay: replays a capture made by `fndreport --capture FILE` on any machine, natively,
// and writes the report of the captured machine.
//
//   fndreplay FILE --out DIR [--check]
//   fndreplay --compare FIRST.json SECOND.json
//
// Writes DIR/report.json and DIR/report.txt. With --check, every replayed member is compared
// with the report made when the capture was (the capture's report.json) and each difference
// is shown. Exit 0 when the report is written (and, with --check, agrees), 1 when it could not
// be or disagrees, 2 when the capture is not one this program can read (the message says why).
// --compare compares two report.json files field by field, except the fields that depend on
// the moment (report_check.h), and names each difference: exit 0 the same, 1 different, 2 a
// file that cannot be read or is no report.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "capture/archive.h"
#include "native_gather.h"
#include "fndreport/document.h"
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

// Compares the replayed members with the captured report's; the number of differences, or -1
// when the capture holds no report to compare with.
int Check(const fnd::capture::Capture& capture, const std::vector<fndreplay::ClassValues>& classes) {
    const fnd::capture::Entry* entry = capture.Find("report");
    if (!entry) return -1;
    const nlohmann::json doc = nlohmann::json::parse(entry->data, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("classes") || !doc["classes"].is_object()) {
        std::fprintf(stderr, "fndreplay: the capture's report.json is not a report\n");
        return -1;
    }
    int differences = 0, compared = 0;
    for (const auto& c : classes) {
        const nlohmann::json* members = nullptr;
        const auto& cls = doc["classes"];
        if (cls.contains(c.name) && cls[c.name].is_object() && cls[c.name].contains("members")) {
            members = &cls[c.name]["members"];
        }
        for (const auto& v : c.members) {
            if (!members || !members->is_object() || !members->contains(v.member)) continue;  // not in that report
            const nlohmann::json& m = (*members)[v.member];
            if (!m.is_object() || m.value("status", "") != "ok" || !m.contains("value")) continue;
            const nlohmann::json& value = m["value"];
            std::string how;
            const bool same = value.is_string()
                ? fndreplay::SameAnswer(c.name, v, value.get<std::string>(), 0, true, &how)
                : value.is_number() && fndreplay::SameAnswer(c.name, v, "", value.get<double>(), false, &how);
            ++compared;
            if (!same) {
                ++differences;
                std::fprintf(stderr, "fndreplay: %s.%s differs: captured %s, replayed %s\n", c.name.c_str(),
                             v.member.c_str(), value.dump().c_str(), v.text ? ("\"" + v.string + "\"").c_str()
                                                                         : std::to_string(v.number).c_str());
            }
        }
    }
    std::printf("fndreplay: %d members compared with the captured report, %d differ\n", compared, differences);
    return differences;
}

std::string ValueText(const fndreplay::Value& v) {
    if (v.text) return "\"" + v.string + "\"";
    char buffer[64];
    if (v.type == "DATE") {
        std::snprintf(buffer, sizeof buffer, "%.6f", v.number);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.0f", v.number);
    }
    return buffer;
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
    const std::vector<fndreplay::ClassValues> classes = fndreplay::GatherNative(replay.machine());

    nlohmann::ordered_json json;
    json["program"] = "fndreplay";
    nlohmann::ordered_json source;
    source["file"] = file;
    for (const auto& kv : capture.info) source[kv.first] = kv.second;
    json["capture"] = source;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    std::string text = "Replay of " + file + "\n";
    for (const auto& kv : capture.info) text += "  " + kv.first + ": " + kv.second + "\n";
    for (const auto& c : classes) {
        nlohmann::ordered_json members = nlohmann::ordered_json::array();
        text += "\n" + c.name + "\n";
        for (const auto& v : c.members) {
            nlohmann::ordered_json m;
            m["member"] = v.member;
            m["type"] = v.type;
            if (v.text) {
                // Texts are the component's ANSI bytes; the JSON keeps them readable.
                std::string safe;
                for (unsigned char ch : v.string) safe += ch < 0x80 ? static_cast<char>(ch) : '?';
                m["value"] = safe;
            } else {
                m["value"] = v.number;
            }
            members.push_back(m);
            text += "  " + v.member + " = " + ValueText(v) + "\n";
        }
        list.push_back({{"name", c.name}, {"members", members}});
    }
    json["classes"] = list;
    json["missing"] = replay.missing();
    json["not_captured"] = replay.notCaptured();
    json["not_gathered"] = fndreplay::ClassesNotGathered();
    text += "\nAsked for but not in the capture (answered as absent):\n";
    for (const auto& m : replay.missing()) text += "  " + m + "\n";
    text += "\nAreas the capture does not hold (answered by the plain simulated machine):\n";
    for (const auto& m : replay.notCaptured()) text += "  " + m + "\n";
    text += "\nNot gathered by this replay:\n";
    for (const auto& m : fndreplay::ClassesNotGathered()) text += "  " + m + "\n";

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::ofstream js(out + "/report.json"), txt(out + "/report.txt");
    js << json.dump(2) << "\n";
    txt << text;
    if (!js.flush() || !txt.flush()) {
        std::fprintf(stderr, "fndreplay: cannot write the report into %s\n", out.c_str());
        return 1;
    }
    std::printf("fndreplay: %s/report.json and report.txt written\n", out.c_str());
    if (check) {
        const int differences = Check(capture, classes);
        if (differences != 0) {
            if (differences < 0) std::fprintf(stderr, "fndreplay: --check: the capture holds no report to compare with\n");
            return 1;
        }
    }
    return 0;
}
