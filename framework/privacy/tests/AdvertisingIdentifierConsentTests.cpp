// The AdvertisingIdentifier status follows the operating system's answers, stored before it is announced.

#include "framework/privacy/ConsentService.h"
#include "framework/privacy/PrivacyTypes.h"
#include "framework/privacy/TesselAdvertisingIdentifierStatusData.h"
#include "framework/privacy/tests/PrivacyTestSupport.h"
#include "platform/AdvertisingIdentifier.h"

namespace Holmvane::Privacy {
namespace {

using Tessel::LogType;
using CS = ConsentStatus;

// The tests read and write the store under this key directly, so what was saved is checked without
// going through the status object. The value 1 stands for Granted and 2 for Denied.
constexpr const char* Key = "consent_status_AdvertisingIdentifier";

// The recording platform source leaves each query open until a test calls Answer, so a test can
// look at the state before the answer, after it, and again after the main loop has run.
class PrivacyAdvertisingIdentifier : public Testing::EngineWithCore {
protected:
    // Creates the status data and records its notifications.
    TesselAdvertisingIdentifierStatusData& Create() {
        // emplace destroys the earlier object before building the new one, so a second Create in
        // the same test plays the next start of the program: the store keeps its values while the
        // status object begins afresh. Recorded events are kept too, so a test clears events_
        // itself when it needs to.
        data_.emplace();
        data_->ConsentStatusChanged.Subscribe([this](CS status) { events_.push_back(status); });
        return *data_;
    }

