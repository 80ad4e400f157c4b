/*
 * Runs HTTP requests on one background thread that drives a curl multi handle, and hands results
 * back to the main thread. Start puts a shared state into a locked pending list and wakes the loop
 * in Run, which passes it to Begin, lets curl move the bytes through the static callbacks, and
 * ends it in Finish. Finish and ReportProgress both go through Deliver, which posts a closure to
 * the engine. The mutex guards the lists and counters shared by both threads, while curl handles
 * and the active list stay with the transfer thread. Stop must join that thread before the client
 * goes.
 */
#include "engine/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace Tessel {

namespace detail {

using SteadyClock = std::chrono::steady_clock;

// One request: the caller's part is fixed at Start; the curl part belongs to the transfer thread.
struct WebTransferState {
    WebRequest request;
    TaskCompletionSource<WebResponse> source;
    // Setting this does nothing by itself: the loop in Run reads it once per round, so whoever
    // sets it also calls Wake to end the current poll.
    std::atomic<bool> cancelRequested{false};

    // Latest progress, written by the transfer thread, read by the main thread.
    std::atomic<std::int64_t> received{0}, expected{-1}, sent{0};
    // True from the moment a report is posted until it runs, so at most one report per transfer
    // waits in the engine's queue.
    std::atomic<bool> progressQueued{false};
    bool completed = false;  // main thread: no progress after the result

    // Transfer thread only.
    CURL* easy = nullptr;
    // curl keeps a pointer to this list rather than a copy, so it has to live until Recycle
    // detaches it from the handle.
    curl_slist* headerList = nullptr;
    char curlError[CURL_ERROR_SIZE] = {};
    WebResponse response;
    // Counts body bytes accepted so far, whether they went to memory or to the file. Finish also
    // uses a zero here to detect an empty download.
    std::uint64_t bodyBytes = 0;
    std::FILE* file = nullptr;
    bool tooLarge = false;
    std::string writeError;
    // Set in Run once curl reports the connection ready; the inactivity time-out is not applied
    // before that.
    bool connected = false;
    SteadyClock::time_point lastActivity;

    ~WebTransferState() { curl_slist_free_all(headerList); }
};

// Shared ownership matters here: the thread's lambda and each posted closure hold a reference, so
// the mutex and counters still exist when a closure runs after the WebClient is gone.
class WebTransferThread : public std::enable_shared_from_this<WebTransferThread> {
public:
    explicit WebTransferThread(Engine& engine) : engine_(engine) {
        static std::once_flag curlReady;
        // The global curl setup must happen once per process and before other curl calls, however
        // many engines create a client.
        std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        if (!multi_) throw std::runtime_error("The HTTP client could not create its curl multi handle");
    }
    ~WebTransferThread() {
        // Finish has already removed these handles from the multi handle, so they can be cleaned
        // up on their own before it.
        for (CURL* easy : idleEasy_) curl_easy_cleanup(easy);
        curl_multi_cleanup(multi_);
    }

    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    void Launch() {
        thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // The flag is set before the wake-up, so the round that follows the poll sees it and
        // leaves the loop. Calling Stop again is harmless, as the thread is no longer joinable.
        Wake();
        if (thread_.joinable()) thread_.join();
    }

    void Add(std::shared_ptr<WebTransferState> state) {
        {
            std::lock_guard lock(mutex_);
            // Both lists change under one lock, so a transfer counts as in flight before the
            // transfer thread can pick it up.
            pending_.push_back(state);
            inFlight_.push_back(std::move(state));
        }
        Wake();
    }

    void CancelAll() {
        {
            std::lock_guard lock(mutex_);
            // Only marks the transfers. They stay in the list until their cancelled results have
            // been delivered on the main thread.
            for (auto& state : inFlight_) state->cancelRequested = true;
        }
        Wake();
    }

