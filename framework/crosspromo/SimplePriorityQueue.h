#pragma once
// A thread-safe, growing priority queue of items (by value), served lowest priority first and, for
// equal priorities, first-in first-out. An item may be enqueued several times; Remove,
// UpdatePriority and GetPriority act on its earliest node still queued. Absent items (a null
// pointer) are allowed.
//
// Threading: every operation takes the queue's lock (a TMutex) for its whole duration; Count() is
// read without it. Snapshot() copies the items under the lock, so later changes do not affect the copy.
// Cost: O(log n) per operation plus one hash look-up in an open-addressing table. Nodes are made on
// demand and kept for reuse; the heap array grows (capacity × 2 + 1) when full and the item table
// (× 2) when half full. Nothing shrinks.
// Failure: misuse (Dequeue or First on an empty queue; Remove, UpdatePriority or GetPriority of an
// item not queued) throws std::logic_error naming the call; the Try forms answer false instead.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// The map from each queued item to its node list: open addressing with linear probing in one array
// whose size is a power of two, at most half full, erasure by shifting the entries after it back
// (no tombstones). Allocates only when it grows. Not thread-safe.
template <class TKey, class TValue, class THash, class TEqual>
class ItemTable {
public:
    static constexpr std::size_t npos = ~std::size_t{0};

    ItemTable(THash hash, TEqual equal) : hash_(std::move(hash)), equal_(std::move(equal)) {}

    // The slot holding `key`, or npos.
    std::size_t Find(const TKey& key) const {
        if (size_ == 0) return npos;
        const std::size_t mixed = Mix(key);
        for (std::size_t slot = mixed >> shift_;; slot = (slot + 1) & Mask()) {
            const Slot& entry = slots_[slot];
            if (!entry.key) return npos;
            if (entry.mixed == mixed && equal_(*entry.key, key)) return slot;
        }
    }

    // The slot holding `key`, entered with a default value when new.
    std::size_t FindOrInsert(const TKey& key) {
        if (2 * (size_ + 1) > slots_.size()) Grow();
        const std::size_t mixed = Mix(key);
        for (std::size_t slot = mixed >> shift_;; slot = (slot + 1) & Mask()) {
            Slot& entry = slots_[slot];
            if (!entry.key) {
                entry.key.emplace(key);
                entry.mixed = mixed;
                entry.value = TValue{};
                ++size_;
                return slot;
            }
            if (entry.mixed == mixed && equal_(*entry.key, key)) return slot;
        }
    }

    TValue& ValueAt(std::size_t slot) { return slots_[slot].value; }
    const TValue& ValueAt(std::size_t slot) const { return slots_[slot].value; }

    // Empties `slot` (one that holds a key), moving back the entries whose probe passed it.
    void EraseAt(std::size_t slot) {
        for (std::size_t next = (slot + 1) & Mask(); slots_[next].key; next = (next + 1) & Mask()) {
            // An entry may fill the hole unless its home slot lies after the hole, up to itself.
            const std::size_t home = slots_[next].mixed >> shift_;
            const bool homeAfterHole =
                slot <= next ? (slot < home && home <= next) : (slot < home || home <= next);
            if (homeAfterHole) continue;
            slots_[slot] = std::move(slots_[next]);
            slot = next;
        }
        slots_[slot].key.reset();
        --size_;
    }

    void Clear() {
        for (Slot& entry : slots_) entry.key.reset();
        size_ = 0;
    }

    template <class Visit>
    bool AllOf(Visit&& visit) const {
        for (const Slot& entry : slots_)
            if (entry.key && !visit(*entry.key, entry.value)) return false;
        return true;
    }

private:
    struct Slot {
        std::optional<TKey> key;  // empty for a free slot
        std::size_t mixed = 0;    // the key's hash after Mix: its top bits are the home slot
        TValue value{};
    };

    // Fibonacci hashing: spreads hashes that differ only in their low bits (integers hash to
    // themselves) over the top bits, which pick the slot.
    std::size_t Mix(const TKey& key) const {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(hash_(key)) * 0x9E3779B97F4A7C15ull);
    }
    std::size_t Mask() const { return slots_.size() - 1; }

    void Grow() {
        std::vector<Slot> old =
            std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, 2 * slots_.size())));
        shift_ = 64 - static_cast<int>(std::countr_zero(slots_.size()));
        for (Slot& entry : old) {
            if (!entry.key) continue;
            std::size_t slot = entry.mixed >> shift_;
            while (slots_[slot].key) slot = (slot + 1) & Mask();
            slots_[slot] = std::move(entry);
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    int shift_ = 64;
    THash hash_;
    TEqual equal_;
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
        NodeList* nodes = FindNodes(item);
        if (nodes == nullptr) return false;
        SimpleNode* node = nodes->first;
        queue_.Remove(node);
        ForgetNode(*nodes, node, item);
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
        if (!itemToNodesCache_.AllOf([&](const TItem&, const NodeList& nodes) { return allQueued(nodes); }))
            return false;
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
    using ItemMap = detail::ItemTable<TItem, NodeList, THash, TEqual>;

    const NodeList* FindNodes(const TItem& item) const {
        if (detail::IsAbsent(item)) return nullNodesCache_.first == nullptr ? nullptr : &nullNodesCache_;
        const std::size_t slot = itemToNodesCache_.Find(item);
        return slot == ItemMap::npos ? nullptr : &itemToNodesCache_.ValueAt(slot);
    }
    NodeList* FindNodes(const TItem& item) {
        return const_cast<NodeList*>(std::as_const(*this).FindNodes(item));
    }

    // The item's list, entered in the table when new.
    NodeList& ListFor(const TItem& item) {
        if (detail::IsAbsent(item)) return nullNodesCache_;
        return itemToNodesCache_.ValueAt(itemToNodesCache_.FindOrInsert(item));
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
        TItem item = std::move(node->Data);
        NodeList& nodes = detail::IsAbsent(item) ? nullNodesCache_ : *FindNodes(item);
        ForgetNode(nodes, node, item);
        PublishCount();
        return item;
    }

    // Unlinks `node` (already out of the heap) from `item`'s list, drops the list once it is empty,
    // and keeps the node for reuse. `item` must not refer to the node's own data.
    void ForgetNode(NodeList& nodes, SimpleNode* node, const TItem& item) {
        (node->previous != nullptr ? node->previous->next : nodes.first) = node->next;
        (node->next != nullptr ? node->next->previous : nodes.last) = node->previous;
        if (nodes.first == nullptr && !detail::IsAbsent(item))
            itemToNodesCache_.EraseAt(itemToNodesCache_.Find(item));
        [[maybe_unused]] TItem released = std::move(node->Data);  // a spare node keeps nothing alive
        spareNodes_.push_back(node);
    }

    void PublishCount() { count_.store(queue_.Count(), std::memory_order_release); }

    mutable TMutex mutex_;
    GenericPriorityQueue<SimpleNode, TPriority, TCompare> queue_;
    ItemMap itemToNodesCache_;
    NodeList nullNodesCache_;
    // Nodes are kept once made, so a queue in steady use allocates nothing.
    std::vector<std::unique_ptr<SimpleNode>> ownedNodes_;
    std::vector<SimpleNode*> spareNodes_;
    std::atomic<int> count_ = 0;
};

}  // namespace Holmvane::PriorityQueue
