#pragma once
// Asynchronous operations. A Task<T> starts running when it is called (like an async method) and
// runs synchronously up to its first suspension; its continuations resume on the main thread. A
// task completed on the main thread resumes its awaiters at once, in the order they awaited; one
// completed from another thread (through a TaskCompletionSource) is handed to the main thread and
// completes during the engine's next frame. A Task handle is cheap to copy and may be awaited by
// several coroutines. Forget() lets a task run on unobserved: an exception that escapes it is written
// to the debug log instead of being lost.

#include <atomic>
#include <coroutine>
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

namespace Tessel {

class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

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
// Calls `done` on the main thread once `seconds` of real time have passed (at the earliest the
// next frame).
void AddRealtimeTimer(double seconds, std::function<void()> done);
void AddNextFrameCallback(std::function<void()> done);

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
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return IsCompleted() && state_->error != nullptr; }
    bool IsCanceled() const {
        if (!IsFaulted()) return false;
        try {
            std::rethrow_exception(state_->error);
        } catch (const TaskCanceledException&) {
            return true;
        } catch (...) {
            return false;
        }
    }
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
            if (state && state->error) detail::LogEscapedTaskException(state->error);
        });
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const { return state->done; }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> awaiting) {
            if constexpr (requires { awaiting.promise().frameId; }) {
                // A task frame destroyed at shutdown is never resumed.
                state->OnCompleted([awaiting, id = awaiting.promise().frameId] {
                    if (detail::TaskFrames::IsLive(awaiting, id)) awaiting.resume();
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
    // Completes after `seconds` of real time on the engine clock (at once for seconds <= 0).
    static Task<void> Delay(double seconds);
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
Task<void> Task<T>::Delay(double seconds) {
    if (seconds <= 0) return CompletedTask();
    TaskCompletionSource<void> source;
    detail::AddRealtimeTimer(seconds, [source]() mutable { source.TrySetResult(); });
    return source.GetTask();
}

template <class T>
Task<void> Task<T>::NextFrame() {
    TaskCompletionSource<void> source;
    detail::AddNextFrameCallback([source]() mutable { source.TrySetResult(); });
    return source.GetTask();
}

}  // namespace Tessel
