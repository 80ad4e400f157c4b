#include "engine/Object.h"

namespace Tessel {

// Constant-initialised (empty until the first object), so that it exists before any object and
// outlives every one destroyed at exit.
constinit std::vector<detail::ObjectSlot> detail::objectSlots;

namespace {
constinit std::vector<std::uint32_t> freeSlots;  // indices of slots whose object is gone
}  // namespace

Object::Object() {
    auto& slots = detail::objectSlots;
    if (slots.empty()) slots.emplace_back();  // slot 0
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = this;
    handle_ = {index, slots[index].generation};
}

Object::~Object() {
    detail::ObjectSlot& slot = detail::objectSlots[handle_.index];
    slot.object = nullptr;
    ++slot.generation;
    freeSlots.push_back(handle_.index);
}

}  // namespace Tessel
