#pragma once
// A thread-safe, growing priority queue of items (by value), served lowest priority first and, for
// equal priorities, first-in first-out. An item may be enqueued several times; Remove,
// UpdatePriority and GetPriority act on its earliest node still queued. Absent items (a null
// pointer) are allowed.
//
// Threading: every operation takes the queue's lock for its whole duration; Count() is read without
// it. Snapshot() copies the items under the lock, so later changes do not affect the copy.
// Cost: O(log n) per operation plus one hash look-up; one node allocated per enqueue, one list per
// distinct item; the heap array doubles (capacity × 2 + 1) when full and never shrinks.
// Failure: misuse (Dequeue or First on an empty queue; Remove, UpdatePriority or GetPriority of an
// item not queued) throws std::logic_error naming the call; the Try forms answer false instead.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "framework/crosspromo/GenericPriorityQueue.h"

namespace Holmvane::PriorityQueue {

namespace detail {
[[noreturn]] void ThrowEmpty(std::string_view call);
[[noreturn]] void ThrowNotEnqueued(std::string_view call, const std::string& itemText);

// Raw and smart pointers may be absent (null); other items never are.
template <class T>
bool IsAbsent(const T& item) {
    if constexpr (std::is_pointer_v<T> || requires { typename T::element_type; }) {
        return item == nullptr;
    } else {
        return false;
    }
}

// The item's text in error messages: its stream form, through a pointer when it is one; empty for
// an absent item or one without a stream form.
template <class T>
std::string ItemText(const T& item) {
    if (IsAbsent(item)) return {};
    std::ostringstream text;
    if constexpr (requires { text << *item; }) {
        text << *item;
    } else if constexpr (requires { text << item; }) {
        text << item;
    }
    return text.str();
}
}  // namespace detail

template <class TItem, class TPriority = float, class TCompare = DefaultPriorityComparer<TPriority>,
          class THash = std::hash<TItem>, class TEqual = std::equal_to<TItem>>
class SimplePriorityQueue final : public IPriorityQueue<TItem, TPriority> {
public:
    static constexpr int INITIAL_QUEUE_SIZE = 10;

    explicit SimplePriorityQueue(TCompare comparer = {}, TEqual equality = {})
        : queue_(INITIAL_QUEUE_SIZE, std::move(comparer)),
          itemToNodesCache_(0, THash{}, std::move(equality)) {}

    int Count() const override { return count_.load(std::memory_order_acquire); }

    TItem First() const override {
        std::lock_guard lock(mutex_);
        if (queue_.Count() == 0) detail::ThrowEmpty(".First");
        return queue_.First()->Data;
    }

    void Clear() override {
        std::lock_guard lock(mutex_);
        queue_.Clear();
        itemToNodesCache_.clear();
        nullNodesCache_.clear();
        PublishCount();
    }

    bool Contains(const TItem& item) const override {
        std::lock_guard lock(mutex_);
        return FindNodes(item) != nullptr;
    }

    void Enqueue(TItem item, TPriority priority) override {
        std::lock_guard lock(mutex_);
        EnqueueLocked(std::move(item), std::move(priority));
    }

    // Enqueues only an item not already queued; false (and nothing changed) otherwise.
    bool EnqueueWithoutDuplicates(TItem item, TPriority priority) {
        std::lock_guard lock(mutex_);
        if (FindNodes(item) != nullptr) return false;
        EnqueueLocked(std::move(item), std::move(priority));
        return true;
    }

    TItem Dequeue() override {
        std::lock_guard lock(mutex_);
        if (queue_.Count() == 0) detail::ThrowEmpty("Dequeue()");
        return DequeueLocked();
    }

    void Remove(const TItem& item) override {
        if (!TryRemove(item)) detail::ThrowNotEnqueued("Remove()", detail::ItemText(item));
    }

    void UpdatePriority(const TItem& item, TPriority priority) override {
        if (!TryUpdatePriority(item, std::move(priority))) {
            detail::ThrowNotEnqueued("UpdatePriority()", detail::ItemText(item));
        }
    }

    TPriority GetPriority(const TItem& item) const {
        TPriority priority{};
        if (!TryGetPriority(item, priority))
            detail::ThrowNotEnqueued("GetPriority()", detail::ItemText(item));
        return priority;
    }

    std::optional<TItem> TryFirst() const {
        if (Count() == 0) return std::nullopt;
        std::lock_guard lock(mutex_);
        if (queue_.Count() == 0) return std::nullopt;
        return queue_.First()->Data;
    }

    std::optional<TItem> TryDequeue() {
        if (Count() == 0) return std::nullopt;
        std::lock_guard lock(mutex_);
        if (queue_.Count() == 0) return std::nullopt;
        return DequeueLocked();
    }

