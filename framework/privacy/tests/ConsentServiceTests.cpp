// The consent service: view records in priority order, asking, applying changes, the automatic
// ask, consent management and its failure messages.

#include "framework/privacy/ConsentService.h"

#include "framework/privacy/tests/PrivacyTestSupport.h"

namespace Holmvane::Privacy {
namespace {

using Tessel::LogType;
using Testing::Board;
using CT = ConsentType;
using CS = ConsentStatus;

// Builds one entry of the view list. An empty view name describes a type that is configured but
// has no view to ask with.
nlohmann::json Entry(const char* type, const char* view, bool automatic) {
    return {{"consentType", type}, {"consentViewTypeName", view}, {"askForConsentAutomatically", automatic}};
}

// The program's usual set-up: one view for PrivacyPolicy and Analytics, one for the identifier.
nlohmann::json UsualConsentNode(bool automatic = false) {
    // Two entries naming the same view are merged into one record, so that view is shown once with
    // both types. The order matters to tests that reach in by index: 0 is PrivacyPolicy, 1 is
    // Analytics and 2 is the identifier.
    return {{"consentTypeViewConfigurations",
             {Entry("PrivacyPolicy", "Tests.PolicyTestView", automatic),
              Entry("Analytics", "Tests.PolicyTestView", automatic),
              Entry("AdvertisingIdentifier", "Tests.IdentifierTestView", automatic)}},
            {"consentStatusDataTypeName", "Tests.RecordingStore"}};
}

// The test views and stores share one Board: a test puts stored statuses and view answers in, and
// reads back what was shown and in which order the operations ran.
class Consent : public Testing::EngineWithCore {
protected:
    // The core must exist with its configuration and the test types must be registered before
    // Initialize, which looks up the views by name. Statuses that the automatic ask should see
    // have to be on the Board before this call. A test that starts twice resets service_ and core_
    // first.
    ConsentService& Start(const nlohmann::json& consentNode) {
        StartCore({{"consent", consentNode}});
        Testing::RegisterTestTypes(Core::Types());
        service_.emplace();
        EXPECT_TRUE(service_->Initialize().Result());
        return *service_;
    }
    // Asks and returns the completed result.
    ConsentViewResult Ask(CT type) {
        // The test views answer at once, so the task is already complete without running a frame.
        // A test that holds a showing open calls AskForConsentAsync itself.
        auto task = service_->AskForConsentAsync(type);
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const auto& showing : Board::Get().shown) names.push_back(showing.view);
        return names;
    }

    // As a member of the derived fixture, the service is destroyed before the engine and core of
    // the base class that it uses.
    std::optional<ConsentService> service_;
};

TEST_F(Consent, AutomaticAskShowsThePrivacyViewFirstAndTheIdentifierViewSecondInOneRun) {
    // The identifier entry comes first in the configuration; priority still puts it last.
    nlohmann::json node = UsualConsentNode(true);
    // The list now runs identifier, Analytics, PrivacyPolicy, so showing views in list order would
    // put IdentifierTestView first.
    std::swap(node["consentTypeViewConfigurations"][0], node["consentTypeViewConfigurations"][2]);
    Start(node);

    ASSERT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView", "IdentifierTestView"}));
    EXPECT_EQ(Board::Get().shown[0].states,
              (std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Unknown}, {CT::Analytics, CS::Unknown}}));
    EXPECT_EQ(Board::Get().shown[1].states,
              (std::vector<ConsentState>{{CT::AdvertisingIdentifier, CS::Unknown}}));
    const auto info = log_.Messages(LogType::Info);
    // Both views must come from a single automatic run. A separate run for each view would log
    // this line twice.
    EXPECT_EQ(std::count(info.begin(), info.end(), "ConsentService AskForConsentAutomatically"), 1);
    EXPECT_EQ(
        std::count(
            info.begin(), info.end(),
            "ConsentService AskForConsentAsync for type PrivacyPolicy, Analytics using view PolicyTestView."),
        1);
}

