#pragma once
// Engine objects that receive native messages by name. They live under one object named
// "NativeProxyParent" that survives scene loads. Main thread only.

#include <string>

#include "engine/GameObject.h"

namespace Holmvane::Privacy {

class NativeProxyUtility {
public:
    static constexpr const char* ParentName = "NativeProxyParent";

    // The T on the object `name`, creating the object (under the parent) and the component when missing.
    template <class T>
    static T& GetOrAddNativeProxy(const std::string& name) {
        Tessel::GameObject* object = Tessel::GameObject::Find(name);
        if (!object) object = &Tessel::GameObject::Create(name, &Parent().transform());
        if (T* existing = object->GetComponent<T>()) return *existing;
        return object->AddComponent<T>();
    }

    // Destroys the object `name` that holds a T (at the end of the frame).
    template <class T>
    static void RemoveNativeProxy(const std::string& name) {
        Tessel::GameObject* object = Tessel::GameObject::Find(name);
        if (object && object->GetComponent<T>()) Tessel::Destroy(object);
    }

private:
    static Tessel::GameObject& Parent();
};

}  // namespace Holmvane::Privacy
