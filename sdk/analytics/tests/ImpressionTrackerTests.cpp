// Impression revenue and its milestones, the stored impression queue, and its uploads to the local
// impression collector with their retries on game time.

#include <gtest/gtest.h>

#include <chrono>
#include <locale>
#include <thread>

#include "engine/KeyValueStore.h"
#include "engine/Time.h"
#include "platform/bridge/RecordingJavaClass.h"
#include "sdk/analytics/AdImpressionTracker.h"
#include "sdk/analytics/tests/AnalyticsTestSupport.h"
#include "sdk/core/FirebaseBinding.h"

namespace ZK {
namespace {

using nlohmann::json;

// Drives an AdImpressionTracker against the local collector, from the queued impression to the
// record the collector keeps. Impressions join a queue that is also saved in the key-value store;
// StepUntil steps frames until the queue has emptied, and KeptIds and Attempts then show the
// server's side. Derived fixtures vary the collector's answer, the queue text found at start and
// the class that records milestone events. Tests that play a second session destroy the first
// tracker's object and step a frame before making the next one, since both sessions share the
// store.
class ImpressionTracker : public Testing::AnalyticsTest {
protected:
    // The tracker takes up the stored queue and revenue as it starts, so a test that seeds the
    // store must do so before calling this.
    AdImpressionTracker& MakeTracker() {
        auto& object = Tessel::GameObject::Create("AdImpressionTracker");
        auto& tracker = object.AddComponent<AdImpressionTracker>();
        tracker.Initialize();
        return tracker;
    }
    static json Impression(const std::string& id) { return json{{"impression_id", id}, {"network", "net"}}; }

    std::vector<std::string> KeptIds() {
        std::vector<std::string> ids;
        for (const auto& kept : Kept(Backend::ImpressionCollection))
            ids.push_back(kept["record"]["impression_id"].get<std::string>());
        return ids;
    }
    // Counts requests, not kept records, so failed and refused-by-fault ones are included. Uploads
    // to the IronSource path are not.
    int Attempts() { return static_cast<int>(harness_.Backend().RequestsTo("/send-data/v1").size()); }
};

TEST_F(ImpressionTracker, UploadsEachRecordWithTheTrackersFieldsToTheCollectorOfItsMediation) {
    auto& tracker = MakeTracker();
    tracker.TrackImpression(Impression("a"), "MoPub", 0.01);
    // An impression without revenue is queued and uploaded like one that has it.
    tracker.TrackImpression(Impression("b"), "IronSource", std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return tracker.ImpressionList().empty(); }));

    const auto kept = Kept(Backend::ImpressionCollection);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["path"], "/send-data/v1");
    EXPECT_EQ(kept[1]["path"], "/send-data/ironsource/v1");
    const json& record = kept[0]["record"];
    EXPECT_EQ(record["impression_id"], "a");
    EXPECT_EQ(record["network"], "net");
    EXPECT_EQ(record["ad_mediation"], "MoPub");
    EXPECT_EQ(record["app_id"], "com.vantorq.tossline");
    EXPECT_EQ(record["appsflyer_id"], "attr-id-1");
    EXPECT_EQ(record["server_version"], "v1");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The timestamps travel as text holding whole seconds since the epoch; the tolerance of 5
    // covers the time the upload takes.
    EXPECT_NEAR(std::stoll(record["event_timestamp"].get<std::string>()), now, 5);
    EXPECT_NEAR(std::stoll(record["request_timestamp"].get<std::string>()), now, 5);
    // The queue is empty: its key is gone, also on disk.
    EXPECT_FALSE(Tessel::Store().HasKey(AdImpressionTracker::ImpressionListKey));
    // Opening a second store on the same folder reads what was written out, where the check above
    // could pass on the copy in memory alone.
    EXPECT_FALSE(Tessel::KeyValueStore::Open(harness_.Engine().Options().persistentDataPath)
                     ->HasKey(AdImpressionTracker::ImpressionListKey));
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "AdImpressionTracker :: SendingImpressionData :: OK"), 2);
}

