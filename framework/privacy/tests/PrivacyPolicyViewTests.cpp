// The privacy-policy dialog view: what it hands the native dialog, how closing ends it, and the
// device locale that picks the document addresses.

#include "framework/privacy/PrivacyPolicyView.h"

#include "framework/privacy/ILocalizationService.h"
#include "framework/privacy/SystemLocaleProvider.h"
#include "framework/privacy/tests/PrivacyTestSupport.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Holmvane::Privacy {
namespace {

using CT = ConsentType;
using CS = ConsentStatus;

// Makes "java.util.Locale" answer `locale` and reads it.
void SetDeviceLocale(const std::string& locale) {
    Platform::DeviceProfile profile;
    profile.locale = locale;
    // The scoped classes last only until this function returns, so Initialize has to run while
    // they are in place. What it read stays in SystemLocaleProvider's static state, where the
    // tests find it afterwards.
    std::vector<Platform::ScopedJavaClass> classes;
    for (auto& impl : Platform::MakeDesktopJavaClasses(profile)) classes.emplace_back(std::move(impl));
    SystemLocaleProvider::Initialize();
}

nlohmann::json Urls(const char* code, const char* site) {
    return {{"isoLanguageCode", code},
            {"privacyPolicyUrl", std::string(site) + "/pp"},
            {"termsOfServiceUrl", std::string(site) + "/tos"}};
}

class PrivacyPolicyPopup : public Testing::EngineWithCore {
protected:
    void Configure(nlohmann::json localizedUrls = nlohmann::json::array()) {
        StartCore({{"core.default_pp_screen",
                    {{"termsOfServiceUrl", "https://default/tos"},
                     {"privacyPolicyUrl", "https://default/pp"},
                     {"localizedUrls", std::move(localizedUrls)}}}});
    }
    // The eight strings of the latest ShowTosAndPrivacyPolicyPopup call.
    std::vector<std::string> ShownStrings() const {
        // Records pile up over a test, so the list restarts at each matching call and ends with
        // the last one. It stays empty if the popup was never shown, hence the size checks before
        // indexing.
        std::vector<std::string> strings;
        for (const auto& record : popup_->Records())
            if (record.member == "ShowTosAndPrivacyPolicyPopup") {
                strings.clear();
                for (const auto& arg : record.args) strings.push_back(std::get<std::string>(arg));
            }
        return strings;
    }

    // Without a closing time the popup stays open until a test calls Close. The fixture shares
    // ownership, so the records outlive a removed registration.
    std::shared_ptr<Platform::PrivacyPopupStandIn> popup_ = std::make_shared<Platform::PrivacyPopupStandIn>(
        Platform::PrivacyPopupSettings{.closeAfterSeconds = std::nullopt});
    std::optional<Platform::ScopedJavaClass> scopedPopup_{std::in_place, popup_};
};

struct UrlCase {
    const char* deviceLocale;
    std::vector<std::pair<const char*, const char*>> entries;  // language code, site
    const char* expectedSite;
};

TEST_F(PrivacyPolicyPopup, TheDeviceLanguagePicksTheAddressesOnlyOnAnExactLowerCaseMatch) {
    const UrlCase cases[] = {
        {"de-DE", {{"en", "https://en"}, {"de", "https://de"}}, "https://de"},
        {"de-DE", {{"en", "https://en"}}, "https://default"},
        {"de-DE", {{"DE", "https://upper"}}, "https://default"},
        {"de-AT", {{"de", "https://de"}, {"de", "https://second"}}, "https://de"},
        {"en-US", {{"en", "https://en"}}, "https://en"},
    };
    for (const UrlCase& c : cases) {
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& [code, site] : c.entries) entries.push_back(Urls(code, site));
        // The cases share one fixture, so the previous core is gone before the configuration file
        // is rewritten for the next.
        core_.reset();
        Configure(entries);
        SetDeviceLocale(c.deviceLocale);
        PrivacyPolicyView view;
        auto shown = view.Show({{CT::PrivacyPolicy, CS::Unknown}});
        std::vector<std::string> strings = ShownStrings();
        ASSERT_EQ(strings.size(), 8u);
        EXPECT_EQ(strings[5], std::string(c.expectedSite) + "/tos")
            << c.deviceLocale << " " << entries.dump();
        EXPECT_EQ(strings[6], std::string(c.expectedSite) + "/pp") << c.deviceLocale << " " << entries.dump();
        // Each case ends its own showing; the task is checked after an engine step that follows
        // the close.
        popup_->Close();
        engine_.Step(0.01);
        EXPECT_TRUE(shown.IsCompleted());
    }
}

