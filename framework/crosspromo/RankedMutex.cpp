/*
 * Keeps each thread's held ranks in a list that stays strictly ascending, so its last entry is the
 * highest.
 */
#include "framework/crosspromo/RankedMutex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Holmvane::CrossPromo::detail {
namespace {
thread_local std::vector<int> heldRanks;
}

void EnterRank(int rank) {
    // Equal ranks fail too: holding 1 and 3, a thread may take neither 2 nor another 3.
    if (!heldRanks.empty() && heldRanks.back() >= rank) {
        std::fprintf(stderr, "Lock order violated: lock of rank %d taken while holding rank %d\n", rank,
                     heldRanks.back());
        std::abort();
    }
    heldRanks.push_back(rank);
}

void LeaveRank(int rank) {
    // Locks may be released in any order: leaving 2 from {1, 2, 3} gives {1, 3}, still ascending.
    auto held = std::find(heldRanks.rbegin(), heldRanks.rend(), rank);
    if (held != heldRanks.rend()) heldRanks.erase(std::next(held).base());
}

}  // namespace Holmvane::CrossPromo::detail
