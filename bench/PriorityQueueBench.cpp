// The cross-promotion priority queue beside std::priority_queue guarded by a mutex: 1,000 items
// pushed with a few distinct priorities, then all popped, each operation taking the lock. "Fresh"
// builds a new queue every round (first use); "Reused" keeps one queue across rounds (a long-lived
// queue in steady use, its storage already grown).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <queue>
#include <vector>

#include "framework/crosspromo/SimplePriorityQueue.h"

namespace {

constexpr int kItems = 1000;

float PriorityOf(int i) {
    return static_cast<float>((i * 7919) % 5);
}

using Queue = Holmvane::PriorityQueue::SimplePriorityQueue<int>;

void PushPop(Queue& queue) {
    for (int i = 0; i < kItems; ++i) queue.Enqueue(i, PriorityOf(i));
    std::int64_t sum = 0;
    for (int i = 0; i < kItems; ++i) sum += queue.Dequeue();
    benchmark::DoNotOptimize(sum);
}

void BM_SimplePriorityQueue_PushPop1000_Fresh(benchmark::State& state) {
    for (auto _ : state) {
        Queue queue;
        PushPop(queue);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SimplePriorityQueue_PushPop1000_Fresh);

void BM_SimplePriorityQueue_PushPop1000_Reused(benchmark::State& state) {
    Queue queue;
    for (auto _ : state) PushPop(queue);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SimplePriorityQueue_PushPop1000_Reused);

// The reference: stable through an arrival counter, as the queue under test is.
struct LockedStdQueue {
    struct Entry {
        float priority;
        std::int64_t arrival;
        int item;
        bool operator<(const Entry& other) const {  // the top is the lowest priority, earliest arrival
            return priority > other.priority || (priority == other.priority && arrival > other.arrival);
        }
    };
    std::mutex mutex;
    std::priority_queue<Entry> queue;
    std::int64_t arrivals = 0;

    void PushPop() {
        for (int i = 0; i < kItems; ++i) {
            std::lock_guard lock(mutex);
            queue.push({PriorityOf(i), arrivals++, i});
        }
        std::int64_t sum = 0;
        for (int i = 0; i < kItems; ++i) {
            std::lock_guard lock(mutex);
            sum += queue.top().item;
            queue.pop();
        }
        benchmark::DoNotOptimize(sum);
    }
};

void BM_StdPriorityQueueUnderMutex_PushPop1000_Fresh(benchmark::State& state) {
    for (auto _ : state) {
        LockedStdQueue queue;
        queue.PushPop();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StdPriorityQueueUnderMutex_PushPop1000_Fresh);

void BM_StdPriorityQueueUnderMutex_PushPop1000_Reused(benchmark::State& state) {
    LockedStdQueue queue;
    for (auto _ : state) queue.PushPop();
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StdPriorityQueueUnderMutex_PushPop1000_Reused);

}  // namespace
