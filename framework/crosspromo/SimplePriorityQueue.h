#pragma once
// A thread-safe, growing priority queue of items (by value), served lowest priority first and, for
// equal priorities, first-in first-out. An item may be enqueued several times; Remove,
// UpdatePriority and GetPriority act on its earliest node still queued. Absent items (a null
// pointer) are allowed.
//
// Threading: every operation takes the queue's lock (a TMutex) for its whole duration; Count() is
// read without it. Snapshot() copies the items under the lock, so later changes do not affect the copy.
// Cost: O(log n) per operation plus one hash look-up. Nodes and item entries are made on demand and
// kept for reuse; the heap array grows (capacity × 2 + 1) when full. Nothing shrinks.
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
          class THash = std::hash<TItem>, class TEqual = std::equal_to<TItem>, class TMutex = std::mutex>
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
        nullNodesCache_ = {};
        spareNodes_.clear();
        for (const auto& node : ownedNodes_) spareNodes_.push_back(node.get());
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
        if (detail::IsAbsent(item)) {
            if (nullNodesCache_.first == nullptr) return false;
            SimpleNode* node = nullNodesCache_.first;
            queue_.Remove(node);
            ForgetNullNode(node);
        } else {
            const auto found = itemToNodesCache_.find(item);
            if (found == itemToNodesCache_.end()) return false;
            SimpleNode* node = found->second.first;
            queue_.Remove(node);
            ForgetNode(found, node);
        }
        PublishCount();
        return true;
    }

    bool TryUpdatePriority(const TItem& item, TPriority priority) {
        std::lock_guard lock(mutex_);
        NodeList* nodes = FindNodes(item);
        if (nodes == nullptr) return false;
        queue_.UpdatePriority(nodes->first, std::move(priority));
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
        priority = nodes->first->Priority;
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
            for (SimpleNode* node = nodes.first; node != nullptr; node = node->next) {
                if (!queue_.Contains(node)) return false;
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
            const SimpleNode* listed = nodes->first;
            while (listed != nullptr && listed != node) listed = listed->next;
            if (listed == nullptr) return false;
        }
        return queue_.IsValidQueue();
    }

private:
    struct SimpleNode : GenericPriorityQueueNode<TPriority> {
        explicit SimpleNode(TItem data) : Data(std::move(data)) {}
        TItem Data;
        SimpleNode* previous = nullptr;  // the item's nodes, in the order they were enqueued
        SimpleNode* next = nullptr;
    };
    struct NodeList {
        SimpleNode* first = nullptr;
        SimpleNode* last = nullptr;
    };
    using ItemMap = std::unordered_map<TItem, NodeList, THash, TEqual>;

    const NodeList* FindNodes(const TItem& item) const {
        if (detail::IsAbsent(item)) return nullNodesCache_.first == nullptr ? nullptr : &nullNodesCache_;
        auto found = itemToNodesCache_.find(item);
        return found == itemToNodesCache_.end() ? nullptr : &found->second;
    }
    NodeList* FindNodes(const TItem& item) {
        return const_cast<NodeList*>(std::as_const(*this).FindNodes(item));
    }

    // The item's list, entered in the map (from a recycled entry where there is one) when new: one
    // look-up either way.
    NodeList& ListFor(const TItem& item) {
        if (detail::IsAbsent(item)) return nullNodesCache_;
        if (spareEntries_.empty()) return itemToNodesCache_.try_emplace(item).first->second;
        auto entry = std::move(spareEntries_.back());
        spareEntries_.pop_back();
        entry.key() = item;
        entry.mapped() = {};
        auto inserted = itemToNodesCache_.insert(std::move(entry));
        if (!inserted.inserted) spareEntries_.push_back(std::move(inserted.node));  // already listed
        return inserted.position->second;
    }

    SimpleNode* NewNode(TItem item) {
        if (spareNodes_.empty())
            return ownedNodes_.emplace_back(std::make_unique<SimpleNode>(std::move(item))).get();
        SimpleNode* node = spareNodes_.back();
        spareNodes_.pop_back();
        node->Data = std::move(item);
        return node;
    }

    void EnqueueLocked(TItem item, TPriority priority) {
        NodeList& nodes = ListFor(item);
        SimpleNode* node = NewNode(std::move(item));
        node->previous = nodes.last;
        node->next = nullptr;
        (nodes.last != nullptr ? nodes.last->next : nodes.first) = node;
        nodes.last = node;
        if (queue_.Count() == queue_.MaxSize()) queue_.Resize(queue_.MaxSize() * 2 + 1);
        queue_.Enqueue(node, std::move(priority));
        PublishCount();
    }

    TItem DequeueLocked() {
        SimpleNode* node = queue_.Dequeue();
        if (detail::IsAbsent(node->Data)) {
            TItem item = std::move(node->Data);
            ForgetNullNode(node);
            PublishCount();
            return item;
        }
        const auto found = itemToNodesCache_.find(node->Data);
        TItem item = std::move(node->Data);
        ForgetNode(found, node);
        PublishCount();
        return item;
    }

    // Unlinks `node` (already out of the heap) from its item's list and keeps the node for reuse.
    void Unlink(NodeList& nodes, SimpleNode* node) {
        (node->previous != nullptr ? node->previous->next : nodes.first) = node->next;
        (node->next != nullptr ? node->next->previous : nodes.last) = node->previous;
        [[maybe_unused]] TItem released = std::move(node->Data);  // a spare node keeps nothing alive
        spareNodes_.push_back(node);
    }
    // The same for a present item's node, whose list `found` is dropped once it is empty.
    void ForgetNode(typename ItemMap::iterator found, SimpleNode* node) {
        Unlink(found->second, node);
        if (found->second.first == nullptr) spareEntries_.push_back(itemToNodesCache_.extract(found));
    }
    void ForgetNullNode(SimpleNode* node) { Unlink(nullNodesCache_, node); }

    void PublishCount() { count_.store(queue_.Count(), std::memory_order_release); }

    mutable TMutex mutex_;
    GenericPriorityQueue<SimpleNode, TPriority, TCompare> queue_;
    ItemMap itemToNodesCache_;
    NodeList nullNodesCache_;
    // Nodes and map entries are kept once made, so a queue in steady use allocates nothing.
    std::vector<std::unique_ptr<SimpleNode>> ownedNodes_;
    std::vector<SimpleNode*> spareNodes_;
    std::vector<typename ItemMap::node_type> spareEntries_;
    std::atomic<int> count_ = 0;
};

}  // namespace Holmvane::PriorityQueue
