// Shared by the fleet's tests and benchmark: reports made from a real report.json with the
// identity and figures each case needs, and the database each case runs on.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "report_doc.h"

namespace fndfleet::testing {

inline const Json& SampleReport() {
    static const Json doc = [] {
        std::ifstream in(FND_FLEET_SAMPLE);
        std::stringstream s;
        s << in.rdbuf();
        return Json::parse(s.str());
    }();
    return doc;
}

inline Json Answer(const std::string& text) { return Json{{"type", "BSTR"}, {"status", "ok"}, {"value", text}}; }

struct Pc {
    std::string name = "PC-01", make = "Vendor", model = "Model 5", serial = "SN-0001",
                uuid = "4c4c4544-0031-3910-8057-b1c04f4e4331";
    std::string generated = "2027-01-02 10:00:00";
    double intSpeed = 0;  // 0: the benchmark stays skipped
    bool deviceProblem = false;
};

// A report of `pc`, from the sample with its identity, time and figures replaced.
inline Json ReportOf(const Pc& pc) {
    Json doc = SampleReport();
    Json& sys = doc["classes"]["sys"];
    sys["members"]["comp_name"] = Answer(pc.name);
    sys["members"]["make"] = Answer(pc.make);
    sys["members"]["model"] = Answer(pc.model);
    sys["members"]["serial"] = Answer(pc.serial);
    Json& system = sys["lists"]["smbios_system"]["rows"][0]["values"];
    system["UUID"] = Answer(pc.uuid);
    system["Serial Number"] = Answer(pc.serial);
    doc["generated"] = pc.generated;
    if (pc.intSpeed > 0) {
        doc["classes"]["cpu"]["benchmarks"]["IntSpeed"]["result"] = {{"type", "float"}, {"status", "ok"}, {"value", pc.intSpeed}};
        doc["classes"]["memory"]["benchmarks"]["MemSpeed"]["result"] = {{"type", "long"}, {"status", "ok"}, {"value", pc.intSpeed / 10}};
    }
    for (Json& f : doc["findings"]) {
        if (f["id"] == "device-problems" && pc.deviceProblem) {
            f["verdict"] = "found";
            f["text"] = "1 of 8 devices reports a problem code.";
            f["details"] = Json::array({"Wine HID device: code 28"});
        }
    }
    return doc;
}

}  // namespace fndfleet::testing
