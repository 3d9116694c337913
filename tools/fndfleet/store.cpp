/*
 * Keeps the fleet's reports in SQL tables and answers the queries behind the pages. Migrate has to
 * run first, since it creates the tables that the other queries use. Ingest writes a report, its
 * summary lines, findings and benchmarks, and its machine's row in one transaction; the read
 * methods turn rows back into structs by column position. The machines row copies fields from the
 * machine's newest report and names it in last_report, which the fleet-wide finding queries join
 * on. Each method that touches the database acquires its own connection from db_.
 */
#include "store.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <chrono>
#include <ctime>

namespace fndfleet {
namespace {

// One schema step, its statements run in the order listed. Versions must ascend through the list,
// because LatestVersion takes the last entry and Migrate applies them front to back.
struct Migration {
    int version;
    const char* description;
    std::vector<const char*> statements;
};

// Never edit a migration once released: add the next one.
const std::vector<Migration> kMigrations = {
    {1,
     "machines, reports, their summary lines, findings and benchmarks, tokens",
     {
         "CREATE TABLE machines ("
         " machine_key TEXT PRIMARY KEY, strong_key INTEGER NOT NULL,"
         " first_seen TEXT NOT NULL, last_seen TEXT NOT NULL, last_generated TEXT NOT NULL, last_report TEXT NOT NULL,"
         " computer_name TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL, serial TEXT NOT NULL,"
         " uuid TEXT NOT NULL, windows TEXT NOT NULL, open_findings INTEGER NOT NULL, report_count INTEGER NOT NULL)",
         "CREATE TABLE reports ("
         " hash TEXT PRIMARY KEY, machine_key TEXT NOT NULL REFERENCES machines (machine_key),"
         " generated TEXT NOT NULL, received TEXT NOT NULL, received_us BIGINT NOT NULL, sender TEXT NOT NULL,"
         " program TEXT NOT NULL, computer_name TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL,"
         " serial TEXT NOT NULL, uuid TEXT NOT NULL, bios TEXT NOT NULL, windows TEXT NOT NULL,"
         " open_findings INTEGER NOT NULL, size BIGINT NOT NULL, body TEXT NOT NULL)",
         "CREATE INDEX reports_by_machine ON reports (machine_key, generated, received_us)",
         "CREATE TABLE summary_lines ("
         " report_hash TEXT NOT NULL REFERENCES reports (hash), position INTEGER NOT NULL, section TEXT NOT NULL,"
         " label TEXT NOT NULL, value TEXT NOT NULL, known INTEGER NOT NULL, PRIMARY KEY (report_hash, position))",
         "CREATE TABLE findings ("
         " report_hash TEXT NOT NULL REFERENCES reports (hash), finding_id TEXT NOT NULL, position INTEGER NOT NULL,"
         " title TEXT NOT NULL, verdict TEXT NOT NULL, text TEXT NOT NULL, details TEXT NOT NULL,"
         " PRIMARY KEY (report_hash, finding_id))",
         "CREATE TABLE benchmarks ("
         " report_hash TEXT NOT NULL REFERENCES reports (hash), bench_key TEXT NOT NULL, title TEXT NOT NULL,"
         " unit TEXT NOT NULL, status TEXT NOT NULL, value DOUBLE PRECISION, shown TEXT NOT NULL,"
         " PRIMARY KEY (report_hash, bench_key))",
         "CREATE TABLE tokens (name TEXT PRIMARY KEY, salt TEXT NOT NULL, digest TEXT NOT NULL, created TEXT NOT NULL)",
     }},
    {2,
     "indexes of the machine list and the fleet's findings",
     {
         "CREATE INDEX machines_by_last_seen ON machines (last_seen)",
         "CREATE INDEX findings_by_verdict ON findings (verdict, finding_id)",
     }},
};

// Writes two lower-case digits per byte, high half first: the byte 0x3f becomes "3f".
std::string Hex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The result has twice as many characters as bytes asked for. Throws when OpenSSL cannot supply
// random bytes, so no token or salt is made from an unfilled buffer.
std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
    return Hex(buffer.data(), bytes);
}

// Finer than NowUtc, which has whole seconds: received_us orders reports of a machine that carry
// the same generated time.
long long NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Rows inserted a few hundred at a time in one statement.
void InsertRows(Connection& c, const std::string& head, std::size_t columns, const std::vector<Param>& values) {
    // Bounds the parameters bound in one statement: the widest caller has 7 columns, so at most
    // 1400.
    const std::size_t rowsPerStatement = 200;
    // values is flat, row after row, so its size must be a multiple of columns. An empty list
    // gives zero rows and sends no statement.
    const std::size_t rows = values.size() / columns;
    std::string tuple = "(";
    // For 3 columns this builds (?,?,?).
    for (std::size_t i = 0; i < columns; ++i) tuple += i ? ",?" : "?";
    tuple += ")";
    // With 450 rows the statements carry 200, 200 and 50. Atomicity comes from the caller's
    // transaction, not from this loop.
    for (std::size_t first = 0; first < rows; first += rowsPerStatement) {
        const std::size_t n = std::min(rowsPerStatement, rows - first);
        std::string sql = head + " VALUES ";
        for (std::size_t i = 0; i < n; ++i) sql += (i ? "," : "") + tuple;
        std::vector<Param> chunk(values.begin() + static_cast<long>(first * columns),
                                 values.begin() + static_cast<long>((first + n) * columns));
        c.Query(sql, chunk);
    }
}

// Stores a finding's details in one text column; Findings splits them again at the newlines.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// Reads by position, so the indexes here must follow the order of kMachineColumns; a column added
// in the middle there shifts every index after it.
MachineRow ReadMachine(const Row& r) {
    MachineRow m;
    m.key = r[0].str();
    m.computerName = r[1].str();
    m.make = r[2].str();
    m.model = r[3].str();
    m.serial = r[4].str();
    m.windows = r[5].str();
    m.firstSeen = r[6].str();
    m.lastSeen = r[7].str();
    m.lastGenerated = r[8].str();
    m.lastReport = r[9].str();
    m.strongKey = r[10].integer() != 0;
    m.openFindings = static_cast<int>(r[11].integer());
    m.reports = static_cast<int>(r[12].integer());
    return m;
}
constexpr const char* kMachineColumns =
    "machine_key, computer_name, make, model, serial, windows, first_seen, last_seen, last_generated, last_report,"
    " strong_key, open_findings, report_count";

// Tied by position to kReportColumns in the same way. The body is not among those columns, so
// listing reports does not load the documents.
ReportRow ReadReportRow(const Row& r) {
    ReportRow x;
    x.hash = r[0].str();
    x.machineKey = r[1].str();
    x.generated = r[2].str();
    x.received = r[3].str();
    x.sender = r[4].str();
    x.computerName = r[5].str();
    x.windows = r[6].str();
    x.openFindings = static_cast<int>(r[7].integer());
    x.size = r[8].integer();
    return x;
}
constexpr const char* kReportColumns =
    "hash, machine_key, generated, received, sender, computer_name, windows, open_findings, size";

}  // namespace

