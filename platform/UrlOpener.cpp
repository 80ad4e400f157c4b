/*
 * Appends each address to one process-wide list under a mutex, then logs it; readers get a copy.
 */
#include "platform/UrlOpener.h"

#include <mutex>

#include "engine/DebugLog.h"

namespace Platform {
namespace {
std::mutex journalMutex;
std::vector<std::string> journal;
}  // namespace

void UrlOpener::Open(const std::string& url) {
    {
        // Released before logging, so other threads do not wait for the log.
        std::lock_guard lock(journalMutex);
        journal.push_back(url);
    }
    Tessel::Debug::Log("Opening URL " + url);
}

std::vector<std::string> UrlOpener::Journal() {
    std::lock_guard lock(journalMutex);
    return journal;
}

void UrlOpener::ResetStaticState() {
    std::lock_guard lock(journalMutex);
    journal.clear();
}

}  // namespace Platform
