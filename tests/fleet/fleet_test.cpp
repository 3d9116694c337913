// The fleet server on both of its databases: the same cases on SQLite and on a PostgreSQL
// server that tests/fleet/run.sh starts (FND_FLEET_PG names it).
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fleet_fixture.h"
#include "page.h"
#include "server.h"
#include "store.h"

namespace fndfleet {
namespace {

using testing::Pc;
using testing::ReportOf;

// A fresh, empty database of the backend for one case.
std::string NewDatabase(const std::string& backend) {
    // The process id keeps test processes running at the same time apart, and the counter keeps
    // the cases of one process apart, giving tags such as 4711_0 and 4711_1.
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++);
    if (backend == "sqlite") {
        const auto dir = std::filesystem::temp_directory_path() / ("fndfleet-test-" + tag);
        // Process ids come round again, so a directory left by an earlier run may carry the same
        // tag.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return (dir / "fleet.sqlite").string();
    }
    const char* base = std::getenv("FND_FLEET_PG");
    const std::string schema = "case_" + tag;
    // `base` must not be null here, which holds because SetUp asks Available first and skips the
    // case otherwise. The schema is created before the string that names it is handed out.
    auto admin = OpenDatabase(std::string("pg:") + base, 1);
    admin->Acquire()->Query("CREATE SCHEMA " + schema);
    // The option sets the search path of each connection opened from this string, so unqualified
    // table names land in the case's own schema and cases can share one server.
    return std::string("pg:") + base + " options='-csearch_path=" + schema + "'";
}

// Only PostgreSQL can be missing, as SQLite needs no server. `why` is written only when the answer
// is false.
bool Available(const std::string& backend, std::string& why) {
    if (backend == "postgresql" && !std::getenv("FND_FLEET_PG")) {
        why = "FND_FLEET_PG names no PostgreSQL server (tests/fleet/run.sh postgresql starts one)";
        return false;
    }
    return true;
}

// Makes the backend the last part of the test's name, so a failure shows which database it
// happened on.
std::string Name(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// For reports that must be accepted. A refusal is recorded as a failure, but the case runs on with
// an empty Ingest, because a fatal assertion cannot be used in a function that returns a value.
Ingest Read(const Json& doc) {
    Refusal refusal;
    auto in = ReadReport(doc.dump(), kDefaultMaxReportBytes, refusal);
    EXPECT_TRUE(in) << refusal.message;
    return in ? *in : Ingest{};
}

// Gives each case a migrated database of its own, on the backend the parameter names, so row
// counts can be compared with exact numbers.
class FleetStore : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string why;
        // The skip returns from SetUp at once, leaving `db` and `store` null. The test body is
        // then not run.
        if (!Available(GetParam(), why)) GTEST_SKIP() << why;
        where = NewDatabase(GetParam());
        db = OpenDatabase(where);
        store = std::make_unique<Store>(*db);
        store->Migrate();
    }
    // Kept so that a case can open the same database a second time, from a child process or after
    // a kill.
    std::string where;
    // Declared before `store`, which works on it: members are destroyed in reverse order, so the
    // store goes first.
    std::unique_ptr<Database> db;
    std::unique_ptr<Store> store;
};

TEST_P(FleetStore, MigratesAnEmptyDatabaseOnceAndRefusesANewerSchema) {
    // SetUp migrated the empty database; a second start changes nothing.
    EXPECT_EQ(store->Version(), Store::LatestVersion());
    // Each migration leaves one row, so the number of rows equals the latest version, and a
    // repeated Migrate must add none.
    EXPECT_EQ(store->CountRows("schema_migrations"), Store::LatestVersion());
    EXPECT_EQ(store->Migrate(), Store::LatestVersion());
    EXPECT_EQ(store->CountRows("schema_migrations"), Store::LatestVersion());
    for (const char* table : {"machines", "reports", "summary_lines", "findings", "benchmarks", "tokens"})
        EXPECT_EQ(store->CountRows(table), 0) << table;
    // The row poses as the schema of a later program. Migrate must throw rather than work on
    // tables whose layout it does not know.
    db->Acquire()->Query("INSERT INTO schema_migrations (version, description, applied) VALUES (999, 'later', 'x')");
    EXPECT_THROW(store->Migrate(), DatabaseError);
}