    // curl allows this multi call from another thread. A wake-up sent while no poll is running
    // makes the next poll return at once, so it is not lost between rounds.
    void Wake() { curl_multi_wakeup(multi_); }

    int InFlight() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(inFlight_.size());
    }

    bool WaitForDelivery(double timeoutSeconds) {
        std::unique_lock lock(mutex_);
        mainWaiting_ = true;
        // The predicate is checked before sleeping, so work already posted, or an empty in-flight
        // list, returns immediately. The lock is released during the wait, which lets Deliver
        // raise the count.
        delivered_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                            [&] { return undelivered_ > 0 || inFlight_.empty(); });
        mainWaiting_ = false;
        return undelivered_ > 0;
    }

private:
    void Run();
    void Begin(const std::shared_ptr<WebTransferState>& state);
    void Finish(std::shared_ptr<WebTransferState> state, CURLcode code, WebError forced = WebError::None,
                std::string forcedText = {});
    void ReportProgress(const std::shared_ptr<WebTransferState>& state);
    // Queues `work` for the main thread in one post and wakes the main thread if it waits in
    // WaitForDelivery; `finished`, when given, stops counting as in flight on the main thread just
    // before `work` runs, so the main thread never sees a result while its transfer still counts,
    // nor a transfer that no longer counts while its result is still on its way.
    template <class Work>
    void Deliver(Work work, const WebTransferState* finished = nullptr);
    long WaitMilliseconds();
    // A handle with the options every request shares. Finished handles are kept for the next
    // request (creating one costs more than a loopback round trip) and keep those options.
    CURL* TakeEasy();
    void Recycle(CURL* easy);

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static int OnProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                          curl_off_t upNow);

    Engine& engine_;
    CURLM* multi_ = nullptr;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable delivered_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<WebTransferState>> pending_;   // not yet handed to curl
    std::vector<std::shared_ptr<WebTransferState>> inFlight_;  // started, result not yet posted
    int undelivered_ = 0;                                      // posted, not yet run on the main thread
    bool mainWaiting_ = false;                                 // the main thread is in WaitForDelivery

    // Transfer thread only.
    std::vector<std::shared_ptr<WebTransferState>> active_;
    std::vector<CURL*> idleEasy_;
    std::string headerLine_;  // reused to build each "Name: value" line
};

namespace {

std::string Describe(const WebRequest& request) {
    return std::string(request.method == WebMethod::Post ? "POST " : "GET ") + request.url;
}

long Milliseconds(double seconds) {
    // Adding 0.5 rounds to the nearest millisecond: 0.25 s gives 250.5 and is cut to 250, 0.0006 s
    // gives 1.1 and becomes 1. A result of 0 makes curl use its own default connect time-out.
    return static_cast<long>(seconds * 1000.0 + 0.5);
}

WebError Classify(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return WebError::None;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return WebError::Refused;
        case CURLE_OPERATION_TIMEDOUT:
            return WebError::TimedOut;
        case CURLE_FILESIZE_EXCEEDED:
            return WebError::TooLarge;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return WebError::Tls;
        // Includes CURLE_WRITE_ERROR, which Finish normally explains earlier through tooLarge or
        // writeError.
        default:
            return WebError::Other;
    }
}

