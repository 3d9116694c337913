// The command line of fndreport, in one place: each option is one branch of ParseOptions and
// one entry of the usage text. Portable C++.
#pragma once

#include <string>
#include <vector>

namespace fndreport {

struct Options {
    bool help = false;
    bool yes = false;
    bool quick = false;
    std::vector<std::string> only;     // empty: every class
    std::string drive;                 // empty: the disk object's own default
    bool upload = false;               // run the upload test (it sends traffic)
    std::string ping;                  // the host to ping; empty: no ping (it sends traffic)
    std::string out;                   // folder of the outputs; empty: the current one
    std::string baseline;              // --baseline OLD.json: an earlier report of this PC
    std::vector<std::string> compare;  // --compare OLD.json NEW.json: compare, gather nothing
    std::string capture;               // --capture FILE: also write what the Windows operations answered
    std::string replay;                // --replay FILE: the report of the machine a capture holds
    std::string send;                  // --send URL: post report.json to a fleet server afterwards
    std::string token;                 // --token TOKEN: the fleet server's token for --send
};

// The usage text (it ends with a line feed).
std::string UsageText();

// Reads argv[1 ...]; false with `error` ("unknown argument 'x'") on a bad command line.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error);

}  // namespace fndreport