TEST_P(FleetStore, StoresTheWholeReportAndItsSummaryFindingsAndFigures) {
    Pc pc;
    pc.intSpeed = 1234.5;
    pc.deviceProblem = true;
    // Indented on purpose: ReportBody must give back the text exactly as it was sent, and a body
    // written out anew in compact form would not compare equal.
    const std::string body = ReportOf(pc).dump(2);
    Refusal refusal;
    auto in = ReadReport(body, kDefaultMaxReportBytes, refusal);
    ASSERT_TRUE(in) << refusal.message;
    const IngestResult r = store->Ingest(*in, "desk");
    EXPECT_EQ(r.stored, Stored::New);
    EXPECT_EQ(store->ReportBody(r.hash), body);
    EXPECT_EQ(store->CountRows("summary_lines"), static_cast<long long>(in->summary.size()));
    EXPECT_EQ(store->CountRows("findings"), static_cast<long long>(in->findings.size()));
    EXPECT_EQ(store->CountRows("benchmarks"), static_cast<long long>(in->benchmarks.size()));
    // Guards the comparisons above, which would also hold if the reader had found nothing and the
    // tables were empty.
    EXPECT_GT(in->summary.size(), 10u);
    // Skipped benchmarks count too. The load test below relies on the same 9 rows for each report.
    EXPECT_EQ(in->benchmarks.size(), 9u);

    auto m = store->Machine(r.machineKey);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->computerName, "PC-01");
    EXPECT_EQ(m->make, "Vendor");
    EXPECT_EQ(m->model, "Model 5");
    EXPECT_EQ(m->windows, "Windows 6.1.7601 Pro SP1");
    EXPECT_EQ(m->reports, 1);
    EXPECT_EQ(m->openFindings, in->openFindings);
    EXPECT_TRUE(m->strongKey);
    auto rows = store->Reports(r.machineKey);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sender, "desk");

    // Set only when the entry is met; without it an empty history would pass the loop with nothing
    // checked.
    bool figure = false;
    for (const BenchmarkPoint& p : store->BenchmarkHistory(r.machineKey)) {
        if (p.key == "cpu.IntSpeed") {
            ASSERT_TRUE(p.value);
            EXPECT_DOUBLE_EQ(*p.value, 1234.5);
            figure = true;
        } else if (p.key == "cpu.CpuLoad") {
            // A skipped benchmark still has its row in the history: the value is empty and the
            // reason stands in `shown`.
            EXPECT_FALSE(p.value) << "a skipped benchmark has no figure";
            EXPECT_EQ(p.shown, "skipped (--quick)");
        }
    }
    EXPECT_TRUE(figure);
    bool devices = false;
    // The finding must be listed for exactly one machine, the one whose report was given a device
    // problem above.
    for (const FleetFinding& f : store->FleetFindings()) devices |= f.id == "device-problems" && f.machines == 1;
    EXPECT_TRUE(devices);
}

// Which reports are one machine: a case posts two reports and says how many machines result.
struct KeyCase {
    const char* name;
    Pc first, second;
    std::size_t machines;
};

// Works on a copy, so calls can be nested to change several fields while the base stays as it was.
// A field name it does not know changes nothing and raises no error.
Pc With(Pc pc, const std::string& field, const std::string& value) {
    if (field == "name") pc.name = value;
    else if (field == "serial") pc.serial = value;
    else if (field == "uuid") pc.uuid = value;
    else if (field == "generated") pc.generated = value;
    return pc;
}

