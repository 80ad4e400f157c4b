// A shown rewarded video ends in exactly one outcome, the reward counting up to a second after the
// close, and the stored counters follow the shows.

#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "sdk/ads/tests/ProviderTestSupport.h"

namespace ZK::Testing {
namespace {

using Names = std::vector<std::string>;
using Platform::AdShowOutcome;

// How the plug-in plays one video and what should follow: the events of the show and both stored
// counters.
struct OutcomeCase {
    const char* name;
    AdShowOutcome outcome;
    // Counted from the close, and decisive in the RewardAfterClose cases, where it is set against
    // the one-second wait.
    double rewardDelaySeconds;
    Names events;  // after the show
    // Counts videos that were displayed, so a canceled one adds to both counters and one that
    // failed to play adds to neither.
    int showedVideos;
    int canceledVideos;
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

class RewardedOutcome : public ProviderTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(RewardedOutcome, EachShowEndsInExactlyOneOutcome) {
    const auto& c = GetParam();
    auto& provider = StartProvider();
    // The video was cached during the start with the fixture's settings. Without it the show would
    // fail for want of an ad and the chosen outcome would never be played.
    ASSERT_TRUE(provider.IsVideoAvailable("any"));
    plugin_->SetUnit(RewardedUnit, {.loadDelaySeconds = 0,
                                    .outcome = c.outcome,
                                    .closeAfterSeconds = 1,
                                    .rewardDelaySeconds = c.rewardDelaySeconds});

    provider.ShowVideo("level_end");
    EXPECT_TRUE(provider.IsVideoShowed());  // every answer of the plug-in comes later
    // The latest reward comes at 1 + 1.5 = 2.5 s, so five seconds would also expose a second
    // outcome raised by a late reward.
    Engine().StepSeconds(5, Frame);

    // VideoCached belongs to the next video's load and can fall before the outcome, so it is left
    // out of the comparison.
    Names outcomes;
    for (const auto& name : Events())
        if (name != "VideoCached") outcomes.push_back(name);
    EXPECT_EQ(outcomes, c.events);
    EXPECT_FALSE(provider.IsVideoShowed());
    EXPECT_EQ(Tessel::Store().GetInt(MoPubProvider::ShowedVideoKey), c.showedVideos);
    EXPECT_EQ(Tessel::Store().GetInt(MoPubProvider::CanceledVideoKey), c.canceledVideos);
}

// The two delays lie on either side of the limit: 0.8 s after the close still counts as
// VideoSuccess, while at 1.5 s VideoCanceled has already been raised at the limit and the reward
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RewardedOutcome,
    ::testing::Values(OutcomeCase{"RewardBeforeClose",
                                  AdShowOutcome::RewardBeforeClose,
                                  0,
                                  {"GetVideoRequest", "VideoDisplay(level_end)", "VideoSuccess"},
                                  1,
                                  0},
                      OutcomeCase{"RewardWithinASecondAfterClose",
                                  AdShowOutcome::RewardAfterClose,
                                  0.8,
                                  {"GetVideoRequest", "VideoDisplay(level_end)", "VideoSuccess"},
                                  1,
                                  0},
                      OutcomeCase{"RewardTooLateAfterClose",
                                  AdShowOutcome::RewardAfterClose,
                                  1.5,
                                  {"GetVideoRequest", "VideoDisplay(level_end)", "VideoCanceled"},
                                  1,
                                  1},
                      OutcomeCase{"ClosedWithoutReward",
                                  AdShowOutcome::Dismissed,
                                  0,
                                  {"GetVideoRequest", "VideoDisplay(level_end)", "VideoCanceled"},
                                  1,
                                  1},
                      OutcomeCase{"FailedToPlay",
                                  AdShowOutcome::FailedToPlay,
                                  0,
                                  {"GetVideoRequest", "VideoFail(level_end)"},
                                  0,
                                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// The video closes at about 1 s, the next one is cached a few frames later, and the outcome
// follows at about 2 s, so 3 s covers the whole sequence.
TEST_F(ProviderTest, TheOutcomeComesOneSecondAfterTheCloseAndTheNextVideoLoadsAtOnce) {
    auto& provider = StartProvider();
    provider.ShowVideo("shop");
    Engine().StepSeconds(3, Frame);
    // The next video is requested at the end of the close's frame and loads within two frames; the
    // outcome waits out the reward's second.
    const auto loaded = TimesOf("VideoCached");
    const auto success = TimesOf("VideoSuccess");
    // StartProvider cleared the start-up VideoCached, so the one found here is the next video's.
    // Both lists must hold an entry before their first elements are read.
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(success.size(), 1u);
    // The two times are almost a second apart; the tolerance of three frames, 0.03 s, absorbs the
    // frames the load takes.
    EXPECT_NEAR(success[0] - loaded[0], 1, 3 * Frame);
}

TEST_F(ProviderTest, AVideoShownWhileNoneIsReadyFailsOnTheNextFrameAndStartsOneLoad) {
    // The SDK is up after about 0.1 s, so this load ends near 0.6 s, while StartProvider returns
    // at 0.3 s with it still running.
    plugin_->SetUnit(RewardedUnit, {.loadDelaySeconds = 0.5});
    auto& provider = StartProvider();
    provider.ShowVideo("first");  // the start-up load is still in flight
    // The failure is not raised inside ShowVideo, so a caller never gets its answer in the middle
    // of its own call.
    EXPECT_TRUE(Events().empty());
    Engine().Step(Frame);
    EXPECT_EQ(Events(), (Names{"VideoFail(first)"}));
    // The one load is the start-up load, which the failed show leaves running without adding
    // another.
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "load rewarded-unit"), 1);
    EXPECT_EQ(Tessel::Store().GetInt(MoPubProvider::ShowedVideoKey), 0);
}

// Initialize has been called but the plug-in needs 0.1 s, and just one frame of 0.01 s passes. A
// show in this state is dropped without even a VideoFail, unlike a show after the start with no
// video ready.
TEST_F(ProviderTest, NothingRewardedHappensBeforeThePluginStarted) {
    auto& provider = MakeProvider();
    provider.Initialize({RewardedUnit, InterstitialUnit, BannerUnit}, true);
    EXPECT_FALSE(provider.IsVideoAvailable("p"));
    provider.ShowVideo("p");
    Engine().Step(Frame);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(std::count(plugin_->Journal().begin(), plugin_->Journal().end(), "load rewarded-unit"), 0);
}

}  // namespace
}  // namespace ZK::Testing
