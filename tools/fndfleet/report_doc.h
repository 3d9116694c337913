// What the fleet server reads from one report.json: whether it is a report it takes, the
// identity of the machine and the key derived from it, and the summary, findings and
// benchmark figures that go into their own tables. Pure: no database, no network.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fndfleet {

using Json = nlohmann::ordered_json;

// The version of report.json's layout this server takes.
constexpr int kReportFormat = 2;
constexpr const char* kReportTitle = "Fennodyne diagnostic report";

struct Identity {
    std::string computerName, make, model, serial, uuid, bios, biosId;
    std::string windows;  // WindowsVersion("FullName"), else OSVersion
};

struct SummaryRow {
    std::string section, label, value;
    bool known = false;
};

struct FindingRow {
    std::string id, title, verdict, text;
    std::vector<std::string> details;
};

struct BenchmarkRow {
    std::string key;  // cpu.IntSpeed
    std::string title, unit, status;
    std::optional<double> value;  // the result when it is a number
    std::string shown;            // the result as a person reads it
};

// A report accepted for storage: the body as received and what is read from it.
struct Ingest {
    std::string body;
    std::string hash;        // SHA-256 of the canonical document: the same report posted twice is one
    std::string machineKey;  // see MachineKey
    bool strongKey = false;  // the key rests on a serial number or a firmware UUID
    std::string generated;   // "YYYY-MM-DD HH:MM:SS" as the report wrote it
    std::string program;
    Identity identity;
    std::vector<SummaryRow> summary;
    std::vector<FindingRow> findings;
    std::vector<BenchmarkRow> benchmarks;
    int openFindings = 0;    // findings with the verdict "found"
};

// Why a body is refused: a status code (400, 413) and one sentence for the sender.
struct Refusal {
    int status = 400;
    std::string message;
};

constexpr std::size_t kDefaultMaxReportBytes = 16u << 20;

// Reads a posted body. Returns the ingest, or fills `refusal` and returns nothing. Never throws.
std::optional<Ingest> ReadReport(const std::string& body, std::size_t maxBytes, Refusal& refusal);

// The machine key: from the firmware UUID and the serial number (with make and model) when
// either is a real one, so that renaming the PC keeps its history and two PCs of one model
// stay apart; without either, from make, model, BIOS identification and computer name.
std::string MachineKey(const Identity& id, bool* strong = nullptr);

// Placeholders that firmware puts where a serial number or UUID belongs.
bool IsPlaceholder(const std::string& value);

std::string Sha256Hex(const std::string& data);

// An answer object ({"type","status","value",...}) as a person reads it.
std::string Shown(const Json* answer);

// --- comparison of two reports ----------------------------------------------------------------

struct Change {
    std::string category;  // Hardware, Software, Settings
    std::string key;
    std::string before, after;
    bool added = false, removed = false;
};

struct BenchmarkChange {
    std::string key, title, unit, before, after;
    std::optional<double> ratio;  // new / old
};

struct Comparison {
    std::string beforeGenerated, afterGenerated;
    std::vector<Change> changes;
    std::vector<BenchmarkChange> benchmarks;
};

Comparison Compare(const Json& before, const Json& after);

}  // namespace fndfleet