// The serial, the UUID and the name are varied one by one to show which of them decides. Another
// serial means another machine even under the same UUID, a UUID alone is enough to follow a
// rename, and with neither of them usable the name tells machines apart.
TEST_P(FleetStore, TheMachineKeyKeepsARenamedPcAndNeverMergesTwoOfOneModel) {
    Pc base;
    // The second report of each case carries this later time, so it is the newest and its name is
    // the one the machine line must show.
    Pc later = With(base, "generated", "2027-01-03 09:00:00");
    Pc bare = With(With(base, "serial", ""), "uuid", "");
    Pc placeholders = With(With(base, "serial", "To be filled by O.E.M."), "uuid", "00000000-0000-0000-0000-000000000000");
    const KeyCase cases[] = {
        {"renamed", base, With(later, "name", "PC-01-NEW"), 1},
        {"same model, other serial and UUID", base, With(With(later, "serial", "SN-0002"), "uuid", "4c4c4544-0032-aaaa-bbbb-cccccccccccc"), 2},
        {"same model and UUID (cloned), other serial", base, With(later, "serial", "SN-0002"), 2},
        {"same model, no serial, other UUID", With(base, "serial", ""), With(With(later, "serial", ""), "uuid", "11111111-2222-3333-4444-555555555555"), 2},
        {"no serial nor UUID, other names", bare, With(With(bare, "generated", later.generated), "name", "PC-02"), 2},
        {"placeholders only, other names", placeholders, With(With(placeholders, "generated", later.generated), "name", "PC-02"), 2},
        {"renamed, UUID only", With(base, "serial", ""), With(With(later, "serial", ""), "name", "OTHER"), 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, since machines left by the case before would be counted in
        // `machines`.
        auto fresh = OpenDatabase(NewDatabase(GetParam()));
        Store s(*fresh);
        s.Migrate();
        const IngestResult a = s.Ingest(Read(ReportOf(c.first)), "t");
        const IngestResult b = s.Ingest(Read(ReportOf(c.second)), "t");
        EXPECT_EQ(a.stored, Stored::New);
        EXPECT_EQ(b.stored, Stored::New);
        EXPECT_EQ(s.Machines().size(), c.machines);
        if (c.machines == 1) {
            // The key from the first post must still find the machine after the second, renamed
            // report has joined it.
            auto m = s.Machine(a.machineKey);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->reports, 2);
            EXPECT_EQ(m->computerName, c.second.name) << "the newest report names the machine";
            EXPECT_EQ(s.Reports(a.machineKey).size(), 2u);
        }
    }
}

TEST_P(FleetStore, TheSameReportPostedTwiceIsStoredOnce) {
    const Json doc = ReportOf(Pc{});
    const IngestResult first = store->Ingest(Read(doc), "t");
    // Laid out otherwise (indented, as the report program writes it) it is still the same report.
    Refusal refusal;
    auto again = ReadReport(doc.dump(4), kDefaultMaxReportBytes, refusal);
    ASSERT_TRUE(again);
    const IngestResult second = store->Ingest(*again, "t");
    EXPECT_EQ(first.stored, Stored::New);
    EXPECT_EQ(second.stored, Stored::Duplicate);
    // The hash follows the content and not the layout: compact and 4-space text of one document
    // give the same value.
    EXPECT_EQ(second.hash, first.hash);
    EXPECT_EQ(store->CountRows("reports"), 1);
    EXPECT_EQ(store->Machine(first.machineKey)->reports, 1);
    // Counts the findings too, since a repeat could leave the `reports` table alone and still add
    // its rows to the others.
    const long long findings = store->CountRows("findings");
    store->Ingest(Read(doc), "t");
    EXPECT_EQ(store->CountRows("findings"), findings);
}

TEST_P(FleetStore, AnOlderReportArrivingLateDoesNotTakeOverTheMachineLine) {
    Pc newer = With(Pc{}, "generated", "2027-02-01 08:00:00");
    newer.name = "NEW-NAME";
    Pc older = With(Pc{}, "generated", "2027-01-01 08:00:00");
    older.name = "OLD-NAME";
    // The newer report goes in first, so order of arrival and order of report time disagree. Only
    // the time in the report may decide which one describes the machine.
    const IngestResult a = store->Ingest(Read(ReportOf(newer)), "t");
    store->Ingest(Read(ReportOf(older)), "t");
    auto m = store->Machine(a.machineKey);
    EXPECT_EQ(m->computerName, "NEW-NAME");
    EXPECT_EQ(m->lastReport, a.hash);
    EXPECT_EQ(m->reports, 2);
    auto history = store->Reports(a.machineKey);
    ASSERT_EQ(history.size(), 2u);
    // The history is sorted by the report's own time: the first row is the report that was posted
    // second.
    EXPECT_EQ(history[0].computerName, "OLD-NAME") << "oldest first";
}

TEST_P(FleetStore, TokensAreStoredOnlyAsSaltedDigests) {
    const std::string token = store->AddToken("front desk");
    EXPECT_EQ(store->CheckToken(token), "front desk");
    EXPECT_FALSE(store->CheckToken(token + "x"));
    EXPECT_FALSE(store->CheckToken(""));
    const std::string other = store->AddToken("lab");
    EXPECT_NE(other, token);
    // The name is what RemoveToken goes by, so two tokens must not share one.
    EXPECT_THROW(store->AddToken("lab"), std::invalid_argument);
    // Reads the raw rows past the store and searches each of the four columns for both tokens in
    // plain text.
    for (const Row& r : db->Acquire()->Query("SELECT name, salt, digest, created FROM tokens")) {
        for (const Field& f : r) {
            EXPECT_EQ(f.str().find(token), std::string::npos);
            EXPECT_EQ(f.str().find(other), std::string::npos);
        }
        // Column 2 is the digest, by the order of the SELECT. A plain SHA-256 of the token would
        // be the same in each database and could be looked up in a prepared table.
        EXPECT_NE(r[2].str(), Sha256Hex(token)) << "the digest is salted";
    }
    EXPECT_TRUE(store->RemoveToken("lab"));
    // A removed token is refused at once, by the same store object that accepted it.
    EXPECT_FALSE(store->CheckToken(other));
    EXPECT_FALSE(store->RemoveToken("lab"));
}