// The fixed width, largest unit first, makes text order equal time order, which the ORDER BY on
// last_seen relies on. gmtime_r fills a local tm, so server threads do not share a buffer.
std::string NowUtc() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

// Empty text means the default order; an unknown word gives nullopt and leaves the decision to the
// caller.
std::optional<MachineOrder> ParseOrder(const std::string& text) {
    if (text.empty() || text == "last_seen") return MachineOrder::LastSeen;
    if (text == "name") return MachineOrder::Name;
    if (text == "make") return MachineOrder::MakeModel;
    if (text == "windows") return MachineOrder::Windows;
    if (text == "findings") return MachineOrder::Findings;
    return std::nullopt;
}

int Store::LatestVersion() { return kMigrations.back().version; }

// Gives 0 when no migration is recorded. The schema_migrations table must exist already; Migrate
// creates it.
int Store::Version() {
    auto c = db_.Acquire();
    Rows r = c->Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    return static_cast<int>(r.at(0).at(0).integer());
}

// Applies what is missing and returns the version the database then has. Each migration and its
// schema_migrations row share a transaction, so after a failure the next run resumes at the step
// that failed. A recorded version is skipped, so later changes to its statements would not reach
// that database.
int Store::Migrate() {
    auto c = db_.Acquire();
    c->Query("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT NULL,"
             " applied TEXT NOT NULL)");
    int version = 0;
    for (const Migration& m : kMigrations) {
        InTransaction(*c, [&] {
            Rows done = c->Query("SELECT version FROM schema_migrations WHERE version = ?", {std::int64_t{m.version}});
            if (!done.empty()) return;
            for (const char* statement : m.statements) c->Query(statement);
            c->Query("INSERT INTO schema_migrations (version, description, applied) VALUES (?, ?, ?)",
                     {std::int64_t{m.version}, std::string(m.description), NowUtc()});
        });
        // Set for skipped migrations too, so after the loop it is the newest version this program
        // knows.
        version = m.version;
    }
    Rows r = c->Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    const int have = static_cast<int>(r.at(0).at(0).integer());
    // A database at version 3 opened by a program that knows 2 is refused, since its tables may no
    // longer fit these queries.
    if (have > version) {
        throw DatabaseError("the database has schema version " + std::to_string(have) + "; this fndfleet knows up to " +
                            std::to_string(version) + ": use a newer fndfleet");
    }
    return have;
}

