#pragma once
// Asynchronous operations: Task<T> coroutines, completion sources for callback APIs, delays on
// either engine clock, and waits on several tasks (WhenAll, WhenAny, WithTimeout).
//
// Why a Task starts eagerly: a Task stands for an operation already under way, as an "...Async"
// call is on the platforms this code is written against. Calling a Task coroutine runs it at once,
// synchronously, up to its first suspension; work that is ready (a cached answer, a refused request)
// completes before the call returns, and a caller that drops the handle has still started it.
//
// How continuations resume: every completion happens on the main thread. A task completed on the
// main thread resumes its awaiters at once, inside the completing call, in the order they awaited.
// A completion source completed from another thread hands the completion to the main thread
// (Engine::Post), so its awaiters resume at the start of the engine's next frame. Delays complete
// in the frame phase of routines and timers (after Update). Nothing ever resumes on a worker thread.
//
// A Task handle is cheap to copy and may be awaited by several coroutines. Forget() lets a task run
// on unobserved: an exception that escapes it is written to the debug log instead of being lost (a
// cancellation is not an error and is not logged). A task coroutine that begins with
// `co_await BindLifetime(token)` ends quietly once its owner's lifetime has ended (Lifetime.h).
// Coroutine frames still suspended when the engine is destroyed are destroyed with it. Main thread
// only, except TaskCompletionSource's Set* and TrySet*.

#include <atomic>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/Time.h"

namespace Tessel {

class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

// What a task made by WithTimeout faults with when its time ran out first.
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(double seconds);
    double Seconds() const { return seconds_; }

private:
    double seconds_;
};

// Awaited first in a Task coroutine, binds the coroutine to `token`: at each later co_await of a
// Task, a coroutine whose token has ended is not resumed; its frame is destroyed (locals' destructors
// run, no further statement does) and its own task ends as canceled. Awaited with a token that has
// already ended, the coroutine ends there.
struct BindLifetime {
    explicit BindLifetime(LifetimeToken lifetime) : token(std::move(lifetime)) {}
    LifetimeToken token;
};

template <class T>
class Task;

namespace detail {

// Task coroutine frames still suspended; the engine destroys them when it shuts down so that no
// frame outlives it. A continuation only resumes a frame that is still registered.
struct TaskFrames {
    static std::uint64_t Add(std::coroutine_handle<> frame);
    static void Remove(std::coroutine_handle<> frame);
    static bool IsLive(std::coroutine_handle<> frame, std::uint64_t id);
    static void DestroyAll();
};

bool IsMainThread();
void PostToMainThread(std::function<void()> work);  // runs inline when no engine is running
void LogEscapedTaskException(std::exception_ptr error);
bool IsCancellation(const std::exception_ptr& error);
// A task that completes once `seconds` have passed on `clock` (at the earliest the next frame), or
// during the next frame. Both need a running engine (std::logic_error otherwise).
Task<void> StartDelay(double seconds, Clock clock);
Task<void> StartNextFrame();

struct TaskStateBase {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::function<void()>> continuations;

    void Complete() {
        done = true;
        auto pending = std::move(continuations);
        continuations.clear();
        for (auto& continuation : pending) continuation();
    }
    void OnCompleted(std::function<void()> continuation) {
        if (done)
            continuation();
        else
            continuations.push_back(std::move(continuation));
    }
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

template <class T>
struct ReturnChannel {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    void return_value(T value) { state->value.emplace(std::move(value)); }
};
template <>
struct ReturnChannel<void> {
    std::shared_ptr<TaskState<void>> state = std::make_shared<TaskState<void>>();
    void return_void() {}
};

}  // namespace detail

template <class T = void>
class Task {
public:
    using State = detail::TaskState<T>;

    struct promise_type : detail::ReturnChannel<T> {
        std::uint64_t frameId = 0;
        LifetimeToken lifetime;  // of no owner unless the coroutine bound one

