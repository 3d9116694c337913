// fndreplay: replays a capture made by `fndreport --capture FILE` on any machine, natively,
// and writes the report of the captured machine.
//
//   fndreplay FILE --out DIR
//
// Writes DIR/report.json and DIR/report.txt. Exit 0 when the report is written, 1 when it
// could not be, 2 when the capture is not one this program can read (the message says why).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "capture/archive.h"
#include "native_gather.h"
#include "sim/replay.h"

namespace {

constexpr const char kUsage[] = "usage: fndreplay FILE --out DIR\n";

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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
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
    return 0;
}
