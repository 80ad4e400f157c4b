/*
 * Each factory fixes a law and a clock, DelaySeconds turns the caller's count into seconds by that
 * law, and Wait passes the result to Task<>::Later on the same clock. The schedule counts nothing
 * itself, and Wait does not consult AllowsAttempt, so the caller must ask it first.
 */
#include "engine/RetrySchedule.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Tessel {

RetrySchedule RetrySchedule::Linear(Clock clock) {
    return RetrySchedule(Law::Linear, clock);
}

RetrySchedule RetrySchedule::Doubling(Clock clock) {
    return RetrySchedule(Law::Doubling, clock);
}

RetrySchedule RetrySchedule::Cubic(Clock clock) {
    return RetrySchedule(Law::Cubic, clock);
}

RetrySchedule RetrySchedule::Fixed(double seconds, int maxAttempts, Clock clock) {
    // Negated so that NaN, for which every ordering comparison is false, is refused too.
    if (!(seconds >= 0))
        throw std::invalid_argument("RetrySchedule::Fixed: the delay must not be negative, got " +
                                    std::to_string(seconds));
    if (maxAttempts < 1)
        throw std::invalid_argument("RetrySchedule::Fixed: at least one attempt is needed, got " +
                                    std::to_string(maxAttempts));
    return RetrySchedule(Law::Fixed, clock, seconds, maxAttempts);
}

double RetrySchedule::DelaySeconds(int n) const {
    if (n < 0)
        throw std::invalid_argument("RetrySchedule: the count must not be negative, got " +
                                    std::to_string(n));
    const double count = n;
    switch (law_) {
        case Law::Linear:
            return 2 * count;
        case Law::Doubling:
            return std::exp2(count);
        case Law::Cubic:
            return count * count * count;
        case Law::Fixed:
            return fixedSeconds_;
    }
    return 0;
}

bool RetrySchedule::AllowsAttempt(int attempt) const {
    // The growing laws leave maxAttempts_ empty, so only the lower bound applies; with a limit of
    // 3, attempts 1 to 3 pass and 0 and 4 do not.
    return attempt >= 1 && (!maxAttempts_ || attempt <= *maxAttempts_);
}

Task<> RetrySchedule::Wait(int n) const {
    return Task<>::Later(DelaySeconds(n), clock_);
}

}  // namespace Tessel
