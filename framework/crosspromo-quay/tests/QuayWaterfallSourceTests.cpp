// The waterfall source against the development backend's queue server: the protocol's answers and
// retries on the stepped clock, the consent paths, the query body and how answers become waterfall
// entries, and what Deinitialize leaves behind.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "framework/crosspromo-quay/QuayWaterfallSource.h"
#include "framework/crosspromo-quay/tests/QuayTestSupport.h"

namespace Holmvane::CrossPromo::Quay::Testing {
namespace {

using Backend::Fault;
using nlohmann::json;
using Tessel::LogType;

// Checks the waterfall source from consent to controllers. A typical test sets the consent status,
// calls Initialize with a lookup into the recording controllers, answers the identifier request if
// one is made, and steps frames until the running query completes. The outcome is then read from
// the lists the controllers received, the captured log, and the requests or bodies the backend
// kept. ConsentPaths replaces the queue route with one that keeps bodies, and FixedAnswer replaces
// it again with a chosen answer. Faults, routes and unit switches must be in place before consent
// settles, because that is when the query starts.
class WaterfallSource : public QuayTest {
protected:
    // Initialises with the identifier consent granted and answers the identifier request.
    void StartGranted() {
        // Written straight into the map, so no event is raised: Initialize itself has to find the
        // granted status.
        Consent().statuses[ConsentType::AdvertisingIdentifier] = ConsentStatus::Granted;
        source_.Initialize(Lookup());
        // The request is made inside Initialize, with no frame stepped. A failed ASSERT leaves
        // only this helper, so the calling test would carry on without an answer.
        ASSERT_EQ(identifiers_->RequestCount(), 1);
        identifiers_->Answer(true, kIdentifier);
    }
    // The task is invalid until a query has started, so validity is checked before completion.
    // Answers the times StepUntil saw requests to the queue path; a query that never completes
    // fails there after its frame limit.
    std::vector<double> RunQuery() {
        return StepUntil(
            [this] { return source_.RunningQuery().IsValid() && source_.RunningQuery().IsCompleted(); });
    }
    // Counts SetWaterfallsData calls, not entries: a banner list with two ads adds 1. Controllers
    // that a lookup merely created add 0.
    std::size_t UnitsHandedOver() const {
        std::size_t units = 0;
        for (const auto& [unit, controller] : controllers_) units += controller.received.size();
        return units;
    }

    // Belongs to the derived fixture, so it is destroyed before the controllers, configuration and
    // harness of QuayTest that it works with.
    QuayWaterfallSource source_;
};

// One server behaviour and all that must follow from it. The size of requestTimes is also the
// number of requests expected in the server's log, so {0, 3, 6} means three requests, three
// seconds apart.
struct ProtocolCase {
    // Becomes the last part of the test's name, so it must be unique in the table and a valid
    // GoogleTest name, without spaces.
    const char* name;
    std::optional<Fault> fault;        // on /api/queue
    bool refusing;                     // the whole server refuses connections
    std::vector<double> requestTimes;  // seconds after the first request
    std::size_t unitsHandedOver;
    LogType outcomeType;
    // Must occur in exactly one message of outcomeType. "Querying" in the success case therefore
    // also proves that there was a single attempt.
    const char* outcome;  // a fragment of the message that ends the query
    // Counts failed attempts, including the last one, after which no further request comes: three
    // failures give 3, not 2.
    int retryWarnings;
};

// QuayTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class QueueProtocol : public WaterfallSource, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(QueueProtocol, AnswersRetriesAndOutcomes) {
    const ProtocolCase& c = GetParam();
    // Fault and refusal are set before StartGranted, whose identifier answer sets the query going.
    if (c.fault) harness_.Backend().SetFault("/api/queue", *c.fault);
    harness_.Backend().SetRefusing(c.refusing);
    StartGranted();
    const std::vector<double> seen = RunQuery();
    if (c.refusing) {
        EXPECT_TRUE(seen.empty());  // a refused connection reaches no log
    } else {
        // Fatal on purpose: the loop below indexes requestTimes by the position in seen.
        ASSERT_EQ(seen.size(), c.requestTimes.size());
        // Times are compared relative to the first request, so the time spent on start-up does not
        // matter. StepUntil looks at the log once per frame, so a time is only as exact as a
        // frame, and 0.05 seconds is the room left for that.
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i] - seen[0], c.requestTimes[i], 0.05) << "request " << i + 1;
    }
    EXPECT_EQ(UnitsHandedOver(), c.unitsHandedOver);
    EXPECT_EQ(log_.Count(c.outcomeType, c.outcome), 1) << c.outcome;
    // The text stops before the attempt number, so the count covers the warnings of every attempt.
    EXPECT_EQ(log_.Count(LogType::Warning, "[quay] Could not fetch data from server on attempt"),
              c.retryWarnings);
    // This message is written on the client's side, so it shows the three attempts even when the
    // server refuses connections and logs nothing.
    EXPECT_EQ(log_.Count(LogType::Info, "Querying " + harness_.Backend().Url("/api/queue") + " on attempt"),
              c.refusing ? 3 : static_cast<int>(c.requestTimes.size()));
}

