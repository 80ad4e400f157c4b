#pragma once
// What a web request asks for and what it answers: plain values, copied freely between threads.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessel {

enum class WebMethod { Get, Post };

// Why a request did not end in a usable answer. `None` also covers answers with a status below 400
// (a 3xx of a request that does not follow redirects is an answer, not an error).
enum class WebError {
    None,
    Refused,     // nobody accepted the connection (also: the host name could not be resolved)
    TimedOut,    // the connect time-out or the inactivity time-out ran out
    Cancelled,   // WebTransfer::Cancel, or the client (its engine) shut down
    TooLarge,    // the body would exceed WebRequest::maxBodyBytes
    Tls,         // the TLS handshake failed or the peer's certificate did not verify
    HttpStatus,  // a complete answer with status 400 or above; its body is kept
    Other,       // anything else: a truncated body, a file that could not be written, a bad URL
};

std::string_view ToString(WebError error);

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

// Progress of one transfer. `bytesExpected` is -1 while the size is unknown.
struct WebProgress {
    std::int64_t bytesReceived = 0;
    std::int64_t bytesExpected = -1;
    std::int64_t bytesSent = 0;
};

struct WebRequest {
    WebMethod method = WebMethod::Get;
    std::string url;
    WebHeaders headers;  // sent as given; "Content-Type" is the caller's to set for a body
    std::string body;    // POST only
    double connectTimeoutSeconds = 10;
    // Ends the transfer when no byte moved in either direction for this long, counted once the
    // connection is made; a slow answer that keeps moving is never ended by it. 0 disables it.
    double inactivityTimeoutSeconds = 30;
    bool followRedirects = true;
    // The largest body accepted (into memory or the download file); 0 means no limit.
    std::uint64_t maxBodyBytes = 64ull << 20;
    // When set, a success body (2xx) goes into this file, created or replaced; the response's
    // `body` stays empty. On any failure the file is removed. Error bodies stay in memory.
    std::optional<std::filesystem::path> downloadPath;
    // Called on the main thread as bytes move, at most once per frame; never after completion.
    std::function<void(const WebProgress&)> onProgress;
};

struct WebResponse {
    WebError error = WebError::None;
    std::string errorText;  // empty when error is None; names the method, URL and what happened
    int status = 0;         // 0 when no answer arrived
    WebHeaders headers;     // of the last answer, in the order received
    std::string body;
    std::string effectiveUrl;  // after followed redirects
    // New connections this transfer opened: 0 when it reused a kept-alive one.
    int connectionsOpened = 0;

    // True for an answer with a 2xx status and no error.
    bool Succeeded() const { return error == WebError::None && status >= 200 && status < 300; }
    // The first header of that name (case-insensitive), or nullopt.
    std::optional<std::string> Header(std::string_view name) const;
};

}  // namespace Tessel
