#pragma once
// The two contracts of the priority queues: IPriorityQueue (enqueue, dequeue, membership and
// re-prioritising) and IFixedSizePriorityQueue, a queue of caller-owned nodes with a fixed capacity.

#include <cstdint>

namespace Holmvane::PriorityQueue {

// The default ordering of priorities: negative when `a` is served before `b`, zero when equal.
template <class TPriority>
struct DefaultPriorityComparer {
    int operator()(const TPriority& a, const TPriority& b) const { return a < b ? -1 : (b < a ? 1 : 0); }
};

template <class TItem, class TPriority>
class IPriorityQueue {
public:
    virtual ~IPriorityQueue() = default;
    virtual void Enqueue(TItem node, TPriority priority) = 0;
    virtual TItem Dequeue() = 0;
    virtual void Clear() = 0;
    virtual bool Contains(const TItem& node) const = 0;
    virtual void Remove(const TItem& node) = 0;
    virtual void UpdatePriority(const TItem& node, TPriority priority) = 0;
    virtual TItem First() const = 0;
    virtual int Count() const = 0;
};

template <class TItem, class TPriority>
class IFixedSizePriorityQueue : public IPriorityQueue<TItem, TPriority> {
public:
    virtual void Resize(int maxNodes) = 0;
    virtual int MaxSize() const = 0;
    virtual void ResetNode(TItem node) = 0;
};

}  // namespace Holmvane::PriorityQueue
