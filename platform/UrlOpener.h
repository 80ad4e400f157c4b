#pragma once
// The phone's "open this address" facility: the system hands the address to the browser or to the
// application registered for its scheme (a store page, a deep link). This desktop build opens
// nothing: it keeps a journal of the addresses asked for and writes each to the engine's debug log.
// Any thread.

#include <string>
#include <vector>

namespace Platform {

class UrlOpener {
public:
    static void Open(const std::string& url);
    // Every address opened since start (or the last reset), oldest first.
    static std::vector<std::string> Journal();
    static void ResetStaticState();
};

}  // namespace Platform
