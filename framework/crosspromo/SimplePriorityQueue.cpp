/*
 * Throws the queue's misuse errors from ordinary functions, so the queue template's instantiations
 * share them.
 */
#include "framework/crosspromo/SimplePriorityQueue.h"

#include <stdexcept>

namespace Holmvane::PriorityQueue::detail {

void ThrowEmpty(std::string_view call) {
    throw std::logic_error("Cannot call " + std::string(call) + " on an empty queue");
}

// An absent item has empty text, so its message ends after the colon.
void ThrowNotEnqueued(std::string_view call, const std::string& itemText) {
    throw std::logic_error("Cannot call " + std::string(call) +
                           " on a node which is not enqueued: " + itemText);
}

}  // namespace Holmvane::PriorityQueue::detail
