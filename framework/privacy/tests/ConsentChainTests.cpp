// The whole chain with the shipped configuration: the framework core starts the consent service,
// which asks automatically through the native dialog; the dialog's close message grants both
// types, and the statuses survive a restart.

#include "framework/privacy/ConsentService.h"
#include "framework/privacy/PrivacyTypes.h"
#include "framework/privacy/SystemLocaleProvider.h"
#include "framework/privacy/tests/PrivacyTestSupport.h"
#include "platform/AdvertisingIdentifier.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Holmvane::Privacy {
namespace {

using CT = ConsentType;
using CS = ConsentStatus;

TEST(ConsentChain, ShippedConfigurationAsksOnceThroughTheNativeDialogAndKeepsTheAnswers) {
    Tessel::Testing::TempFolder folder;
    const auto options = Tessel::Testing::OptionsIn(folder);
    // Without a closing time the dialog stays open until the test calls Close, which leaves room
    // to check what it was shown with and that nothing is granted yet.
    auto popup = std::make_shared<Platform::PrivacyPopupStandIn>(
        Platform::PrivacyPopupSettings{.closeAfterSeconds = std::nullopt});
    Platform::ScopedJavaClass scopedPopup{popup};
    auto identifier = std::make_shared<Platform::RecordingAdvertisingIdentifierSource>();
    Platform::ScopedAdvertisingIdentifierSource scopedIdentifier{identifier};
    Platform::DeviceProfile german;
    // The German locale is what leads to the /de/ addresses expected in the dialog's arguments
    // below.
    german.locale = "de-DE";
    std::vector<Platform::ScopedJavaClass> desktopClasses;
    // The vector keeps the desktop classes registered for the whole test, so both starts find
    // them.
    for (auto& impl : Platform::MakeDesktopJavaClasses(german)) desktopClasses.emplace_back(std::move(impl));

    // Starts the framework core over the shipped configuration, records the consent changes from
    // then on, and answers the identifier query.
    std::vector<std::pair<CT, CS>> events;
    auto startCore = [&](std::optional<Core>& core) {
        core.emplace(CoreOptions{.configFolder = std::filesystem::path(TOSSLINE_CONTENT_DIR) / "config"});
        RegisterTypes(Core::Types());
        core->Register<IConsentService, ConsentService>();
        EXPECT_TRUE(core->InitializeAsync().Result());
        // Subscribing comes before the identifier is answered; otherwise its change could be
        // missed. Changes made during InitializeAsync itself are not recorded.
        Core::GetService<IConsentService>()->ConsentStatusChanged.Subscribe(
            [&](CT type, CS status) { events.emplace_back(type, status); });
        identifier->Answer(true);
        Tessel::Engine::Current()->StepFrames(2, 0.01);  // the answer is announced, then the asks go on
    };
    {
        Tessel::Engine engine(options);
        SystemLocaleProvider::Initialize();
        std::optional<Core> core;
        startCore(core);
        IConsentService* consent = Core::GetService<IConsentService>();
        ASSERT_NE(consent, nullptr);

        const auto records = popup->Records();
        // The dialog takes two calls, first the configuration and then the showing, and their
        // order is checked.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].member, "ConfigureTosAndPrivacyPolicyPopup");
        EXPECT_EQ(records[0].args, Platform::JavaArgsOf(true));
        EXPECT_EQ(records[1].member, "ShowTosAndPrivacyPolicyPopup");
        EXPECT_EQ(
            records[1].args,
            Platform::JavaArgsOf("Important Notice",
                                 "I confirm I have read and accept the Privacy Policy and Terms of Service.",
                                 "Terms of Service", "Privacy Policy", "Accept & Continue",
                                 "https://www.vantorq.com/de/nutzungsbedingungen",
                                 "https://www.vantorq.com/de/datenschutz",
                                 "You need to accept the privacy policy first."));

        popup->Close();  // the native side answers through SendMessage
        // Close only sends the message. The status is still Unknown until the engine has run its
        // frames.
        EXPECT_EQ(consent->GetConsentStatus(CT::PrivacyPolicy), CS::Unknown);
        engine.StepFrames(2, 0.01);
        EXPECT_EQ(consent->GetConsentStatus(CT::PrivacyPolicy), CS::Granted);
        EXPECT_EQ(consent->GetConsentStatus(CT::Analytics), CS::Granted);
        EXPECT_EQ(Tessel::Store().GetInt("consent_status_PrivacyPolicy"), 1);
        EXPECT_EQ(Tessel::Store().GetInt("consent_status_Analytics"), 1);
        // The identifier comes first because startCore answers it before the dialog is closed. The
        // two types of the dialog follow in the order of its view record.
        EXPECT_EQ(events, (std::vector<std::pair<CT, CS>>{{CT::AdvertisingIdentifier, CS::Granted},
                                                          {CT::PrivacyPolicy, CS::Granted},
                                                          {CT::Analytics, CS::Granted}}));
        // The core goes while the engine is still running, since its services use the engine.
        core.reset();
        engine.Shutdown();  // saves the store
    }

    // Opening the store from the folder proves that the values were written out and not merely
    // held in the first engine's memory.
    auto reopened = Tessel::KeyValueStore::Open(options.persistentDataPath);
    EXPECT_EQ(reopened->GetInt("consent_status_PrivacyPolicy"), 1);
    EXPECT_EQ(reopened->GetInt("consent_status_Analytics"), 1);
    EXPECT_EQ(reopened->GetInt("consent_status_AdvertisingIdentifier"), 1);
    // This handle is released before the second engine opens the same folder.
    reopened.reset();

    // The next start asks nothing and changes nothing.
    events.clear();
    Tessel::Engine engine(options);
    std::optional<Core> core;
    startCore(core);
    EXPECT_EQ(popup->Records().size(), 2u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Core::GetService<IConsentService>()->GetConsentStatus(CT::Analytics), CS::Granted);
}

}  // namespace
}  // namespace Holmvane::Privacy
