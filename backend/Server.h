#pragma once
// The development backend: the publisher's servers on one machine, over plain HTTP on 127.0.0.1.
//
//   Backend::Server server({.filesDir = "content/cdn"});      // port 0: an ephemeral port
//   server.Route("POST", "/api/event", [](const Backend::Request& request) {
//       return Backend::Response::Json(R"({"status":"ok"})");
//   });
//   server.Start();                                              // server.BaseUrl() is now valid
//
// Every request is answered, in this order, by: the scripted fault of its path, the route of its
// method and path, the static file area under "/files/", or 404. "/health" answers
// {"status":"ok"}. Each answer is added to the request log.
// Threading: requests are served on the server's own threads, so route handlers must be safe to run
// concurrently. Every other member may be called from any thread.
// Failure: Start throws std::runtime_error naming the address when the port cannot be bound.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend/RecordStore.h"

namespace httplib {
class Server;
}

namespace Backend {

struct Request {
    std::string method;
    std::string path;  // without the query
    std::multimap<std::string, std::string> headers;
    std::multimap<std::string, std::string> query;
    std::string body;

    std::string Header(const std::string& name) const;  // case-insensitive; empty when absent
};

struct Response {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    static Response Json(std::string body, int status = 200);
    static Response Text(std::string body, int status = 200);
    static Response Redirect(std::string location, int status = 302);
};

using Handler = std::function<Response(const Request&)>;

// A misbehaviour scripted for one path, for the next `times` requests (0: until cleared).
struct Fault {
    enum class Kind {
        Status,    // answer `status` (500, 503, ...) with a short text body
        Stall,     // send nothing for `seconds`, then answer normally
        Trickle,   // answer normally, `chunkBytes` at a time, one chunk every `seconds`
        Truncate,  // announce the whole body, send half of it, close the connection
        NotJson,   // 200 "application/json" whose body is an HTML page
    };
    Kind kind = Kind::Status;
    int status = 500;
    double seconds = 0;
    std::size_t chunkBytes = 1;
    int times = 0;
};

struct RequestLogEntry {
    std::string method;
    std::string path;
    int status = 0;
    std::size_t bytes = 0;  // body bytes of the answer as announced (a truncated one sends fewer)
    int remotePort = 0;     // the client's port: requests on one kept-alive connection share it
};

struct ServerOptions {
    int port = 0;                    // 0: an ephemeral port, read back with Port()
    std::filesystem::path dataDir;   // where the record store lives; empty: in memory
    std::filesystem::path filesDir;  // served under "/files/"; empty: no static files
    // Called after each answer, on a server thread (the executable prints one line per request).
    std::function<void(const RequestLogEntry&)> onRequest;
};

class Server {
public:
    explicit Server(ServerOptions options = {});
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own.
    void Start();
    // Ends stalls and trickles at once, closes every connection and joins the threads.
    void Stop();

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::string Url(const std::string& path) const { return BaseUrl() + path; }

    // Adds or replaces the handler of `method` ("GET", "POST") on the exact `path`. Any time.
    void Route(const std::string& method, const std::string& path, Handler handler);

    void SetFault(const std::string& path, Fault fault);
    void ClearFaults();
    // While refusing, the port accepts no connection (clients see "connection refused"); a refused
    // connection happens before any path is sent, so this is for the whole server, not a path.
    void SetRefusing(bool refusing);

    std::vector<RequestLogEntry> RequestLog() const;
    std::vector<RequestLogEntry> RequestsTo(const std::string& path) const;
    void ClearRequestLog();

    RecordStore& Records() { return records_; }

private:
    struct Answer;
    void Listen();
    void Serve(const Request& request, Answer& answer);
    std::optional<Fault> TakeFault(const std::string& path);
    bool Pause(double seconds);  // false when the server stops meanwhile
    void Log(RequestLogEntry entry);

    ServerOptions options_;
    RecordStore records_;
    int port_ = 0;

    std::unique_ptr<httplib::Server> http_;
    std::thread listener_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = true;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    std::map<std::string, Fault> faults_;
    std::vector<RequestLogEntry> log_;
};

}  // namespace Backend