// Statuses 500 and 503 and a refused connection are retried, up to three attempts in all; 400, 204
// and an answer that is not JSON end the query at the first request. With .times = 1 the first
// request gets 500, the second, three seconds later, gets the house ads, and four units are handed
// over with one warning. ThreeFailures sets no .times, and its fault lasts for all three requests.
// NoContent ends with an Info message because having no ads is not an error.
INSTANTIATE_TEST_SUITE_P(
    Answers, QueueProtocol,
    ::testing::Values(
        ProtocolCase{"Success", std::nullopt, false, {0}, 4, LogType::Info, "Querying", 0},
        ProtocolCase{"FailureThenSuccess",
                     Fault{.status = 500, .times = 1},
                     false,
                     {0, 3},
                     4,
                     LogType::Warning,
                     "attempt 1 of 3. Http return code: 500. Waiting 3 seconds to retry.",
                     1},
        ProtocolCase{"TwoFailuresThenSuccess",
                     Fault{.status = 503, .times = 2},
                     false,
                     {0, 3, 6},
                     4,
                     LogType::Warning,
                     "attempt 2 of 3. Http return code: 503. Waiting 3 seconds to retry.",
                     2},
        ProtocolCase{"ThreeFailures",
                     Fault{.status = 500},
                     false,
                     {0, 3, 6},
                     0,
                     LogType::Error,
                     "[quay] Could not fetch queue data after 3 failed attempts.",
                     3},
        ProtocolCase{"NoServer",
                     std::nullopt,
                     true,
                     {},
                     0,
                     LogType::Error,
                     "[quay] Could not fetch queue data after 3 failed attempts.",
                     3},
        ProtocolCase{"NotJson",
                     Fault{.kind = Fault::Kind::NotJson},
                     false,
                     {0},
                     0,
                     LogType::Error,
                     "[quay] Exception during communication with server.\nqueue answer is not JSON",
                     0},
        ProtocolCase{"BadRequest",
                     Fault{.status = 400},
                     false,
                     {0},
                     0,
                     LogType::Error,
                     "[quay] Bad Request. No retry attempts will be made.\nRequest sent:{\"idfa\":",
                     0},
        ProtocolCase{"NoContent",
                     Fault{.status = 204},
                     false,
                     {0},
                     0,
                     LogType::Info,
                     "[quay] queue request was successful, but no content is available for this app.",
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused connection has no HTTP status, and the log shows 0 in its place. The third and last
// attempt writes the same waiting text as the others, which is why three failures count as three
// retry warnings.
TEST_F(WaterfallSource, ARefusedServerCountsAsStatusZero) {
    harness_.Backend().SetRefusing(true);
    StartGranted();
    RunQuery();
    EXPECT_EQ(log_.Count(LogType::Warning, "attempt 3 of 3. Http return code: 0. Waiting 3 seconds"), 1);
}

// The body each consent path sends, read by a route that keeps it and answers no content.
class ConsentPaths : public WaterfallSource {
protected:
    // Runs after the QuayTest constructor has added the queue server, so this route takes the
    // place of that server's answer. Status 204 ends a query without a retry, which leaves one
    // body per query.
    ConsentPaths() {
        harness_.Backend().Route("POST", "/api/queue", [this](const Backend::Request& request) {
            std::lock_guard lock(mutex_);
            bodies_.push_back(json::parse(request.body));
            return Backend::Response{.status = 204};
        });
    }
    // Returns a copy made under the lock, so a test can index the result without holding the
    // mutex.
    std::vector<json> Bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

    // Guards bodies_, which the route's handler fills while the test reads it.
    std::mutex mutex_;
    std::vector<json> bodies_;
};

// An unknown status makes the source subscribe and wait; only an event for exactly the advertising
// identifier moves it on.
TEST_F(ConsentPaths, QueriesOnlyOnceTheIdentifierConsentIsKnown) {
    source_.Initialize(Lookup());  // the identifier consent is unknown
    // Longer than the three-second retry delay, to show that no timer starts a query while consent
    // is open.
    harness_.Engine().StepSeconds(5);
    EXPECT_EQ(identifiers_->RequestCount(), 0);
    EXPECT_FALSE(source_.RunningQuery().IsValid());

    // Another type, also as part of a mask, changes nothing.
    Consent().Change(ConsentType::Analytics, ConsentStatus::Granted);
    // The event's type is the combined mask, not the identifier type alone. Change also stores the
    // status under the mask as a key of its own, so asking for the identifier type still gives
    // Unknown.
    Consent().Change(ConsentType::Analytics | ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
    EXPECT_EQ(identifiers_->RequestCount(), 0);

    Consent().Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
    ASSERT_EQ(identifiers_->RequestCount(), 1);
    EXPECT_FALSE(Consent().ConsentStatusChanged.HasSubscribers());  // settled: no further changes followed
    identifiers_->Answer(true, kIdentifier);
    RunQuery();
    // Compares the whole list, so it also proves that a single query was sent. The order of the
    // keys does not matter, but the order of ad_units does. The embedded square is called "video"
    // here, and idfv is sent as null rather than left out.
    EXPECT_EQ(Bodies(),
              std::vector<json>{json::parse(std::string(R"({"idfa":")") + kIdentifier +
                                            R"(","idfv":null,"app_id":"com.vantorq.tossline",)" +
                                            R"("ad_units":["banner","video","interstitial","rewarded"]})")});
}

// An event that reports Unknown settles nothing, so the subscription must outlive it. The Denied
// that follows starts the query with the default identifier, and the platform is never asked.
TEST_F(ConsentPaths, AnUnknownAnswerWaitsForTheNextChange) {
    source_.Initialize(Lookup());
    Consent().Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Unknown);
    EXPECT_TRUE(Consent().ConsentStatusChanged.HasSubscribers());
    Consent().Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Denied);
    RunQuery();
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(Bodies()[0]["idfa"], DefaultIdfa);
    EXPECT_EQ(identifiers_->RequestCount(), 0);
}

// A status that is already known when Initialize runs, so no consent event is needed to start the
// query.
struct StartCase {
    const char* name;
    ConsentStatus status;
    bool platformAnswers;  // false: the platform cannot start the identifier request
    // Used only when a request was made; the cases with identifierRequests 0 leave it empty.
    std::string answered;  // what the platform answers when asked
    int identifierRequests;
    std::string idfaSent;
};

class ConsentAtStart : public ConsentPaths, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ConsentAtStart, SendsTheIdentifierOnlyWhereAllowed) {
    const StartCase& c = GetParam();
    Consent().statuses[ConsentType::AdvertisingIdentifier] = c.status;
    // Set before Initialize, which asks the platform at once when consent is granted.
    identifiers_->supported = c.platformAnswers;
    source_.Initialize(Lookup());
    EXPECT_EQ(identifiers_->RequestCount(), c.identifierRequests);
    // Without a request there is nothing to answer: the source has already gone on with the
    // default identifier.
    if (identifiers_->RequestCount() > 0) identifiers_->Answer(true, c.answered);
    RunQuery();
    ASSERT_EQ(Bodies().size(), 1u);
    EXPECT_EQ(Bodies()[0]["idfa"], c.idfaSent);
    EXPECT_TRUE(Bodies()[0]["idfv"].is_null());
}

