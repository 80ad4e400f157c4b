#pragma once
// A named object in a scene. It owns its components (the first is always its Transform) and its
// children. Created into the active scene (or the scene being built), or under a parent.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace Tessel {

class Scene;

class GameObject final : public Object {
public:
    // Creates an object, active, under `parent` (or at the root of the current scene).
    static GameObject& Create(std::string name, Transform* parent = nullptr);
    // First object with this name that is active in the hierarchy, across loaded scenes.
    static GameObject* Find(std::string_view name);

    ~GameObject() override;

    std::string name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // Adds a component built from `args`; it is awoken at once when the object is active (or when
    // the scene being built is finished).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        if constexpr (Component::kWatchesVisibilityOf<T>) {
            ref.watchesVisibility_ = true;
            ++Component::visibilityWatchersAttached_;
        }
        Attach(std::move(component), Component::kFrameRunsOf<T>);
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if constexpr (std::is_final_v<T>) {  // no class below it: its own type or none
                const Component& component = *c;
                if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        return found;
    }
    // Depth first, this object first; inactive objects only with `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children_)
            if (auto* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->Parent())
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
    GameObject* Parent() const { return parent_; }

private:
    friend class Engine;
    friend class Transform;
    friend class Scene;
    GameObject(std::string name, Scene& scene);
    void Attach(std::unique_ptr<Component> component, const Component::FrameRuns& frameRuns);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    Scene* scene_;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

// Destroys an object (with its children) or a component at the end of the current frame.
void Destroy(Object* object);
inline void Destroy(Object& object) {
    Destroy(&object);
}
// Moves a root object into the scene that survives scene loads.
void DontDestroyOnLoad(GameObject& object);

// The first component of type T on an object active in the hierarchy, across the loaded scenes
// (the active scene first, in hierarchy order); null when there is none.
template <class T>
T* FindFirstObjectOfType();

}  // namespace Tessel

#include "engine/Scene.h"

namespace Tessel {
template <class T>
T* FindFirstObjectOfType() {
    for (Scene* scene : Scene::Loaded())
        for (const auto& root : scene->Roots())
            if (auto* found = root->template GetComponentInChildren<T>()) return found;
    return nullptr;
}
}  // namespace Tessel
