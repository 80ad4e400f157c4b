#pragma once
// A component: behaviour attached to a GameObject. The engine calls its lifecycle hooks:
//   Awake        once, when the object is first active in the hierarchy (after a scene's content
//                is built, so references set while building are in place)
//   OnEnable     each time it becomes enabled and its object active in the hierarchy
//   Start        once, before its first Update
//   FixedUpdate  at each fixed simulation step; Update, LateUpdate once per frame
//   OnDisable    each time it stops being enabled or active; also before OnDestroy
//   OnDestroy    when it is destroyed (at the end of the frame of the Destroy call)
//   OnApplicationPause(paused), OnApplicationQuit, OnBecameVisible, OnBecameInvisible
// Routines started on a component stop when it is destroyed or its object deactivated.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace Tessel {

class GameObject;
class Transform;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    std::string name() const override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a routine on this component; it runs at once up to its first wait. Refused (error
    // logged) when the object is inactive.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine coroutine);
    void StopAllCoroutines();

    // Calls `action` after `seconds` of scaled game time, unless the component is gone by then.
    void Invoke(std::function<void()> action, float seconds);

    // Native messages (SendMessage) naming `method` on this component's object call `handler`.
    void HandleMessage(std::string method, std::function<void(const std::string&)> handler);
    const std::function<void(const std::string&)>* FindMessageHandler(std::string_view method) const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // The per-frame hooks; the engine calls only those a component's class overrides.
    enum FrameHook : std::uint8_t { kFixedUpdate, kUpdate, kLateUpdate, kFrameHookCount };
    // One hook of one class, called without a look-up in the component's virtual table.
    using FrameCall = void (*)(Component*);
    using FrameCalls = std::array<FrameCall, kFrameHookCount>;  // null where the class has no override
    // The calls for components whose own class is T (AddComponent builds a T, nothing derived).
    template <class T>
    static constexpr FrameCalls kFrameCallsOf = [] {
        FrameCalls calls{};
        // &T::Update names Component's own member unless T (or a base between) overrides it. The
        // qualified call goes straight to the override T sees, which is the final one for a T.
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            calls[kFixedUpdate] = [](Component* c) { static_cast<T*>(c)->T::FixedUpdate(); };
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
            calls[kUpdate] = [](Component* c) { static_cast<T*>(c)->T::Update(); };
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
            calls[kLateUpdate] = [](Component* c) { static_cast<T*>(c)->T::LateUpdate(); };
        return calls;
    }();

protected:
    Component() = default;
    // Components with no lifecycle of their own (Transform) are neither started nor updated.
    explicit Component(bool startable) : startable_(startable) {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    const FrameCalls* frameCalls_ = nullptr;  // those of its own class, set when it is attached
    bool enabled_ = true;
    bool startable_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable: listed for updates
    bool started_ = false;
    bool startQueued_ = false;
    std::array<std::size_t, kFrameHookCount> hookSlots_{};  // slots in the engine's hook lists while enabled
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messageHandlers_;
};

}  // namespace Tessel