// Only a granted status together with a non-empty answer sends the real identifier.
// GrantedButEmpty does ask, so it counts one request, yet falls back to DefaultIdfa.
// GrantedButUnsupported falls back too, with a request count of 0 because the request could not
// start.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ConsentAtStart,
    ::testing::Values(
        StartCase{"Denied", ConsentStatus::Denied, true, "", 0, std::string(DefaultIdfa)},
        StartCase{"Granted", ConsentStatus::Granted, true, kIdentifier, 1, kIdentifier},
        StartCase{"GrantedButEmpty", ConsentStatus::Granted, true, "", 1, std::string(DefaultIdfa)},
        StartCase{"GrantedButUnsupported", ConsentStatus::Granted, false, "", 0, std::string(DefaultIdfa)}),
    [](const auto& info) { return std::string(info.param.name); });

// Derives from QuayTest directly because WaterfallSource always registers the consent service.
// TestConsentService::current stays null here, so Consent() must not be called in these tests.
class WithoutConsentService : public QuayTest {
protected:
    WithoutConsentService() : QuayTest(false) {}
};

// With no service to ask, the source warns once and goes on as if consent were granted: it
// requests the identifier, and the query reaches the controllers.
TEST_F(WithoutConsentService, AsksForTheIdentifierWithAWarning) {
    QuayWaterfallSource source;
    source.Initialize(Lookup());
    EXPECT_EQ(
        log_.Count(LogType::Warning, "[quay] Consent Service implementation is not available in project."),
        1);
    ASSERT_EQ(identifiers_->RequestCount(), 1);
    identifiers_->Answer(true, kIdentifier);
    StepUntil([&] { return source.RunningQuery().IsValid() && source.RunningQuery().IsCompleted(); });
    EXPECT_EQ(controllers_[AdUnit::Interstitial].received.size(), 1u);
}