// PrivacyPolicy and the identifier already have an answer and Profiling has no view, which leaves
// Analytics as the one type to ask for.
TEST_F(Consent, AutomaticAskSkipsDecidedTypesAndEntriesWithoutAView) {
    Board::Get().stored[CT::PrivacyPolicy] = CS::Granted;
    Board::Get().advertisingIdentifierStatus = CS::Denied;
    nlohmann::json node = UsualConsentNode(true);
    node["consentTypeViewConfigurations"].push_back(Entry("Profiling", "", true));
    Start(node);

    ASSERT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView"}));
    // The view is shown for all of its record's types; only Analytics was missing.
    EXPECT_EQ(Board::Get().shown[0].states,
              (std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}, {CT::Analytics, CS::Unknown}}));
    // An entry with an empty view name is skipped quietly, unlike a view name that cannot be
    // found, which is logged as an error.
    EXPECT_EQ(log_.Count(LogType::Error), 0);
}

TEST_F(Consent, WithoutAViewListEveryUnknownTypeIsAskedAutomatically) {
    // No list means no views, so the ask of every Unknown type fails as unsupported.
    Start({{"consentStatusDataTypeName", "Tests.RecordingStore"}});
    // With nothing stored, every single type is Unknown and together they print as 'All'. No view
    // was configured, so the supported types print as 'None'.
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(log_.Count(LogType::Error,
                         "unable to ask for consent of type 'All'. Supported consent types are 'None'."),
              1);
}

TEST_F(Consent, AskingForOneTypeShowsItsViewWithAllItsTypesAndAppliesWhatComesBack) {
    Start(UsualConsentNode());
    // The view answers for both of its types although only Analytics is asked for, and both
    // answers must be applied.
    Board::Get().answers["PolicyTestView"] = [](const auto&) {
        return ConsentViewResult(
            std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}, {CT::Analytics, CS::Denied}});
    };
    ConsentViewResult result = Ask(CT::Analytics);

    ASSERT_TRUE(result.IsSuccessful());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView"}));
    EXPECT_EQ(Board::Get().shown[0].states,
              (std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Unknown}, {CT::Analytics, CS::Unknown}}));
    EXPECT_EQ(result.ConsentsStates(),
              (std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}, {CT::Analytics, CS::Denied}}));
    EXPECT_EQ(service_->GetConsentStatus(CT::PrivacyPolicy), CS::Granted);
    EXPECT_EQ(service_->GetConsentStatus(CT::Analytics), CS::Denied);
    EXPECT_EQ(log_.Count(LogType::Info,
                         "ConsentService AskForConsentAsync for type PrivacyPolicy, Analytics using view "
                         "PolicyTestView. Result is \nPrivacyPolicy : Granted\nAnalytics : Denied"),
              1);
}

TEST_F(Consent, AChangeIsLoggedStoredAnnouncedAndThenSavedInThatOrder) {
    // PrivacyPolicy is Granted beforehand and the view returns Granted again, so only Analytics
    // changes and only Analytics may be set and announced.
    Board::Get().stored[CT::PrivacyPolicy] = CS::Granted;
    Start(UsualConsentNode());
    std::vector<std::string>& operations = Board::Get().operations;
    // Drops what was recorded while the service started, so the list holds the steps of the ask
    // alone.
    operations.clear();
    // The handler writes into the same list as the store and the view, which puts the event in
    // sequence with them. It also counts the log messages at that moment: "after 1 message" shows
    // the change was logged before it was announced.
    service_->ConsentStatusChanged.Subscribe([&](CT type, CS status) {
        const int messages = log_.Count(LogType::Info,
                                        "ConsentService ApplyConsentStatusChange consent type 'Analytics' "
                                        "status changed from 'Unknown' to 'Denied'.");
        operations.push_back("event " + ToString(type) + " " + std::string(ToString(status)) + " after " +
                             std::to_string(messages) + " message");
    });
    Board::Get().answers["PolicyTestView"] = [](const auto&) {
        return ConsentViewResult(
            std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}, {CT::Analytics, CS::Denied}});
    };
    Ask(CT::PrivacyPolicy | CT::Analytics);

    EXPECT_EQ(operations, (std::vector<std::string>{"show PolicyTestView", "set Analytics Denied",
                                                    "event Analytics Denied after 1 message", "save"}));
}

