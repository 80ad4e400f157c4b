#pragma once
// Which thread is the main (engine) thread, the main-thread dispatch queue, and methods run on
// named worker threads with their outcome logged.
//
// ExecuteOnMainThread may be called from any thread; worker callbacks wait in the engine's
// main-thread queue type (Tessel::MainThreadQueue: a compare-and-swap push) until the main thread's
// next InvokeAwaitingCallbacks, which takes the whole list in one atomic exchange and runs it in the
// order the callbacks were added. The host object (ScriptletHost) dispatches once per frame, at the
// end of its update.

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/MainThreadQueue.h"

namespace Holmvane::Utility {

// Thrown by a thread's own code to abort it. C++ threads cannot be aborted from outside, so this is
// the abort that RunMethodInThread reports as "Aborted"; thrown with std::throw_with_nested while an
// earlier failure is handled, it is reported as "Aborted with nested exception".
class ThreadAbortException : public std::runtime_error {
public:
    ThreadAbortException() : std::runtime_error("Thread was being aborted.") {}
};

// A method running on its own thread (RunMethodInThread). The thread runs on its own: dropping the
// handle neither waits for it nor stops it, and a worker still running when the process ends ends
// with it. Join waits until the method and its callback have run.
class WorkerThread {
public:
    std::thread::id Id() const { return id_; }
    // Waits until the method and its callback have run and been released; any thread, any number
    // of times.
    void Join() const;
    bool HasEnded() const;

private:
    friend class ThreadUtility;
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        bool ended = false;
    };
    WorkerThread(std::thread::id id, std::shared_ptr<const State> state)
        : id_(id), state_(std::move(state)) {}

    std::thread::id id_;
    std::shared_ptr<const State> state_;
};

class ThreadUtility {
public:
    // Records the calling thread as the main thread (start-up hook, main thread).
    static void SetMainThreadId();
    static bool IsMainThread();
    static bool WasDispatched() { return wasDispatched_.load(std::memory_order_acquire); }

    // On the main thread runs `callback` at once (warning first while nothing was ever dispatched);
    // from any other thread queues it for the next dispatch. An empty callback is ignored.
    static void ExecuteOnMainThread(std::function<void()> callback);
    // Main thread: runs every callback queued so far, in the order they were queued. Callbacks
    // queued while it runs wait for the next dispatch.
    static void InvokeAwaitingCallbacks();

    // The main thread and the dispatch state describe one run of the application. A test that
    // starts a new run in the same process clears them first (callbacks still queued are dropped).
    static void ResetStaticState();

    // Starts `targetMethod` on a new thread named `methodName` and returns at once; the worker logs
    // its start and outcome, then calls `callback` (when given) on that same thread. An empty target
    // logs an error and ends the thread.
    static WorkerThread RunMethodInThread(std::string methodName, std::function<void()> targetMethod,
                                          std::function<void()> callback = {});
    // The same for a target that answers a future; the worker waits for it. A future that ends
    // with Tessel::TaskCanceledException is reported as "Async task cancelled.".
    static WorkerThread RunMethodInThreadAsync(std::string methodName,
                                               std::function<std::future<void>()> targetMethod,
                                               std::function<void()> callback = {});

private:
    static void RunWorker(const std::string& name, const std::function<void()>& target,
                          const std::function<void()>& callback, bool isAsync);
    static WorkerThread Start(std::string name, std::function<void()> target, std::function<void()> callback,
                              bool isAsync);

    static inline std::atomic<std::thread::id> mainThreadId_{};
    static inline std::atomic<bool> wasDispatched_ = false;
    static inline Tessel::MainThreadQueue awaitingCallbacks_;
};

}  // namespace Holmvane::Utility