    bool TryRemove(const TItem& item) {
        std::lock_guard lock(mutex_);
        NodeList* nodes = FindNodes(item);
        if (nodes == nullptr) return false;
        queue_.Remove(nodes->front().get());
        ForgetNode(*nodes, 0, item);
        PublishCount();
        return true;
    }

    bool TryUpdatePriority(const TItem& item, TPriority priority) {
        std::lock_guard lock(mutex_);
        NodeList* nodes = FindNodes(item);
        if (nodes == nullptr) return false;
        queue_.UpdatePriority(nodes->front().get(), std::move(priority));
        return true;
    }

    // The priority of the item's earliest node; false and `priority` set to zero when not queued.
    bool TryGetPriority(const TItem& item, TPriority& priority) const {
        std::lock_guard lock(mutex_);
        const NodeList* nodes = FindNodes(item);
        if (nodes == nullptr) {
            priority = TPriority{};
            return false;
        }
        priority = nodes->front()->Priority;
        return true;
    }

    // A copy of the queued items in heap order (not sorted).
    std::vector<TItem> Snapshot() const {
        std::lock_guard lock(mutex_);
        std::vector<TItem> items;
        items.reserve(static_cast<std::size_t>(queue_.Count()));
        for (const SimpleNode* node : queue_) items.push_back(node->Data);
        return items;
    }

    // True when the heap is ordered and its nodes and the item lists agree.
    bool IsValidQueue() const {
        std::lock_guard lock(mutex_);
        auto allQueued = [this](const NodeList& nodes) {
            for (const auto& node : nodes) {
                if (!queue_.Contains(node.get())) return false;
            }
            return true;
        };
        for (const auto& [item, nodes] : itemToNodesCache_) {
            if (!allQueued(nodes)) return false;
        }
        if (!allQueued(nullNodesCache_)) return false;
        for (const SimpleNode* node : queue_) {
            const NodeList* nodes = FindNodes(node->Data);
            if (nodes == nullptr) return false;
            const bool listed = std::any_of(nodes->begin(), nodes->end(),
                                            [node](const auto& owned) { return owned.get() == node; });
            if (!listed) return false;
        }
        return queue_.IsValidQueue();
    }

private:
    struct SimpleNode : GenericPriorityQueueNode<TPriority> {
        explicit SimpleNode(TItem data) : Data(std::move(data)) {}
        TItem Data;
    };
    // An item's nodes in the order they were enqueued; the list owns them.
    using NodeList = std::vector<std::unique_ptr<SimpleNode>>;

    const NodeList* FindNodes(const TItem& item) const {
        if (detail::IsAbsent(item)) return nullNodesCache_.empty() ? nullptr : &nullNodesCache_;
        auto found = itemToNodesCache_.find(item);
        return found == itemToNodesCache_.end() ? nullptr : &found->second;
    }
    NodeList* FindNodes(const TItem& item) {
        return const_cast<NodeList*>(std::as_const(*this).FindNodes(item));
    }

    void EnqueueLocked(TItem item, TPriority priority) {
        NodeList& nodes = detail::IsAbsent(item) ? nullNodesCache_ : itemToNodesCache_[item];
        nodes.push_back(std::make_unique<SimpleNode>(std::move(item)));
        if (queue_.Count() == queue_.MaxSize()) queue_.Resize(queue_.MaxSize() * 2 + 1);
        queue_.Enqueue(nodes.back().get(), std::move(priority));
        PublishCount();
    }

    TItem DequeueLocked() {
        SimpleNode* node = queue_.Dequeue();
        TItem item = std::move(node->Data);
        NodeList& nodes = detail::IsAbsent(item) ? nullNodesCache_ : itemToNodesCache_.find(item)->second;
        std::size_t position = 0;
        while (nodes[position].get() != node) ++position;
        ForgetNode(nodes, position, item);
        PublishCount();
        return item;
    }

    // Drops the node at `position` of `item`'s list, and the list once it is empty.
    void ForgetNode(NodeList& nodes, std::size_t position, const TItem& item) {
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(position));
        if (nodes.empty() && !detail::IsAbsent(item)) itemToNodesCache_.erase(item);
    }

    void PublishCount() { count_.store(queue_.Count(), std::memory_order_release); }

    mutable std::mutex mutex_;
    GenericPriorityQueue<SimpleNode, TPriority, TCompare> queue_;
    std::unordered_map<TItem, NodeList, THash, TEqual> itemToNodesCache_;
    NodeList nullNodesCache_;
    std::atomic<int> count_ = 0;
};

}  // namespace Holmvane::PriorityQueue