TEST_F(ImpressionTracker, FailedUploadsAreRetriedAfter1_8And27SecondsOfGameTimeInOrder) {
    // The first three requests get a 500, and the collector answers normally from the fourth on.
    harness_.Backend().SetFault("/send-data/v1",
                                {.kind = Backend::Fault::Kind::Status, .status = 500, .times = 3});
    auto& tracker = MakeTracker();
    for (const char* id : {"a", "b", "c"}) tracker.TrackImpression(Impression(id), "MoPub", 0.01);

    std::vector<double> attemptTimes;
    // At 0.05 s a frame, the default 2000 frames give 100 s of game time, enough for the 36 s of
    // waiting.
    ASSERT_TRUE(StepUntil(
        [&] {
            // Runs once before each frame and stamps requests that arrived since the last check
            // with the current game time, so an attempt time is exact to about a frame.
            while (static_cast<int>(attemptTimes.size()) < Attempts())
                attemptTimes.push_back(Tessel::Time::time());
            return tracker.ImpressionList().empty();
        },
        0.05));
    ASSERT_EQ(attemptTimes.size(), 6u);  // three failures of "a", then a, b, c
    // The wait is the cube of the number of failures so far: 1, 8, 27. The attempts on "a" thus
    // fall near 0, 1, 9 and 36 s after the first.
    const double waits[] = {1, 8, 27};
    // The 0.15 s of slack is three frames of this test.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(attemptTimes[i + 1] - attemptTimes[i], waits[i], 0.15) << i;
    EXPECT_LT(attemptTimes[5] - attemptTimes[3], 0.5);  // back to back once the server answers
    // "b" and "c" wait behind the failing "a" rather than overtaking it.
    EXPECT_EQ(KeptIds(), (std::vector<std::string>{"a", "b", "c"}));
    // A success clears the failure count, so a later failure would start again from the shortest
    // wait.
    EXPECT_EQ(tracker.FailCount(), 0);
}

TEST_F(ImpressionTracker, TheRetryWaitStopsWithGameTimeAndARefusedServerIsRetriedLikeAnError) {
    harness_.Backend().SetRefusing(true);
    auto& tracker = MakeTracker();
    tracker.TrackImpression(Impression("a"), "MoPub", std::nullopt);
    // One failure means the one-second retry wait has begun, and the server can be reached again
    // before it ends.
    ASSERT_TRUE(StepUntil([&] { return tracker.FailCount() == 1; }));
    harness_.Backend().SetRefusing(false);
    Tessel::Time::SetTimeScale(0);
    // The predicate never holds, so all 30 frames run. That is three times the pending wait, and a
    // retry timed by real frames would have emptied the queue.
    StepUntil([] { return false; }, 0.1, 30);  // 3 s of real time, none of game time
    EXPECT_EQ(tracker.ImpressionList().size(), 1u);
    Tessel::Time::SetTimeScale(1);
    ASSERT_TRUE(StepUntil([&] { return tracker.ImpressionList().empty(); }, 0.1));
    EXPECT_EQ(KeptIds(), std::vector<std::string>{"a"});
}

TEST_F(ImpressionTracker, AnUploadThatTimesOutKeepsItsRecordAndTheRetryCountsOnce) {
    // The collector says nothing for longer than the upload waits, then keeps what it got.
    harness_.Backend().SetFault("/send-data/v1",
                                {.kind = Backend::Fault::Kind::Stall, .seconds = 0.6, .times = 1});
    auto& tracker = MakeTracker();
    // Far below the 0.6 s stall, so the tracker gives up while the server is still holding the
    // request.
    tracker.SetUploadTimeoutSeconds(0.15);
    std::vector<std::string> steps;
    tracker.UploadStepped += [&](const AdImpressionTracker::UploadStep& step) {
        steps.push_back(
            step.step + " " + step.path + " " + std::to_string(step.attempt) +
            (step.step == "retried" ? " in " + std::to_string(static_cast<int>(step.retryInSeconds)) : ""));
    };
    tracker.TrackImpression(Impression("a"), "MoPub", 0.01);
    ASSERT_TRUE(StepUntil([&] { return tracker.FailCount() == 1; }));
    EXPECT_EQ(tracker.ImpressionList().size(), 1u);  // not lost with the timed-out request
    // The record is also still on disk during the retry wait, so a process that ends now would not
    // lose it.
    EXPECT_TRUE(Tessel::KeyValueStore::Open(harness_.Engine().Options().persistentDataPath)
                    ->HasKey(AdImpressionTracker::ImpressionListKey));

    ASSERT_TRUE(StepUntil([&] { return tracker.ImpressionList().empty(); }, 0.05));
    // The stalled request is kept too once its stall ends, in the server's real time, which the
    // engine's clock does not drive: wait for it (bounded). The collector counts the record once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Attempts() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Attempts(), 2);
    EXPECT_EQ(KeptIds(), std::vector<std::string>{"a"});
    // A "retried" step carries the number of the attempt that failed and the wait ahead; the next
    // "sent" has the number after it.
    EXPECT_EQ(steps, (std::vector<std::string>{"sent /send-data/v1 1", "retried /send-data/v1 1 in 1",
                                               "sent /send-data/v1 2", "acknowledged /send-data/v1 2"}));
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "upload failed"), 1);
}

