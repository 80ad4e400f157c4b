#pragma once
// The queue by which work produced on other threads reaches the main thread. Any thread pushes;
// the main thread drains. A push is one lock-free compare-and-swap; a drain takes everything
// pushed so far in one atomic exchange and runs it oldest first, so nothing is lost or run twice,
// and work pushed while a drain runs waits for the next one. The engine drains its queue
// (Engine::Post) at the start of every frame; the framework's ThreadUtility drains its own at each
// of its dispatches.

#include <atomic>
#include <exception>
#include <functional>

namespace Tessel {

class MainThreadQueue {
public:
    MainThreadQueue() = default;
    ~MainThreadQueue() { Clear(); }
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Any thread. An empty `work` is ignored.
    void Push(std::function<void()> work);
    // Main thread: runs the work pushed so far, oldest first. Work that throws is handed to
    // `onError` and the rest of the batch still runs.
    void Drain(const std::function<void(std::exception_ptr)>& onError);
    // Drops the pending work without running it (shutdown).
    void Clear();

private:
    struct Node {
        std::function<void()> work;
        Node* next;
    };
    Node* TakeOldestFirst();

    std::atomic<Node*> newest_ = nullptr;  // newest first
};

}  // namespace Tessel