    // Members are built in the order they are declared, so platform_ must stand before scoped_,
    // which takes it. data_ comes after both and is therefore destroyed before them.
    std::shared_ptr<Platform::RecordingAdvertisingIdentifierSource> platform_ =
        std::make_shared<Platform::RecordingAdvertisingIdentifierSource>();
    Platform::ScopedAdvertisingIdentifierSource scoped_{platform_};
    std::optional<TesselAdvertisingIdentifierStatusData> data_;
    std::vector<CS> events_;
};

TEST_F(PrivacyAdvertisingIdentifier, FirstAnswerIsStoredAtOnceAndAnnouncedFromTheMainLoopBeforeTheQueryEnds) {
    auto& data = Create();
    EXPECT_EQ(platform_->RequestCount(), 1);
    EXPECT_EQ(data.GetConsentStatus(), CS::Unknown);
    EXPECT_EQ(platform_->RequestCount(), 1);  // a query is pending
    auto initialized = data.WaitForInitialization();
    EXPECT_FALSE(initialized.IsCompleted());

    bool toldBeforeTheEnd = false;
    // The continuation notes what had been announced at the moment the wait completed. Checking
    // events_ after the step could not show which of the two came first.
    initialized.Then(
        [&](const Tessel::Task<>&) { toldBeforeTheEnd = events_ == std::vector<CS>{CS::Granted}; });

    platform_->Answer(true);
    EXPECT_EQ(Tessel::Store().GetInt(Key), 1);
    EXPECT_TRUE(events_.empty());  // not from inside the platform's callback
    EXPECT_FALSE(initialized.IsCompleted());
    engine_.Step(0.01);
    EXPECT_EQ(events_, (std::vector<CS>{CS::Granted}));
    EXPECT_TRUE(initialized.IsCompleted());
    EXPECT_TRUE(toldBeforeTheEnd);
    EXPECT_EQ(data.GetConsentStatus(), CS::Granted);
}

struct LaterStart {
    int stored;
    bool trackingEnabled;
    int expectedStored;
    std::vector<CS> expectedEvents;
};

TEST_F(PrivacyAdvertisingIdentifier, LaterStartsAnswerFromStorageAndAnnounceOnlyChanges) {
    // In the second row, for example, the store holds 1 and the platform answers false, so the
    // store must end at 2 with one Denied event. In the first row the answer matches the stored 1,
    // so nothing is announced.
    const LaterStart cases[] = {{1, true, 1, {}}, {1, false, 2, {CS::Denied}}, {2, true, 1, {CS::Granted}}};
    for (const LaterStart& c : cases) {
        Tessel::Store().SetInt(Key, c.stored);
        events_.clear();
        auto& data = Create();
        // This row's query is still unanswered here, so the status can only come from the value
        // stored above.
        EXPECT_EQ(data.GetConsentStatus(), static_cast<CS>(c.stored));
        platform_->Answer(c.trackingEnabled);
        engine_.StepFrames(2, 0.01);
        EXPECT_EQ(Tessel::Store().GetInt(Key), c.expectedStored);
        EXPECT_EQ(events_, c.expectedEvents) << "stored " << c.stored << ", tracking " << c.trackingEnabled;
    }
}

TEST_F(PrivacyAdvertisingIdentifier, OnlyTheFirstAnswerOfAQueryCounts) {
    Create();
    platform_->Answer(true);
    platform_->Answer(false);
    // Both answers arrive before a frame runs, so the announcement must carry the first one and
    // not whatever was heard last.
    engine_.StepFrames(2, 0.01);
    EXPECT_EQ(Tessel::Store().GetInt(Key), 1);
    EXPECT_EQ(events_, (std::vector<CS>{CS::Granted}));
}

TEST_F(PrivacyAdvertisingIdentifier, APlatformWithoutSupportMeansDeniedAnnouncedOnce) {
    // This must be set before Create, because the platform has already been asked by the time
    // Create returns.
    platform_->supported = false;
    auto& data = Create();
    auto initialized = data.WaitForInitialization();
    // Denied can be read without running a frame; only the announcement waits for the main loop.
    EXPECT_EQ(data.GetConsentStatus(), CS::Denied);
    engine_.StepFrames(2, 0.01);
    EXPECT_EQ(events_, (std::vector<CS>{CS::Denied}));
    EXPECT_TRUE(initialized.IsCompleted());

    events_.clear();
    Create();  // the next start: already Denied
    engine_.StepFrames(2, 0.01);
    EXPECT_TRUE(events_.empty());
}

TEST_F(PrivacyAdvertisingIdentifier, SettingTheStatusIsRefused) {
    auto& data = Create();
    platform_->Answer(false);
    data.SetConsentStatus(CS::Granted);
    EXPECT_EQ(log_.Messages(LogType::Warning),
              (std::vector<std::string>{
                  "You can't set advertising identifier consent status. This action will have no effect!"}));
    // The 2 comes from the platform's answer above; the refused Granted would have made it 1.
    EXPECT_EQ(Tessel::Store().GetInt(Key), 2);
}

TEST_F(PrivacyAdvertisingIdentifier, AskingForItWaitsForTheFirstAnswerAndChangesNothing) {
    // This test runs the real service with the real identifier status, so the ask depends on the
    // same platform answer as the tests above.
    StartCore({{"consent",
                {{"consentTypeViewConfigurations",
                  {{{"consentType", "AdvertisingIdentifier"},
                    {"consentViewTypeName", "Holmvane.Privacy.AdvertisingIdentifierConsentView"}}}},
                 {"consentStatusDataTypeName", "Holmvane.Privacy.Data.KeyValueConsentStatusData"}}}});
    RegisterTypes(Core::Types());
    ConsentService service;
    std::vector<std::pair<ConsentType, CS>> events;
    ASSERT_TRUE(service.Initialize().Result());
    service.ConsentStatusChanged.Subscribe(
        [&](ConsentType type, CS status) { events.emplace_back(type, status); });

    auto ask = service.AskForConsentAsync(ConsentType::AdvertisingIdentifier);
    engine_.StepFrames(3, 0.01);
    EXPECT_FALSE(ask.IsCompleted());
    platform_->Answer(true);
    engine_.StepFrames(2, 0.01);
    ASSERT_TRUE(ask.IsCompleted());
    EXPECT_EQ(ask.Result().ConsentsStates(),
              (std::vector<ConsentState>{{ConsentType::AdvertisingIdentifier, CS::Granted}}));
    // The service logs this message when it applies a changed status. By the time the ask returns
    // Granted, the status already reads Granted, so there is nothing to apply.
    EXPECT_EQ(log_.Count(LogType::Info, "status changed"), 0);
    // The change comes from the source alone, before the ask ends.
    EXPECT_EQ(events,
              (std::vector<std::pair<ConsentType, CS>>{{ConsentType::AdvertisingIdentifier, CS::Granted}}));
    // The ask waits for the query made at start and does not begin one of its own.
    EXPECT_EQ(platform_->RequestCount(), 1);
}

}  // namespace
}  // namespace Holmvane::Privacy
