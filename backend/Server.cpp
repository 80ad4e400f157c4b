/*
 * Runs the HTTP server: httplib accepts connections on a listener thread, ConnectionThreads gives
 * them threads, and the dispatch function made in Start turns a request into a Request, lets Serve
 * choose the answer, logs it and has it sent whole, in slow pieces or cut short. Routes, faults,
 * log and records belong to Server and not to the httplib object, so they outlast a Stop and a
 * later Start. mutex_ guards routes, faults, log and the stopped flag; it is not held while a
 * handler or the log callback runs, nor while threads are joined.
 */
#include "backend/Server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <limits>
#include <stdexcept>

#include "backend/StaticFiles.h"

namespace Backend {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kFilesPrefix = "/files/";
constexpr std::size_t kLogLimit = 10000;  // a long-running backend keeps the latest entries

// The four-iterator form of std::equal also compares the lengths, so a name does not match its own
// prefix. The casts keep negative chars away from std::tolower, which does not allow them.
bool SameLetters(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Serves each connection on a thread of its own. It starts with as many threads as a game keeps
// connections open (kStartThreads), so that the game's connections need no thread started while it
// runs (a thread cannot start while the dynamic loader maps a library, such as the video decoders
// the game loads meanwhile), and starts more when no idle one is left, up to as many as httplib's
// own pool would start at once (beyond them connections wait for a thread, as they would there).
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads() {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < kStartThreads; ++i) StartThread();
    }

    void enqueue(std::function<void()> connection) override {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(connection));
        // Compares with the queue length, not with zero, because a woken thread counts as idle
        // until it has taken its connection. With 4 idle threads and 4 connections not yet taken,
        // a fifth makes 4 < 5 and starts a thread. At the limit the connection stays queued until
        // a thread is free.
        if (idle_ < waiting_.size() && threads_.size() < kMaxThreads) StartThread();
        wake_.notify_one();
    }

    // Serves the connections still waiting, then joins the threads. Called once, by the listener.
    void shutdown() override {
        {
            // Set under the lock, so that a thread between testing its condition and falling
            // asleep cannot miss the wake-up.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // Joined without the lock, which the threads need in order to finish.
        for (auto& thread : threads_) thread.join();
    }

private:
    static constexpr std::size_t kStartThreads = 4;
    // Not constexpr, since httplib's count can depend on the machine's cores.
    static inline const std::size_t kMaxThreads =
        std::max<std::size_t>(kStartThreads, CPPHTTPLIB_THREAD_POOL_COUNT);

    // With the lock held.
    void StartThread() {
        // Counted here and not by the new thread, so that enqueue already sees a thread that has
        // not begun to run.
        ++idle_;
        threads_.emplace_back([this] { Serve(); });
    }

    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
            // Reached with an empty queue only when stopping, so connections still queued are
            // served before the thread ends.
            if (waiting_.empty()) return;
            --idle_;
            auto connection = std::move(waiting_.front());
            waiting_.pop_front();
            // A connection may stay open for many requests; holding the lock meanwhile would keep
            // the other threads from taking theirs.
            lock.unlock();
            connection();
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    std::size_t idle_ = 0;  // threads not serving a connection
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace

// Scans all headers because the map orders its keys with regard to case, so find would miss
// "content-type" for "Content-Type". The first match wins.
std::string Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (SameLetters(key, name)) return value;
    return {};
}

Response Response::Json(std::string body, int status) {
    return {status, "application/json", std::move(body), {}};
}
Response Response::Text(std::string body, int status) {
    return {status, "text/plain; charset=utf-8", std::move(body), {}};
}
Response Response::Redirect(std::string location, int status) {
    return {status, "text/plain; charset=utf-8", "", {{"Location", std::move(location)}}};
}

// The answer with how it is sent.
struct Server::Answer {
    Response response;
    enum class Delivery { Whole, Trickle, Truncate } delivery = Delivery::Whole;
    double chunkSeconds = 0;
    std::size_t chunkBytes = 1;
};

