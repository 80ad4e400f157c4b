// The display-event target against the development backend's queue server: which impressions it
// takes, the identifier each consent allows, the event rows the server keeps, and failed sends.

#include <gtest/gtest.h>

#include "framework/crosspromo-quay/QuayImpressionTarget.h"
#include "framework/crosspromo-quay/tests/QuayTestSupport.h"

namespace Holmvane::CrossPromo::Quay::Testing {
namespace {

using Backend::Fault;
using nlohmann::json;
using Tessel::LogType;

// Leaves impressionTrackingUrl unset, which is what makes the target take the impression; an ad
// with its own address is declined.
const DisplayedAdInfo kShown{.placementIdentifier = "default",
                             .creationId = "https://c.example/orbitfarm/video.mp4",
                             .promotedAppId = "com.vantorq.orbitfarm",
                             .promotedAppName = "Orbit Farm",
                             .clickTrackingUrl = "https://t.example/click",
                             .promotedMediaType = "video"};

// Runs impressions of a target that each test initializes itself, after setting the consents it
// should start with.
class ImpressionTarget : public QuayTest {
protected:
    // Runs one impression to its end; answers what the target answered.
    bool Impress(AdUnit unit, const DisplayedAdInfo& info = kShown) {
        const auto task = target_.ExecuteImpression(unit, info);
        StepUntil([&] { return task.IsCompleted(); }, "/api/event");
        // Completion is checked first, so an impression that never finishes counts as false
        // instead of having its result read too early.
        return task.IsCompleted() && task.Result();
    }

    QuayImpressionTarget target_;
};

TEST_F(ImpressionTarget, SendsOneDisplayEventWithEveryKey) {
    Consent().statuses = {{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted},
                          {ConsentType::Analytics, ConsentStatus::Granted}};
    target_.Initialize();
    // Both consents were granted before Initialize, so the identifier request is already out and
    // can be answered.
    ASSERT_EQ(identifiers_->RequestCount(), 1);
    identifiers_->Answer(true, kIdentifier);
    EXPECT_EQ(target_.Priority(), -10);

    EXPECT_TRUE(Impress(AdUnit::Interstitial));
    EXPECT_EQ(harness_.Backend().RequestsTo("/api/event").size(), 1u);
    // Compares whole objects, so a missing key, an extra one or a second row fails the test. The
    // order of keys doesn't matter to the comparison. The vendor identifier is expected as null,
    // not left out.
    EXPECT_EQ(Rows(Backend::DisplayEventCollection),
              (std::vector<json>{{{"tracking_idfa", kIdentifier},
                                  {"tracking_idfv", nullptr},
                                  {"app_id", "com.vantorq.tossline"},
                                  {"event_type", "display"},
                                  {"placement_name", "interstitial"},
                                  {"promoted_app_name", "Orbit Farm"},
                                  {"promoted_app_id", "com.vantorq.orbitfarm"},
                                  {"promoted_app_type", "video"},
                                  {"url", "https://t.example/click"},
                                  {"asset", "https://c.example/orbitfarm/video.mp4"}}}));
}

// One combination of consents, unit and ad, with the answer and the event expected from it.
struct ConsentCase {
    const char* name;
    // The status set after the identifier has arrived; the test starts every case from Granted.
    ConsentStatus identifierConsent;
    ConsentStatus analyticsConsent;
    AdUnit unit;
    // Whether the ad reports impressions to an address of its own.
    bool hasImpressionAddress;
    // What ExecuteImpression is expected to answer.
    bool accepted;
    std::optional<std::string> idfaSent;  // nullopt: no event
    // Compared only when an event is expected.
    const char* placement;
};

// Joins the fixture's Impress with the parameter, so that the cases below run through one test
// body.
class ImpressionConsent : public ImpressionTarget, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ImpressionConsent, SendsOnlyWhatTheConsentsAllow) {
    const ConsentCase& c = GetParam();
    // The identifier arrives while its consent is granted; a later change keeps it stored, but only
    // a grant lets it be sent.
    Consent().statuses = {{ConsentType::AdvertisingIdentifier, ConsentStatus::Granted},
                          {ConsentType::Analytics, c.analyticsConsent}};
    target_.Initialize();
    identifiers_->Answer(true, kIdentifier);
    // For the cases that stay Granted this repeats the grant. No second answer is given, so the
    // identifier they send is the one answered above.
    Consent().Change(ConsentType::AdvertisingIdentifier, c.identifierConsent);

    DisplayedAdInfo info = kShown;
    if (c.hasImpressionAddress) info.impressionTrackingUrl = "https://t.example/seen";
    EXPECT_EQ(Impress(c.unit, info), c.accepted);
    const auto rows = Rows(Backend::DisplayEventCollection);
    // Looks at the request log as well as the rows: a request that the server received but did not
    // store would leave no row and still be a breach of consent.
    if (!c.idfaSent) {
        EXPECT_TRUE(rows.empty());
        EXPECT_TRUE(harness_.Backend().RequestsTo("/api/event").empty());
        return;
    }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["tracking_idfa"], *c.idfaSent);
    EXPECT_EQ(rows[0]["placement_name"], c.placement);
}