TEST_F(PrivacyPolicyPopup, ClosingGrantsEveryTypeShownAndRemovesTheProxy) {
    Configure();
    SetDeviceLocale("en-US");
    PrivacyPolicyView view;
    auto shown = view.Show({{CT::PrivacyPolicy, CS::Unknown}, {CT::Analytics, CS::Denied}});

    // One showing makes two native calls, first the configuring one and then the one that carries
    // the texts.
    ASSERT_EQ(popup_->Records().size(), 2u);
    EXPECT_EQ(popup_->Records()[0].member, "ConfigureTosAndPrivacyPolicyPopup");
    EXPECT_EQ(popup_->Records()[0].args, Platform::JavaArgsOf(true));
    // The addresses at 5 and 6 follow the order of the labels at 2 and 3: terms first, then
    // policy.
    EXPECT_EQ(
        ShownStrings(),
        (std::vector<std::string>{
            "Important Notice", "I confirm I have read and accept the Privacy Policy and Terms of Service.",
            "Terms of Service", "Privacy Policy", "Accept & Continue", "https://default/tos",
            "https://default/pp", "You need to accept the privacy policy first."}));
    ASSERT_NE(Tessel::GameObject::Find("core_default_pp_tos_view"), nullptr);
    EXPECT_EQ(Tessel::GameObject::Find("core_default_pp_tos_view")->Parent()->name(), "NativeProxyParent");
    // Time alone must not complete the task; only the popup's closing does.
    engine_.StepSeconds(5, 0.5);
    EXPECT_FALSE(shown.IsCompleted());

    popup_->Close("");  // any text, even an empty one, closes it
    engine_.Step(0.01);
    ASSERT_TRUE(shown.IsCompleted());
    // Closing counts as acceptance whatever the earlier status was, so Analytics goes from Denied
    // to Granted.
    EXPECT_EQ(shown.Result().ConsentsStates(),
              (std::vector<ConsentState>{{CT::PrivacyPolicy, CS::Granted}, {CT::Analytics, CS::Granted}}));
    EXPECT_EQ(Tessel::GameObject::Find("core_default_pp_tos_view"), nullptr);
}

TEST_F(PrivacyPolicyPopup, ASecondShowOnABusyViewFailsAndLeavesTheFirstAlone) {
    Configure();
    PrivacyPolicyView view;
    auto first = view.Show({{CT::PrivacyPolicy, CS::Unknown}});
    auto second = view.Show({{CT::PrivacyPolicy, CS::Unknown}});
    // The refusal is there without an engine step, and it arrives as a result with an error text,
    // not as a faulted task.
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(second.Result().Error(), "Can't show multiple consent screens at once");
    // Still the two calls of the first showing: the refused one never reached the popup.
    EXPECT_EQ(popup_->Records().size(), 2u);

    popup_->Close();
    engine_.Step(0.01);
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_TRUE(first.Result().IsSuccessful());
    // Free again: the instance can show once more.
    auto third = view.Show({{CT::PrivacyPolicy, CS::Unknown}});
    EXPECT_FALSE(third.IsCompleted());
    // The third showing configures and shows again, so 2 + 2 records.
    EXPECT_EQ(popup_->Records().size(), 4u);
}

