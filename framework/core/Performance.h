#pragma once
// Wall-clock time between two named points, logged. Keeps no lock: main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Holmvane::Utility {

class Performance {
public:
    // Starts measuring `key`; a key already measured keeps its first start (info logged).
    static void StartExecution(std::string_view key);
    // Ends measuring `key` and logs the time in seconds and in 60 FPS frames.
    static void EndExecution(std::string_view key);

    // Start times in ticks (100 ns units of the local clock), by key.
    static const std::map<std::string, std::int64_t, std::less<>>& RegisteredExecutions() {
        return registered_;
    }

    static void ResetStaticState() { registered_.clear(); }  // for tests that start a new run

private:
    static inline std::map<std::string, std::int64_t, std::less<>> registered_;
};

}  // namespace Holmvane::Utility
