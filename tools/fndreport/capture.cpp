// Adding the report to the component's capture.
#include "capture.h"

#include <cstdio>

#include "capture/archive.h"
#include "say.h"

namespace fndreport {

bool AddToCapture(const std::string& path, const std::string& reportJson) {
    fnd::capture::Capture capture;
    std::string error;
    if (!fnd::capture::ReadCaptureFile(path, &capture, &error)) {
        Say("fndreport: the component wrote no capture: %s\n", error.c_str());
        return false;
    }
    capture.info.emplace_back("report-by", "fndreport");
    capture.Add("report.json", "report", reportJson);
    if (!fnd::capture::WriteCaptureFile(path, capture, &error)) {
        Say("fndreport: %s\n", error.c_str());
        return false;
    }
    Say("Capture written to %s\n", path.c_str());
    return true;
}

}  // namespace fndreport
