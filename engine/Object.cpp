#include "engine/Object.h"

#include <vector>

namespace Tessel {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Slots are reused; each reuse moves the generation on so that old handles stop resolving.
struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out
    std::vector<std::uint32_t> free;
};

Registry& Objects() {
    static Registry registry;
    return registry;
}

}  // namespace

Object::Object() {
    Registry& r = Objects();
    std::uint32_t index;
    if (!r.free.empty()) {
        index = r.free.back();
        r.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(r.slots.size());
        r.slots.push_back({});
    }
    r.slots[index].object = this;
    handle_ = {index, r.slots[index].generation};
}

Object::~Object() {
    Registry& r = Objects();
    Slot& slot = r.slots[handle_.index];
    slot.object = nullptr;
    ++slot.generation;
    r.free.push_back(handle_.index);
}

Object* Object::Resolve(ObjectHandle handle) {
    if (handle.generation == 0) return nullptr;
    Registry& r = Objects();
    if (handle.index >= r.slots.size()) return nullptr;
    const Slot& slot = r.slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

}  // namespace Tessel
