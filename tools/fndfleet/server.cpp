/*
 * Connects HTTP routes to the store and to the functions that build pages. The constructor
 * registers every handler on one httplib::Server; Bind then takes the address and Run serves on
 * it, so they are called in that order, and Stop ends Run. A posted report goes through the token
 * check, ReadReport and Store::Ingest, and each of these can end the request with its own status.
 * The GET routes turn store contents into HTML, CSV or the stored JSON. Handlers run on pool
 * threads and share store_ and options_.
 */
#include "server.h"

#include <httplib.h>

#include <cstdio>

#include "page.h"

namespace fndfleet {
namespace {

// No script anywhere, styles only from the page itself, nothing from outside.
constexpr const char* kPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; "
    "base-uri 'none'";

// Leaves res.status alone, so a handler that wants a 404 sets it before calling; with no status
// set, httplib sends 200.
void Html(httplib::Response& res, const std::string& html) {
    res.set_header("Content-Security-Policy", kPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(html, "text/html; charset=utf-8");
}

// Returns void like the handlers, so that they can refuse and leave in one statement: return
// Text(...).
void Text(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(message + "\n", "text/plain; charset=utf-8");
}

// Keeps one value per name: when a parameter is sent twice, the one visited last overwrites the
// other.
Query QueryOf(const httplib::Request& req) {
    Query q;
    for (const auto& p : req.params) q[p.first] = p.second;
    return q;
}

// Holds the /compare parameters to the form that the route patterns demand of hashes in a path:
// exact length, lower case only.
bool IsHex(const std::string& s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s) {
        // isxdigit also accepts A to F, hence the isupper test. The casts matter because a
        // negative char is undefined input for both functions.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Gives an empty string for a missing header, another scheme or a scheme with nothing after it;
// the caller treats all three as no token.
std::string Bearer(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    // The scheme name matches in either case. The size test comes first, so the substr below has
    // at least one character to take.
    if (header.size() <= scheme.size() || strncasecmp(header.c_str(), scheme.c_str(), scheme.size()) != 0) return {};
    std::string token = header.substr(scheme.size());
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return token;
}

}  // namespace

Server::Server(Store& store, ServerOptions options) : store_(store), options_(std::move(options)) {
    http_ = std::make_unique<httplib::Server>();
    httplib::Server& s = *http_;
    // Copied to a local so that the factory captures a plain number. httplib calls it when it
    // starts listening and owns the pool it returns.
    const int threads = options_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    // A little above the report limit, so that the handler itself says what the limit is.
    s.set_payload_max_length(options_.maxReportBytes + 1);
    s.set_read_timeout(30, 0);
    s.set_keep_alive_max_count(100);
    s.set_write_timeout(30, 0);

    s.Post("/api/reports", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = Bearer(req);
        // HTTP requires a WWW-Authenticate header with a 401, so both refusals below set one.
        if (token.empty()) {
            res.set_header("WWW-Authenticate", "Bearer");
            return Text(res, 401, "refused: no token (send the header Authorization: Bearer TOKEN; fndfleet token add NAME makes one)");
        }
        std::optional<std::string> sender;
        // A failing database answers 503, not 401, so a sender does not take an outage for a bad
        // token.
        try {
            sender = store_.CheckToken(token);
        } catch (const std::exception& e) {
            return Text(res, 503, std::string("the database cannot be read: ") + e.what());
        }
        if (!sender) {
            res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
            return Text(res, 401, "refused: the token is not one of this server's");
        }
        // The body is parsed only after the token is accepted. When ReadReport returns nothing,
        // refusal holds the status and the sentence to send.
        Refusal refusal;
        std::optional<Ingest> in = ReadReport(req.body, options_.maxReportBytes, refusal);
        if (!in) return Text(res, refusal.status, "refused: " + refusal.message);
        try {
            const IngestResult r = store_.Ingest(*in, *sender);
            res.set_header("Location", "/report/" + r.hash);
            nlohmann::json answer = {{"stored", r.stored == Stored::New},
                                     {"duplicate", r.stored == Stored::Duplicate},
                                     {"report", r.hash},
                                     {"machine", r.machineKey},
                                     {"message", r.stored == Stored::New ? "stored" : "this report was stored already"}};
            // A duplicate is a success too: a sender that lost the first answer can post again and
            // gets 200 with the same hash.
            res.status = r.stored == Stored::New ? 201 : 200;
            res.set_content(answer.dump() + "\n", "application/json");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fndfleet: a report could not be stored: %s\n", e.what());
            Text(res, 503, "the report could not be stored (the database failed); nothing was kept: send it again");
        }
    });

    s.Get("/", [this](const httplib::Request& req, httplib::Response& res) { Html(res, MachineListPage(store_, QueryOf(req))); });
    s.Get("/machines.csv", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"machines.csv\"");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(MachinesCsv(store_, QueryOf(req)), "text/csv; charset=utf-8");
    });
    // The pattern must match the whole path, so a key of another length or in upper case reaches
    // no handler and ends in the error handler's 404.
    s.Get(R"(/machine/([0-9a-f]{32}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string page = MachinePage(store_, req.matches[1]);
        if (page.empty()) {
            res.status = 404;
            page = ErrorPage(404, "There is no such machine.");
        }
        Html(res, page);
    });
    s.Get(R"(/report/([0-9a-f]{64})\.json)", [this](const httplib::Request& req, httplib::Response& res) {
        auto body = store_.ReportBody(req.matches[1]);
        if (!body) return Text(res, 404, "there is no such report");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy", "default-src 'none'");
        res.set_content(*body, "application/json");
    });
    s.Get(R"(/report/([0-9a-f]{64}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string page = ReportPage(store_, req.matches[1]);
        if (page.empty()) {
            res.status = 404;
            page = ErrorPage(404, "There is no such report.");
        }
        Html(res, page);
    });
    s.Get("/compare", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string a = req.get_param_value("a"), b = req.get_param_value("b");
        std::string page;
        // A malformed hash never reaches the store; page stays empty and gets the same 404 as an
        // empty result from ComparePage.
        if (IsHex(a, 64) && IsHex(b, 64)) page = ComparePage(store_, a, b);
        if (page.empty()) {
            res.status = 404;
            page = ErrorPage(404, "Choose two reports that are here (a=OLD&b=NEW).");
        }
        Html(res, page);
    });
    s.Get("/findings", [this](const httplib::Request&, httplib::Response& res) { Html(res, FindingsPage(store_)); });
    s.Get(R"(/findings/([A-Za-z0-9_.-]{1,100}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string page = FindingPage(store_, req.matches[1]);
        if (page.empty()) {
            res.status = 404;
            page = ErrorPage(404, "No machine has this finding open.");
        }
        Html(res, page);
    });

    // Receives what a handler lets escape, such as a database error while a page is built.
    // Something not derived from std::exception is reported as "unknown".
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "fndfleet: %s\n", what.c_str());
        res.status = 500;
        res.set_content("the server failed: " + what + "\n", "text/plain; charset=utf-8");
    });
    const std::size_t limit = options_.maxReportBytes;
    s.set_error_handler([limit](const httplib::Request& req, httplib::Response& res) {
        // httplib also calls this for error statuses that a handler set itself; a body already
        // written is kept.
        if (!res.body.empty()) return;
        // httplib has a separate, much smaller limit for form bodies, so a small report sent as a
        // form can get 413 as well. The prefix test still matches when a charset follows the type.
        if (res.status == 413 && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
            res.set_content("refused: send the report as Content-Type: application/json, not as a form\n",
                            "text/plain; charset=utf-8");
        } else if (res.status == 413) {
            res.set_content("refused: the report is larger than this server takes (" + std::to_string(limit) + " bytes)\n",
                            "text/plain; charset=utf-8");
        } else if (res.status == 404) {
            res.set_content(ErrorPage(404, "There is no such page."), "text/html; charset=utf-8");
        }
    });
}

// Defined here because unique_ptr needs the complete httplib::Server to delete it, and the header
// only declares that class.
Server::~Server() = default;

bool Server::Bind(std::string& error) {
    // With port 0 the system picks the port, and Port() reports the one chosen.
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.host.c_str());
        if (port_ <= 0) {
            error = "cannot listen on " + options_.host;
            return false;
        }
        return true;
    }
    if (!http_->bind_to_port(options_.host.c_str(), options_.port)) {
        error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                " (is another server there? --port chooses another)";
        return false;
    }
    port_ = options_.port;
    return true;
}

// Blocks the calling thread until Stop, so Stop has to come from another thread or a handler.
// Needs a Bind that returned true.
void Server::Run() { http_->listen_after_bind(); }

bool Server::Running() const { return http_->is_running(); }

void Server::Stop() { http_->stop(); }

}  // namespace fndfleet