TEST_F(Consent, StatesReturnedUnchangedCauseNoMessageNoEventAndNoSave) {
    Start(UsualConsentNode());
    int events = 0;
    service_->ConsentStatusChanged.Subscribe([&](CT, CS) { ++events; });
    Board::Get().operations.clear();
    // No answer is set for the view, so it hands back the states it was given. Both types go from
    // Unknown to Unknown, which is no change.
    ASSERT_TRUE(Ask(CT::PrivacyPolicy | CT::Analytics).IsSuccessful());

    // Neither a set nor a save follows the showing: the store is left alone when no status
    // differs.
    EXPECT_EQ(Board::Get().operations, (std::vector<std::string>{"show PolicyTestView"}));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(log_.Count(LogType::Info, "status changed"), 0);
}

TEST_F(Consent, AskingForATypeWithoutAViewFailsWithoutShowingAnything) {
    Start(UsualConsentNode());
    // Analytics does have a view, but one unsupported type refuses the whole ask before any view
    // is shown. The message names only the type that lacks a view.
    ConsentViewResult result = Ask(CT::Profiling | CT::Analytics);
    EXPECT_EQ(result.Error(), "Unable to ask for consent. Unsupported consent type.");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(
        log_.Count(LogType::Error,
                   "ConsentService AskForConsentAsync unable to ask for consent of type 'Profiling'. "
                   "Supported consent "
                   "types are 'PrivacyPolicy, Analytics, AdvertisingIdentifier'. Configure consent views for "
                   "missing types in 'ConsentConfigNode'."),
        1);
}

TEST_F(Consent, AViewThatDoesNotSupportItsConfiguredTypesFailsAndNothingEarlierIsApplied) {
    // The two types use different views here, and NarrowTestView does not accept the type it is
    // configured for. The fault shows only when its turn comes, after PolicyTestView has been
    // shown.
    Start({{"consentTypeViewConfigurations",
            {Entry("PrivacyPolicy", "Tests.PolicyTestView", false),
             Entry("Analytics", "Tests.NarrowTestView", false)}},
           {"consentStatusDataTypeName", "Tests.RecordingStore"}});
    Board::Get().answers["PolicyTestView"] = [](const auto&) {
        return ConsentViewResult(std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}});
    };
    ConsentViewResult result = Ask(CT::PrivacyPolicy | CT::Analytics);

    EXPECT_EQ(result.Error(), "Configuration error. Invalid consent type for view.");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView"}));
    // The first view did return Granted. Results are gathered from all the views and applied only
    // once every one has succeeded, so a later failure leaves the statuses as they were.
    EXPECT_EQ(service_->GetConsentStatus(CT::PrivacyPolicy), CS::Unknown);
    EXPECT_EQ(
        log_.Count(
            LogType::Error,
            "ConsentService AskForConsentAsync 'NarrowTestView' does not support consent types 'Analytics'. "
            "Asking for consent type 'Analytics' failed. Fix configuration in 'ConsentConfigNode'."),
        1);
}

TEST_F(Consent, AViewErrorEndsTheAskAndStatesCollectedBeforeAreNotApplied) {
    Start(UsualConsentNode());
    Board::Get().answers["PolicyTestView"] = [](const auto&) {
        return ConsentViewResult(
            std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}, {CT::Analytics, CS::Granted}});
    };
    Board::Get().answers["IdentifierTestView"] = [](const auto&) {
        // A result built from a string is an error; one built from a list of states is a success.
        return ConsentViewResult(std::string("user went away"));
    };
    ConsentViewResult result = Ask(CT::PrivacyPolicy | CT::AdvertisingIdentifier);

    EXPECT_EQ(result.Error(), "user went away");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView", "IdentifierTestView"}));
    EXPECT_EQ(service_->GetConsentStatus(CT::PrivacyPolicy), CS::Unknown);
    // An error returned by a view is logged as information, as part of the usual result line,
    // whereas configuration faults are logged as errors.
    EXPECT_EQ(
        log_.Count(LogType::Info, "using view IdentifierTestView. Result is an error: 'user went away'."), 1);
}