// The identifier has been stored in every case, yet the Denied and Unknown ones expect
// DefaultIdfa. IdentifierUnknown also shows that an undecided analytics consent lets the event go,
// while AnalyticsDenied stops it altogether. The last case has every consent and is declined just
// for its own impression address. The names become part of the test names, so they must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Consents, ImpressionConsent,
    ::testing::Values(ConsentCase{"AllGranted", ConsentStatus::Granted, ConsentStatus::Granted,
                                  AdUnit::Rewarded, false, true, kIdentifier, "rewarded"},
                      ConsentCase{"IdentifierDenied", ConsentStatus::Denied, ConsentStatus::Granted,
                                  AdUnit::EmbeddedSquare, false, true, std::string(DefaultIdfa), "default"},
                      ConsentCase{"IdentifierUnknown", ConsentStatus::Unknown, ConsentStatus::Unknown,
                                  AdUnit::Banner, false, true, std::string(DefaultIdfa), "banner"},
                      ConsentCase{"AnalyticsDenied", ConsentStatus::Granted, ConsentStatus::Denied,
                                  AdUnit::Interstitial, false, false, std::nullopt, ""},
                      ConsentCase{"HasItsOwnImpressionAddress", ConsentStatus::Granted,
                                  ConsentStatus::Granted, AdUnit::Interstitial, true, false, std::nullopt,
                                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

class ImpressionWithoutConsentService : public QuayTest {
protected:
    // With false the fixture offers no consent service, as the warning expected below confirms.
    ImpressionWithoutConsentService() : QuayTest(false) {}
};

TEST_F(ImpressionWithoutConsentService, SendsWhateverIdentifierThePlatformAnswered) {
    QuayImpressionTarget target;
    target.Initialize();
    EXPECT_EQ(
        log_.Count(LogType::Warning, "[quay] Consent Service implementation is not available in project."),
        1);
    // Run to its end before the platform answers, so that its row carries DefaultIdfa and comes
    // first.
    auto first = target.ExecuteImpression(AdUnit::Banner, kShown);  // before the platform answered
    StepUntil([&] { return first.IsCompleted(); }, "/api/event");
    // Answered with false this time, and the identifier is sent nevertheless: without a consent
    // service the target doesn't hold it back.
    identifiers_->Answer(false, kIdentifier);
    auto second = target.ExecuteImpression(AdUnit::Banner, kShown);
    StepUntil([&] { return second.IsCompleted(); }, "/api/event");
    const auto rows = Rows(Backend::DisplayEventCollection);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["tracking_idfa"], DefaultIdfa);
    EXPECT_EQ(rows[1]["tracking_idfa"], kIdentifier);
}

// Goes through three failures in turn: a refused connection, a server error and an unusable
// address. Each one is logged once, and the impression still answers true.
TEST_F(ImpressionTarget, AFailedSendIsLoggedOnceAndStillCounts) {
    Consent().statuses = {{ConsentType::Analytics, ConsentStatus::Granted}};
    target_.Initialize();

    // Refused before any connection was kept alive: a kept connection would outlive the refusal.
    harness_.Backend().SetRefusing(true);
    EXPECT_TRUE(Impress(AdUnit::Interstitial));
    EXPECT_EQ(log_.Count(LogType::Warning,
                         "[quay] Failed to send impression event.\nException:refused\nMessage:\nPOST "),
              1);
    // The server must accept connections again, or the status 500 below could not be answered.
    harness_.Backend().SetRefusing(false);

    harness_.Backend().SetFault("/api/event", {.status = 500});
    EXPECT_TRUE(Impress(AdUnit::Interstitial));
    // One request in all: the refused send never reached the server, and the failed one was not
    // repeated.
    EXPECT_EQ(harness_.Backend().RequestsTo("/api/event").size(), 1u);  // no retry
    EXPECT_EQ(
        log_.Count(LogType::Error, "[quay] Impression event failed server-side.\nHttp code:500\nMessage:\n"),
        1);

    // Changed after Initialize, and the target notices: it works out the address for each send.
    // Without a scheme the address is rejected with an exception, which the target logs and
    // doesn't pass on.
    node_->serviceUrl = "queue.example";
    EXPECT_TRUE(Impress(AdUnit::Interstitial));
    EXPECT_EQ(log_.Count(LogType::Error,
                         "[quay] Impression event failed client-side.\nException:std::invalid_argument"
                         "\nMessage:\n\"CrossPromo.Quay\" node: \"serviceUrl\" must be an http"),
              1);
    // None of the three sends left a row.
    EXPECT_TRUE(Rows(Backend::DisplayEventCollection).empty());
}

TEST_F(ImpressionTarget, AnUnknownUnitFailsTheImpression) {
    Consent().statuses = {{ConsentType::Analytics, ConsentStatus::Granted}};
    target_.Initialize();
    // The value 7 is none of the four units, so there is no placement name for it. Unlike a failed
    // send, this ends the task with an exception.
    const auto task = target_.ExecuteImpression(static_cast<AdUnit>(7), kShown);
    // Already complete without a step of the engine, because the failure comes before any request
    // is made.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), std::out_of_range);
    EXPECT_TRUE(harness_.Backend().RequestLog().empty());
}

// The request count goes 0, 0, 1, 2: a change of the analytics consent asks for nothing, and each
// identifier grant asks once. The target stays subscribed after a grant, where the waterfall
// source unsubscribes.
TEST_F(ImpressionTarget, FollowsIdentifierConsentUntilDeinitialized) {
    target_.Initialize();  // unknown: nothing asked yet
    EXPECT_EQ(identifiers_->RequestCount(), 0);
    Consent().Change(ConsentType::Analytics, ConsentStatus::Granted);
    EXPECT_EQ(identifiers_->RequestCount(), 0);
    Consent().Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
    EXPECT_EQ(identifiers_->RequestCount(), 1);
    Consent().Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
    EXPECT_EQ(identifiers_->RequestCount(), 2);  // asked again on every grant
    target_.Deinitialize();
    // Asks the event itself, so a subscription left behind would show even if no further change
    // came.
    EXPECT_FALSE(Consent().ConsentStatusChanged.HasSubscribers());
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Quay::Testing
