// The main-thread dispatch queue: callbacks posted from four worker threads while the main thread
// drains, per callback, beside the plain reference of a mutex-guarded vector swapped on drain.
#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/ThreadUtility.h"

namespace {

constexpr int kPosters = 4;
constexpr int kPerPoster = 20'000;

class MutexQueue {
public:
    void Post(std::function<void()> callback) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(callback));
    }
    void Drain() {
        // Callbacks run after the lock is released, so posters never wait for them and a callback
        // may itself call Post without deadlocking; what it posts stays for the next Drain.
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard lock(mutex_);
            // Leaves pending_ with the fresh vector's empty storage, so posting regrows it after
            // each drain.
            taken.swap(pending_);
        }
        for (auto& callback : taken) callback();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

// Four threads post kPerPoster callbacks each; the calling (main) thread drains until all ran.
template <class PostFn, class DrainFn>
void PostAndDrain(benchmark::State& state, PostFn post, DrainFn drain) {
    for (auto _ : state) {
        // Declared outside the posters' block because callbacks hold a reference to it: the drain
        // loop leaves only once 4 x 20,000 = 80,000 have run, and the jthreads join at the closing
        // brace, before the counter dies. Starting and joining the threads is timed too.
        std::atomic<int> ran = 0;
        {
            std::vector<std::jthread> posters;
            for (int t = 0; t < kPosters; ++t)
                posters.emplace_back([&] {
                    for (int i = 0; i < kPerPoster; ++i)
                        post([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
                });
            while (ran.load(std::memory_order_relaxed) < kPosters * kPerPoster) drain();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPosters * kPerPoster);
}

void BM_ThreadUtility_ExecuteOnMainThread(benchmark::State& state) {
    using Holmvane::Utility::ThreadUtility;
    ThreadUtility::SetMainThreadId();
    PostAndDrain(
        state,
        [](std::function<void()> callback) { ThreadUtility::ExecuteOnMainThread(std::move(callback)); },
        [] { ThreadUtility::InvokeAwaitingCallbacks(); });
}
// Wall-clock time decides the iteration count and rate, since the main thread's CPU time would
// miss the posters' work.
BENCHMARK(BM_ThreadUtility_ExecuteOnMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference_MutexVectorQueue(benchmark::State& state) {
    MutexQueue queue;
    PostAndDrain(
        state, [&](std::function<void()> callback) { queue.Post(std::move(callback)); },
        [&] { queue.Drain(); });
}
BENCHMARK(BM_Reference_MutexVectorQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