        Task get_return_object() {
            frameId = detail::TaskFrames::Add(std::coroutine_handle<promise_type>::from_promise(*this));
            return Task(this->state);
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto state = h.promise().state;
                detail::TaskFrames::Remove(h);
                h.destroy();
                state->Complete();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { this->state->error = std::current_exception(); }

        // Ends a suspended coroutine without resuming it: the frame is destroyed and the task
        // completes as canceled.
        static void Abandon(std::coroutine_handle<promise_type> h) {
            auto state = h.promise().state;
            detail::TaskFrames::Remove(h);
            h.destroy();
            state->error = std::make_exception_ptr(TaskCanceledException());
            state->Complete();
        }

        struct BindAwaiter {
            bool ended;
            bool await_ready() const noexcept { return !ended; }
            void await_suspend(std::coroutine_handle<promise_type> h) { Abandon(h); }
            void await_resume() const noexcept {}
        };
        BindAwaiter await_transform(BindLifetime bind) {
            lifetime = std::move(bind.token);
            return {lifetime.IsEnded()};
        }
        template <class Awaitable>
        Awaitable&& await_transform(Awaitable&& awaitable) noexcept {
            return std::forward<Awaitable>(awaitable);
        }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return IsCompleted() && state_->error != nullptr; }
    bool IsCanceled() const { return IsFaulted() && detail::IsCancellation(state_->error); }
    std::exception_ptr Exception() const { return IsCompleted() ? state_->error : nullptr; }

    // The result of a completed task; rethrows its exception. Throws std::logic_error when the task
    // has not completed.
    decltype(auto) Result() const {
        if (!IsCompleted()) throw std::logic_error("Task result read before the task completed");
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
    }

    // Calls `callback` on the main thread when the task completes (at once when it has).
    // The continuations hold the state weakly: a task that never completes must not keep itself alive.
    void Then(std::function<void(const Task&)> callback) const {
        state_->OnCompleted([weak = std::weak_ptr<State>(state_), cb = std::move(callback)] {
            if (auto state = weak.lock()) cb(Task(state));
        });
    }

    void Forget() const {
        state_->OnCompleted([weak = std::weak_ptr<State>(state_)] {
            auto state = weak.lock();
            if (state && state->error && !detail::IsCancellation(state->error))
                detail::LogEscapedTaskException(state->error);
        });
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const { return state->done; }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> awaiting) {
            if constexpr (requires { Promise::Abandon(awaiting); }) {
                // A task frame destroyed at shutdown is never resumed; one whose owner has gone is
                // ended instead of resumed.
                state->OnCompleted([awaiting, id = awaiting.promise().frameId] {
                    if (!detail::TaskFrames::IsLive(awaiting, id)) return;
                    if (awaiting.promise().lifetime.IsEnded())
                        Promise::Abandon(awaiting);
                    else
                        awaiting.resume();
                });
            } else {
                state->OnCompleted([awaiting] { awaiting.resume(); });
            }
        }
        decltype(auto) await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>) return T(*state->value);
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

    template <class U = T>
    requires(!std::is_void_v<U>) static Task FromResult(U value) {
        auto state = std::make_shared<State>();
        state->value.emplace(std::move(value));
        state->done = true;
        return Task(state);
    }
    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<State>();
        state->error = std::move(error);
        state->done = true;
        return Task(state);
    }
    static Task<void> CompletedTask();
    // Completes after `seconds` on `clock`: scaled game time stops while the time scale is 0, real
    // time does not. At once for seconds <= 0; otherwise at the earliest during the next frame.
    static Task<void> Delay(double seconds, Clock clock);
    // The same on real time.
    static Task<void> Delay(double seconds) { return Delay(seconds, Clock::Realtime); }
    // Like Delay, but never at once: a wait of 0 or less ends during the next frame. For answers
    // and retries that must not run inside the call that caused them.
    static Task<void> Later(double seconds, Clock clock) {
        return seconds > 0 ? Delay(seconds, clock) : NextFrame();
    }
    // Completes during the next frame.
    static Task<void> NextFrame();

private:
    std::shared_ptr<State> state_;
};

// Completes a Task from a callback. Safe to complete from any thread: completion is carried out on
// the main thread. Completing twice: Set* throws std::logic_error, TrySet* answers false.
template <class T = void>
class TaskCompletionSource {
public:
    using State = detail::TaskState<T>;
    TaskCompletionSource()
        : state_(std::make_shared<State>()), claimed_(std::make_shared<std::atomic<bool>>(false)) {}

    Task<T> GetTask() const { return Task<T>(state_); }

    template <class U = T>
    requires(!std::is_void_v<U>) bool TrySetResult(U value) {
        return Finish([state = state_, v = std::move(value)]() mutable {
            state->value.emplace(std::move(v));
            state->Complete();
        });
    }
    bool TrySetResult() requires std::is_void_v<T> {
        return Finish([state = state_] { state->Complete(); });
    }
    bool TrySetException(std::exception_ptr error) {
        return Finish([state = state_, error] {
            state->error = error;
            state->Complete();
        });
    }
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(TaskCanceledException())); }

    template <class... A>
    void SetResult(A&&... value) {
        if (!TrySetResult(std::forward<A>(value)...)) throw std::logic_error("Task already completed");
    }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) throw std::logic_error("Task already completed");
    }

