// fndfleet's HTTP side: POST /api/reports takes a report.json with a bearer token; the rest is
// the page (page.h) and its CSV.
#pragma once

#include <memory>
#include <string>

#include "store.h"

namespace httplib {
class Server;
}

namespace fndfleet {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8750;  // 0: any free port
    std::size_t maxReportBytes = kDefaultMaxReportBytes;
    int threads = 16;
};

class Server {
public:
    Server(Store& store, ServerOptions options);
    ~Server();
    // Binds the address; false with `error` set when it cannot.
    bool Bind(std::string& error);
    int Port() const { return port_; }
    void Run();   // serves until Stop
    bool Running() const;  // Run has started serving
    void Stop();

private:
    Store& store_;
    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;
};

}  // namespace fndfleet