// Returns the token in clear, "fnd_" and 48 hex digits. The table gets only the salt and the
// digest of salt plus token, so the text cannot be read back later.
std::string Store::AddToken(const std::string& name) {
    if (name.empty() || name.size() > 100) throw std::invalid_argument("a token's name has 1 to 100 characters");
    const std::string token = "fnd_" + RandomHex(24);
    const std::string salt = RandomHex(16);
    auto c = db_.Acquire();
    InTransaction(*c, [&] {
        // Looked up first to give a readable message; name is the primary key, so the table itself
        // also rejects a second one.
        if (!c->Query("SELECT name FROM tokens WHERE name = ?", {name}).empty()) {
            throw std::invalid_argument("there is a token named " + name + " already");
        }
        c->Query("INSERT INTO tokens (name, salt, digest, created) VALUES (?, ?, ?, ?)",
                 {name, salt, Sha256Hex(salt + token), NowUtc()});
    });
    return token;
}

std::vector<std::string> Store::TokenNames() {
    auto c = db_.Acquire();
    std::vector<std::string> names;
    for (const Row& r : c->Query("SELECT name FROM tokens ORDER BY name")) names.push_back(r[0].str());
    return names;
}

bool Store::RemoveToken(const std::string& name) {
    auto c = db_.Acquire();
    // RETURNING yields the deleted row, so an empty result means there was no token of that name.
    return !c->Query("DELETE FROM tokens WHERE name = ? RETURNING name", {name}).empty();
}

// Returns the name of the matching token, which Ingest records as the sender. Every token has its
// own salt, so the digest cannot be looked up directly: the rows are hashed one by one until one
// matches.
std::optional<std::string> Store::CheckToken(const std::string& token) {
    // The length cap bounds the hashing done per row for whatever a client sends; tokens from
    // AddToken have 52 characters.
    if (token.empty() || token.size() > 200) return std::nullopt;
    auto c = db_.Acquire();
    for (const Row& r : c->Query("SELECT name, salt, digest FROM tokens")) {
        const std::string digest = Sha256Hex(r[1].str() + token);
        const std::string want = r[2].str();
        // CRYPTO_memcmp takes the same time wherever the first difference is, unlike ==. It reads
        // digest.size() bytes from both sides, so the sizes must be compared first.
        if (digest.size() == want.size() && CRYPTO_memcmp(digest.data(), want.data(), digest.size()) == 0) {
            return r[0].str();
        }
    }
    return std::nullopt;
}