// Returns a view into the caller's text, so it must be copied before that text goes away. "
// text/html\r\n" becomes "text/html", and text of blanks alone becomes empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// Returning anything other than the number of bytes offered makes curl abort, so the reason is
// stored in the state first for Finish to report.
std::size_t WebTransferThread::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<WebTransferState*>(user);
    const std::size_t bytes = size * count;
    state.lastActivity = SteadyClock::now();
    const std::uint64_t cap = state.request.maxBodyBytes;
    // Counting here also catches a body whose length was not announced. With a cap of 100 and 90
    // bytes taken, a chunk of 10 is accepted and one of 20 is refused whole.
    if (cap > 0 && state.bodyBytes + bytes > cap) {
        state.tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    state.bodyBytes += bytes;

    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    // The status decides the destination, so the body of a 404 is kept in the response even when a
    // download path is set.
    const bool toFile = state.request.downloadPath && status >= 200 && status < 300;
    if (!toFile) {
        state.response.body.append(data, bytes);
        return bytes;
    }
    // Opened at the first chunk of a success body. An empty body never gets here, which is why
    // Finish creates that file itself.
    if (!state.file) {
        state.file = std::fopen(state.request.downloadPath->c_str(), "wb");
        if (!state.file) {
            state.writeError = "could not open " + state.request.downloadPath->string() +
                               " for writing: " + std::strerror(errno);
            return 0;
        }
    }
    if (std::fwrite(data, 1, bytes, state.file) != bytes) {
        state.writeError =
            "could not write " + state.request.downloadPath->string() + ": " + std::strerror(errno);
        return 0;
    }
    return bytes;
}

// curl passes one complete header line per call, including the status line and the blank line that
// ends the block; the latter has no colon and is skipped.
std::size_t WebTransferThread::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<WebTransferState*>(user);
    const std::size_t bytes = size * count;
    state.lastActivity = SteadyClock::now();
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        state.response.headers.clear();  // a new answer (after a redirect or a 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        state.response.headers.emplace_back(std::string(Trimmed(line.substr(0, colon))),
                                            std::string(Trimmed(line.substr(colon + 1))));
    }
    return bytes;
}

int WebTransferThread::OnProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t,
                                  curl_off_t upNow) {
    auto& state = *static_cast<WebTransferState*>(user);
    // Compared before sent is overwritten below, since the old value shows whether upload bytes
    // moved. Download activity is stamped in OnBody and OnHeader instead.
    if (upNow != state.sent.load()) state.lastActivity = SteadyClock::now();
    state.received = downNow;
    // curl reports an unknown total as 0, which is turned into the -1 that WebProgress uses.
    state.expected = downTotal > 0 ? downTotal : -1;
    state.sent = upNow;
    return 0;
}

void WebTransferThread::Begin(const std::shared_ptr<WebTransferState>& state) {
    const WebRequest& request = state->request;
    CURL* easy = TakeEasy();
    if (!easy) {
        // The state has no handle yet, so Finish skips its curl part and just delivers the error.
        Finish(state, CURLE_OUT_OF_MEMORY);
        return;
    }
    state->easy = easy;
    // Every option a request sets differently is set here, each time: a kept handle still holds
    // those of the request before.
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Lets Run find the state again from the handle in curl's completion message.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, state.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state->curlError);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, state.get());
    if (request.method == WebMethod::Post) {
        // curl reads the body where it lies, in the request the state owns: no copy.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        // The explicit size lets the body contain zero bytes; without it curl would measure the
        // body as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        // Also switches a kept handle back from an earlier POST.
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : request.headers) {
        headerLine_.assign(name).append(": ").append(value);
        // curl copies the string into the list, so headerLine_ can be overwritten for the next
        // header.
        state->headerList = curl_slist_append(state->headerList, headerLine_.c_str());
    }
    // No "Expect: 100-continue" round trip before larger bodies: our servers answer at once.
    state->headerList = curl_slist_append(state->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state->headerList);

    state->lastActivity = SteadyClock::now();
    // From here active_ owns the state while curl holds raw pointers to it, so an entry may leave
    // only after its handle is detached.
    active_.push_back(state);
    curl_multi_add_handle(multi_, easy);
}

