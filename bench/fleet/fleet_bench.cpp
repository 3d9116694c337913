// fnd_fleet_bench WHERE [REPORTS]: the fleet server's figures on one database. Posts REPORTS
// (1,000) reports of as many PCs from 16 clients over HTTP, then times the machine list page of
// that fleet; beside each, its reference from the same run: storing without HTTP (one
// thread), and the list's query alone. Prints "row" lines for bench/run.sh.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "fleet_fixture.h"
#include "server.h"
#include "store.h"

using namespace fndfleet;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Builds the JSON up front so that serialising stays out of the timed stretches. The index makes
// name and serial distinct within a prefix, and every seventh PC from 0 has a device problem: 143
// of 1000.
std::vector<std::string> Bodies(int n, const std::string& prefix) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        testing::Pc pc;
        pc.name = prefix + std::to_string(i);
        pc.serial = prefix + "SN-" + std::to_string(i);
        pc.uuid = "";
        pc.intSpeed = 1000 + i;
        pc.deviceProblem = i % 7 == 0;
        out.push_back(testing::ReportOf(pc).dump(2));
    }
    return out;
}

// Keeps the fastest run, since interference from other work only adds time. A run of 0.0123 s
// counts as 12.3 ms; with no runs the starting 1e99 comes back.
template <typename F>
double BestMs(int runs, F&& f) {
    double best = 1e99;
    for (int i = 0; i < runs; ++i) {
        auto t = Clock::now();
        f();
        best = std::min(best, Seconds(t) * 1000);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fnd_fleet_bench WHERE [REPORTS] [REFERENCE-WHERE]\n");
        return 2;
    }
    const std::string where = argv[1];
    const int reports = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::string kind = IsPostgres(where) ? "postgresql" : "sqlite";
    try {
        auto db = OpenDatabase(where);
        Store store(*db);
        store.Migrate();
        const std::string token = store.AddToken("bench");
        ServerOptions o;
        // Port 0 lets the system pick a free port, so the clients ask server.Port() after Bind.
        o.port = 0;
        Server server(store, o);
        std::string error;
        if (!server.Bind(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // Run holds its thread until Stop, hence a thread of its own; the wait below keeps the
        // clients from connecting before the server is running.
        std::thread serving([&] { server.Run(); });
        while (!server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        const std::vector<std::string> bodies = Bodies(reports, "PC-");
        std::atomic<int> next{0}, bad{0};
        auto start = Clock::now();
        std::vector<std::thread> clients;
        for (int k = 0; k < 16; ++k) {
            clients.emplace_back([&] {
                httplib::Client c("127.0.0.1", server.Port());
                c.set_keep_alive(true);
                httplib::Headers h{{"Authorization", "Bearer " + token}};
                // The shared atomic counter hands each index to exactly one client, so no report
                // is posted twice. Each client stops on its first index at or past the limit.
                for (int i; (i = next++) < reports;) {
                    auto res = c.Post("/api/reports", h, bodies[static_cast<std::size_t>(i)], "application/json");
                    // No response at all counts as not stored, just like any status other than
                    // 201.
                    if (!res || res->status != 201) ++bad;
                }
            });
        }
        for (auto& t : clients) t.join();
        // The time runs from before the first client thread starts until the last has joined, so
        // connecting is included: 1000 reports in 2 s make 500 posts/s.
        const double postSeconds = Seconds(start);
        const double postsPerSecond = reports / postSeconds;
        std::printf("%s: %d reports of %d PCs posted by 16 clients in %.2f s: %.0f posts/s (%d not stored)\n", kind.c_str(),
                    reports, reports, postSeconds, postsPerSecond, bad.load());

        httplib::Client c("127.0.0.1", server.Port());
        std::size_t pageBytes = 0;
        // A failed fetch is still timed but sets the size to 0, so "0 bytes" in the output marks a
        // page time that means nothing. The size shown is the last run's.
        const double pageMs = BestMs(5, [&] {
            auto res = c.Get("/");
            pageBytes = res ? res->body.size() : 0;
        });
        const double queryMs = BestMs(5, [&] { store.Machines(); });
        std::printf("%s: the machine list of %lld machines: page %.1f ms (%zu bytes), its query alone %.1f ms\n",
                    kind.c_str(), store.CountRows("machines"), pageMs, pageBytes, queryMs);
        // Stop must come before join, or join would wait on Run forever. It also leaves the
        // reference below without a server running beside it.
        server.Stop();
        serving.join();

        // Reference: the same storing without HTTP, from one thread, into the same database.
        const std::vector<std::string> more = Bodies(std::min(reports, 300), "REF-");
        // Parsing is finished before the clock restarts, so the direct figure covers storing
        // alone. The REF- prefix gives these PCs names and serials that the posted ones lack.
        std::vector<Ingest> parsed;
        for (const std::string& b : more) {
            Refusal r;
            parsed.push_back(*ReadReport(b, kDefaultMaxReportBytes, r));
        }
        start = Clock::now();
        for (const Ingest& in : parsed) store.Ingest(in, "bench");
        const double directPerSecond = parsed.size() / Seconds(start);
        std::printf("%s: %zu reports stored directly (no HTTP, one thread): %.0f reports/s\n", kind.c_str(), parsed.size(),
                    directPerSecond);

        std::printf("row posts/s (%s)|%.0f|store, no HTTP|%.0f\n", kind.c_str(), postsPerSecond, directPerSecond);
        std::printf("row page of 1000 PCs (ms, %s)|%.1f|its query alone|%.1f\n", kind.c_str(), pageMs, queryMs);
        // One report not stored is enough for exit code 1, though the rows have been printed by
        // then.
        return bad.load() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fnd_fleet_bench: %s\n", e.what());
        return 1;
    }
}
