#pragma once
// Resumable routines: C++20 coroutines started on a component and stopped with it (when the
// component is destroyed or its object deactivated). A routine runs at once up to its first wait,
// then resumes in the frame phase its wait names:
//   co_await NextFrame{};               the next frame, after Update
//   co_await WaitForSeconds{s};         scaled game time (never resumes while the time scale is 0)
//   co_await WaitForSecondsRealtime{s}; unscaled real time
//   co_await EndOfFrame{};              after rendering, in this frame
//   co_await WaitUntil{predicate};      the first frame (checked after Update) the predicate holds
//   co_await OtherRoutine(...);         runs a nested routine to its end
//   co_await task;                      anything with IsCompleted(): waits until it completed
// A timed wait always lasts at least until the next frame. An exception that escapes a routine ends
// it and is written to the debug log as an error.

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Tessel {

struct NextFrame {};
struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForSecondsRealtime {
    float seconds = 0;
};
struct EndOfFrame {};
struct WaitUntil {
    std::function<bool()> predicate;
};

namespace detail {
struct RoutineState;
enum class WaitKind { NextFrame, ScaledTime, RealTime, EndOfFrame, Until };
void ArmWait(RoutineState& state, WaitKind kind, double seconds, std::function<bool()> predicate);
void SetLeaf(RoutineState& state, std::coroutine_handle<> leaf);
void MarkFinished(RoutineState& state);
}  // namespace detail

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::RoutineState* state = nullptr;
        std::coroutine_handle<> parent;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                promise_type& p = h.promise();
                if (p.parent) {
                    detail::SetLeaf(*p.state, p.parent);
                    return p.parent;
                }
                detail::MarkFinished(*p.state);
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct WaitAwaiter {
            detail::WaitKind kind;
            double seconds = 0;
            std::function<bool()> predicate;
            bool await_ready() { return kind == detail::WaitKind::Until && predicate(); }
            void await_suspend(Handle h) {
                detail::SetLeaf(*h.promise().state, h);
                detail::ArmWait(*h.promise().state, kind, seconds, std::move(predicate));
            }
            void await_resume() {}
        };
        WaitAwaiter await_transform(NextFrame) { return {detail::WaitKind::NextFrame}; }
        WaitAwaiter await_transform(WaitForSeconds w) { return {detail::WaitKind::ScaledTime, w.seconds}; }
        WaitAwaiter await_transform(WaitForSecondsRealtime w) {
            return {detail::WaitKind::RealTime, w.seconds};
        }
        WaitAwaiter await_transform(EndOfFrame) { return {detail::WaitKind::EndOfFrame}; }
        WaitAwaiter await_transform(WaitUntil w) {
            return {detail::WaitKind::Until, 0, std::move(w.predicate)};
        }
        template <class Awaitable>
        requires requires(const Awaitable& a) {
            { a.IsCompleted() } -> std::convertible_to<bool>;
        }
        WaitAwaiter await_transform(Awaitable awaitable) {
            return {detail::WaitKind::Until, 0, [awaitable] { return awaitable.IsCompleted(); }};
        }

        // Owns the nested routine's frame until the parent resumes after it.
        struct ChildAwaiter {
            std::coroutine_handle<promise_type> child;
            explicit ChildAwaiter(std::coroutine_handle<promise_type> c) : child(c) {}
            ChildAwaiter(ChildAwaiter&& other) noexcept : child(std::exchange(other.child, {})) {}
            ~ChildAwaiter() {
                if (child) child.destroy();
            }
            bool await_ready() { return !child; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) {
                promise_type& c = child.promise();
                c.state = parent.promise().state;
                c.parent = parent;
                detail::SetLeaf(*c.state, child);
                return child;
            }
            void await_resume() {
                if (child && child.promise().error) std::rethrow_exception(child.promise().error);
            }
        };
        ChildAwaiter await_transform(Routine child);
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Hands the coroutine to the scheduler, which owns it from then on.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine child) {
    return ChildAwaiter(child.Release());
}

// Names a started routine, for StopCoroutine. Empty when the routine ended during its first run.
struct Coroutine {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace Tessel