// A route that answers a fixed queue answer and keeps the body it was sent.
class FixedAnswer : public ConsentPaths {
protected:
    // The handler holds its own copy of the answer. A further call replaces the route, so a test
    // can change the answer between queries.
    void Answer(json answer) {
        harness_.Backend().Route("POST", "/api/queue", [this, answer](const Backend::Request& request) {
            std::lock_guard lock(mutex_);
            bodies_.push_back(json::parse(request.body));
            return Backend::Response::Json(answer.dump());
        });
    }
    // Derives the texts from the app id, so that entries can be told apart: "com.b1" gets the
    // display name "com.b1 name". The type is "video" for each unit, banners included.
    static json Element(const std::string& app, json assets) {
        return {{"app_id", app},
                {"app_name", app + " name"},
                {"click_url", "https://t.example/click/" + app},
                {"impression_url", "https://t.example/seen/" + app},
                {"app_type", "video"},
                {"assets", std::move(assets)},
                {"extra_key", 1}};  // keys the client does not know are ignored
    }
};

// Follows each field of the answer into its WaterfallEntry for the four units. Their assets
// differ: a banner has two images, the square only a video, and the full-screen units a host page
// and a video.
TEST_F(FixedAnswer, EachQueriedUnitGetsItsEntriesInOrder) {
    const json banner = {{"standard", "https://c.example/320.png"}, {"ipad", "https://c.example/728.png"}};
    const json full = {{"html", "https://c.example/host.html"}, {"video", "https://c.example/v.mp4"}};
    Answer({{"app", "com.vantorq.tossline"},
            {"ad_units",
             {{"banner", {Element("com.b1", banner), Element("com.b2", banner)}},
              {"video", {Element("com.v", {{"video", "https://c.example/square.mp4"}})}},
              {"interstitial", {Element("com.i", full)}},
              {"rewarded", {Element("com.r", full)}}}}});
    StartGranted();
    RunQuery();

    // Fatal, because the next line takes a reference to the first list.
    ASSERT_EQ(controllers_[AdUnit::Banner].received.size(), 1u);
    const auto& banners = controllers_[AdUnit::Banner].received[0];
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[1].internalId, "com.b2");
    const WaterfallEntry& b = banners[0];
    EXPECT_EQ(b.internalId, "com.b1");
    // The answer names no placement; the source fills in "default".
    EXPECT_EQ(b.targetPlacement, "default");
    // Banner assets hold images but no page, so the host page comes from the configuration node.
    EXPECT_EQ(b.hostAssetUrl, node_->bannerHtmlContainer);
    // The chosen image is stored under the key "video", although it is a picture. At the default
    // width of 320 that is the "standard" one.
    EXPECT_EQ(b.contentAssetsUrl,
              (std::map<std::string, std::string>{{"video", "https://c.example/320.png"}}));
    EXPECT_EQ(b.creationId, "https://c.example/320.png");
    EXPECT_EQ(b.impressionUrl, "https://t.example/seen/com.b1");
    EXPECT_EQ(b.clickUrl, "https://t.example/click/com.b1");
    EXPECT_EQ(b.displayName, "com.b1 name");
    EXPECT_EQ(b.mediaType, "video");

    // The answer's "video" unit goes to the embedded square. It has no "html" asset, so the host
    // URL stays empty. Using at() makes a missing list or entry throw and fail the test instead of
    // reading past the end.
    const WaterfallEntry& square = controllers_[AdUnit::EmbeddedSquare].received.at(0).at(0);
    EXPECT_EQ(square.hostAssetUrl, "");
    EXPECT_EQ(square.creationId, "https://c.example/square.mp4");
    // Full-screen units bring their own host page in "html", and the video serves as both content
    // and creation id.
    for (AdUnit unit : {AdUnit::Interstitial, AdUnit::Rewarded}) {
        const WaterfallEntry& entry = controllers_[unit].received.at(0).at(0);
        EXPECT_EQ(entry.hostAssetUrl, "https://c.example/host.html");
        EXPECT_EQ(entry.contentAssetsUrl.at("video"), "https://c.example/v.mp4");
        EXPECT_EQ(entry.creationId, "https://c.example/v.mp4");
    }
    // A complete answer gives no warning, and neither do the unknown extra keys.
    EXPECT_EQ(log_.Count(LogType::Warning, "[quay]"), 0);
}

