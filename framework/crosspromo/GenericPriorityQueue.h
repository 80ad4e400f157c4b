#pragma once
// A stable min-heap of caller-owned nodes with a fixed capacity. A node is served before another
// when the comparer ranks its priority lower; equal priorities are served in the order they were
// enqueued (the enqueue counter survives Clear()).
//
// Cost: Enqueue, Dequeue, Remove and UpdatePriority are O(log n) and allocate nothing; Resize
// reallocates the array. The array keeps each node's priority and enqueue counter beside its
// pointer, so the comparisons read no node; a node's own Priority is kept up to date for its owner. Not
// thread-safe: SimplePriorityQueue adds the lock.
//
// No argument is checked (the caller guarantees them): Enqueue on a full queue, Dequeue or First on
// an empty one, Resize below Count(), and Contains, Remove or UpdatePriority with a node that is
// not in this queue are undefined.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/crosspromo/IPriorityQueue.h"

namespace Holmvane::PriorityQueue {

template <class TPriority>
class GenericPriorityQueueNode {
public:
    TPriority Priority{};
    int QueueIndex = 0;               // position in the heap, from 1; 0 when not enqueued
    std::int64_t InsertionIndex = 0;  // the queue's enqueue counter when this node was enqueued
};

template <class TNode, class TPriority, class TCompare = DefaultPriorityComparer<TPriority>>
class GenericPriorityQueue final : public IFixedSizePriorityQueue<TNode*, TPriority> {
public:
    explicit GenericPriorityQueue(int maxNodes, TCompare comparer = {})
        : heap_(static_cast<std::size_t>(maxNodes) + 1), comparer_(std::move(comparer)) {}

    int Count() const override { return numNodes_; }
    int MaxSize() const override { return static_cast<int>(heap_.size()) - 1; }
    TNode* First() const override { return numNodes_ > 0 ? heap_[1].node : nullptr; }

    void Clear() override {
        std::fill(heap_.begin() + 1, heap_.begin() + 1 + numNodes_, Entry{});
        numNodes_ = 0;
    }

    bool Contains(TNode* const& node) const override {
        return node->QueueIndex > 0 && node->QueueIndex <= numNodes_ && heap_[node->QueueIndex].node == node;
    }

    void Enqueue(TNode* node, TPriority priority) override {
        node->Priority = std::move(priority);
        node->InsertionIndex = numNodesEverEnqueued_++;
        ++numNodes_;
        CascadeUp(EntryOf(node), numNodes_);
    }

    TNode* Dequeue() override {
        TNode* answer = heap_[1].node;
        const Entry last = std::move(heap_[numNodes_]);
        heap_[numNodes_] = Entry{};
        if (--numNodes_ == 0) return answer;
        // The hole at the top sinks along the children served first down to the bottom, where the
        // last node fills it and rises to its place: one comparison a level on the way down, where
        // sinking the last node from the top takes two (it nearly always belongs near the bottom).
        int index = 1;
        for (int child = 2; child <= numNodes_; child = 2 * index) {
            if (child + 1 <= numNodes_ && HasHigherPriority(heap_[child + 1], heap_[child])) ++child;
            Place(std::move(heap_[child]), index);
            index = child;
        }
        CascadeUp(last, index);
        return answer;
    }

    void Resize(int maxNodes) override {
        std::vector<Entry> resized(static_cast<std::size_t>(maxNodes) + 1);
        const int kept = std::min(maxNodes, numNodes_);
        std::move(heap_.begin(), heap_.begin() + kept + 1, resized.begin());
        heap_ = std::move(resized);
    }

    void UpdatePriority(TNode* const& node, TPriority priority) override {
        node->Priority = std::move(priority);
        heap_[node->QueueIndex].priority = node->Priority;
        OnNodeUpdated(node->QueueIndex);
    }

    void Remove(TNode* const& node) override {
        const int index = node->QueueIndex;
        heap_[index] = std::move(heap_[numNodes_]);
        heap_[numNodes_] = Entry{};
        if (index == numNodes_--) return;
        heap_[index].node->QueueIndex = index;
        OnNodeUpdated(index);
    }

    void ResetNode(TNode* node) override { node->QueueIndex = 0; }

    // Calls `visit` with each node in heap order (not sorted).
    template <class F>
    void ForEachNode(F&& visit) const {
        for (int i = 1; i <= numNodes_; ++i) visit(static_cast<const TNode*>(heap_[i].node));
    }

    // True when no node has a child that should be served before it.
    bool IsValidQueue() const {
        for (int i = 1; i <= numNodes_; ++i) {
            for (int child : {2 * i, 2 * i + 1}) {
                if (child <= numNodes_ && HasHigherPriority(heap_[child], heap_[i])) return false;
            }
        }
        return true;
    }

private:
    // A node's place in the heap, with copies of what orders it: the comparisons that move nodes
    // read the heap array alone, never the nodes it points to.
    struct Entry {
        TPriority priority{};
        std::int64_t insertion = 0;
        TNode* node = nullptr;
    };
    static Entry EntryOf(TNode* node) { return {node->Priority, node->InsertionIndex, node}; }

    bool HasHigherPriority(const Entry& higher, const Entry& lower) const {
        const int order = comparer_(higher.priority, lower.priority);
        return order < 0 || (order == 0 && higher.insertion < lower.insertion);
    }

    void Place(Entry entry, int index) {
        entry.node->QueueIndex = index;
        heap_[index] = std::move(entry);
    }

    // Moves `entry`, bound for the hole at `index`, up past the parents it is served before.
    void CascadeUp(Entry entry, int index) {
        while (index > 1 && !HasHigherPriority(heap_[index / 2], entry)) {
            Place(std::move(heap_[index / 2]), index);
            index /= 2;
        }
        Place(std::move(entry), index);
    }

    void CascadeDown(int index) {
        Entry entry = std::move(heap_[index]);
        while (2 * index <= numNodes_) {
            int child = 2 * index;
            if (child + 1 <= numNodes_ && HasHigherPriority(heap_[child + 1], heap_[child])) ++child;
            if (!HasHigherPriority(heap_[child], entry)) break;
            Place(std::move(heap_[child]), index);
            index = child;
        }
        Place(std::move(entry), index);
    }

    void OnNodeUpdated(int index) {
        if (index > 1 && HasHigherPriority(heap_[index], heap_[index / 2])) {
            CascadeUp(std::move(heap_[index]), index);
        } else {
            CascadeDown(index);
        }
    }

    int numNodes_ = 0;
    std::vector<Entry> heap_;  // index 0 unused; the heap is 1..numNodes_
    std::int64_t numNodesEverEnqueued_ = 0;
    TCompare comparer_;
};

}  // namespace Holmvane::PriorityQueue
