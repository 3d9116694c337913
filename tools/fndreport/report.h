// What one report holds: per class the members read, the inventories walked and the
// benchmarks run, each with the component's own answer.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"
#include "automation.h"

namespace fndreport {

// How a number is best shown to a person (the JSON keeps the plain number).
enum class Hint { None, Hex32 };

struct Item {
    std::string key;  // the member as script writes it: CPUDesc, CpuInfo("FullName"), FreeSystemResources(0)
    Answer answer;
    Hint hint = Hint::None;
};

// An indexed inventory walked as script walks it.
struct Table {
    std::string id;     // disks, optical_drives, devices, monitors, applications, memory_slots, ...
    std::string title;  // "Physical disks"
    std::string walk;   // the members used, as a reader would call them
    struct Row {
        int index = 0;
        std::vector<std::pair<std::string, Answer>> cells;
    };
    std::vector<Row> rows;
    // The walk could not start: the answer of the first call (not built yet, refused, ...).
    bool started = true;
    Answer start;
    std::string note;
    std::vector<std::string> Columns() const;
};

struct Benchmark {
    std::string member;  // IntSpeed
    std::string title;   // "integer benchmark (Dhrystone 2.1)"
    std::string unit;    // "MHz"
    int estimate = 0;    // about how many seconds it takes
    Answer answer;
    double seconds = -1.0;     // how long the call took here; < 0 when not run
    std::vector<Item> extra;   // values read right after it (TestTime)
};

struct ClassReport {
    std::string name;    // cpu
    std::string progid;  // Fennodyne.cpu
    HRESULT created = E_FAIL;
    std::vector<Item> members;
    std::vector<Table> tables;
    std::vector<Benchmark> benchmarks;
    std::vector<std::string> notes;
};

enum class Consent {
    NotAsked,       // nothing gated was called: the gate never asked
    InAdvance,      // --yes: the exported Enable3 opened the gate
    Agreed,         // the component's prompt was answered OK
    Refused,        // the prompt was answered Cancel (or could not be shown)
};
const char* ConsentName(Consent c);
const char* ConsentText(Consent c);

struct Options {
    bool yes = false;
    bool quick = false;
    std::vector<std::string> only;  // empty: every class
    std::string drive;              // empty: the disk object's own default
    bool upload = false;            // run the upload test (it sends traffic)
    std::string ping;               // the host to ping; empty: no ping (it sends traffic)
    std::string out;                // folder of the outputs; empty: the current one
    std::vector<std::string> compare;  // --compare OLD.json NEW.json: compare, gather nothing
    std::string capture;            // --capture FILE: also write what the Windows operations answered
};

struct Report {
    std::string generated;  // local time, "YYYY-MM-DD HH:MM:SS"
    std::string program;    // fndreport version text
    std::string module;     // path of the registered component
    Options options;
    Consent consent = Consent::NotAsked;
    std::string consentNote;
    std::vector<ClassReport> classes;
    std::vector<std::string> notes;  // message boxes of the component, answered by the report
    std::string current;             // the member being called, "cpu.ClockFrequency"
    std::string crash;               // set when a member brought the process down
    // The summary and findings, computed from the gathered answers once the gathering is over.
    bool analysed = false;
    Analysis analysis;
};

// Computes the summary and findings of a gathered report (from its own JSON document).
void AnalyseReport(Report& report);

// The eight classes in report order.
extern const char* const kClassNames[8];

// Reads what the component knows. Progress lines go to `progress`.
void Gather(Report& report, const std::string& modulePath, const std::function<void(const std::string&)>& progress);

// The three outputs.
std::string TextReport(const Report& report);
std::string JsonReport(const Report& report);
std::string HtmlReport(const Report& report);

// Number and value texts shared by the writers.
std::string ValueText(const Answer& a, Hint hint = Hint::None);
std::string FailureText(const Answer& a);
std::string RealText(double value);

}  // namespace fndreport
