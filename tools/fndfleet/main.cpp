// fndfleet: collects the reports of many PCs in one database and serves a page to read them.
//
//   fndfleet [serve] [--db WHERE] [--listen ADDRESS] [--port N] [--max-report-bytes N]
//   fndfleet token add NAME [--replace] [--db WHERE]
//   fndfleet token list|remove NAME [--db WHERE]
//   fndfleet migrate [--db WHERE]
//
// WHERE is a SQLite file (default fleet.sqlite) or a PostgreSQL connection string
// (postgresql://USER@HOST/DB, or pg: followed by libpq's key=value form).
// Exit codes: 0 done, 1 the database or the address failed, 2 bad arguments.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server.h"
#include "store.h"

namespace fndfleet {
namespace {

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: fndfleet [serve] [--db WHERE] [--listen ADDRESS] [--port N] [--max-report-bytes N]\n"
                 "       fndfleet token add NAME [--replace] [--db WHERE]\n"
                 "       fndfleet token list [--db WHERE]\n"
                 "       fndfleet token remove NAME [--db WHERE]\n"
                 "       fndfleet migrate [--db WHERE]\n"
                 "\n"
                 "Stores the reports that fndreport --send posts and serves a page of the fleet.\n"
                 "\n"
                 "  --db WHERE      a SQLite file (default: fleet.sqlite), or a PostgreSQL server:\n"
                 "                  postgresql://USER@HOST:PORT/DB or pg:host=/run/postgresql dbname=fleet\n"
                 "  --listen ADDR   the address to listen on (default 127.0.0.1: this PC only)\n"
                 "  --port N        the port (default 8750; 0: any free one)\n"
                 "  --max-report-bytes N\n"
                 "                  the largest report taken (default %zu)\n"
                 "  token add NAME  makes a token for the senders and prints it once; the database\n"
                 "                  keeps only its salted SHA-256 (--replace: a new one for NAME)\n",
                 kDefaultMaxReportBytes);
}

// Returns the exit code for bad arguments, so Run can report and leave in one statement.
int Bad(const std::string& why) {
    std::fprintf(stderr, "fndfleet: %s\n\n", why.c_str());
    Usage(stderr);
    return 2;
}

// Reads all the arguments, then opens and migrates the database, and only then chooses the
// command. Options may stand between the words: "token --db x add pc1" still gives the words
// token, add and pc1.
int Run(int argc, char** argv) {
    std::vector<std::string> words;
    std::string db = "fleet.sqlite";
    ServerOptions options;
    bool replace = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. False means the option came last.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--db") {
            if (!value(db) || db.empty()) return Bad("--db needs a file or a connection string");
        } else if (arg == "--listen") {
            if (!value(options.host) || options.host.empty()) return Bad("--listen needs an address");
        } else if (arg == "--port") {
            if (!value(v)) return Bad("--port needs a number");
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // The empty check is needed because strtol reads "" as 0 with nothing left over, which
            // would pass for port 0. A rest such as the x in "80x" is refused through *end, and a
            // number too big for long comes back as its limit, which is out of range too.
            if (v.empty() || *end || n < 0 || n > 65535) return Bad("--port needs a number from 0 to 65535");
            options.port = static_cast<int>(n);
        } else if (arg == "--max-report-bytes") {
            if (!value(v)) return Bad("--max-report-bytes needs a number");
            char* end = nullptr;
            unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            // strtoull wraps "-1" round to its largest value, so the upper limit refuses that as
            // well.
            if (v.empty() || *end || n < 1024 || n > (1ull << 30)) return Bad("--max-report-bytes: 1024 to 1073741824");
            options.maxReportBytes = static_cast<std::size_t>(n);
        } else if (arg == "--replace") {
            replace = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Bad("unknown option " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) words.push_back("serve");
    // A reference into words, so nothing may be added to words from here on.
    const std::string& command = words[0];

    std::unique_ptr<Database> database;
    try {
        // The pool may grow to options.threads connections; OpenDatabase lowers that to at most 4
        // for a SQLite file.
        database = OpenDatabase(db, options.threads);
        Store store(*database);
        // Runs ahead of every command, so all of them find the current schema, and migrate has
        // only the version left to print.
        const int version = store.Migrate();

        if (command == "migrate" && words.size() == 1) {
            std::printf("%s: schema version %d\n", db.c_str(), version);
            return 0;
        }
        if (command == "token") {
            if (words.size() == 3 && words[1] == "add") {
                // The result is ignored on purpose: --replace also works for a NAME that has no
                // token yet.
                if (replace) store.RemoveToken(words[2]);
                std::printf("%s\n", store.AddToken(words[2]).c_str());
                return 0;
            }
            if (words.size() == 2 && words[1] == "list") {
                for (const std::string& name : store.TokenNames()) std::printf("%s\n", name.c_str());
                return 0;
            }
            if (words.size() == 3 && words[1] == "remove") {
                if (!store.RemoveToken(words[2])) {
                    std::fprintf(stderr, "fndfleet: there is no token named %s\n", words[2].c_str());
                    return 1;
                }
                return 0;
            }
            return Bad("token add NAME, token list or token remove NAME");
        }
        if (command != "serve" || words.size() != 1) return Bad("unknown command " + command);

        // SIGINT and SIGTERM stop the server from a thread of its own.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        // Blocked before the server and the stopper thread exist, because new threads inherit the
        // mask. A thread without it could take the signal and end the process before sigwait sees
        // it.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        // A write to a connection the other side has closed then returns an error instead of
        // killing the process.
        signal(SIGPIPE, SIG_IGN);

        Server server(store, options);
        std::string error;
        // Comes before the stopper thread starts: returning with a thread still joinable would
        // call std::terminate.
        if (!server.Bind(error)) {
            std::fprintf(stderr, "fndfleet: %s\n", error.c_str());
            return 1;
        }
        std::thread stopper([&] {
            int signalNumber = 0;
            sigwait(&stopSignals, &signalNumber);
            server.Stop();
        });
        const bool loopback = options.host.rfind("127.", 0) == 0 || options.host == "::1" || options.host == "localhost";
        std::printf("fndfleet: serving http://%s:%d/ (%s, %s, schema version %d)%s\n",
                    options.host.find(':') != std::string::npos ? ("[" + options.host + "]").c_str() : options.host.c_str(),
                    server.Port(), database->Kind().c_str(), IsPostgres(db) ? "PostgreSQL server" : db.c_str(), version,
                    loopback ? "" : "; not only this PC can reach it: put a reverse proxy with TLS in front");
        // Output to a pipe or a log file is held in a buffer, and Run blocks, so the line would
        // otherwise not appear while the server works.
        std::fflush(stdout);
        server.Run();
        // If Run ended without a signal, the stopper still waits in sigwait; this wakes it so that
        // join can return. SIGTERM is blocked, so it does not end the process. The join must come
        // before server is destroyed, since the thread uses it.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
        std::printf("fndfleet: stopped\n");
        return 0;
    } catch (const std::invalid_argument& e) {
        // Caught ahead of std::exception, its base class, so that it ends in 2 and not in 1.
        std::fprintf(stderr, "fndfleet: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fndfleet: %s\n", e.what());
        return 1;
    }
}

}  // namespace
}  // namespace fndfleet

int main(int argc, char** argv) { return fndfleet::Run(argc, argv); }