TEST_F(PrivacyPolicyPopup, ABridgeFailureEndsTheShowingAndLeavesNothingBehind) {
    Configure();
    scopedPopup_.reset();  // the native plug-in is missing
    PrivacyPolicyView view;
    auto shown = view.Show({{CT::PrivacyPolicy, CS::Unknown}});
    // Show does not throw here; the bridge's exception is kept in the task and comes out when
    // Result is read.
    ASSERT_TRUE(shown.IsFaulted());
    EXPECT_THROW(shown.Result(), Platform::JavaException);
    engine_.Step(0.01);
    EXPECT_EQ(Tessel::GameObject::Find("core_default_pp_tos_view"), nullptr);

    scopedPopup_.emplace(popup_);
    EXPECT_FALSE(view.Show({{CT::PrivacyPolicy, CS::Unknown}}).IsCompleted());  // not left busy
}

// Translates a single key, the English text itself, and returns false for all others, so one
// showing covers both the translated and the untranslated path.
class GermanTexts : public ILocalizationService, public IService {
public:
    Tessel::Task<bool> Initialize() override { return Tessel::Task<bool>::FromResult(true); }
    bool TryGetString(std::string_view key, std::string& text) override {
        if (key != "Important Notice") return false;
        text = "Wichtiger Hinweis";
        return true;
    }
};

TEST_F(PrivacyPolicyPopup, TextsGoThroughTheLocalizationServiceWhenThereIsOne) {
    Configure();
    core_->Register<ILocalizationService, GermanTexts>();
    // The view is never handed the service, so it has to be registered and initialized in the core
    // before Show.
    ASSERT_TRUE(core_->InitializeAsync().Result());
    PrivacyPolicyView view;
    auto shown = view.Show({{CT::PrivacyPolicy, CS::Unknown}});
    std::vector<std::string> strings = ShownStrings();
    ASSERT_EQ(strings.size(), 8u);
    EXPECT_EQ(strings[0], "Wichtiger Hinweis");
    // A key the service does not know is shown as it stands.
    EXPECT_EQ(strings[1], "I confirm I have read and accept the Privacy Policy and Terms of Service.");
}

struct LocaleCase {
    const char* deviceLocale;  // what java.util.Locale answers
    const char* culture;
    const char* region;
};

// Builds its own engine instead of using the fixture, because the platform locale must be in the
// options before the engine is constructed.
TEST(PrivacySystemLocale, ReadsLanguageAndRegionFromTheJavaLocaleFallingBackWhereUnknown) {
    Tessel::Testing::TempFolder folder;
    Tessel::EngineOptions options = Tessel::Testing::OptionsIn(folder);
    options.locale = "fr-CA";  // the platform's own culture
    Tessel::Engine engine(options);
    // Before the device is asked: the neutral culture and the platform's region.
    SystemLocaleProvider::ResetStaticState();
    EXPECT_EQ(SystemLocaleProvider::CultureInfo().name, "");
    EXPECT_EQ(SystemLocaleProvider::RegionInfo().name, "CA");

    const LocaleCase cases[] = {
        {"de-AT", "de-AT", "AT"},
        {"de-QQ", "de", "CA"},  // an unknown region: the language alone, the platform's region
        {"qq", "", "CA"},       // an unknown language: the neutral culture
    };
    // Nothing is reset between cases, so each Initialize must replace the earlier values: the
    // region goes from "AT" back to "CA" in the second case.
    for (const LocaleCase& c : cases) {
        SetDeviceLocale(c.deviceLocale);
        EXPECT_EQ(SystemLocaleProvider::CultureInfo().name, c.culture) << c.deviceLocale;
        EXPECT_EQ(SystemLocaleProvider::RegionInfo().name, c.region) << c.deviceLocale;
    }

    // No locale at all: the platform's culture and region.
    Platform::ScopedJavaClass nullLocale{std::make_shared<Platform::RecordingJavaClass>("java.util.Locale")};
    // Called directly, since SetDeviceLocale would put its own locale class in place. A missing
    // locale gives the platform's "fr-CA", whereas the unknown language "qq" gave the neutral
    // culture.
    SystemLocaleProvider::Initialize();
    EXPECT_EQ(SystemLocaleProvider::CultureInfo().name, "fr-CA");
    EXPECT_EQ(SystemLocaleProvider::RegionInfo().name, "CA");
}

}  // namespace
}  // namespace Holmvane::Privacy