TEST_F(Consent, ViewsAreShownOneAfterAnother) {
    Start(UsualConsentNode());
    // Holds only the next showing. The identifier view that follows answers at once.
    Board::Get().holdNextShowing = true;
    auto ask = service_->AskForConsentAsync(CT::PrivacyPolicy | CT::AdvertisingIdentifier);
    // Running frames must not move the ask on; only the result of the held view may do that.
    engine_.StepFrames(3, 0.1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView"}));
    EXPECT_FALSE(ask.IsCompleted());

    // Completing the held view carries the ask through to its end inside this call: the second
    // view is shown, answers, and the gathered states are applied without another frame.
    Board::Get().held->SetResult(
        ConsentViewResult(std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"PolicyTestView", "IdentifierTestView"}));
    ASSERT_TRUE(ask.IsCompleted());
    EXPECT_EQ(service_->GetConsentStatus(CT::PrivacyPolicy), CS::Granted);
}

TEST_F(Consent, MasksAreRefusedByGetConsentStatusWithAWarning) {
    Board::Get().stored[CT::PrivacyPolicy] = CS::Granted;
    Start(UsualConsentNode());
    // A readable status needs exactly one type. Two types, none and all are refused alike, and the
    // Unknown returned says nothing about what is stored: PrivacyPolicy is Granted throughout.
    for (CT mask : {CT::PrivacyPolicy | CT::Analytics, CT::None, CT::All}) {
        // Clearing the log for each mask lets the check below demand exactly one warning per call.
        log_.Clear();
        EXPECT_EQ(service_->GetConsentStatus(mask), CS::Unknown) << ToString(mask);
        EXPECT_EQ(log_.Messages(LogType::Warning),
                  (std::vector<std::string>{
                      "ConsentService GetConsentStatus invalid 'consentType'. GetConsentStatus method "
                      "does not support 'consentType' parameter in form of bitmask."}));
    }
    EXPECT_EQ(service_->GetConsentStatus(CT::PrivacyPolicy), CS::Granted);
}

