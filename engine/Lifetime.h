#pragma once
// Lifetimes and their tokens: how asynchronous work learns that whoever started it is gone.
//
// A component or service owns a Lifetime (a member); it ends when the owner is destroyed, or
// earlier when the owner calls End() or Renew() (a new start replacing an old one). Work that may
// outlive its owner keeps a LifetimeToken, never the owner's `this`, and checks it before it
// touches the owner:
//
//     // A Task coroutine bound to its owner: at every co_await of a Task, once the lifetime has
//     // ended the coroutine is not resumed; its frame is destroyed and its task ends canceled.
//     Tessel::Task<> Popup::CloseLater(double seconds) {
//         co_await Tessel::BindLifetime(lifetime_.Token());
//         co_await Tessel::Task<>::Delay(seconds);
//         Close();  // only reached while the popup lives
//     }
//
//     // A callback: Guard runs it only while the lifetime lasts.
//     manager.OnGameStateChange.AddListener(lifetime_.Token().Guard([this](GameState now, GameState) {
//         phases_.push_back(now);
//     }));
//
// A default-constructed token belongs to no lifetime and never ends. Tokens are cheap to copy (one
// shared pointer) and may be tested on any thread; End(), Renew() and Token() belong to the owner's
// thread (the main thread for components and services).

#include <atomic>
#include <memory>
#include <utility>

namespace Tessel {

class LifetimeToken {
public:
    LifetimeToken() = default;

    bool IsEnded() const { return ended_ && ended_->load(std::memory_order_acquire); }
    bool IsAlive() const { return !IsEnded(); }

    // `callback` wrapped so that it does nothing once the lifetime has ended. The wrapper returns
    // nothing, whatever `callback` returns.
    template <class F>
    auto Guard(F callback) const {
        return [token = *this, callback = std::move(callback)](auto&&... args) mutable {
            if (token.IsAlive()) callback(std::forward<decltype(args)>(args)...);
        };
    }

private:
    friend class Lifetime;
    explicit LifetimeToken(std::shared_ptr<const std::atomic<bool>> ended) : ended_(std::move(ended)) {}

    std::shared_ptr<const std::atomic<bool>> ended_;
};

class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() { End(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // A token that ends when this lifetime does.
    LifetimeToken Token() const { return LifetimeToken(ended_); }
    bool IsEnded() const { return ended_->load(std::memory_order_acquire); }

    // Ends every token handed out so far. Ending twice does nothing.
    void End() { ended_->store(true, std::memory_order_release); }
    // Ends the current lifetime and begins a new one; answers the new one's token. For an owner
    // whose work restarts: what the old start left pending sees its token ended.
    LifetimeToken Renew() {
        End();
        ended_ = std::make_shared<std::atomic<bool>>(false);
        return Token();
    }

private:
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace Tessel
