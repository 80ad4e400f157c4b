#pragma once
// A thread-safe, growing priority queue of items (by value), served lowest priority first and, for
// equal priorities, first-in first-out. An item may be enqueued several times; Remove,
// UpdatePriority and GetPriority act on its earliest node still queued. Absent items (a null
// pointer) are allowed.
//
// Threading: every operation takes the queue's lock (a TMutex) for its whole duration; Count() is
// read without it. Snapshot() copies the items under the lock, so later changes do not affect the copy.
// Cost: O(log n) per operation plus one hash look-up. Nodes are made on demand and kept for reuse,
// and the items' table only grows; the heap array grows (capacity × 2 + 1) when full. Nothing shrinks.
// Failure: misuse (Dequeue or First on an empty queue; Remove, UpdatePriority or GetPriority of an
// item not queued) throws std::logic_error naming the call; the Try forms answer false instead.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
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
// The queue's items and what it keeps for each: an open-addressing table probed linearly, its
// slots in one array that doubles (staying at most half full) and never shrinks, so that a look-up
// reads one run of neighbouring slots and a queue in steady use allocates nothing. An entry may move
// to another slot when the table grows or an entry is erased: keep no pointer to one across those.
template <class TItem, class TValue, class THash, class TEqual>
class ItemTable {
public:
    ItemTable(THash hash, TEqual equality) : hash_(std::move(hash)), equality_(std::move(equality)) {}

    TValue* Find(const TItem& item) {
        if (count_ == 0) return nullptr;
        for (std::size_t at = Home(item);; at = Next(at)) {
            if (!slots_[at]) return nullptr;
            if (equality_(slots_[at]->first, item)) return &slots_[at]->second;
        }
    }
    const TValue* Find(const TItem& item) const { return const_cast<ItemTable*>(this)->Find(item); }

    // The item's value, a default one entered when the item is new.
    TValue& FindOrAdd(const TItem& item) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        std::size_t at = Home(item);
        for (; slots_[at]; at = Next(at))
            if (equality_(slots_[at]->first, item)) return slots_[at]->second;
        ++count_;
        return slots_[at].emplace(item, TValue{}).second;
    }

    // Takes the item out, moving later entries of its run back into the gap so that every entry
    // stays reachable from its home slot.
    void Erase(const TItem& item) {
        if (count_ == 0) return;
        std::size_t gap = Home(item);
        for (; slots_[gap]; gap = Next(gap))
            if (equality_(slots_[gap]->first, item)) break;
        if (!slots_[gap]) return;
        --count_;
        for (std::size_t at = Next(gap); slots_[at]; at = Next(at)) {
            const std::size_t home = Home(slots_[at]->first);
            // The entry may fill the gap when its home does not lie in (gap, at], cyclically.
            const bool homeBetween = gap < at ? (gap < home && home <= at) : (gap < home || home <= at);
            if (homeBetween) continue;
            slots_[gap] = std::move(slots_[at]);
            gap = at;
        }
        slots_[gap].reset();
    }

    void Clear() {
        for (auto& slot : slots_) slot.reset();
        count_ = 0;
    }

    template <class F>
    void ForEach(F&& visit) const {
        for (const auto& slot : slots_)
            if (slot) visit(slot->first, slot->second);
    }

private:
    std::size_t Home(const TItem& item) const {
        // Mixed, so that hashes that are small integers or multiples of a power of two spread out.
        const std::uint64_t hash = static_cast<std::uint64_t>(hash_(item)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(hash >> 32 ^ hash) & (slots_.size() - 1);
    }
    std::size_t Next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

    void Grow() {
        std::vector<std::optional<std::pair<TItem, TValue>>> old(
            std::max<std::size_t>(16, 2 * slots_.size()));
        old.swap(slots_);
        for (auto& slot : old) {
            if (!slot) continue;
            std::size_t at = Home(slot->first);
            while (slots_[at]) at = Next(at);
            slots_[at] = std::move(slot);
        }
    }

    THash hash_;
    TEqual equality_;
    std::vector<std::optional<std::pair<TItem, TValue>>> slots_;  // a power of two of them, or none
    std::size_t count_ = 0;
};

}  // namespace detail