// The limit lies just above 700: a width of 700 still gets the "standard" image, and 701 gets the
// "ipad" one.
TEST_F(FixedAnswer, TheSlotWidthChoosesTheBannerImage) {
    EXPECT_EQ(source_.SupportedBannerWidth(), 320);  // the banner controller's size
    const json banner = {{"standard", "https://c.example/320.png"}, {"ipad", "https://c.example/728.png"}};
    Answer({{"app", "com.vantorq.tossline"}, {"ad_units", {{"banner", {Element("com.b", banner)}}}}});
    for (const auto& [width, image] :
         std::vector<std::pair<float, std::string>>{{320, "https://c.example/320.png"},
                                                    {700, "https://c.example/320.png"},
                                                    {701, "https://c.example/728.png"}}) {
        // Controllers keep the lists they received, so without this at(0) would read the first
        // width's image on each later pass.
        controllers_.clear();
        QuayWaterfallSource source;
        // Set before Initialize, so the width is known when the answer is turned into entries.
        source.SetSupportedBannerWidth(width);
        // Denied starts the query inside Initialize, with no identifier request to answer on each
        // pass.
        Consent().statuses[ConsentType::AdvertisingIdentifier] = ConsentStatus::Denied;
        source.Initialize(Lookup());
        StepUntil([&] { return source.RunningQuery().IsValid() && source.RunningQuery().IsCompleted(); });
        EXPECT_EQ(controllers_[AdUnit::Banner].received.at(0).at(0).creationId, image) << width;
    }
}

