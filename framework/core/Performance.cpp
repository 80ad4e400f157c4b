/*
 * Times named stretches of code by storing a start tick under a key and logging the difference
 * when the key is ended.
 */
#include "framework/core/Performance.h"

#include <chrono>

#include "framework/logger/Log.h"

namespace Holmvane::Utility {
namespace {

// One tick is 100 ns, so a second has 10,000,000; the cast drops any finer part of the system
// clock.
std::int64_t NowTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

constexpr double kFrameAt60Fps = 0.01666666753590107;  // 1/60 in single precision

}  // namespace

void Performance::StartExecution(std::string_view key) {
    if (registered_.contains(key)) {
        Log::InfoFormat("The key {0} already is measured. ignoring", key);
        return;
    }
    registered_.emplace(std::string(key), NowTicks());
}

void Performance::EndExecution(std::string_view key) {
    auto it = registered_.find(key);
    if (it == registered_.end()) {
        Log::InfoFormat("The key {0} already not being currently measured. ignoring", key);
        return;
    }
    // For example, 250,000 ticks / 1e7 is 0.025 seconds, logged as about 1.5 frames.
    double seconds = static_cast<double>(NowTicks() - it->second) / 1e7;
    // Removing the entry lets the same key be measured again.
    registered_.erase(it);
    Log::InfoFormat("Execution of {0} ended. Measured time: {1}. Approx: {2} 60FPS frames", key, seconds,
                    seconds / kFrameAt60Fps);
}

}  // namespace Holmvane::Utility