// options_ is declared before records_, so it is already filled when records_ reads the folder
// from it. An unusable folder makes the constructor throw.
Server::Server(ServerOptions options) : options_(std::move(options)), records_(options_.dataDir) {
    Route("GET", "/health", [](const Request&) { return Response::Json(R"({"status":"ok"})"); });
}

Server::~Server() {
    Stop();
}

std::string Server::BaseUrl() const {
    return std::string("http://") + kHost + ":" + std::to_string(port_);
}

// Does nothing when already running. The lock is held to the end, so a request that arrives early
// waits in TakeFault until Start is done.
void Server::Start() {
    std::lock_guard running(mutex_);
    if (!stopped_) return;
    http_ = std::make_unique<httplib::Server>();
    // httplib takes ownership of the raw pointer.
    http_->new_task_queue = [] { return new ConnectionThreads; };
    // Keep connections open as long as clients like: the game reuses one for every request.
    http_->set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    http_->set_keep_alive_timeout(30);
    http_->set_tcp_nodelay(true);  // headers and body go out in separate writes
    auto dispatch = [this](const httplib::Request& in, httplib::Response& out) {
        Request request{in.method,
                        in.path,
                        {in.headers.begin(), in.headers.end()},
                        {in.params.begin(), in.params.end()},
                        in.body};
        Answer answer;
        Serve(request, answer);
        const Response& response = answer.response;
        // Logged before httplib sends the answer, so a client that has received it can already
        // find its entry in the log.
        Log({request.method, request.path, response.status, response.body.size(), in.remote_port});

        out.status = response.status;
        for (const auto& [name, value] : response.headers) out.set_header(name, value);
        if (answer.delivery == Answer::Delivery::Whole) {
            out.set_content(response.body, response.contentType.c_str());
            return;
        }
        // httplib calls the content providers after this function has returned and `answer` is
        // gone, so they share ownership of a copy of the body.
        auto body = std::make_shared<std::string>(response.body);
        if (answer.delivery == Answer::Delivery::Truncate) {
            // Announces the full size but writes half, rounded down: of 5 bytes, 2 are sent.
            // Returning false makes httplib give up the connection.
            out.set_content_provider(body->size(), response.contentType,
                                     [body](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write(body->data(), body->size() / 2);
                                         return false;  // the connection closes short of the length
                                     });
            return;
        }
        out.set_content_provider(body->size(), response.contentType,
                                 [this, body, seconds = answer.chunkSeconds, chunk = answer.chunkBytes](
                                     std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // The first chunk goes out at once and each later one after a
                                     // pause. 10 bytes in chunks of 4 every 0.5 s leave as 4, 4
                                     // and 2 bytes at 0, 0.5 and 1 s. A stopping server ends the
                                     // body early.
                                     if (offset > 0 && !Pause(seconds)) return false;
                                     sink.write(body->data() + offset, std::min(chunk, length));
                                     return true;
                                 });
    };
    // The patterns match every path, leaving the choice to Serve; that is why routes can be added
    // or replaced while the server runs.
    http_->Get(".*", dispatch);
    http_->Post(".*", dispatch);

    // A port bound once is asked for again, so the base address survives a stop and restart. With
    // option 0 and 50123 given by the system, the next Start wants 50123.
    const int wanted = port_ ? port_ : options_.port;
    const int bound =
        wanted ? (http_->bind_to_port(kHost, wanted) ? wanted : -1) : http_->bind_to_any_port(kHost);
    // Throwing here leaves stopped_ true, so Start can be tried again.
    if (bound < 0)
        throw std::runtime_error("The backend could not listen on " + std::string(kHost) + ":" +
                                 std::to_string(wanted));
    port_ = bound;
    stopped_ = false;
    listener_ = std::thread([this] { http_->listen_after_bind(); });
    // Until the accept loop runs, httplib's stop() would not end it.
    while (!http_->is_running()) std::this_thread::yield();
}

void Server::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    // Wakes requests held in Pause; otherwise the join below would wait for their full delay.
    stopping_.notify_all();
    http_->stop();
    // The lock is free by now, because requests still being finished take it in TakeFault, Pause
    // and Log.
    if (listener_.joinable()) listener_.join();
    std::lock_guard lock(mutex_);
    http_.reset();
}

