// --capture FILE: the component writes the capture when it is unloaded; the report program
// then adds its own report to it, so a replay can be compared with the run that made it.
#pragma once

#include <string>

namespace fndreport {

// Adds `reportJson` to the capture at `path` as report.json; false (with a message on stderr)
// when the capture is missing or cannot be rewritten.
bool AddToCapture(const std::string& path, const std::string& reportJson);

}  // namespace fndreport
