/*
 * Keeps the process-wide table of suspended Task frames and words the time-out message. A frame is
 * entered when its coroutine is created and taken out before it is destroyed, so a continuation
 * can ask IsLive before resuming, and DestroyAll can end the rest at shutdown.
 */
#include "engine/Task.h"

#include <mutex>
#include <sstream>
#include <unordered_map>

namespace Tessel {

namespace {
std::string TimedOutMessage(double seconds) {
    std::ostringstream text;
    text << "The operation timed out after " << seconds << " seconds.";
    return text.str();
}
}  // namespace

TimeoutException::TimeoutException(double seconds)
    : std::runtime_error(TimedOutMessage(seconds)), seconds_(seconds) {}

}  // namespace Tessel

namespace Tessel::detail {
namespace {

struct FrameTable {
    std::mutex mutex;
    std::unordered_map<void*, std::uint64_t> frames;
    std::uint64_t lastId = 0;
};

FrameTable& Frames() {
    static FrameTable table;
    return table;
}

}  // namespace

std::uint64_t TaskFrames::Add(std::coroutine_handle<> frame) {
    FrameTable& t = Frames();
    std::lock_guard lock(t.mutex);
    // A new frame may reuse a destroyed one's address; the fresh id makes IsLive refuse a
    // continuation that still holds the old pair.
    std::uint64_t id = ++t.lastId;
    t.frames[frame.address()] = id;
    return id;
}

void TaskFrames::Remove(std::coroutine_handle<> frame) {
    FrameTable& t = Frames();
    std::lock_guard lock(t.mutex);
    t.frames.erase(frame.address());
}

bool TaskFrames::IsLive(std::coroutine_handle<> frame, std::uint64_t id) {
    FrameTable& t = Frames();
    std::lock_guard lock(t.mutex);
    auto it = t.frames.find(frame.address());
    return it != t.frames.end() && it->second == id;
}

void TaskFrames::DestroyAll() {
    FrameTable& t = Frames();
    for (;;) {
        void* address;
        {
            // Locked only while one entry is taken out: a destructor that completes a task can
            // reach IsLive, which needs this mutex. It may also change the table, so begin() is
            // read anew each round.
            std::lock_guard lock(t.mutex);
            if (t.frames.empty()) return;
            address = t.frames.begin()->first;
            t.frames.erase(t.frames.begin());
        }
        // Destroying a frame runs its locals' destructors, which may release other frames' states.
        std::coroutine_handle<>::from_address(address).destroy();
    }
}

bool IsCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        // An exception_ptr does not show its type, so it is rethrown and caught by type.
        std::rethrow_exception(error);
    } catch (const TaskCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Tessel::detail
