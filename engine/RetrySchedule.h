#pragma once
// How long to wait before trying an operation again, by one of the growth laws the SDK and the
// framework retry with, on a chosen clock:
//   Linear(clock)       2·n seconds    n = the failures counted so far (0, 2, 4, 6, ...), unbounded
//   Doubling(clock)     2^n seconds    (1, 2, 4, 8, ...), unbounded
//   Cubic(clock)        n³ seconds     (1, 8, 27, 64, ... for n = 1, 2, 3, 4), unbounded
//   Fixed(s, k, clock)  s seconds      at most k attempts in all (3 s and 3 attempts for the
//                                      cross-promotion queue query)
// What n counts is the caller's rule (for example the failures before this one, or including it);
// the schedule only applies the law. A value type, cheap to copy; Wait needs a running engine and
// the main thread.

#include <optional>

#include "engine/Task.h"
#include "engine/Time.h"

namespace Tessel {

class RetrySchedule {
public:
    static RetrySchedule Linear(Clock clock);
    static RetrySchedule Doubling(Clock clock);
    static RetrySchedule Cubic(Clock clock);
    // Throws std::invalid_argument for a negative delay or fewer than one attempt.
    static RetrySchedule Fixed(double seconds, int maxAttempts, Clock clock);

    // The wait before the next attempt, for the law's count `n` (not negative).
    double DelaySeconds(int n) const;
    // Whether attempt number `attempt` (1 for the first) may be made: always for the growing laws.
    bool AllowsAttempt(int attempt) const;
    std::optional<int> MaxAttempts() const { return maxAttempts_; }
    Clock GetClock() const { return clock_; }

    // Completes after DelaySeconds(n) on the schedule's clock (Task<>::Later: a wait of 0 ends
    // during the next frame, so a retry never runs inside the failure that caused it).
    Task<> Wait(int n) const;

private:
    enum class Law { Linear, Doubling, Cubic, Fixed };
    RetrySchedule(Law law, Clock clock, double fixedSeconds = 0, std::optional<int> maxAttempts = {})
        : law_(law), clock_(clock), fixedSeconds_(fixedSeconds), maxAttempts_(maxAttempts) {}

    Law law_;
    Clock clock_;
    double fixedSeconds_;
    std::optional<int> maxAttempts_;
};

}  // namespace Tessel