private:
    bool Finish(std::function<void()> complete) {
        if (ClaimOnce()) {
            if (detail::IsMainThread())
                complete();
            else
                detail::PostToMainThread(std::move(complete));
            return true;
        }
        return false;
    }
    bool ClaimOnce() { return !claimed_->exchange(true); }

    std::shared_ptr<State> state_;
    std::shared_ptr<std::atomic<bool>> claimed_;
};

template <class T>
Task<void> Task<T>::CompletedTask() {
    auto state = std::make_shared<detail::TaskState<void>>();
    state->done = true;
    return Task<void>(state);
}

template <class T>
Task<void> Task<T>::Delay(double seconds, Clock clock) {
    if (seconds <= 0) return CompletedTask();
    return detail::StartDelay(seconds, clock);
}

template <class T>
Task<void> Task<T>::NextFrame() {
    return detail::StartNextFrame();
}

namespace detail {

// Passes a completed task's outcome (value, exception or cancellation) on to `source`.
template <class T>
void PassOutcome(const Task<T>& done, TaskCompletionSource<T>& source) {
    if (done.IsFaulted())
        source.TrySetException(done.Exception());
    else if constexpr (std::is_void_v<T>)
        source.TrySetResult();
    else
        source.TrySetResult(done.Result());
}

// Counts down the tasks of a WhenAll and keeps the first failure in the order the tasks were given.
class AllCompleted {
public:
    explicit AllCompleted(std::size_t count) : remaining_(count), errors_(count) {}
    void Completed(std::size_t index, std::exception_ptr error) {
        errors_[index] = std::move(error);
        if (--remaining_ > 0) return;
        for (auto& e : errors_)
            if (e) {
                source_.TrySetException(e);
                return;
            }
        source_.TrySetResult();
    }
    Task<void> GetTask() const { return source_.GetTask(); }

private:
    std::size_t remaining_;
    std::vector<std::exception_ptr> errors_;
    TaskCompletionSource<void> source_;
};

}  // namespace detail

// Completes when every task has completed. Faults with the exception of the first faulted task in
// the order given (a cancellation counts as a fault); complete at once when there are none. The
// tasks' values stay in the tasks: read them with Result() afterwards.
template <class... T>
Task<void> WhenAll(const Task<T>&... tasks) {
    if constexpr (sizeof...(T) == 0) {
        return Task<>::CompletedTask();
    } else {
        auto all = std::make_shared<detail::AllCompleted>(sizeof...(T));
        std::size_t index = 0;
        (tasks.Then([all, i = index++](const Task<T>& done) { all->Completed(i, done.Exception()); }), ...);
        return all->GetTask();
    }
}
template <class T>
Task<void> WhenAll(const std::vector<Task<T>>& tasks) {
    if (tasks.empty()) return Task<>::CompletedTask();
    auto all = std::make_shared<detail::AllCompleted>(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i].Then([all, i](const Task<T>& done) { all->Completed(i, done.Exception()); });
    return all->GetTask();
}

// Completes with the index (in the order given) of the first task to complete, whether it
// succeeded, faulted or was canceled; the first in order when several have completed already. The
// other tasks run on. Throws std::invalid_argument for no tasks.
template <class... T>
requires(sizeof...(T) > 0) Task<std::size_t> WhenAny(const Task<T>&... tasks) {
    TaskCompletionSource<std::size_t> first;
    std::size_t index = 0;
    (tasks.Then([first, i = index++](const Task<T>&) mutable { first.TrySetResult(i); }), ...);
    return first.GetTask();
}
template <class T>
Task<std::size_t> WhenAny(const std::vector<Task<T>>& tasks) {
    if (tasks.empty()) throw std::invalid_argument("WhenAny needs at least one task");
    TaskCompletionSource<std::size_t> first;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i].Then([first, i](const Task<T>&) mutable { first.TrySetResult(i); });
    return first.GetTask();
}

// `task`, unless `seconds` pass on `clock` before it completes: then the returned task faults with
// TimeoutException. The task itself is not stopped by the time-out; its later outcome is ignored.
template <class T>
Task<T> WithTimeout(Task<T> task, double seconds, Clock clock) {
    TaskCompletionSource<T> outcome;
    task.Then([outcome](const Task<T>& done) mutable { detail::PassOutcome(done, outcome); });
    if (!task.IsCompleted())
        Task<>::Delay(seconds, clock).Then([outcome, seconds](const Task<>&) mutable {
            outcome.TrySetException(std::make_exception_ptr(TimeoutException(seconds)));
        });
    return outcome.GetTask();
}

}  // namespace Tessel