template <class TItem, class TPriority = float, class TCompare = DefaultPriorityComparer<TPriority>,
          class THash = std::hash<TItem>, class TEqual = std::equal_to<TItem>, class TMutex = std::mutex>
class SimplePriorityQueue final : public IPriorityQueue<TItem, TPriority> {
public:
    static constexpr int INITIAL_QUEUE_SIZE = 10;

    explicit SimplePriorityQueue(TCompare comparer = {}, TEqual equality = {})
        : queue_(INITIAL_QUEUE_SIZE, std::move(comparer)), itemToNodesCache_(THash{}, std::move(equality)) {}

    int Count() const override { return count_.load(std::memory_order_acquire); }

    TItem First() const override {
        std::lock_guard lock(mutex_);
        if (queue_.Count() == 0) detail::ThrowEmpty(".First");
        return queue_.First()->Data;
    }

    void Clear() override {
        std::lock_guard lock(mutex_);
        queue_.Clear();
        itemToNodesCache_.Clear();
        nullNodesCache_ = {};
        spareNodes_.clear();
        for (auto& node : ownedNodes_) spareNodes_.push_back(&node);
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
            NodeList* nodes = itemToNodesCache_.Find(item);
            if (nodes == nullptr) return false;
            SimpleNode* node = nodes->first;
            queue_.Remove(node);
            ForgetNode(*nodes, node, item);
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
        queue_.ForEachNode([&](const SimpleNode* node) { items.push_back(node->Data); });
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
        bool listsQueued = true;
        itemToNodesCache_.ForEach(
            [&](const TItem&, const NodeList& nodes) { listsQueued &= allQueued(nodes); });
        if (!listsQueued) return false;
        if (!allQueued(nullNodesCache_)) return false;
        bool nodesListed = true;
        queue_.ForEachNode([&](const SimpleNode* node) {
            const NodeList* nodes = FindNodes(node->Data);
            const SimpleNode* listed = nodes != nullptr ? nodes->first : nullptr;
            while (listed != nullptr && listed != node) listed = listed->next;
            nodesListed &= listed != nullptr;
        });
        return nodesListed && queue_.IsValidQueue();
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
    const NodeList* FindNodes(const TItem& item) const {
        if (detail::IsAbsent(item)) return nullNodesCache_.first == nullptr ? nullptr : &nullNodesCache_;
        return itemToNodesCache_.Find(item);
    }
    NodeList* FindNodes(const TItem& item) {
        return const_cast<NodeList*>(std::as_const(*this).FindNodes(item));
    }

    // The item's list, entered in the table when new.
    NodeList& ListFor(const TItem& item) {
        if (detail::IsAbsent(item)) return nullNodesCache_;
        return itemToNodesCache_.FindOrAdd(item);
    }

    SimpleNode* NewNode(TItem item) {
        if (spareNodes_.empty()) return &ownedNodes_.emplace_back(std::move(item));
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
        TItem item = std::move(node->Data);
        ForgetNode(*itemToNodesCache_.Find(item), node, item);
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
    // The same for a present item's node, whose list `nodes` is dropped once it is empty. `item`
    // must not refer to the node's own data.
    void ForgetNode(NodeList& nodes, SimpleNode* node, const TItem& item) {
        Unlink(nodes, node);
        if (nodes.first == nullptr) itemToNodesCache_.Erase(item);
    }
    void ForgetNullNode(SimpleNode* node) { Unlink(nullNodesCache_, node); }

    void PublishCount() { count_.store(queue_.Count(), std::memory_order_release); }

    mutable TMutex mutex_;
    GenericPriorityQueue<SimpleNode, TPriority, TCompare> queue_;
    detail::ItemTable<TItem, NodeList, THash, TEqual> itemToNodesCache_;
    NodeList nullNodesCache_;
    // Nodes are kept once made and the table never shrinks, so a queue in steady use allocates
    // nothing. They lie side by side in blocks (a deque never moves them), so that the nodes a
    // heap operation touches share cache lines rather than lie scattered over the heap.
    std::deque<SimpleNode> ownedNodes_;
    std::vector<SimpleNode*> spareNodes_;
    std::atomic<int> count_ = 0;
};

}  // namespace Holmvane::PriorityQueue
