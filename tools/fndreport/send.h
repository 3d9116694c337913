// --send URL --token TOKEN: posts the report.json just written to a fleet server (fndfleet).
// Only when the person asks for it; the local report stays whatever the server answers.
#pragma once

#include <string>

namespace fndreport {

// Exit codes of a run whose report was written but not taken by the server.
constexpr int kExitSendRefused = 5;      // the server answered, and refused it (401, 400, 413, 5xx)
constexpr int kExitSendUnreachable = 6;  // no answer: bad address, no server, no network

struct SendResult {
    bool reached = false;  // the server answered
    int status = 0;        // its HTTP status
    std::string answer;    // its body (its message)
    std::string error;     // why it was not reached
};

// The address reports are posted to: URL's path with /api/reports after it, unless it ends so.
std::string ReportsAddress(const std::string& url);

// Posts `json` with "Authorization: Bearer TOKEN" (WinINet, the system's proxy settings).
SendResult PostReport(const std::string& url, const std::string& token, const std::string& json);

// Reads `reportPath` (report.json), posts it and says on standard error what happened.
// Returns 0 when the server stored it (or had it already), else kExitSendRefused or
// kExitSendUnreachable; the file is never touched.
int SendReportFile(const std::string& url, const std::string& token, const std::string& reportPath);

}  // namespace fndreport
