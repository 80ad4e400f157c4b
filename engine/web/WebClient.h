#pragma once
// The engine's HTTP client: one per engine, one transfer thread, kept-alive connections shared by
// every request.
//
//   Tessel::Task<Tessel::WebResponse> pending = Tessel::WebClient::Get().Send({.url = address});
//   Tessel::WebResponse answer = co_await pending;
//   if (!answer.Succeeded()) Debug::LogWarning(answer.errorText);
//
// Start the request in a statement of its own: GCC 12 destroys a braced WebRequest temporary that
// sits inside a co_await expression twice.
//
// Threading: call it from the main thread. Transfers run on the client's own thread; every result
// and progress report reaches the main thread through Engine::Post, so tasks complete (and their
// awaiters resume) at the start of a frame, never on the transfer thread.
// Cost: Send moves the request to the transfer thread and wakes it; no call blocks on the network.
// Failure: a task never throws for a network or HTTP failure; the response names it in `error` and
// `errorText`. Only http and https addresses are fetched, also across redirects (at most 10); TLS
// peers are verified against the system's certificate store.
// Shutdown: destroying the client (the engine does, when it goes) cancels what is in flight and
// joins the thread; tasks still pending then never complete.

#include <cstdint>
#include <memory>

#include "engine/Engine.h"
#include "engine/Task.h"
#include "engine/web/WebRequest.h"

namespace Tessel {

namespace detail {
class WebTransferThread;
struct WebTransferState;
}  // namespace detail

// One request in flight. Cheap to copy; outliving the client is safe (Cancel then does nothing).
class WebTransfer {
public:
    WebTransfer() = default;

    const Task<WebResponse>& Response() const { return response_; }
    // Asks the transfer to stop; its task then completes with WebError::Cancelled unless the answer
    // was already complete. Any thread.
    void Cancel() const;

private:
    friend class WebClient;
    WebTransfer(Task<WebResponse> response, std::weak_ptr<detail::WebTransferState> state,
                std::weak_ptr<detail::WebTransferThread> thread);

    Task<WebResponse> response_;
    std::weak_ptr<detail::WebTransferState> state_;
    std::weak_ptr<detail::WebTransferThread> thread_;
};

class WebClient final : public EngineSystem {
public:
    // The running engine's client, added on first use. Throws std::logic_error without an engine.
    static WebClient& Get();

    explicit WebClient(Engine& engine);
    ~WebClient() override;
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    Task<WebResponse> Send(WebRequest request) { return Start(std::move(request)).Response(); }
    // As Send, keeping a handle to cancel the transfer.
    WebTransfer Start(WebRequest request);
    void CancelAll();

    // Transfers started whose result has not yet run on the main thread.
    int TransfersInFlight() const;
    // Blocks the main thread until a result or progress report of this client waits in the engine's
    // queue, or `timeoutSeconds` passed, or nothing is in flight; answers whether something waits.
    // For loops that step the engine themselves (tests, tools) instead of spinning frames.
    bool WaitForDelivery(double timeoutSeconds);

private:
    std::shared_ptr<detail::WebTransferThread> thread_;
};

}  // namespace Tessel
