#pragma once
// A stable min-heap of caller-owned nodes with a fixed capacity. A node is served before another
// when the comparer ranks its priority lower; equal priorities are served in the order they were
// enqueued (the enqueue counter survives Clear()).
//
// Cost: Enqueue, Dequeue, Remove and UpdatePriority are O(log n) and allocate nothing; Resize
// reallocates the array. Not thread-safe: SimplePriorityQueue adds the lock.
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
        : nodes_(static_cast<std::size_t>(maxNodes) + 1, nullptr), comparer_(std::move(comparer)) {}

    int Count() const override { return numNodes_; }
    int MaxSize() const override { return static_cast<int>(nodes_.size()) - 1; }
    TNode* First() const override { return numNodes_ > 0 ? nodes_[1] : nullptr; }

    void Clear() override {
        std::fill(nodes_.begin() + 1, nodes_.begin() + 1 + numNodes_, nullptr);
        numNodes_ = 0;
    }

    bool Contains(TNode* const& node) const override {
        return node->QueueIndex > 0 && node->QueueIndex <= numNodes_ && nodes_[node->QueueIndex] == node;
    }

    void Enqueue(TNode* node, TPriority priority) override {
        node->Priority = std::move(priority);
        ++numNodes_;
        nodes_[numNodes_] = node;
        node->QueueIndex = numNodes_;
        node->InsertionIndex = numNodesEverEnqueued_++;
        CascadeUp(node);
    }

    TNode* Dequeue() override {
        TNode* answer = nodes_[1];
        TNode* last = nodes_[numNodes_];
        nodes_[numNodes_] = nullptr;
        if (--numNodes_ == 0) return answer;
        // The hole at the top sinks along the children served first down to the bottom, where the
        // last node fills it and rises to its place: one comparison a level on the way down, where
        // sinking the last node from the top takes two (it nearly always belongs near the bottom).
        int index = 1;
        for (int child = 2; child <= numNodes_; child = 2 * index) {
            if (child + 1 <= numNodes_ && HasHigherPriority(nodes_[child + 1], nodes_[child])) ++child;
            nodes_[index] = nodes_[child];
            nodes_[index]->QueueIndex = index;
            index = child;
        }
        nodes_[index] = last;
        last->QueueIndex = index;
        CascadeUp(last);
        return answer;
    }

    void Resize(int maxNodes) override {
        std::vector<TNode*> resized(static_cast<std::size_t>(maxNodes) + 1, nullptr);
        const int kept = std::min(maxNodes, numNodes_);
        std::copy(nodes_.begin(), nodes_.begin() + kept + 1, resized.begin());
        nodes_ = std::move(resized);
    }

    void UpdatePriority(TNode* const& node, TPriority priority) override {
        node->Priority = std::move(priority);
        OnNodeUpdated(node);
    }

    void Remove(TNode* const& node) override {
        if (node->QueueIndex == numNodes_) {
            nodes_[numNodes_] = nullptr;
            --numNodes_;
            return;
        }
        TNode* last = nodes_[numNodes_];
        nodes_[node->QueueIndex] = last;
        last->QueueIndex = node->QueueIndex;
        nodes_[numNodes_] = nullptr;
        --numNodes_;
        OnNodeUpdated(last);
    }

    void ResetNode(TNode* node) override { node->QueueIndex = 0; }

    // The nodes in heap order (not sorted); valid until the queue changes.
    auto begin() const { return nodes_.begin() + 1; }
    auto end() const { return nodes_.begin() + 1 + numNodes_; }

    // True when no node has a child that should be served before it.
    bool IsValidQueue() const {
        for (int i = 1; i <= numNodes_; ++i) {
            for (int child : {2 * i, 2 * i + 1}) {
                if (child <= numNodes_ && HasHigherPriority(nodes_[child], nodes_[i])) return false;
            }
        }
        return true;
    }

private:
    bool HasHigherPriority(const TNode* higher, const TNode* lower) const {
        const int order = comparer_(higher->Priority, lower->Priority);
        return order < 0 || (order == 0 && higher->InsertionIndex < lower->InsertionIndex);
    }

    void CascadeUp(TNode* node) {
        int index = node->QueueIndex;
        while (index > 1) {
            TNode* parent = nodes_[index / 2];
            if (HasHigherPriority(parent, node)) break;
            nodes_[index] = parent;
            parent->QueueIndex = index;
            index /= 2;
        }
        nodes_[index] = node;
        node->QueueIndex = index;
    }

    void CascadeDown(TNode* node) {
        int index = node->QueueIndex;
        while (2 * index <= numNodes_) {
            int childIndex = 2 * index;
            if (childIndex + 1 <= numNodes_ &&
                HasHigherPriority(nodes_[childIndex + 1], nodes_[childIndex])) {
                ++childIndex;
            }
            TNode* child = nodes_[childIndex];
            if (!HasHigherPriority(child, node)) break;
            nodes_[index] = child;
            child->QueueIndex = index;
            index = childIndex;
        }
        nodes_[index] = node;
        node->QueueIndex = index;
    }

    void OnNodeUpdated(TNode* node) {
        if (node->QueueIndex > 1 && HasHigherPriority(node, nodes_[node->QueueIndex / 2])) {
            CascadeUp(node);
        } else {
            CascadeDown(node);
        }
    }

    int numNodes_ = 0;
    std::vector<TNode*> nodes_;  // index 0 unused; the heap is 1..numNodes_
    std::int64_t numNodesEverEnqueued_ = 0;
    TCompare comparer_;
};

}  // namespace Holmvane::PriorityQueue