// The server answers banners and rewarded ads as well, but the source hands over only what it
// asked for. A different app id in the answer brings a warning and does not discard the ads.
TEST_F(FixedAnswer, OnlyTheSwitchedOnUnitsAreAskedForAndHandedOver) {
    const json full = {{"html", "https://c.example/host.html"}, {"video", "https://c.example/v.mp4"}};
    Answer({{"app", "com.other.app"},
            {"ad_units",
             {{"banner", {Element("com.b", {{"standard", "x"}})}},
              {"interstitial", {Element("com.i", full)}},
              {"rewarded", {Element("com.r", full)}}}}});
    // Changes the configuration node that the source reads, so it has to come before StartGranted.
    node_->queryForBanners = false;
    node_->queryForEmbeddedSquare = false;
    node_->queryForRewarded = false;
    StartGranted();
    RunQuery();
    EXPECT_EQ(Bodies().at(0)["ad_units"], json::array({"interstitial"}));
    EXPECT_EQ(UnitsHandedOver(), 1u);
    EXPECT_EQ(controllers_[AdUnit::Interstitial].received.size(), 1u);
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "[quay] Queue response has a different app id than queried!. Queried: "
                         "`com.vantorq.tossline` Got: `com.other.app`"),
              1);
}

// An empty array, a null and a missing key are treated alike: one warning per unit and no
// SetWaterfallsData call. A controller is never given an empty list, so its earlier entries stay.
TEST_F(FixedAnswer, EmptyAndMissingUnitsAreReportedAndKeepWhatTheyHad) {
    Answer({{"app", "com.vantorq.tossline"}, {"ad_units", {{"banner", json::array()}, {"video", nullptr}}}});
    StartGranted();
    RunQuery();
    EXPECT_EQ(UnitsHandedOver(), 0u);
    // The log uses names of its own: "video" in the answer appears as "embedded squares".
    for (const char* unit : {"banners", "embedded squares", "interstitials", "rewarded"})
        EXPECT_EQ(log_.Count(LogType::Warning, std::string("[quay] Response for ") + unit +
                                                   " was successful, but the queue is empty!"),
                  1)
            << unit;
}

// An object without "ad_units" is an error, while a body of JSON null is only a warning. In both
// cases the query still completes and no controller is called.
TEST_F(FixedAnswer, AnAnswerWithoutUnitsOrBodyHandsNothingOver) {
    struct Case {
        json answer;
        LogType type;
        const char* message;
    };
    for (const Case& c :
         {Case{json::object({{"app", "com.vantorq.tossline"}}), LogType::Error,
               "[quay] Exception during communication with server.\nqueue answer has no \"ad_units\""},
          Case{nullptr, LogType::Warning,
               "[quay] Queue response was successful, but the response body is null!"}}) {
        Answer(c.answer);
        QuayWaterfallSource source;
        Consent().statuses[ConsentType::AdvertisingIdentifier] = ConsentStatus::Denied;
        source.Initialize(Lookup());
        StepUntil([&] { return source.RunningQuery().IsValid() && source.RunningQuery().IsCompleted(); });
        // The log keeps the messages of both passes; the count stays 1 because the two texts
        // differ.
        EXPECT_EQ(log_.Count(c.type, c.message), 1) << c.message;
    }
    EXPECT_EQ(UnitsHandedOver(), 0u);
}

TEST_F(WaterfallSource, NothingIsAskedWithoutAnApplicationOrAUnit) {
    // Must precede Initialize. With consent denied below, the switched-off units are the only
    // thing left to hold the query back.
    node_->queryForBanners = node_->queryForEmbeddedSquare = node_->queryForInterstitials =
        node_->queryForRewarded = false;
    Consent().statuses[ConsentType::AdvertisingIdentifier] = ConsentStatus::Denied;
    source_.Initialize(Lookup());
    // Nothing needs stepping: the decision falls inside Initialize, which leaves the task invalid.
    EXPECT_FALSE(source_.RunningQuery().IsValid());
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "[quay] There's no ad unit for which 'Use' is marked as 'true' in the "
                         "Quay Config Node. Won't query service for ads."),
              1);
    EXPECT_TRUE(harness_.Backend().RequestsTo("/api/queue").empty());
}

