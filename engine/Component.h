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
    Transform& transform() const { return *transform_; }  // its object's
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
    // Whether this component's class overrides OnBecameVisible or OnBecameInvisible.
    bool watchesVisibility() const { return watchesVisibility_; }
    // Moves up by one each time a component that watches visibility is attached, so that a system
    // keeping which objects are watched can tell when to look again.
    static std::uint32_t visibilityWatchersAttached() { return visibilityWatchersAttached_; }

    // The per-frame hooks; the engine calls only those a component's class overrides.
    enum FrameHook : std::uint8_t { kFixedUpdate, kUpdate, kLateUpdate, kFrameHookCount };
    // A pass over one hook calls its components in runs: each run is a row of components of one
    // class, called straight at that class's override (no look-up in each component's table, and
    // a small override inlined into the run). An entry of the engine's hook list names its run.
    struct FrameEntry;
    // Calls the hook of entries[from]'s component and of those after it while their entries name
    // this run, and answers the index where it stopped (at most `to`). The entries may change
    // under the calls (components disabled or destroyed), but their storage may not move.
    using FrameRun = std::size_t (*)(const FrameEntry* entries, std::size_t from, std::size_t to);
    struct FrameEntry {
        Component* component;
        FrameRun run;
    };
    using FrameRuns = std::array<FrameRun, kFrameHookCount>;  // null where the class has no override

protected:
    Component() = default;
    // Components with no lifecycle of their own (Transform) are neither started nor updated.
    explicit Component(bool startable) : startable_(startable) {}

private:
    friend class GameObject;
    friend class Engine;
    template <class T, FrameHook kHook>
    static std::size_t RunOf(const FrameEntry* entries, std::size_t from, std::size_t to) {
        // entries[from] is called whatever the test below finds: should the toolchain fold runs of
        // identical code into one, a run still moves on.
        std::size_t i = from;
        do {
            T* component = static_cast<T*>(entries[i].component);
            // A qualified call goes straight to the override T sees, the final one for a T.
            try {
                if constexpr (kHook == kFixedUpdate)
                    component->T::FixedUpdate();
                else if constexpr (kHook == kUpdate)
                    component->T::Update();
                else
                    component->T::LateUpdate();
            } catch (...) {
                LogEscapedFrameCall(*component, kHook);
            }
        } while (++i < to && entries[i].run == &RunOf<T, kHook>);
        return i;
    }
    // Logs the exception being handled, escaped from `hook` of `component`; the frame goes on.
    static void LogEscapedFrameCall(Component& component, FrameHook hook);
    // The runs for components whose own class is T (AddComponent builds a T, nothing derived).
    template <class T>
    static constexpr FrameRuns kFrameRunsOf = [] {
        FrameRuns runs{};
        // &T::Update names Component's own member unless T (or a base between) overrides it.
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            runs[kFixedUpdate] = &RunOf<T, kFixedUpdate>;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
            runs[kUpdate] = &RunOf<T, kUpdate>;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
            runs[kLateUpdate] = &RunOf<T, kLateUpdate>;
        return runs;
    }();
    template <class T>
    static constexpr bool kWatchesVisibilityOf =
        !std::is_same_v<decltype(&T::OnBecameVisible), void (Component::*)()> ||
        !std::is_same_v<decltype(&T::OnBecameInvisible), void (Component::*)()>;
    static inline std::uint32_t visibilityWatchersAttached_ = 0;

    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;        // its object's, set when it is attached
    const FrameRuns* frameRuns_ = nullptr;  // those of its own class, set when it is attached
    bool enabled_ = true;
    bool startable_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable: listed for updates
    bool started_ = false;
    bool startQueued_ = false;
    bool watchesVisibility_ = false;
    std::array<std::size_t, kFrameHookCount> hookSlots_{};  // slots in the engine's hook lists while enabled
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messageHandlers_;
};

}  // namespace Tessel
