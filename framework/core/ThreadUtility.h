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
#include <exception>
#include <functional>
#include <future>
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

class ThreadUtility {
public:
    // Records the calling thread as the main thread (start-up hook, main thread).
    static void SetMainThreadId();
    static bool IsMainThread();
    static bool WasDispatched() { return wasDispatched.load(std::memory_order_acquire); }

    // On the main thread runs `callback` at once (warning first while nothing was ever dispatched);
    // from any other thread queues it for the next dispatch. An empty callback is ignored.
    static void ExecuteOnMainThread(std::function<void()> callback);
    // Main thread: runs every callback queued so far, in the order they were queued. Callbacks
    // queued while it runs wait for the next dispatch.
    static void InvokeAwaitingCallbacks();
    // Back to the state at program start: no main thread known, never dispatched, and callbacks
    // still waiting dropped unrun. For tests that start a new run in the same process.
    static void ResetStaticState();

    // Runs `targetMethod` on a new thread named `methodName`, logs its start and outcome, then calls
    // `callback` (when given) on that same thread. An empty target logs an error and ends the thread.
    [[nodiscard]] static std::jthread RunMethodInThread(std::string methodName,
                                                        std::function<void()> targetMethod,
                                                        std::function<void()> callback = {});
    // The same for a target that answers a future; the worker waits for it. A future that ends
    // with Tessel::TaskCanceledException is reported as "Async task cancelled.".
    [[nodiscard]] static std::jthread RunMethodInThreadAsync(std::string methodName,
                                                             std::function<std::future<void>()> targetMethod,
                                                             std::function<void()> callback = {});

private:
    static void RunWorker(const std::string& name, const std::function<void()>& target,
                          const std::function<void()>& callback, bool isAsync);

    static inline std::atomic<std::thread::id> mainThreadId{};
    static inline std::atomic<bool> wasDispatched = false;
    static inline Tessel::MainThreadQueue AwaitingCallbacks;
};

}  // namespace Holmvane::Utility