// Takes the pointer by value because callers pass an element of active_, which is erased below; a
// reference would dangle. A forced error outranks whatever curl reported.
void WebTransferThread::Finish(std::shared_ptr<WebTransferState> state, CURLcode code, WebError forced,
                               std::string forcedText) {
    WebResponse response = std::move(state->response);
    if (state->easy) {
        long status = 0;
        // The details are read before Recycle, after which the handle may serve another request.
        curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        long connects = 0;
        curl_easy_getinfo(state->easy, CURLINFO_NUM_CONNECTS, &connects);
        response.connectionsOpened = static_cast<int>(connects);
        char* url = nullptr;
        if (curl_easy_getinfo(state->easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
            response.effectiveUrl = url;
        // The last bytes may arrive with the end of the transfer: report them before the result.
        curl_off_t received = 0, expected = -1, sent = 0;
        curl_easy_getinfo(state->easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(state->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
        curl_easy_getinfo(state->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        state->received = received;
        state->expected = expected;
        state->sent = sent;
        // If an earlier report is still queued, nothing new is posted, but that report reads the
        // counters when it runs and so shows these final values.
        ReportProgress(state);
        // A handle must leave the multi handle before it is reused or cleaned up. The open
        // connection stays in the multi handle's cache for later requests.
        curl_multi_remove_handle(multi_, state->easy);
        Recycle(state->easy);
        state->easy = nullptr;
    }
    std::erase(active_, state);

    auto what = [&] { return Describe(state->request); };
    // The order matters: when OnBody stops a transfer, curl reports only a general write error, so
    // the specific causes are tested before the code.
    if (forced != WebError::None) {
        response.error = forced;
        response.errorText = what() + ": " + forcedText;
    } else if (state->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = WebError::TooLarge;
        response.errorText = what() + ": the body is larger than the limit of " +
                             std::to_string(state->request.maxBodyBytes) + " bytes";
    } else if (!state->writeError.empty()) {
        response.error = WebError::Other;
        response.errorText = what() + ": " + state->writeError;
    } else if (code != CURLE_OK) {
        response.error = Classify(code);
        response.errorText =
            what() + ": " + (state->curlError[0] ? state->curlError : curl_easy_strerror(code));
    } else if (response.status >= 400) {
        // curl treats a 4xx or 5xx answer as a completed transfer, so the status is checked here;
        // the body and headers stay in the response.
        response.error = WebError::HttpStatus;
        response.errorText = what() + " answered " + std::to_string(response.status);
    }

    if (state->request.downloadPath) {
        if (state->file) {
            // Closing flushes buffered bytes, so a full disk may show up only now. An error found
            // earlier is kept.
            if (std::fclose(state->file) != 0 && response.error == WebError::None) {
                response.error = WebError::Other;
                response.errorText = what() + ": could not write " + state->request.downloadPath->string();
            }
            state->file = nullptr;
        }
        // Removal may find no file, if nothing was opened; the error code overload keeps that from
        // throwing.
        std::error_code ignored;
        if (response.error != WebError::None)
            std::filesystem::remove(*state->request.downloadPath, ignored);
        else if (response.Succeeded() && state->bodyBytes == 0)  // an empty body is an empty file
            if (std::FILE* empty = std::fopen(state->request.downloadPath->c_str(), "wb")) std::fclose(empty);
    }

    // Taken before the state moves into the closure. Deliver uses it only to compare addresses.
    const WebTransferState* finished = state.get();
    Deliver(
        [state = std::move(state), response = std::move(response)]() mutable {
            // Set before the result, because completing the task can resume code that awaits it,
            // and progress reports that run later must find the flag.
            state->completed = true;
            state->source.TrySetResult(std::move(response));
        },
        finished);
}

void WebTransferThread::ReportProgress(const std::shared_ptr<WebTransferState>& state) {
    // The exchange both tests and claims the flag. Without a callback it is not touched and
    // nothing is posted.
    if (!state->request.onProgress || state->progressQueued.exchange(true)) return;
    Deliver([state] {
        // Cleared before the counters are read, so a change that comes after the read can queue a
        // fresh report instead of being missed.
        state->progressQueued = false;
        if (!state->completed)
            state->request.onProgress({state->received.load(), state->expected.load(), state->sent.load()});
    });
}

template <class Work>
void WebTransferThread::Deliver(Work work, const WebTransferState* finished) {
    bool mainWaiting = false;
    {
        // Posted under the lock (a push takes no lock of its own): whoever reads the count under it
        // finds the work in the engine's queue already.
        std::lock_guard lock(mutex_);
        ++undelivered_;
        engine_.Post([self = shared_from_this(), work = std::move(work), finished]() mutable {
            {
                // The lock ends before the work runs: a callback or resumed task may start another
                // request, and Add takes the same non-recursive mutex.
                std::lock_guard lock(self->mutex_);
                --self->undelivered_;
                if (finished)
                    std::erase_if(self->inFlight_,
                                  [&](const auto& state) { return state.get() == finished; });
            }
            work();
        });
        // Copied under the lock so that the notification can be sent after releasing it, sparing
        // the woken thread a wait for the mutex.
        mainWaiting = mainWaiting_;
    }
    if (mainWaiting) delivered_.notify_one();  // only the main thread waits
}

CURL* WebTransferThread::TakeEasy() {
    if (!idleEasy_.empty()) {
        CURL* easy = idleEasy_.back();
        idleEasy_.pop_back();
        return easy;
    }
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    // Keeps curl from using signals for time-outs, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Small requests and answers go out at once instead of waiting for the peer's acknowledgement.
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebTransferThread::OnBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebTransferThread::OnHeader);
    // curl calls the progress function only when this is switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WebTransferThread::OnProgress);
    return easy;
}

void WebTransferThread::Recycle(CURL* easy) {
    constexpr std::size_t kKeptIdle = 8;
    // With eight handles already idle, a ninth is destroyed, which bounds what a burst of requests
    // leaves behind.
    if (idleEasy_.size() >= kKeptIdle) {
        curl_easy_cleanup(easy);
        return;
    }
    // Nothing of the ended request (its error text, header list, body) stays reachable.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    idleEasy_.push_back(easy);
}

// Picks how long Run may sleep: curl's own next timer, or one second when it has none, shortened
// to the nearest inactivity deadline.
long WebTransferThread::WaitMilliseconds() {
    long wait = 1000;
    curl_multi_timeout(multi_, &wait);
    if (wait < 0) wait = 1000;
    const auto now = SteadyClock::now();
    for (const auto& state : active_) {
        const double limit = state->request.inactivityTimeoutSeconds;
        if (limit <= 0) continue;
        // Until the connection is made the connect time-out rules, in curl's own timeout; every
        // step of connecting is socket activity that wakes the loop, which then notices it.
        if (!state->connected) continue;
        const auto due = state->lastActivity + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(limit));
        // The cast drops fractions, so one is added to avoid waking just before the deadline: 2.4
        // ms left becomes 2, then 3. An overdue transfer gives a negative number, which is raised
        // to 0 below.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
        wait = std::min(wait, std::max(0L, static_cast<long>(left)));
    }
    return wait;
}

// Each round starts new transfers, ends cancelled ones, lets curl work, collects finished ones,
// checks for inactivity, then sleeps until something happens.
void WebTransferThread::Run() {
    // Both lists keep their storage from one round to the next. Finish removes the transfer it
    // ends from active_, so loops over it advance only past transfers that go on.
    std::vector<std::shared_ptr<WebTransferState>> starting;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // Swapping keeps the lock short. Begin must run without it, since a failing Begin
            // reaches Deliver, which locks the same mutex.
            starting.swap(pending_);
        }
        for (auto& state : starting) Begin(state);
        starting.clear();

        for (std::size_t i = 0; i < active_.size();) {
            // Checked after Begin and before curl runs, so a request cancelled while still pending
            // is ended before it is sent.
            if (active_[i]->cancelRequested)
                Finish(active_[i], CURLE_OK, WebError::Cancelled, "cancelled");
            else
                ++i;
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            WebTransferState* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
            auto found =
                std::find_if(active_.begin(), active_.end(), [&](const auto& s) { return s.get() == raw; });
            // The result code is passed by value, which matters because curl's message is no
            // longer valid once Finish removes the handle.
            if (found != active_.end()) Finish(*found, message->data.result);
        }

        const auto now = SteadyClock::now();
        for (std::size_t i = 0; i < active_.size();) {
            const std::shared_ptr<WebTransferState>& state = active_[i];
            if (!state->connected) {
                curl_off_t pretransfer = 0;
                curl_easy_getinfo(state->easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
                // This time stays 0 until connecting and any TLS handshake are done. The
                // inactivity clock restarts here, so slow connecting does not count against it.
                if (pretransfer > 0) {
                    state->connected = true;
                    state->lastActivity = now;
                }
            }
            const double limit = state->request.inactivityTimeoutSeconds;
            if (state->connected && limit > 0 &&
                std::chrono::duration<double>(now - state->lastActivity).count() >= limit) {
                char text[96];
                std::snprintf(text, sizeof text, "no data moved for %g s", limit);
                // A limit of 30 yields "no data moved for 30 s" after the method and URL. Finish
                // erases this entry, so the reference must not be used afterwards and the index
                // stays put.
                Finish(state, CURLE_OK, WebError::TimedOut, text);
                continue;
            }
            ReportProgress(state);
            ++i;
        }

        // Sleeps until a socket is ready, the time runs out or Wake is called.
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(WaitMilliseconds()), nullptr);
    }

    // Shutting down: every transfer ends as cancelled.
    {
        std::lock_guard lock(mutex_);
        starting.swap(pending_);
    }
    // These never went through Begin and have no curl handle, yet they still need a result posted
    // to leave the in-flight list.
    for (auto& state : starting) Finish(state, CURLE_OK, WebError::Cancelled, "the HTTP client shut down");
    while (!active_.empty())
        Finish(active_.back(), CURLE_OK, WebError::Cancelled, "the HTTP client shut down");
}

}  // namespace detail