// Any 200 removes the record; only the log line says what the answer was.
struct AnswerCase {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no spaces.
    const char* name;
    const char* body;
    const char* logged;
};

class ImpressionAnswer : public ImpressionTracker, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ImpressionAnswer, AnyAnswer200RemovesTheRecord) {
    // This route answers instead of the collector, so nothing is kept and the test goes by the
    // queue, the request count and the log. The handler holds its own copy of the body.
    harness_.Backend().Route("POST", "/send-data/v1",
                             [body = std::string(GetParam().body)](const Backend::Request&) {
                                 return Backend::Response::Json(body);
                             });
    auto& tracker = MakeTracker();
    tracker.TrackImpression(Impression("a"), "MoPub", std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return tracker.ImpressionList().empty(); }));
    // An error reported inside a 200 does not count as a failed upload, so no second request
    // follows.
    EXPECT_EQ(Attempts(), 1);
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, GetParam().logged), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ImpressionAnswer,
    ::testing::Values(
        AnswerCase{"ErrorStatus", R"({"status":"error","message":"quota"})",
                   "AdImpressionTracker :: SendingImpressionData :: Server Error :: quota"},
        AnswerCase{"NotJson", "<html>busy</html>",
                   "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server response"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImpressionTracker, AQueueStoredByAnEarlierRunIsUploadedAtStartInItsOrder) {
    // What an earlier run left: its queue saved after each impression.
    {
        auto& tracker = MakeTracker();
        // Refusing before the first impression keeps both in the queue for the next tracker to
        // find.
        harness_.Backend().SetRefusing(true);
        tracker.TrackImpression(Impression("a"), "MoPub", std::nullopt);
        tracker.TrackImpression(Impression("b"), "IronSource", std::nullopt);
        // Read with no frame stepped since the impressions were tracked: the save happens in
        // TrackImpression, not at a later frame or at shutdown.
        const auto onDisk = Tessel::KeyValueStore::Open(harness_.Engine().Options().persistentDataPath);
        const auto stored = json::parse(onDisk->GetString(AdImpressionTracker::ImpressionListKey));
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[1]["impression_id"], "b");
        Tessel::Destroy(tracker.gameObject());
        // The server still refuses during this frame, so the first tracker cannot deliver anything
        // on its way out.
        harness_.Engine().Step(1.0 / 60);
        harness_.Backend().SetRefusing(false);
    }
    auto& next = MakeTracker();
    // Both are there before any frame is stepped, so the stored queue is loaded during start-up.
    EXPECT_EQ(next.ImpressionList().size(), 2u);
    ASSERT_TRUE(StepUntil([&] { return next.ImpressionList().empty(); }));
    // The two go to different paths, yet the order holds across them because one queue serves both
    // mediations.
    EXPECT_EQ(KeptIds(), (std::vector<std::string>{"a", "b"}));
}

class ImpressionStoredQueue : public ImpressionTracker, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImpressionStoredQueue, AnUnreadableStoredQueueIsLoggedAndStartsEmpty) {
    Tessel::Store().SetString(AdImpressionTracker::ImpressionListKey, GetParam());
    auto& tracker = MakeTracker();
    EXPECT_TRUE(tracker.ImpressionList().empty());
    EXPECT_EQ(
        log_.Count(Tessel::LogType::Error,
                   "AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression list :: "),
        1);
    // The bad text must not block the tracker: a new impression is queued and uploaded as usual.
    tracker.TrackImpression(Impression("a"), "MoPub", std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return tracker.ImpressionList().empty(); }));
    EXPECT_EQ(KeptIds(), std::vector<std::string>{"a"});
}

