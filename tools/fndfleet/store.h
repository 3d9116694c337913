// The fleet's storage: the schema and its versioned migrations, the senders' tokens, the
// ingest of one report in one transaction, and the queries of the page. The same SQL runs on
// SQLite and PostgreSQL (database.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "report_doc.h"

namespace fndfleet {

struct MachineRow {
    std::string key, computerName, make, model, serial, windows, firstSeen, lastSeen, lastGenerated, lastReport;
    bool strongKey = false;
    int openFindings = 0, reports = 0;
};

struct ReportRow {
    std::string hash, machineKey, generated, received, sender, computerName, windows;
    int openFindings = 0;
    long long size = 0;
};

struct BenchmarkPoint {
    std::string report, generated, key, title, unit, shown;
    std::optional<double> value;
};

struct FleetFinding {
    std::string id, title;
    int machines = 0;
};

struct FindingOnMachine {
    std::string machineKey, computerName, make, model, report, text, details;
};

enum class Stored { New, Duplicate };

struct IngestResult {
    Stored stored = Stored::New;
    std::string hash, machineKey;
};

// Sort orders of the machine list.
enum class MachineOrder { LastSeen, Name, MakeModel, Windows, Findings };
std::optional<MachineOrder> ParseOrder(const std::string& text);  // last_seen, name, make, windows, findings

class Store {
public:
    explicit Store(Database& db) : db_(db) {}

    // Applies the migrations this database has not had yet; returns the schema version.
    int Migrate();
    static int LatestVersion();
    int Version();

    // A new token for NAME: returned once in clear, stored as a salted SHA-256 only.
    std::string AddToken(const std::string& name);
    std::vector<std::string> TokenNames();
    bool RemoveToken(const std::string& name);
    // The name of the token's owner, when the token is one of ours.
    std::optional<std::string> CheckToken(const std::string& token);

    IngestResult Ingest(const Ingest& report, const std::string& sender);

    std::vector<MachineRow> Machines(const std::string& search = "", MachineOrder order = MachineOrder::LastSeen,
                                     bool descending = true);
    std::optional<MachineRow> Machine(const std::string& key);
    std::vector<ReportRow> Reports(const std::string& machineKey);  // oldest first
    std::optional<ReportRow> Report(const std::string& hash);
    std::optional<std::string> ReportBody(const std::string& hash);
    std::vector<BenchmarkPoint> BenchmarkHistory(const std::string& machineKey);  // oldest first
    std::vector<FindingRow> Findings(const std::string& hash);
    std::vector<SummaryRow> Summary(const std::string& hash);
    // Findings "found" in the latest report of each machine, with how many machines have each.
    std::vector<FleetFinding> FleetFindings();
    std::vector<FindingOnMachine> MachinesWithFinding(const std::string& findingId);

    long long CountRows(const std::string& table);  // for the tests and the bench

    // Called inside the ingest's transaction just before it commits (tests stop the server there).
    std::function<void()> beforeCommit;

private:
    Database& db_;
};

std::string NowUtc();  // "YYYY-MM-DD HH:MM:SS" UTC

}  // namespace fndfleet