TEST_P(FleetStore, SearchAndSortTheMachineList) {
    // Different capitals test the case rule, and the names with _ and % test that SQL pattern
    // characters are taken literally.
    const char* names[] = {"beta", "Alpha", "gamma_1", "gamma%"};
    for (int i = 0; i < 4; ++i) {
        Pc pc;
        pc.name = names[i];
        // The UUID is the same for the four PCs, so the serial alone keeps them separate machines.
        pc.serial = "SN-" + std::to_string(i);
        // "Alpha" and "gamma%" have odd positions and get Maker B, hence the 2 machines expected
        // for "maker b" below.
        pc.make = i % 2 ? "Maker B" : "Maker A";
        store->Ingest(Read(ReportOf(pc)), "t");
    }
    auto byName = store->Machines("", MachineOrder::Name, false);
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName[0].computerName, "Alpha");
    EXPECT_EQ(byName[1].computerName, "beta");
    EXPECT_EQ(store->Machines("ALPHA").size(), 1u) << "search ignores case";
    EXPECT_EQ(store->Machines("maker b").size(), 2u);
    // Taken as an SQL wildcard, _ would match any name that has at least one character, and all
    // four machines would come back.
    EXPECT_EQ(store->Machines("_").size(), 1u) << "_ is a character, not a wildcard";
    EXPECT_EQ(store->Machines("%").size(), 1u) << "% is a character, not a wildcard";
    EXPECT_EQ(store->Machines("gamma").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Backends, FleetStore, ::testing::Values("sqlite", "postgresql"), Name);

// --- over HTTP --------------------------------------------------------------------------------

