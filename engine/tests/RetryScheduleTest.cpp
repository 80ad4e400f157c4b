/*
 * Checks the delay laws and attempt limits of RetrySchedule as plain calculations, then its waits
 * inside a running engine. The calculations are table-driven: each law lists the expected delays
 * and permissions in order. The engine test steps frames by hand under a time scale of 0 and then
 * 1, which separates game time from real time.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <vector>

#include "engine/Engine.h"
#include "engine/RetrySchedule.h"
#include "engine/TestSupport.h"

using namespace Tessel;

namespace {

// The two lists count differently: delays start at n = 0, attempts at 1. Each list may have its
// own length, as the loops run over each separately.
struct LawCase {
    const char* name;
    RetrySchedule schedule;
    std::vector<double> delays;         // DelaySeconds(0), DelaySeconds(1), ...
    std::vector<bool> attemptsAllowed;  // AllowsAttempt(1), AllowsAttempt(2), ...
    // GoogleTest finds this friend through the argument type and prints the name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const LawCase& c, std::ostream* os) { *os << c.name; }
};
class RetryLaw : public ::testing::TestWithParam<LawCase> {};

TEST_P(RetryLaw, GivesTheDelayForEachCountAndLimitsAttempts) {
    const LawCase& c = GetParam();
    for (std::size_t n = 0; n < c.delays.size(); ++n)
        EXPECT_EQ(c.schedule.DelaySeconds(static_cast<int>(n)), c.delays[n]) << "n = " << n;
    for (std::size_t i = 0; i < c.attemptsAllowed.size(); ++i)
        EXPECT_EQ(c.schedule.AllowsAttempt(static_cast<int>(i) + 1), c.attemptsAllowed[i])
            << "attempt " << i + 1;
    // Attempts are numbered from 1, so 0 is refused under every law, including those without a
    // limit.
    EXPECT_FALSE(c.schedule.AllowsAttempt(0));
}

// The laws are 2n, 2 to the power n, n cubed, and a constant: for n = 3 they give 6, 8, 27 and 3.
// The first and third start at 0, so n = 0 means no delay there. With the fixed law attempts 1 to
// 3 are allowed and the fourth is not, yet DelaySeconds still answers for n = 3.
INSTANTIATE_TEST_SUITE_P(Laws, RetryLaw,
                         ::testing::Values(LawCase{"TwiceN",
                                                   RetrySchedule::Linear(Clock::Realtime),
                                                   {0, 2, 4, 6, 8},
                                                   {true, true, true, true, true}},
                                           LawCase{"PowerOfTwo",
                                                   RetrySchedule::Doubling(Clock::Realtime),
                                                   {1, 2, 4, 8, 16},
                                                   {true, true, true, true, true}},
                                           LawCase{"Cube",
                                                   RetrySchedule::Cubic(Clock::Scaled),
                                                   {0, 1, 8, 27, 64},
                                                   {true, true, true, true, true}},
                                           LawCase{"FixedThreeTimesThree",
                                                   RetrySchedule::Fixed(3, 3, Clock::Realtime),
                                                   {3, 3, 3, 3},
                                                   {true, true, true, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RetrySchedule, RefusesCountsAndSettingsThatMeanNothing) {
    EXPECT_THROW(RetrySchedule::Linear(Clock::Realtime).DelaySeconds(-1), std::invalid_argument);
    // Bad settings are refused when the schedule is built, before anything waits on it.
    EXPECT_THROW(RetrySchedule::Fixed(-1, 3, Clock::Realtime), std::invalid_argument);
    EXPECT_THROW(RetrySchedule::Fixed(3, 0, Clock::Realtime), std::invalid_argument);
    EXPECT_EQ(RetrySchedule::Fixed(3, 3, Clock::Scaled).MaxAttempts(), 3);
    // An empty optional means that there is no limit.
    EXPECT_EQ(RetrySchedule::Cubic(Clock::Scaled).MaxAttempts(), std::nullopt);
}

TEST(RetrySchedule, WaitsOnItsOwnClockAndNeverEndsInsideTheFailingCall) {
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    // A scale of 0 stops game time while real time goes on, so the scaled wait cannot advance
    // until the scale is restored.
    engine.SetTimeScale(0);
    Task<> scaled = RetrySchedule::Cubic(Clock::Scaled).Wait(1);     // 1 s of game time
    Task<> real = RetrySchedule::Doubling(Clock::Realtime).Wait(1);  // 2 s of real time
    Task<> immediate = RetrySchedule::Linear(Clock::Realtime).Wait(0);
    // Even a delay of 0 must not complete inside the call, or a retry loop could spin without
    // giving a frame to anything else.
    EXPECT_FALSE(immediate.IsCompleted());
    engine.Step(0.1);
    EXPECT_TRUE(immediate.IsCompleted()) << "a wait of 0 ends during the next frame";
    // Together with the first step this makes 2.05 s of real time, just past the 2 s wait.
    engine.StepSeconds(1.95, 0.1);
    EXPECT_TRUE(real.IsCompleted());
    EXPECT_FALSE(scaled.IsCompleted());
    engine.SetTimeScale(1);
    // Only now does game time pass, and one second of it is what the cubic law asks for at n = 1.
    engine.StepSeconds(1, 0.1);
    EXPECT_TRUE(scaled.IsCompleted());
}

}  // namespace