void Server::SetRefusing(bool refusing) {
    if (refusing)
        Stop();
    else
        Start();
}

void Server::Route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(handler);
}

// Replaces an earlier fault of the path together with its remaining count. The method plays no
// part: GET and POST share the fault.
void Server::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

void Server::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> Server::TakeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(path);
    if (found == faults_.end()) return std::nullopt;
    Fault fault = found->second;
    // With `times` 2 the first request leaves 1, and the second reaches 0 and erases the entry,
    // hence the copy made before. A `times` of 0 is not counted down and lasts until cleared.
    if (found->second.times > 0 && --found->second.times == 0) faults_.erase(found);
    return fault;
}

bool Server::Pause(double seconds) {
    std::unique_lock lock(mutex_);
    // Waiting releases the mutex, so other requests go on meanwhile. The result is false at once
    // if the server has already stopped.
    return !stopping_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopped_; });
}

void Server::Serve(const Request& request, Answer& answer) {
    // Status and NotJson answer right here, so the route's handler does not run and stores
    // nothing. The other kinds go on to the normal answer and only delay it or change its
    // delivery.
    const std::optional<Fault> fault = TakeFault(request.path);
    if (fault) {
        switch (fault->kind) {
            case Fault::Kind::Status:
                answer.response =
                    Response::Text("scripted failure " + std::to_string(fault->status), fault->status);
                return;
            case Fault::Kind::NotJson:
                answer.response = {200,
                                   "application/json",
                                   "<html><body><h1>Service temporarily unavailable</h1></body></html>",
                                   {}};
                return;
            case Fault::Kind::Stall:
                if (!Pause(fault->seconds)) {
                    answer.response = Response::Text("the server is stopping", 503);
                    return;
                }
                break;
            case Fault::Kind::Trickle:
                answer.delivery = Answer::Delivery::Trickle;
                answer.chunkSeconds = fault->seconds;
                // A chunk of 0 bytes would never move the body forward.
                answer.chunkBytes = std::max<std::size_t>(1, fault->chunkBytes);
                break;
            case Fault::Kind::Truncate:
                answer.delivery = Answer::Delivery::Truncate;
                break;
        }
    }

    // Copied under the lock and called without it, so that a slow handler does not hold up others,
    // may itself call members that lock, and stays alive if Route replaces it meanwhile.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (auto found = routes_.find({request.method, request.path}); found != routes_.end())
            handler = found->second;
    }
    if (handler) {
        // An exception, such as a failed write to the record store, becomes a 500 for this request
        // alone.
        try {
            answer.response = handler(request);
        } catch (const std::exception& e) {
            answer.response = Response::Text(std::string("handler failed: ") + e.what(), 500);
        }
        return;
    }
    // Routes were tried first, so one registered below the prefix hides a file. "/files/a/b.png"
    // is looked up as "a/b.png"; a file that cannot be read falls through to the 404.
    if (request.method == "GET" && request.path.starts_with(kFilesPrefix)) {
        if (auto file = ReadStaticFile(options_.filesDir,
                                       request.path.substr(std::string_view(kFilesPrefix).size()))) {
            answer.response = {200, std::move(file->contentType), std::move(file->bytes), {}};
            return;
        }
    }
    answer.response = Response::Text("no route for " + request.method + " " + request.path, 404);
}

void Server::Log(RequestLogEntry entry) {
    // Called without the lock, so the callback may read the log, but several threads can be in it
    // at once.
    if (options_.onRequest) options_.onRequest(entry);
    std::lock_guard lock(mutex_);
    // Dropping half at a time keeps the costly shift of a vector rare: at 10000 entries the oldest
    // 5000 go, and the new one makes 5001.
    if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
    log_.push_back(std::move(entry));
}

std::vector<RequestLogEntry> Server::RequestLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// Returns copies of the entries whose path matches exactly, oldest first; logged paths carry no
// query.
std::vector<RequestLogEntry> Server::RequestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RequestLogEntry> matching;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(matching),
                 [&](const RequestLogEntry& entry) { return entry.path == path; });
    return matching;
}

void Server::ClearRequestLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

}  // namespace Backend
