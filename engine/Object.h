#pragma once
// Base of everything that lives in a scene (objects and components), and the weak handle `Ref<T>`
// that code keeps across frames. A Ref carries a slot index and a generation; once the object is
// destroyed the slot's generation moves on and every Ref to it tests false. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Tessel {

struct ObjectHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(ObjectHandle, ObjectHandle) = default;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    virtual std::string name() const = 0;
    ObjectHandle Handle() const { return handle_; }
    // True between Destroy() and the end of the frame that carries it out.
    bool IsDestroyPending() const { return destroyPending_; }

    // Looks a handle up; null once the object is gone. Inline and constant time: a Ref is read
    // wherever a component reaches another.
    static Object* Resolve(ObjectHandle handle);

protected:
    Object();

private:
    friend class Engine;
    ObjectHandle handle_;
    bool destroyPending_ = false;
};

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// The slot of every object, by handle index; slot 0 is never handed out. A reused slot moves its
// generation on, so that the handles of the object that had it stop resolving.
extern std::vector<ObjectSlot> objectSlots;
}  // namespace detail

inline Object* Object::Resolve(ObjectHandle handle) {
    if (handle.generation == 0 || handle.index >= detail::objectSlots.size()) return nullptr;
    const detail::ObjectSlot& slot = detail::objectSlots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) handle_ = static_cast<const Object*>(object)->Handle();
    }
    Ref(T& object) : Ref(&object) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : handle_(other.Handle()) {}

    T* Get() const {
        Object* object = Object::Resolve(handle_);
        // A live handle names the object it was made from, a T: an object type needs no check.
        // dynamic_cast keeps interfaces reached through multiple inheritance correct.
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(object);
        else
            return dynamic_cast<T*>(object);
    }
    explicit operator bool() const { return Object::Resolve(handle_) != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    ObjectHandle Handle() const { return handle_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

private:
    ObjectHandle handle_;
};

}  // namespace Tessel
