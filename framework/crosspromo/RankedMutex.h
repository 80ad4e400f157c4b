#pragma once
// A mutex with a rank in the cross-promotion lock order: an ad queue's lock (1), then the download
// manager's request lock (2), then its priority queue's lock (3). In debug builds taking a lock
// whose rank is not above every rank the thread already holds prints both ranks and aborts, so a
// wrong order fails loudly the first time it runs, not when it deadlocks. Release builds check
// nothing and cost what std::mutex costs.

#include <mutex>

namespace Holmvane::CrossPromo {

enum class LockRank : int { AdQueue = 1, DownloadRequests = 2, DownloadQueue = 3 };

namespace detail {
// The thread's held ranks, checked and recorded around each lock (debug builds only).
void EnterRank(int rank);
void LeaveRank(int rank);
}  // namespace detail

template <LockRank Rank>
class RankedMutex {
public:
    void lock() {
#ifndef NDEBUG
        detail::EnterRank(static_cast<int>(Rank));
#endif
        mutex_.lock();
    }
    void unlock() {
        mutex_.unlock();
#ifndef NDEBUG
        detail::LeaveRank(static_cast<int>(Rank));
#endif
    }

private:
    std::mutex mutex_;
};

}  // namespace Holmvane::CrossPromo