class FleetHttp : public FleetStore {
protected:
    void SetUp() override {
        FleetStore::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the next
        // line would use a null store.
        if (IsSkipped()) return;
        token = store->AddToken("tests");
        Start(kDefaultMaxReportBytes);
    }
    // Also runs after a skipped case, when no server was made; StopServer allows for that. The
    // server must be gone before the base class destroys the store it uses.
    void TearDown() override { StopServer(); }
    void Start(std::size_t maxBytes) {
        ServerOptions o;
        // Port 0 lets the system choose a free port, so test runs do not collide. Client asks the
        // server for the real one after Bind.
        o.port = 0;
        o.maxReportBytes = maxBytes;
        server = std::make_unique<Server>(*store, o);
        std::string error;
        ASSERT_TRUE(server->Bind(error)) << error;
        // Run blocks while it serves, so it gets its own thread. Start returns only once the
        // server reports that it is running, and requests can follow directly.
        thread = std::thread([this] { server->Run(); });
        while (!server->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The order matters: Stop makes Run return, join waits for that, and only then is the server
    // destroyed. Calling it twice does no harm, so a case may stop the server itself before
    // TearDown does.
    void StopServer() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", server->Port());
        c.set_read_timeout(60, 0);
        return c;
    }
    httplib::Result Post(const std::string& body, const std::string& bearer) {
        httplib::Client c = Client();
        httplib::Headers headers;
        // An empty bearer sends no Authorization header at all, which is the "no token" case. The
        // result is false when no answer came, so check it before reading a status.
        if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
        return c.Post("/api/reports", headers, body, "application/json");
    }
    std::string token;
    std::unique_ptr<Server> server;
    std::thread thread;
};

// One post that must be refused, with the status and a piece of the message expected. The body is
// a function, so large bodies are built only when their case runs, and `bearer` counts only when
// `goodToken` is false.
struct RefusalCase {
    const char* name;
    std::function<std::string()> body;
    bool goodToken;
    std::string bearer;
    int status;
    const char* says;
};

TEST_P(FleetHttp, RefusalsSayWhyAndStoreNothing) {
    StopServer();
    // It has to be more than the plain report needs, because that one is accepted at the end, and
    // less than the two oversized bodies.
    const std::size_t limit = 400000;
    // The restarted server uses the same store, so the token made in SetUp is still good.
    Start(limit);
    auto report = [] { return ReportOf(Pc{}).dump(); };
    auto withFormat = [](Json v) {
        // `v` is captured by value because the outer call has long returned when the body is
        // built. A nullptr becomes JSON null, which must be refused like a missing version.
        return [v] {
            Json doc = ReportOf(Pc{});
            doc["format_version"] = v;
            return doc.dump();
        };
    };
    const RefusalCase cases[] = {
        {"no token", report, false, "", 401, "no token"},
        {"bad token", report, false, "fnd_0000", 401, "not one of"},
        {"not JSON", [] { return std::string("report.txt, not JSON"); }, true, "", 400, "not JSON"},
        {"JSON, not a report", [] { return std::string("{\"report\":\"something else\",\"classes\":{}}"); }, true, "", 400, "not a Fennodyne report"},
        {"an array", [] { return std::string("[1,2,3]"); }, true, "", 400, "not a Fennodyne report"},
        {"format 1", withFormat(1), true, "", 400, "format 1"},
        {"format 3", withFormat(3), true, "", 400, "format 3"},
        {"no format", withFormat(nullptr), true, "", 400, "no format_version"},
        {"nested too deep", [] { return std::string(100000, '[') + std::string(100000, ']'); }, true, "", 400, "deeper"},
        {"too large", [&] {
             Json doc = ReportOf(Pc{});
             // This note alone is as long as the limit, so the whole document is sure to exceed it
             // while still being valid JSON.
             doc["notes"] = Json::array({std::string(limit, 'x')});
             return doc.dump();
         }, true, "", 413, "larger"},
        {"far too large", [&] { return std::string(limit * 3, ' '); }, true, "", 413, "larger"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Post(c.body(), c.goodToken ? token : c.bearer);
        // Even the body of 1,200,000 bytes must get a proper HTTP answer; a connection merely
        // dropped would leave the sender without the reason.
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status);
        EXPECT_NE(res->body.find(c.says), std::string::npos) << res->body;
    }
    EXPECT_EQ(store->CountRows("reports"), 0);
    EXPECT_EQ(store->CountRows("machines"), 0);
    EXPECT_EQ(store->CountRows("summary_lines"), 0);
    // The same server takes a good report right after.
    auto res = Post(report(), token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
}

TEST_P(FleetHttp, APostIsStoredAndItsRepeatAnswersStoredAlready) {
    const std::string body = ReportOf(Pc{}).dump(2);
    auto first = Post(body, token);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 201) << first->body;
    auto answer = nlohmann::json::parse(first->body);
    EXPECT_TRUE(answer["stored"].get<bool>());
    auto again = Post(body, token);
    ASSERT_TRUE(again);
    // 201 means stored now and 200 means stored before, so a client that sends again after a lost
    // answer can tell both from a refusal.
    EXPECT_EQ(again->status, 200);
    EXPECT_TRUE(nlohmann::json::parse(again->body)["duplicate"].get<bool>());
    EXPECT_EQ(store->CountRows("reports"), 1);
}

TEST_P(FleetHttp, ThePageShowsAHostileNameAsText) {
    Pc pc;
    // The name tries to open an element of its own, and the make below tries to break out of a
    // quoted attribute first.
    pc.name = "<script>alert(1)</script>";
    pc.make = "\"><img src=x onerror=alert(2)>";
    pc.intSpeed = 1000;
    ASSERT_EQ(Post(ReportOf(pc).dump(), token)->status, 201);
    // The serial stays the same, so this becomes a second report of the same machine and gives its
    // chart the second point it needs.
    pc.generated = "2027-01-05 10:00:00";
    pc.intSpeed = 1100;
    ASSERT_EQ(Post(ReportOf(pc).dump(), token)->status, 201);
    httplib::Client c = Client();
    auto list = c.Get("/");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->get_header_value("Content-Security-Policy").find("script-src"), std::string::npos)
        << "default-src 'none' already forbids every script";
    EXPECT_NE(list->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    const std::string key = store->Machines()[0].key;
    for (const std::string& path : {std::string("/"), "/machine/" + key, std::string("/findings")}) {
        SCOPED_TRACE(path);
        auto res = c.Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // Escaped text reads &lt;script and does not match, so a hit could only be real markup.
        EXPECT_EQ(res->body.find("<script"), std::string::npos);
        EXPECT_EQ(res->body.find("<img"), std::string::npos);
    }
    auto csv = c.Get("/machines.csv");
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    // CSV is no HTML: the name must come out unescaped there, only wrapped in quotes.
    EXPECT_NE(csv->body.find("\"<script>alert(1)</script>\""), std::string::npos);
    auto page = c.Get(("/machine/" + key).c_str());
    EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page->body.find("<polyline"), std::string::npos) << "two figures of IntSpeed make a line";
    EXPECT_EQ(c.Get("/machine/0123456789abcdef0123456789abcdef")->status, 404);
    EXPECT_EQ(c.Get("/compare?a=x&b=y")->status, 404);
}

