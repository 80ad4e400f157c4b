#pragma once
// Scene-wide access to a gameplay component: the first active component of type T across the loaded
// scenes, cached and looked up again once the cached one has been destroyed (a scene reload). It
// never creates a component; with none in the scenes the result is null.

#include "engine/GameObject.h"
#include "engine/Object.h"

namespace Game {

template <class T>
class Singleton : public Tessel::Component {
public:
    static T* Instance() {
        if (!instance_) instance_ = Tessel::FindFirstObjectOfType<T>();
        return instance_.Get();
    }
    static void SetInstance(T* instance) { instance_ = instance; }

private:
    static inline Tessel::Ref<T> instance_;
};

}  // namespace Game
