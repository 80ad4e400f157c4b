#pragma once
// Multicast events. Handlers run synchronously in subscription order on a snapshot of the list, so a
// handler may subscribe or unsubscribe (itself or others) while the event is being raised; one
// removed during a raise is not called afterwards in that raise. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tessel {

// Names one subscription; keep it to unsubscribe later.
struct EventToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(EventToken, EventToken) = default;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    EventToken Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{++lastId_, std::move(handler), true});
        entries_.push_back(entry);
        return EventToken{entry->id};
    }
    EventToken operator+=(Handler handler) { return Subscribe(std::move(handler)); }

    // Returns false when the token names no current subscription.
    bool Unsubscribe(EventToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == token.id) {
                (*it)->live = false;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    void operator-=(EventToken token) { Unsubscribe(token); }

    void Clear() {
        for (auto& e : entries_) e->live = false;
        entries_.clear();
    }
    bool HasSubscribers() const { return !entries_.empty(); }
    std::size_t SubscriberCount() const { return entries_.size(); }

    // Raises the event when anyone subscribed.
    void Raise(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (const auto& entry : snapshot)
            if (entry->live) entry->handler(args...);
    }
    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

private:
    struct Entry {
        std::uint64_t id;
        Handler handler;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    std::uint64_t lastId_ = 0;
};

// A scene event: persistent listeners (set up with the scene content, as an editor would) and
// run-time listeners. Persistent ones run first, then run-time ones; RemoveAllListeners() removes
// only the run-time kind.
template <class... Args>
class SceneEvent {
public:
    using Handler = std::function<void(Args...)>;

    EventToken AddPersistentListener(Handler handler) { return persistent_.Subscribe(std::move(handler)); }
    EventToken AddListener(Handler handler) { return runtime_.Subscribe(std::move(handler)); }
    bool RemoveListener(EventToken token) { return runtime_.Unsubscribe(token); }
    void RemoveAllListeners() { runtime_.Clear(); }

    std::size_t PersistentListenerCount() const { return persistent_.SubscriberCount(); }
    std::size_t RuntimeListenerCount() const { return runtime_.SubscriberCount(); }

    void Invoke(Args... args) const {
        persistent_.Raise(args...);
        runtime_.Raise(args...);
    }

private:
    Event<Args...> persistent_;
    Event<Args...> runtime_;
};

}  // namespace Tessel