// 16 clients post 1,000 reports of 250 PCs at once, each report twice: every one is stored once.
TEST_P(FleetHttp, AThousandReportsFromSixteenClientsAtOnce) {
    constexpr int kReports = 1000, kClients = 16, kMachines = 250;
    std::vector<std::string> bodies;
    for (int i = 0; i < kReports; ++i) {
        Pc pc;
        pc.name = "PC-" + std::to_string(i % kMachines);
        pc.serial = "SN-" + std::to_string(i % kMachines);
        // With no UUID the serial identifies a PC, and there are 250 different serials.
        pc.uuid = "";
        char when[32];
        // The day grows by one for each round of 250: reports 0 to 249 are dated the 1st and 750
        // to 999 the 4th. Each PC thus has 4 reports, the last one of 2027-01-04.
        std::snprintf(when, sizeof when, "2027-01-%02d 10:00:00", 1 + i / kMachines);
        pc.generated = when;
        pc.intSpeed = 1000 + i;
        bodies.push_back(ReportOf(pc).dump());
    }
    std::atomic<int> next{0}, created{0}, repeated{0}, other{0};
    std::mutex lock;
    std::vector<std::string> why;
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k) {
        clients.emplace_back([&] {
            httplib::Client c = Client();
            c.set_keep_alive(true);
            httplib::Headers h{{"Authorization", "Bearer " + token}};
            // The shared counter hands out 0 to 1999 once each, and the remainder turns 1000 back
            // into report 0. No client owns a report, so the two copies may reach the server over
            // different connections.
            for (int i; (i = next++) < 2 * kReports;) {
                auto res = c.Post("/api/reports", h, bodies[static_cast<std::size_t>(i % kReports)], "application/json");
                if (res && res->status == 201) ++created;
                else if (res && res->status == 200) ++repeated;
                else {
                    ++other;
                    // The counters are atomic, but the vector is shared by the clients and needs
                    // the lock. After the joins it is read without one.
                    std::lock_guard<std::mutex> g(lock);
                    why.push_back(res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error()));
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(other.load(), 0) << (why.empty() ? std::string() : why[0]);
    // Exact even if both copies of a report are handled at the same moment: one must be stored and
    // the other reported as a repeat.
    EXPECT_EQ(created.load(), kReports);
    EXPECT_EQ(repeated.load(), kReports);
    EXPECT_EQ(store->CountRows("reports"), kReports);
    EXPECT_EQ(store->CountRows("machines"), kMachines);
    EXPECT_EQ(store->CountRows("benchmarks"), 9LL * kReports);
    long long total = 0;
    for (const MachineRow& m : store->Machines()) {
        total += m.reports;
        // 1000 reports over 250 PCs make 4 each. A lost update of the machine's counter under load
        // would show here.
        EXPECT_EQ(m.reports, kReports / kMachines) << m.computerName;
        EXPECT_EQ(m.lastGenerated, "2027-01-04 10:00:00") << m.computerName;
    }
    EXPECT_EQ(total, kReports);
}

// The server process dies inside a post's transaction, just before it commits: the database
// keeps nothing of that report, and the report is taken whole when it is sent again.
TEST_P(FleetHttp, AServerStoppedInTheMiddleOfAPostLeavesNoHalfReport) {
    // Stopped before the fork, because fork copies only the calling thread: a lock held by a
    // server thread would stay locked in the child for good.
    StopServer();
    int ports[2];
    ASSERT_EQ(pipe(ports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ports[0]);
        try {
            // The child opens its own connection. Neither a SQLite handle nor a PostgreSQL
            // connection may be carried over a fork and used on both sides.
            auto own = OpenDatabase(where);
            Store s(*own);
            // SIGKILL cannot be caught, so no destructor and no rollback runs; undoing the open
            // transaction is left to the database.
            s.beforeCommit = [] { raise(SIGKILL); };
            ServerOptions o;
            o.port = 0;
            Server dying(s, o);
            std::string error;
            // _exit leaves without running the exit handlers and destructors copied from the test
            // process. The codes 3, 4 and 5 show up in the wait status and tell where the child
            // gave up.
            if (!dying.Bind(error)) _exit(3);
            int port = dying.Port();
            if (write(ports[1], &port, sizeof port) != sizeof port) _exit(4);
            dying.Run();
        } catch (...) {
        }
        // Reached if Run returns or something throws. The child must never fall through into the
        // rest of the test and run it a second time.
        _exit(5);
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child ends
    // before it sends a port, instead of waiting for ever.
    close(ports[1]);
    int port = 0;
    ASSERT_EQ(read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ports[0]);
    const std::string body = ReportOf(Pc{}).dump();
    httplib::Client c("127.0.0.1", port);
    auto res = c.Post("/api/reports", {{"Authorization", "Bearer " + token}}, body, "application/json");
    // The process died before it could answer, so the client must see a broken connection and no
    // status.
    EXPECT_FALSE(res) << "the server answered " << res->status;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Shows that the hook was reached. An exit code would mean that the server failed earlier and
    // the empty tables below prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    // Opened anew, as a restarted server would do it, so that the database recovers from what the
    // dead process left behind.
    auto reopened = OpenDatabase(where);
    Store after(*reopened);
    EXPECT_EQ(after.Migrate(), Store::LatestVersion());
    for (const char* table : {"machines", "reports", "summary_lines", "findings", "benchmarks"})
        EXPECT_EQ(after.CountRows(table), 0) << table;
    Start(kDefaultMaxReportBytes);
    auto again = Post(body, token);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 201) << "not a duplicate of a half report";
    EXPECT_EQ(store->CountRows("reports"), 1);
}

// The server is killed while 16 clients post: every post it answered "stored" is there, and
// every report there is whole (its summary, findings and figures all present).
TEST_P(FleetHttp, AServerKilledDuringALoadKeepsWholeReportsOnly) {
    StopServer();
    constexpr int kReports = 400, kKillAfter = 120;
    std::vector<std::string> bodies;
    std::vector<std::string> hashes;
    // Keeps the last report's parsed form. The reports differ only in name and serial, so its
    // numbers of summary lines, findings and benchmarks hold for the others as well.
    Ingest shape;
    for (int i = 0; i < kReports; ++i) {
        Pc pc;
        pc.name = "PC-" + std::to_string(i);
        pc.serial = "SN-" + std::to_string(i);
        bodies.push_back(ReportOf(pc).dump());
        shape = Read(ReportOf(pc));
        // Same index as in `bodies`, so a client can note the hash of the report it has just had
        // confirmed.
        hashes.push_back(shape.hash);
    }
    int ports[2];
    ASSERT_EQ(pipe(ports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ports[0]);
        try {
            auto own = OpenDatabase(where);
            Store s(*own);
            ServerOptions o;
            o.port = 0;
            Server serving(s, o);
            std::string error;
            if (!serving.Bind(error)) _exit(3);
            int port = serving.Port();
            if (write(ports[1], &port, sizeof port) != sizeof port) _exit(4);
            serving.Run();
        } catch (...) {
        }
        _exit(5);
    }
    close(ports[1]);
    int port = 0;
    ASSERT_EQ(read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ports[0]);
    std::atomic<int> next{0}, answered{0};
    std::mutex lock;
    std::set<std::string> acknowledged;
    std::vector<std::thread> clients;
    for (int k = 0; k < 16; ++k) {
        clients.emplace_back([&] {
            httplib::Client c("127.0.0.1", port);
            httplib::Headers h{{"Authorization", "Bearer " + token}};
            for (int i; (i = next++) < kReports;) {
                auto res = c.Post("/api/reports", h, bodies[static_cast<std::size_t>(i)], "application/json");
                // After the kill the remaining posts get no answer. The clients still take their
                // numbers and run out, so the joins below come to an end.
                if (!res) continue;
                if (res->status == 201) {
                    std::lock_guard<std::mutex> g(lock);
                    // Entered only after a 201 has arrived, so the set holds just the reports the
                    // server has promised to keep.
                    acknowledged.insert(hashes[static_cast<std::size_t>(i)]);
                }
                // Compared with == on the atomic's new value, so exactly one client sends the
                // signal, while others may be in the middle of a post.
                if (++answered == kKillAfter) kill(child, SIGKILL);
            }
        });
    }
    for (auto& t : clients) t.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // If fewer than 120 answers had come, no signal would have been sent and the wait above would
    // not return while the child kept serving.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the server was not killed (status " << status << ")";

    auto reopened = OpenDatabase(where);
    Store after(*reopened);
    after.Migrate();
    const long long stored = after.CountRows("reports");
    // More may be stored than confirmed: a report can be committed and its answer lost when the
    // process dies.
    EXPECT_GE(stored, static_cast<long long>(acknowledged.size()));
    // If all 400 were in, the kill would have interrupted nothing and the case would prove
    // nothing.
    EXPECT_LT(stored, kReports) << "the kill came after every post";
    for (const std::string& hash : acknowledged) EXPECT_TRUE(after.Report(hash)) << "acknowledged but lost: " << hash;
    // If one report had lost part of its rows, the total would no longer be the number of stored
    // reports times the rows of one.
    EXPECT_EQ(after.CountRows("summary_lines"), stored * static_cast<long long>(shape.summary.size()));
    EXPECT_EQ(after.CountRows("findings"), stored * static_cast<long long>(shape.findings.size()));
    EXPECT_EQ(after.CountRows("benchmarks"), stored * static_cast<long long>(shape.benchmarks.size()));
    // Each report has its own serial, so machines and reports must be equal in number; a machine
    // line without its report would break this.
    EXPECT_EQ(after.CountRows("machines"), stored);
    long long counted = 0;
    // The counter kept on each machine must agree with the reports really there, so it has to be
    // part of the same transaction.
    for (const MachineRow& m : after.Machines()) counted += m.reports;
    EXPECT_EQ(counted, stored);
}

INSTANTIATE_TEST_SUITE_P(Backends, FleetHttp, ::testing::Values("sqlite", "postgresql"), Name);

// --- the report's reading, without a database -------------------------------------------------

TEST(FleetReport, PlaceholdersAreNoIdentity) {
    // Empty and blank text, vendor filler and well-known dummy UUIDs: used as a key, any of them
    // would merge unrelated PCs into one machine.
    for (const char* v : {"", "  ", "To be filled by O.E.M.", "Default string", "00000000-0000-0000-0000-000000000000",
                          "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "System Serial Number", "0", "03000200-0400-0500-0006-000700080009"})
        EXPECT_TRUE(IsPlaceholder(v)) << v;
    for (const char* v : {"SN-0001", "4c4c4544-0031-3910-8057-b1c04f4e4331", "CZC1234XYZ"}) EXPECT_FALSE(IsPlaceholder(v)) << v;
}

TEST(FleetReport, ComparisonOfConsecutiveReports) {
    Pc a;
    a.intSpeed = 1000;
    Pc b = a;
    b.name = "RENAMED";
    b.intSpeed = 1500;
    const Comparison c = Compare(ReportOf(a), ReportOf(b));
    bool renamed = false;
    for (const Change& ch : c.changes) renamed |= ch.key == "sys.comp_name" && ch.before == "PC-01" && ch.after == "RENAMED" && ch.category == "Hardware";
    EXPECT_TRUE(renamed);
    bool ratio = false;
    // 1500 / 1000 is 1.5, which a double holds exactly, so == is good enough here.
    for (const BenchmarkChange& bc : c.benchmarks) ratio |= bc.key == "cpu.IntSpeed" && bc.ratio && *bc.ratio == 1.5;
    EXPECT_TRUE(ratio);
    // Comparing a report with itself must give no changes; otherwise each pair of reports would
    // show noise.
    EXPECT_TRUE(Compare(ReportOf(a), ReportOf(a)).changes.empty());
}

TEST(FleetReport, CsvFieldsAreQuotedAndNeverFormulas) {
    // A quote inside a field is doubled and the whole field is wrapped in quotes, so the comma
    // does not split it.
    EXPECT_EQ(CsvField("PC \"1\", lab"), "\"PC \"\"1\"\", lab\"");
    // A spreadsheet would run a field that begins with = as a formula. The apostrophe put in front
    // makes it plain text, and a leading minus gets the same.
    EXPECT_EQ(CsvField("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\"");
    EXPECT_EQ(CsvField("-1+2"), "\"'-1+2\"");
}

}  // namespace
}  // namespace fndfleet
