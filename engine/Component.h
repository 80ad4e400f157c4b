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

#include <functional>
#include <string>
#include <string_view>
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

protected:
    Component() = default;
    // Components without per-frame hooks (Transform) stay off the update list.
    explicit Component(bool wantsUpdates) : wantsUpdates_(wantsUpdates) {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool wantsUpdates_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;  // between OnEnable and OnDisable: listed for updates
    bool started_ = false;
    bool startQueued_ = false;
    std::size_t updateIndex_ = 0;  // slot in the engine's update list while onEnableCalled_
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messageHandlers_;
};

}  // namespace Tessel