// Stores a report whole or not at all. The foreign keys fix the order: machine row, report, then
// the rows that refer to the report. A report generated before the machine's newest one still
// raises report_count and last_seen, but leaves the name, open findings and last_report as they
// were. first_seen and strong_key keep the values of the first insert.
IngestResult Store::Ingest(const fndfleet::Ingest& in, const std::string& sender) {
    IngestResult result{Stored::New, in.hash, in.machineKey};
    const Identity& id = in.identity;
    const std::string now = NowUtc();
    auto c = db_.Acquire();
    try {
        c->Begin();
        // A known report leaves before the machine row is touched, so posting it again changes
        // neither report_count nor last_seen.
        if (!c->Query("SELECT hash FROM reports WHERE hash = ?", {in.hash}).empty()) {
            c->Rollback();
            result.stored = Stored::Duplicate;
            return result;
        }
        // The machine's own line shows its newest report (by the time the report was made).
        c->Query(
            "INSERT INTO machines (machine_key, strong_key, first_seen, last_seen, last_generated, last_report,"
            " computer_name, make, model, serial, uuid, windows, open_findings, report_count)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"
            " ON CONFLICT (machine_key) DO UPDATE SET"
            " last_seen = excluded.last_seen, report_count = machines.report_count + 1,"
            " last_report = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.last_report ELSE machines.last_report END,"
            " computer_name = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.computer_name ELSE machines.computer_name END,"
            " make = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.make ELSE machines.make END,"
            " model = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.model ELSE machines.model END,"
            " serial = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.serial ELSE machines.serial END,"
            " uuid = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.uuid ELSE machines.uuid END,"
            " windows = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.windows ELSE machines.windows END,"
            " open_findings = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.open_findings ELSE machines.open_findings END,"
            " last_generated = CASE WHEN excluded.last_generated >= machines.last_generated THEN excluded.last_generated ELSE machines.last_generated END",
            {in.machineKey, std::int64_t{in.strongKey ? 1 : 0}, now, now, in.generated, in.hash, id.computerName, id.make,
             id.model, id.serial, id.uuid, id.windows, std::int64_t{in.openFindings}});
        // On a hash conflict DO NOTHING inserts no row and RETURNING yields none, which is how the
        // test below notices it.
        Rows inserted = c->Query(
            "INSERT INTO reports (hash, machine_key, generated, received, received_us, sender, program, computer_name,"
            " make, model, serial, uuid, bios, windows, open_findings, size, body)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (hash) DO NOTHING RETURNING hash",
            {in.hash, in.machineKey, in.generated, now, std::int64_t{NowMicros()}, sender, in.program, id.computerName,
             id.make, id.model, id.serial, id.uuid, id.bios, id.windows, std::int64_t{in.openFindings},
             std::int64_t(in.body.size()), in.body});
        if (inserted.empty()) {  // the same report arrived beside this one and was first
            // The machine row has already counted this report; the rollback takes that back, so
            // one report is not counted twice.
            c->Rollback();
            result.stored = Stored::Duplicate;
            return result;
        }
        // Collects all rows flat for InsertRows; each group of values must follow the column list
        // given with it, and the vector is cleared before the next table.
        std::vector<Param> values;
        for (std::size_t i = 0; i < in.summary.size(); ++i) {
            const SummaryRow& s = in.summary[i];
            values.insert(values.end(), {in.hash, std::int64_t(i), s.section, s.label, s.value, std::int64_t{s.known}});
        }
        InsertRows(*c, "INSERT INTO summary_lines (report_hash, position, section, label, value, known)", 6, values);
        values.clear();
        // The index is stored as position, so that Findings returns them in the report's order.
        for (std::size_t i = 0; i < in.findings.size(); ++i) {
            const FindingRow& f = in.findings[i];
            values.insert(values.end(), {in.hash, f.id, std::int64_t(i), f.title, f.verdict, f.text, Joined(f.details)});
        }
        InsertRows(*c, "INSERT INTO findings (report_hash, finding_id, position, title, verdict, text, details)", 7,
                   values);
        values.clear();
        // A benchmark without a numeric result stores NULL as its value and keeps its readable
        // text in shown.
        for (const BenchmarkRow& b : in.benchmarks) {
            values.insert(values.end(), {in.hash, b.key, b.title, b.unit, b.status,
                                         b.value ? Param(*b.value) : Param(nullptr), b.shown});
        }
        InsertRows(*c, "INSERT INTO benchmarks (report_hash, bench_key, title, unit, status, value, shown)", 7, values);
        // Optional hook, run when every row is written but nothing is committed: an exception from
        // it rolls the whole report back.
        if (beforeCommit) beforeCommit();
        c->Commit();
    } catch (...) {
        // Rollback can fail as well, for instance on a lost connection. That second error is
        // swallowed so that the caller gets the first one.
        try {
            c->Rollback();
        } catch (...) {
        }
        throw;
    }
    return result;
}