TEST_F(Consent, SetConsentStatusStoresEveryTypeOfTheMaskSilently) {
    Start(UsualConsentNode());
    int events = 0;
    service_->ConsentStatusChanged.Subscribe([&](CT, CS) { ++events; });
    Board::Get().operations.clear();
    log_.Clear();
    service_->SetConsentStatus(CT::Analytics | CT::PrivacyPolicy, CS::Granted);

    // Types are written one by one in their own order, not in the order the mask was put together.
    // There is no "save" in the list and no event, so this path stores without saving or
    // announcing.
    EXPECT_EQ(Board::Get().operations,
              (std::vector<std::string>{"set PrivacyPolicy Granted", "set Analytics Granted"}));
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(Consent, TheIdentifierSourceIsReadForItsTypeAndItsChangesAreAnnounced) {
    Board::Get().stored[CT::AdvertisingIdentifier] = CS::Granted;  // the store is never asked for it
    Board::Get().advertisingIdentifierStatus = CS::Denied;
    Start(UsualConsentNode());
    std::vector<std::pair<CT, CS>> events;
    service_->ConsentStatusChanged.Subscribe([&](CT type, CS status) { events.emplace_back(type, status); });

    EXPECT_EQ(service_->GetConsentStatus(CT::AdvertisingIdentifier), CS::Denied);
    // The call is passed on to the identifier source, which records "refused"; the service does
    // not turn it into a write to the store.
    service_->SetConsentStatus(CT::AdvertisingIdentifier, CS::Granted);
    EXPECT_EQ(Board::Get().operations.back(), "refused");
    // A change raised by the source itself is announced again by the service under the
    // identifier's type.
    Testing::TestAdvertisingIdentifierSource::current->ConsentStatusChanged.Raise(CS::Granted);
    EXPECT_EQ(events, (std::vector<std::pair<CT, CS>>{{CT::AdvertisingIdentifier, CS::Granted}}));

    // Deinitialize ends the subscription to the source, so the second change is not passed on, and
    // it drops the view records, so even PrivacyPolicy counts as unsupported afterwards.
    service_->Deinitialize();
    Testing::TestAdvertisingIdentifierSource::current->ConsentStatusChanged.Raise(CS::Denied);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(Ask(CT::PrivacyPolicy).Error(), "Unable to ask for consent. Unsupported consent type.");
}

TEST_F(Consent, AnUnknownViewTypeIsReportedOnceAndItsTypeIsUnsupported) {
    nlohmann::json node = UsualConsentNode();
    node["consentTypeViewConfigurations"].push_back(Entry("Profiling", "Tests.MissingView", false));
    Start(node);
    // The missing view is reported while the service starts. Its entry is then left out, and the
    // other entries stay usable.
    EXPECT_EQ(
        log_.Messages(LogType::Error),
        (std::vector<std::string>{
            "ConsentService consent view type 'Tests.MissingView' not found. Check 'ConsentConfigNode'."}));
    EXPECT_EQ(Ask(CT::Profiling).Error(), "Unable to ask for consent. Unsupported consent type.");
}

TEST_F(Consent, ConsentManagementShowsAllTypesAndAppliesTheResultOrFailsWithoutItsView) {
    Start(UsualConsentNode());
    auto missing = service_->OpenConsentManagementAsync();
    ASSERT_TRUE(missing.IsCompleted());
    EXPECT_EQ(missing.Result().Error(), "Configuration consent view is not configured.");
    // Without a management view the call fails at once and does not fall back on the views used
    // for asking.
    EXPECT_TRUE(Shown().empty());

    // The service goes before the core it was started with, and both must be gone before Start
    // builds new ones.
    service_.reset();
    nlohmann::json node = UsualConsentNode();
    node["consentManagementViewTypeName"] = "Tests.PolicyTestView";
    core_.reset();
    Start(node);
    Board::Get().answers["PolicyTestView"] = [](const auto&) {
        // The view may return any part of the types it was shown. Only Profiling comes back here,
        // so only Profiling changes.
        return ConsentViewResult(std::vector<ConsentState>{{CT::Profiling, CS::Denied}});
    };
    auto managed = service_->OpenConsentManagementAsync();
    ASSERT_TRUE(managed.IsCompleted());
    EXPECT_EQ(managed.Result().ConsentsStates(), (std::vector<ConsentState>{{CT::Profiling, CS::Denied}}));
    ASSERT_EQ(Board::Get().shown.size(), 1u);
    // Five is the number of single consent types. The management view receives all of them,
    // including those with no view of their own.
    EXPECT_EQ(Board::Get().shown[0].states.size(), 5u);
    EXPECT_EQ(service_->GetConsentStatus(CT::Profiling), CS::Denied);
}

TEST_F(Consent, WithoutAReadableNodeTheServiceStaysInert) {
    // Absent, or with a consent type name that does not exist (the node then does not read).
    nlohmann::json misspelt = UsualConsentNode();
    // Index 1 is the Analytics entry. One unreadable name makes the whole node unusable, not just
    // that entry.
    misspelt["consentTypeViewConfigurations"][1]["consentType"] = "Analytic";
    for (const nlohmann::json& config : {nlohmann::json::object(), nlohmann::json{{"consent", misspelt}}}) {
        log_.Clear();
        service_.reset();
        core_.reset();
        StartCore(config);
        Testing::RegisterTestTypes(Core::Types());
        service_.emplace();
        // Initialize still reports success, so a missing or unreadable node does not count as a
        // failed start of the service.
        EXPECT_TRUE(service_->Initialize().Result());
        const auto errors = log_.Messages(LogType::Error);
        ASSERT_FALSE(errors.empty());
        // The misspelt node first logs a read error and then this message, so the last error is
        // the one both cases have in common.
        EXPECT_EQ(errors.back(),
                  "'ConsentConfigNode' is not set up. This is required for ConsentService to work.");
        EXPECT_EQ(service_->GetConsentStatus(CT::Analytics), CS::Unknown);
        EXPECT_EQ(Ask(CT::Analytics).Error(), "Unable to ask for consent. Unsupported consent type.");
        EXPECT_TRUE(Shown().empty());
    }
    // The log is cleared at the start of each pass, so what remains belongs to the second pass,
    // the misspelt node. Changing the order of the two configurations would break this check.
    EXPECT_EQ(log_.Count(LogType::Error, "consentTypeViewConfigurations[1].consentType"), 1);
}

}  // namespace
}  // namespace Holmvane::Privacy