WebTransfer::WebTransfer(Task<WebResponse> response, std::weak_ptr<detail::WebTransferState> state,
                         std::weak_ptr<detail::WebTransferThread> thread)
    : response_(std::move(response)), state_(std::move(state)), thread_(std::move(thread)) {}

// Holds weak references, so a handle kept after the result was delivered or the client destroyed
// finds nothing to lock and returns.
void WebTransfer::Cancel() const {
    auto state = state_.lock();
    auto thread = thread_.lock();
    if (!state || !thread) return;
    state->cancelRequested = true;
    thread->Wake();
}

WebClient& WebClient::Get() {
    Engine* engine = Engine::Current();
    if (!engine) throw std::logic_error("The HTTP client needs a running engine");
    if (auto* client = engine->GetSystem<WebClient>()) return *client;
    return engine->AddSystem<WebClient>(*engine);
}

WebClient::WebClient(Engine& engine) : thread_(std::make_shared<detail::WebTransferThread>(engine)) {
    thread_->Launch();
}

WebClient::~WebClient() {
    // Joins the thread, which cancels whatever is left on its way out. Closures already posted may
    // keep the shared object alive a little longer.
    thread_->Stop();
}

WebTransfer WebClient::Start(WebRequest request) {
    auto state = std::make_shared<detail::WebTransferState>();
    state->request = std::move(request);
    // Built before Add, which moves the state away and lets the transfer thread begin at once.
    WebTransfer transfer(state->source.GetTask(), state, thread_);
    thread_->Add(std::move(state));
    return transfer;
}

void WebClient::CancelAll() {
    thread_->CancelAll();
}

int WebClient::TransfersInFlight() const {
    return thread_->InFlight();
}

bool WebClient::WaitForDelivery(double timeoutSeconds) {
    return thread_->WaitForDelivery(timeoutSeconds);
}

}  // namespace Tessel