// Cut-off JSON, an object instead of an array, text that is no JSON, and an array with one good
// entry and a number. The last shows that one bad entry discards the whole queue, the good entry
// included.
INSTANTIATE_TEST_SUITE_P(Corrupt, ImpressionStoredQueue,
                         ::testing::Values("[{\"ad_mediation\":", "{}", "garbage", "[{\"a\":\"1\"},7]"));

// Revenue: the milestones walked from the stored total, each logged once per installation.
class ImpressionRevenue : public ImpressionTracker {
protected:
    std::vector<std::string> MilestoneEvents() const {
        std::vector<std::string> names;
        for (const auto& record : analytics_->Records())
            if (record.member == "logEvent") names.push_back(std::get<std::string>(record.args.at(0)));
        return names;
    }
    // Declared before the scoped registration because members are initialized in declaration order
    // and the registration takes this pointer.
    std::shared_ptr<Platform::RecordingJavaClass> analytics_ =
        std::make_shared<Platform::RecordingJavaClass>(std::string(FirebaseBinding::AnalyticsClass));
    Platform::ScopedJavaClass scopedAnalytics_{analytics_};
};

TEST_F(ImpressionRevenue, MilestonesAreStrictlyPassedAndLoggedOncePerInstallation) {
    // An earlier session reached 0.45 and logged the milestones up to 0.4.
    Tessel::Store().SetString(AdImpressionTracker::LifetimeRevenueKey, "0.45");
    // These flags mark a milestone as logged. Without them the walk from the first milestone would
    // log all four again, as 0.45 is above each.
    for (const char* passed :
         {"ad_revenue_over_0_1", "ad_revenue_over_0_2", "ad_revenue_over_0_3", "ad_revenue_over_0_4"})
        Tessel::Store().SetInt(FirebaseBinding::TrackedKey(passed), 1);

    auto& tracker = MakeTracker();
    tracker.TrackImpression(Impression("a"), "MoPub", 0.05);  // exactly 0.5: not above it
    EXPECT_TRUE(MilestoneEvents().empty());
    // One impression can pass several milestones: going from 0.5 to 1.2 logs 0.5 and 1, in rising
    // order.
    tracker.TrackImpression(Impression("b"), "MoPub", 0.7);  // 1.2
    EXPECT_EQ(MilestoneEvents(), (std::vector<std::string>{"ad_revenue_over_0_5", "ad_revenue_over_1"}));
    EXPECT_DOUBLE_EQ(tracker.LifetimeRevenue(), 0.45 + 0.05 + 0.7);

    // The next session walks the milestones again from the first; none is logged twice.
    Tessel::Destroy(tracker.gameObject());
    harness_.Engine().Step(1.0 / 60);
    auto& next = MakeTracker();
    // The 1.2 of the first session comes back from the store, so adding 1.0 passes 2 and nothing
    // else new.
    next.TrackImpression(Impression("c"), "MoPub", 1.0);  // 2.2
    EXPECT_EQ(MilestoneEvents(),
              (std::vector<std::string>{"ad_revenue_over_0_5", "ad_revenue_over_1", "ad_revenue_over_2"}));
}

TEST_F(ImpressionRevenue, TheStoredTotalIsWrittenAndReadWithADecimalPointUnderACommaLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet, which is why there is no matching delete. A stream
    // made under it would read "1.25" as 1, stopping at the point.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    Tessel::Store().SetString(AdImpressionTracker::LifetimeRevenueKey, "1.25");
    auto& tracker = MakeTracker();
    EXPECT_DOUBLE_EQ(tracker.LifetimeRevenue(), 1.25);
    tracker.TrackImpression(Impression("a"), "MoPub", 0.5);
    // The total has been written by now, so the old locale can return before the check. The EXPECT
    // above does not leave the test on failure, so this line is still reached.
    std::locale::global(previous);
    // 1.25, 0.5 and their sum are exact in binary, so the text can be compared without rounding.
    EXPECT_EQ(Tessel::Store().GetString(AdImpressionTracker::LifetimeRevenueKey), "1.75");
}

}  // namespace
}  // namespace ZK