// Takes one source through three rounds, each stopped at a later stage, which also shows that it
// can be initialised again after Deinitialize.
TEST_F(WaterfallSource, DeinitializeUnsubscribesAndALateAnswerChangesNothing) {
    // Waiting for consent: the subscription goes with Deinitialize.
    source_.Initialize(Lookup());
    ASSERT_TRUE(Consent().ConsentStatusChanged.HasSubscribers());
    source_.Deinitialize();
    EXPECT_FALSE(Consent().ConsentStatusChanged.HasSubscribers());
    // Raises the event with nobody listening and also stores Granted, which the next two rounds
    // rely on to request the identifier at once.
    Consent().Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
    EXPECT_EQ(identifiers_->RequestCount(), 0);

    // Waiting for the identifier: its late answer starts no query.
    source_.Initialize(Lookup());
    ASSERT_EQ(identifiers_->RequestCount(), 1);
    source_.Deinitialize();
    identifiers_->Answer(true, kIdentifier);
    EXPECT_FALSE(source_.RunningQuery().IsValid());

    // A query under way: its late answer reaches no controller.
    harness_.Backend().SetFault("/api/queue", {.kind = Fault::Kind::Stall, .seconds = 0.3, .times = 1});
    // The stored consent is still granted, so this makes a new identifier request, and its answer
    // sends the query into the stalled route.
    source_.Initialize(Lookup());
    identifiers_->Answer(true, kIdentifier);
    ASSERT_TRUE(source_.RunningQuery().IsValid());
    source_.Deinitialize();
    // Deinitialize does not drop the running task, so it can still be awaited until the stalled
    // answer has arrived.
    RunQuery();
    EXPECT_EQ(harness_.Backend().RequestsTo("/api/queue").size(), 1u);
    EXPECT_EQ(UnitsHandedOver(), 0u);
    // One error for each of the four units in the answer: the entries are ready, but the
    // controllers can no longer be reached.
    EXPECT_EQ(
        log_.Count(LogType::Error, "[quay] Could not communicate with Ad Controller to set waterfalls data"),
        4);
}

// Unlike Deinitialize, which lets the query run to its end, destroying the source cancels it.
TEST_F(WaterfallSource, ASourceDestroyedDuringItsQueryEndsIt) {
    harness_.Backend().SetFault("/api/queue", {.kind = Fault::Kind::Stall, .seconds = 0.3, .times = 1});
    // Declared outside the block so that the task can still be observed after its source is gone.
    Tessel::Task<> query;
    {
        QuayWaterfallSource source;
        Consent().statuses[ConsentType::AdvertisingIdentifier] = ConsentStatus::Granted;
        source.Initialize(Lookup());
        identifiers_->Answer(true, kIdentifier);
        // Taken while the stall keeps the query open; the source is destroyed at the end of this
        // block.
        query = source.RunningQuery();
    }
    StepUntil([&] { return query.IsCompleted(); });
    EXPECT_TRUE(query.IsCanceled());
    EXPECT_EQ(UnitsHandedOver(), 0u);
    EXPECT_FALSE(Consent().ConsentStatusChanged.HasSubscribers());
}

// The task is already complete when returned, without stepping and without Initialize. Callers get
// an object with empty values rather than null, and the backend receives no request.
TEST_F(WaterfallSource, SignaturesAreEmptyOnThisPlatform) {
    const auto signature = source_.GetSkAdNetworkSignatureAsync("com.b", AdUnit::Interstitial, 1);
    ASSERT_TRUE(signature.IsCompleted());
    const auto& value = signature.Result();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Signature(), "");
    EXPECT_EQ(value->Nonce(), "");
    EXPECT_EQ(value->Timestamp(), 0);
    EXPECT_EQ(value->CampaignId(), 0);
    EXPECT_TRUE(harness_.Backend().RequestLog().empty());
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Quay::Testing
