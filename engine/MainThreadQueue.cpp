/*
 * Keeps pending work as a linked stack whose head is the only state shared between threads.
 * Draining and clearing both detach the whole chain first, then walk it privately.
 */
#include "engine/MainThreadQueue.h"

#include <memory>

namespace Tessel {

void MainThreadQueue::Push(std::function<void()> work) {
    if (!work) return;
    auto* node = new Node{std::move(work), newest_.load(std::memory_order_relaxed)};
    // A failed exchange writes the current head into node->next, so the empty loop body retries
    // with the right link. Release publishes the node's contents to the acquire in
    // TakeOldestFirst.
    while (!newest_.compare_exchange_weak(node->next, node, std::memory_order_release,
                                          std::memory_order_relaxed)) {
    }
}

MainThreadQueue::Node* MainThreadQueue::TakeOldestFirst() {
    Node* taken = newest_.exchange(nullptr, std::memory_order_acquire);
    Node* oldestFirst = nullptr;
    while (taken) {
        Node* next = taken->next;
        taken->next = oldestFirst;
        oldestFirst = taken;
        taken = next;
    }
    return oldestFirst;
}

void MainThreadQueue::Drain(const std::function<void(std::exception_ptr)>& onError) {
    Node* next = TakeOldestFirst();
    while (next) {
        std::unique_ptr<Node> current(next);
        // Read before the work runs, because current frees its node when this pass ends.
        next = current->next;
        try {
            current->work();
        } catch (...) {
            onError(std::current_exception());
        }
    }
}

void MainThreadQueue::Clear() {
    Node* next = TakeOldestFirst();
    while (next) {
        std::unique_ptr<Node> current(next);
        next = current->next;
    }
}

}  // namespace Tessel
