/*
 * Hands callbacks to the main thread and runs methods on detached worker threads.
 * ExecuteOnMainThread either calls directly or pushes to a shared queue, which
 * InvokeAwaitingCallbacks drains. Both RunMethodInThread variants go through Start, whose thread
 * executes RunWorker and then marks a shared state as ended, which releases Join. SetMainThreadId
 * has to run first, since until then calls from every thread are queued.
 */
#include "framework/core/ThreadUtility.h"

#include <pthread.h>

#include <exception>
#include <memory>

#include "engine/Task.h"
#include "framework/logger/Log.h"

namespace Holmvane::Utility {

void ThreadUtility::SetMainThreadId() {
    mainThreadId_.store(std::this_thread::get_id(), std::memory_order_release);
}

bool ThreadUtility::IsMainThread() {
    // The initial id is the default one, which belongs to no running thread, so the comparison
    // fails everywhere until SetMainThreadId is called.
    return std::this_thread::get_id() == mainThreadId_.load(std::memory_order_acquire);
}

void ThreadUtility::ExecuteOnMainThread(std::function<void()> callback) {
    if (!callback) return;
    if (IsMainThread()) {
        // This callback needs no dispatch and runs anyway; the warning matters for other threads,
        // whose callbacks stay queued until a dispatch happens.
        if (!WasDispatched())
            Log::Warning(
                "The main thread dispatcher method was never called. Make sure that the method "
                "ThreadUtility.InvokeAwaitingCallbacks is invoked, or that ScriptletHost service is "
                "installed "
                "for Tessel.");
        callback();
        return;
    }
    awaitingCallbacks_.Push(std::move(callback));
}

void ThreadUtility::InvokeAwaitingCallbacks() {
    // Set before draining, so a callback that itself calls ExecuteOnMainThread does not trigger
    // the warning.
    wasDispatched_.store(true, std::memory_order_release);
    // A callback that throws is logged; the rest of the batch still runs, none is lost.
    awaitingCallbacks_.Drain([](std::exception_ptr error) {
        // An exception_ptr can't be inspected directly; rethrowing it gives access to the message.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::ErrorFormat("A main-thread callback failed: {0}", e.what());
        } catch (...) {
            Log::Error("A main-thread callback failed");
        }
    });
}

void ThreadUtility::ResetStaticState() {
    mainThreadId_.store(std::thread::id(), std::memory_order_release);
    wasDispatched_.store(false, std::memory_order_release);
    awaitingCallbacks_.Clear();
}

void ThreadUtility::RunWorker(const std::string& name, const std::function<void()>& target,
                              const std::function<void()>& callback, bool isAsync) {
    // Returns before the callback is reached, so an empty target means the callback is not called
    // either.
    if (!target) {
        Log::Error("Target method passed to the thread is null");
        return;
    }
    Log::InfoFormat("[Thread / {0}] Started", name);
    std::string result = "Success";
    // The abort handler must precede the std::exception one, because ThreadAbortException derives
    // from it and would otherwise be reported as an unexpected error.
    try {
        target();
    } catch (const ThreadAbortException& abort) {
        bool nested = false;
        // std::throw_with_nested throws a type that also derives from std::nested_exception. Its
        // pointer is null when no exception was being handled, and that counts as a plain abort.
        if (auto* inner = dynamic_cast<const std::nested_exception*>(&abort))
            nested = inner->nested_ptr() != nullptr;
        if (nested) {
            Log::Error("Thread aborted with nested exception while executing " + name);
            result = "Aborted with nested exception";
        } else {
            Log::Error("Thread aborted while executing " + name);
            result = "Aborted";
        }
    } catch (const std::exception& error) {
        // Cancellation is an expected outcome only for async targets; from a synchronous one it is
        // logged as an error.
        if (isAsync && dynamic_cast<const Tessel::TaskCanceledException*>(&error)) {
            result = "Async task cancelled.";
        } else {
            Log::ErrorFormat("Exception while executing thread:\n{0}", error.what());
            result = "Unexpected error";
        }
    } catch (...) {
        Log::Error("Exception while executing thread:\nunknown exception");
        result = "Unexpected error";
    }
    Log::InfoFormat("[Thread / {0}] Result: {1}", name, result);
    // Called after success, failure, abort and cancellation alike; the callback is not told which
    // one occurred.
    if (callback) callback();
}

namespace {
void NameThisThread(const std::string& name) {
    // Linux keeps at most 15 characters of a thread name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}
}  // namespace

void WorkerThread::Join() const {
    std::unique_lock lock(state_->mutex);
    // The predicate returns at once if the worker has already ended, and it filters out spurious
    // wake-ups.
    state_->changed.wait(lock, [this] { return state_->ended; });
}

bool WorkerThread::HasEnded() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

WorkerThread ThreadUtility::Start(std::string name, std::function<void()> target,
                                  std::function<void()> callback, bool isAsync) {
    // Shared by the worker and its handles, so it outlives whichever goes first.
    auto state = std::make_shared<WorkerThread::State>();
    std::thread worker([name = std::move(name), target = std::move(target), done = std::move(callback),
                        isAsync, state]() mutable {
        NameThisThread(name);
        RunWorker(name, target, done, isAsync);
        target = nullptr;  // what the method and callback hold is released before Join returns
        done = nullptr;
        // Changing the flag under the mutex keeps a waiter from missing the notification between
        // its check and its sleep.
        std::lock_guard lock(state->mutex);
        state->ended = true;
        state->changed.notify_all();
    });
    // The id is read before detach, after which get_id would answer the default id.
    WorkerThread handle(worker.get_id(), std::move(state));
    worker.detach();
    return handle;
}

WorkerThread ThreadUtility::RunMethodInThread(std::string methodName, std::function<void()> targetMethod,
                                              std::function<void()> callback) {
    return Start(std::move(methodName), std::move(targetMethod), std::move(callback), false);
}

WorkerThread ThreadUtility::RunMethodInThreadAsync(std::string methodName,
                                                   std::function<std::future<void>()> targetMethod,
                                                   std::function<void()> callback) {
    // Stays empty for an empty target, so RunWorker reports it as null. Otherwise get() blocks the
    // worker and rethrows the future's exception into RunWorker's handlers.
    std::function<void()> awaitTarget;
    if (targetMethod) awaitTarget = [target = std::move(targetMethod)] { target().get(); };
    return Start(std::move(methodName), std::move(awaitTarget), std::move(callback), true);
}

}  // namespace Holmvane::Utility
