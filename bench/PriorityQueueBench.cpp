// The cross-promotion priority queue beside std::priority_queue guarded by a mutex: 1,000 items
// pushed with a few distinct priorities, then all popped, each operation taking the lock.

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

void BM_SimplePriorityQueue_PushPop1000(benchmark::State& state) {
    for (auto _ : state) {
        Holmvane::PriorityQueue::SimplePriorityQueue<int> queue;
        for (int i = 0; i < kItems; ++i) queue.Enqueue(i, PriorityOf(i));
        std::int64_t sum = 0;
        for (int i = 0; i < kItems; ++i) sum += queue.Dequeue();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SimplePriorityQueue_PushPop1000);

// The reference: stable through an arrival counter, as the queue under test is.
void BM_StdPriorityQueueUnderMutex_PushPop1000(benchmark::State& state) {
    struct Entry {
        float priority;
        std::int64_t arrival;
        int item;
        bool operator<(const Entry& other) const {  // the top is the lowest priority, earliest arrival
            return priority > other.priority || (priority == other.priority && arrival > other.arrival);
        }
    };
    for (auto _ : state) {
        std::mutex mutex;
        std::priority_queue<Entry> queue;
        std::int64_t arrivals = 0;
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
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StdPriorityQueueUnderMutex_PushPop1000);

}  // namespace
