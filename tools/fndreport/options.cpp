#include "options.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "plan.h"

namespace fndreport {

std::string UsageText() {
    return "usage: fndreport [--yes] [--quick] [--only CLASS,...] [--drive D:\\] [--upload]\n"
           "                 [--ping HOST] [--baseline OLD.json] [--out DIR]\n"
           "                 [--send URL --token TOKEN] [--capture FILE]\n"
           "       fndreport --replay FILE [--yes] [--quick] [--only CLASS,...] [--drive D:\\]\n"
           "                 [--baseline OLD.json] [--out DIR]\n"
           "       fndreport --compare OLD.json NEW.json [--out DIR]\n"
           "\n"
           "Gathers what the Fennodyne component knows about this PC and writes report.txt\n"
           "(also shown here), report.json and report.html.\n"
           "\n"
           "  --yes          the person at this PC has agreed already: open the component's\n"
           "                 consent gate without its prompt (otherwise the prompt asks)\n"
           "  --quick        run no benchmark\n"
           "  --only LIST    only these classes, separated by commas:\n"
           "                 cpu,memory,disk,CDDrive,video,sound,sys,email\n"
           "  --drive D:\\    the drive the disk class describes and measures\n"
           "  --upload       run the upload bandwidth test: it writes to the component's\n"
           "                 upload server for about five seconds\n"
           "  --ping HOST    send one ping to HOST (a name or a dotted address)\n"
           "  --baseline OLD.json\n"
           "                 an earlier report of this PC: the page draws each benchmark\n"
           "                 beside its earlier result\n"
           "  --out DIR      folder of the three files (default: the current folder)\n"
           "  --send URL --token TOKEN\n"
           "                 after the report is written, post report.json to the fleet\n"
           "                 server at URL with TOKEN (nothing is sent otherwise); the local\n"
           "                 report stays whatever the server answers\n"
           "  --capture FILE also write FILE, a capture of what this PC's Windows answered\n"
           "                 the component, which fndreplay replays on any machine\n"
           "  --replay FILE  the report of the machine captured in FILE instead of this PC:\n"
           "                 the same gathering over what that machine's Windows answered;\n"
           "                 what the capture lacks answers as absent and the report lists\n"
           "                 it; benchmarks are the capture's own results (none is run)\n"
           "  --compare OLD.json NEW.json\n"
           "                 compare two reports of this PC (hardware, software, settings and\n"
           "                 benchmarks as ratios new / old) into compare.txt and compare.html;\n"
           "                 gathers nothing\n";
}

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "d:" or "D:\" -> "D:\"; anything else is refused.
bool DriveRoot(const std::string& text, std::string& root) {
    if (text.size() < 2 || text.size() > 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':')
        return false;
    if (text.size() == 3 && text[2] != '\\' && text[2] != '/') return false;
    root = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])))) + ":\\";
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    auto bad = [&](const std::string& why) {
        error = why;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        std::size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // The option's value: after '=' or the next argument.
        auto needValue = [&]() {
            if (hasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            o.help = true;
        } else if (arg == "--yes" && !hasValue) {
            o.yes = true;
        } else if (arg == "--quick" && !hasValue) {
            o.quick = true;
        } else if (arg == "--only") {
            if (!needValue()) return bad("--only needs a list of classes");
            std::size_t begin = 0;
            while (begin <= value.size()) {
                std::size_t end = value.find(',', begin);
                if (end == std::string::npos) end = value.size();
                std::string name = value.substr(begin, end - begin);
                begin = end + 1;
                if (name.empty()) continue;
                const char* const* found = std::find_if(std::begin(kClassNames), std::end(kClassNames),
                                                        [&](const char* c) { return SameName(c, name); });
                if (found == std::end(kClassNames)) return bad("unknown class '" + name + "' in --only");
                if (std::find(o.only.begin(), o.only.end(), *found) == o.only.end()) o.only.push_back(*found);
            }
            if (o.only.empty()) return bad("--only needs at least one class");
        } else if (arg == "--drive") {
            if (!needValue()) return bad("--drive needs a drive such as D:\\");
            if (!DriveRoot(value, o.drive)) return bad("'" + value + "' is not a drive such as D:\\");
        } else if (arg == "--compare" && !hasValue) {
            if (i + 2 >= args.size()) return bad("--compare needs two reports, OLD.json and NEW.json");
            o.compare = {args[i + 1], args[i + 2]};
            i += 2;
        } else if (arg == "--upload" && !hasValue) {
            o.upload = true;
        } else if (arg == "--ping") {
            if (!needValue() || value.empty()) return bad("--ping needs a host name or address");
            if (value.size() > 255) return bad("--ping: a host name has at most 255 characters");
            o.ping = value;
        } else if (arg == "--capture") {
            if (!needValue() || value.empty()) return bad("--capture needs the file to write");
            o.capture = value;
        } else if (arg == "--replay") {
            if (!needValue() || value.empty()) return bad("--replay needs the capture to replay");
            o.replay = value;
        } else if (arg == "--baseline") {
            if (!needValue() || value.empty()) return bad("--baseline needs an earlier report.json");
            o.baseline = value;
        } else if (arg == "--send") {
            if (!needValue() || value.empty()) return bad("--send needs the fleet server's address");
            o.send = value;
        } else if (arg == "--token") {
            if (!needValue() || value.empty()) return bad("--token needs the fleet server's token");
            o.token = value;
        } else if (arg == "--out") {
            if (!needValue() || value.empty()) return bad("--out needs a folder");
            o.out = value;
        } else {
            return bad("unknown argument '" + args[i] + "'");
        }
    }
    if (!o.compare.empty() && (o.yes || o.quick || !o.only.empty() || !o.drive.empty() || o.upload ||
                               !o.ping.empty() || !o.baseline.empty() || !o.send.empty() || !o.token.empty() ||
                               !o.capture.empty() || !o.replay.empty())) {
        return bad("--compare gathers nothing: it goes only with --out");
    }
    if (o.send.empty() != o.token.empty()) return bad("--send and --token go together");
    // A replay reads nothing of this PC and measures nothing: it makes no traffic, no capture
    // and posts nothing.
    if (!o.replay.empty()) {
        if (o.upload || !o.ping.empty()) return bad("--replay runs no benchmark: --upload and --ping measure this PC");
        if (!o.capture.empty()) return bad("--replay reads nothing of this PC: there is nothing to --capture");
        if (!o.send.empty()) return bad("--replay does not post: the fleet server keeps the reports of PCs");
    }
    return true;
}

}  // namespace fndreport