// An empty search lists every machine; otherwise the text may occur anywhere in name, make, model,
// serial or Windows version, in either case.
std::vector<MachineRow> Store::Machines(const std::string& search, MachineOrder order, bool descending) {
    std::string sql = std::string("SELECT ") + kMachineColumns + " FROM machines";
    std::vector<Param> params;
    if (!search.empty()) {
        std::string pattern = "%";
        for (char ch : search) {
            // Escapes LIKE's wildcards so that they are searched as typed: 50%_A becomes the
            // pattern %50\%\_a%.
            if (ch == '%' || ch == '_' || ch == '\\') pattern += '\\';
            pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        pattern += "%";
        sql += " WHERE LOWER(computer_name) LIKE ? ESCAPE '\\' OR LOWER(make) LIKE ? ESCAPE '\\'"
               " OR LOWER(model) LIKE ? ESCAPE '\\' OR LOWER(serial) LIKE ? ESCAPE '\\' OR LOWER(windows) LIKE ? ESCAPE '\\'";
        // One copy for each ? in the WHERE clause above; another searched column needs the count
        // raised too.
        params.assign(5, pattern);
    }
    // Sort columns and direction cannot be bound as parameters, so they come from fixed strings
    // here; the user's search text goes only through params.
    const char* dir = descending ? " DESC" : " ASC";
    switch (order) {
        case MachineOrder::LastSeen: sql += std::string(" ORDER BY last_seen") + dir; break;
        case MachineOrder::Name: sql += std::string(" ORDER BY LOWER(computer_name)") + dir; break;
        case MachineOrder::MakeModel: sql += std::string(" ORDER BY LOWER(make)") + dir + ", LOWER(model)" + dir; break;
        case MachineOrder::Windows: sql += std::string(" ORDER BY windows") + dir; break;
        case MachineOrder::Findings: sql += std::string(" ORDER BY open_findings") + dir; break;
    }
    // The unique key as last sort column gives machines with equal values a fixed order between
    // requests.
    sql += ", machine_key";
    auto c = db_.Acquire();
    std::vector<MachineRow> out;
    for (const Row& r : c->Query(sql, params)) out.push_back(ReadMachine(r));
    return out;
}

std::optional<MachineRow> Store::Machine(const std::string& key) {
    auto c = db_.Acquire();
    Rows r = c->Query(std::string("SELECT ") + kMachineColumns + " FROM machines WHERE machine_key = ?", {key});
    if (r.empty()) return std::nullopt;
    return ReadMachine(r[0]);
}

// Oldest first by the report's own time. Reports with the same generated second follow in order of
// arrival, then by hash.
std::vector<ReportRow> Store::Reports(const std::string& machineKey) {
    auto c = db_.Acquire();
    std::vector<ReportRow> out;
    for (const Row& r : c->Query(std::string("SELECT ") + kReportColumns +
                                     " FROM reports WHERE machine_key = ? ORDER BY generated, received_us, hash",
                                 {machineKey})) {
        out.push_back(ReadReportRow(r));
    }
    return out;
}

std::optional<ReportRow> Store::Report(const std::string& hash) {
    auto c = db_.Acquire();
    Rows r = c->Query(std::string("SELECT ") + kReportColumns + " FROM reports WHERE hash = ?", {hash});
    if (r.empty()) return std::nullopt;
    return ReadReportRow(r[0]);
}

// Returns the document as it was received, or nullopt for an unknown hash.
std::optional<std::string> Store::ReportBody(const std::string& hash) {
    auto c = db_.Acquire();
    Rows r = c->Query("SELECT body FROM reports WHERE hash = ?", {hash});
    if (r.empty()) return std::nullopt;
    return r[0][0].str();
}

// One point per benchmark and report, oldest report first. The inner join leaves out reports
// without benchmarks, and the SELECT order must match the fields of BenchmarkPoint.
std::vector<BenchmarkPoint> Store::BenchmarkHistory(const std::string& machineKey) {
    auto c = db_.Acquire();
    std::vector<BenchmarkPoint> out;
    for (const Row& r : c->Query("SELECT r.hash, r.generated, b.bench_key, b.title, b.unit, b.shown, b.value"
                                 " FROM reports r JOIN benchmarks b ON b.report_hash = r.hash"
                                 " WHERE r.machine_key = ? ORDER BY r.generated, r.received_us, r.hash, b.bench_key",
                                 {machineKey})) {
        out.push_back({r[0].str(), r[1].str(), r[2].str(), r[3].str(), r[4].str(), r[5].str(), r[6].real()});
    }
    return out;
}

std::vector<FindingRow> Store::Findings(const std::string& hash) {
    auto c = db_.Acquire();
    std::vector<FindingRow> out;
    for (const Row& r : c->Query("SELECT finding_id, title, verdict, text, details FROM findings"
                                 " WHERE report_hash = ? ORDER BY position",
                                 {hash})) {
        FindingRow f{r[0].str(), r[1].str(), r[2].str(), r[3].str(), {}};
        const std::string details = r[4].str();
        std::size_t begin = 0;
        // Splits at newlines: "a\nb" gives "a" and "b", after which begin is 4, past the size of
        // 3, and the loop ends. Empty text gives no details instead of one empty line.
        while (!details.empty() && begin <= details.size()) {
            std::size_t end = details.find('\n', begin);
            if (end == std::string::npos) end = details.size();
            f.details.push_back(details.substr(begin, end - begin));
            begin = end + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Returns the lines in the order the report had them; known is stored as 0 or 1.
std::vector<SummaryRow> Store::Summary(const std::string& hash) {
    auto c = db_.Acquire();
    std::vector<SummaryRow> out;
    for (const Row& r : c->Query("SELECT section, label, value, known FROM summary_lines WHERE report_hash = ?"
                                 " ORDER BY position",
                                 {hash})) {
        out.push_back({r[0].str(), r[1].str(), r[2].str(), r[3].integer() != 0});
    }
    return out;
}

// Joins through last_report, so a machine counts only with its newest report, and a problem gone
// from that report drops out. A finding id occurs once per report, so COUNT(*) is the number of
// machines. Titles may differ between reports; MAX picks one for the group.
std::vector<FleetFinding> Store::FleetFindings() {
    auto c = db_.Acquire();
    std::vector<FleetFinding> out;
    for (const Row& r : c->Query("SELECT f.finding_id, MAX(f.title), COUNT(*) FROM machines m"
                                 " JOIN findings f ON f.report_hash = m.last_report WHERE f.verdict = 'found'"
                                 " GROUP BY f.finding_id ORDER BY COUNT(*) DESC, f.finding_id")) {
        out.push_back({r[0].str(), r[1].str(), static_cast<int>(r[2].integer())});
    }
    return out;
}

// Uses the same join and verdict as FleetFindings, so the rows here correspond to its count. The
// details stay one newline-separated text.
std::vector<FindingOnMachine> Store::MachinesWithFinding(const std::string& findingId) {
    auto c = db_.Acquire();
    std::vector<FindingOnMachine> out;
    for (const Row& r : c->Query("SELECT m.machine_key, m.computer_name, m.make, m.model, m.last_report, f.text, f.details"
                                 " FROM machines m JOIN findings f ON f.report_hash = m.last_report"
                                 " WHERE f.finding_id = ? AND f.verdict = 'found'"
                                 " ORDER BY LOWER(m.computer_name), m.machine_key",
                                 {findingId})) {
        out.push_back({r[0].str(), r[1].str(), r[2].str(), r[3].str(), r[4].str(), r[5].str(), r[6].str()});
    }
    return out;
}

long long Store::CountRows(const std::string& table) {
    static const std::vector<std::string> kTables = {"machines", "reports", "summary_lines", "findings", "benchmarks",
                                                     "tokens", "schema_migrations"};
    // A table name cannot be a bound parameter and is put into the SQL as text, so only names from
    // the fixed list get through; another one throws before a connection is taken.
    if (std::find(kTables.begin(), kTables.end(), table) == kTables.end()) throw std::invalid_argument(table);
    auto c = db_.Acquire();
    return c->Query("SELECT COUNT(*) FROM " + table).at(0).at(0).integer();
}

}  // namespace fndfleet
