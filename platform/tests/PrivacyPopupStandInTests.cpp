// The privacy dialog stand-in records its calls and reports closing through a native message.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

class ClosedReceiver : public Tessel::Component {
public:
    std::vector<std::string> received;
    void Awake() override {
        HandleMessage("NativePopupClosed", [this](const std::string& text) { received.push_back(text); });
    }
};

class PrivacyPopup : public ::testing::Test {
protected:
    // Kept out of the constructor so that each test can choose its settings. popup_ stays
    // available for questions that the Java side cannot ask, such as the recorded calls.
    void Install(PrivacyPopupSettings settings) {
        popup_ = std::make_shared<PrivacyPopupStandIn>(settings);
        scoped_.emplace(popup_);
    }
    // Makes both calls through the Java class name, first the configuration and then the show, as
    // the expected records list them.
    static void ShowDialog() {
        AndroidJavaClass popup("com.vantorq.privacy.PrivacyPopup");
        popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", true);
        popup.CallStatic("ShowTosAndPrivacyPolicyPopup", "t", "d", "tos", "pp", "ok", "tosUrl", "ppUrl",
                         "cancel");
    }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    ClosedReceiver& receiver_ =
        Tessel::GameObject::Create("core_default_pp_tos_view").AddComponent<ClosedReceiver>();
    std::shared_ptr<PrivacyPopupStandIn> popup_;
    std::optional<ScopedJavaClass> scoped_;
};

TEST_F(PrivacyPopup, RecordsBothCallsAndClosesAfterTheConfiguredDelay) {
    Install(PrivacyPopupSettings{.closeAfterSeconds = 2.0});
    ShowDialog();

    const std::vector<JavaCallRecord> expected{
        {JavaCallKind::CallStatic,
         "com.vantorq.privacy.PrivacyPopup",
         "ConfigureTosAndPrivacyPolicyPopup",
         {true}},
        {JavaCallKind::CallStatic, "com.vantorq.privacy.PrivacyPopup", "ShowTosAndPrivacyPolicyPopup",
         JavaArgsOf("t", "d", "tos", "pp", "ok", "tosUrl", "ppUrl", "cancel")}};
    EXPECT_EQ(popup_->Records(), expected);
    EXPECT_TRUE(popup_->IsOpen());

    // 1.9 s stays short of the 2.0 s delay and the next 0.3 s goes past it. The margin on both
    // sides keeps the sum of many 0.1 s steps from deciding the result.
    engine_.StepSeconds(1.9, 0.1);
    EXPECT_TRUE(receiver_.received.empty());
    engine_.StepSeconds(0.3, 0.1);
    EXPECT_EQ(receiver_.received.size(), 1u);
    EXPECT_FALSE(popup_->IsOpen());
}

TEST_F(PrivacyPopup, NeverClosesByItselfWhenTheProfileSaysSoButATestCanCloseIt) {
    Install(PrivacyPopupSettings{.closeAfterSeconds = std::nullopt});
    ShowDialog();
    engine_.StepSeconds(30, 1);
    EXPECT_TRUE(receiver_.received.empty());

    popup_->Close("");
    popup_->Close("again");  // already closed: nothing more is sent
    // Gives the message of the manual close a frame to arrive before the list is compared.
    engine_.Step(0.1);
    EXPECT_EQ(receiver_.received, (std::vector<std::string>{""}));
}

// Timeline: the first showing opens at 0 s, due to close at 1.0 s, and is closed by hand at 0.5 s,
// when the second opens. At 1.2 s the first due time has passed and the second must still be open;
// at 1.6 s its own close has come.
TEST_F(PrivacyPopup, ADelayedCloseClosesOnlyItsOwnShowingAndNothingOnceTheStandInIsGone) {
    Install(PrivacyPopupSettings{.closeAfterSeconds = 1.0});
    ShowDialog();
    engine_.StepSeconds(0.5, 0.1);
    popup_->Close("by hand");
    ShowDialog();  // the second showing's own close is due at 1.5 s
    engine_.StepSeconds(0.7, 0.1);
    EXPECT_TRUE(popup_->IsOpen()) << "the first showing's close must not close the second";
    engine_.StepSeconds(0.4, 0.1);
    EXPECT_EQ(receiver_.received, (std::vector<std::string>{"by hand", "closed"}));

    ShowDialog();
    scoped_.reset();
    popup_.reset();  // the stand-in goes while its close is pending
    engine_.StepSeconds(2, 0.1);
    EXPECT_EQ(receiver_.received.size(), 2u);
}

// The three calls are wrong in different ways: text where a boolean belongs, seven strings in
// place of eight, and a method that does not exist. A refused call must leave neither a record nor
// an open dialog.
TEST_F(PrivacyPopup, RefusesCallsThatDoNotMatchTheJavaSignatures) {
    Install({});
    AndroidJavaClass popup("com.vantorq.privacy.PrivacyPopup");
    EXPECT_THROW(popup.CallStatic("ConfigureTosAndPrivacyPolicyPopup", "yes"), JavaException);
    EXPECT_THROW(
        popup.CallStatic("ShowTosAndPrivacyPolicyPopup", "only", "seven", "strings", "a", "b", "c", "d"),
        JavaException);
    EXPECT_THROW(popup.CallStatic("Dismiss"), JavaException);
    EXPECT_TRUE(popup_->Records().empty());
    EXPECT_FALSE(popup_->IsOpen());
}

TEST(PrivacyPopupSettingsFromProfile, ReadsTheDelayOrNeverAndRejectsBadValues) {
    DeviceProfile profile;
    EXPECT_EQ(PrivacyPopupSettings::FromProfile(profile).closeAfterSeconds, 1.0);
    profile.plugins = {{"privacyPopup", {{"closeAfterSeconds", 0.25}}}};
    EXPECT_EQ(PrivacyPopupSettings::FromProfile(profile).closeAfterSeconds, 0.25);
    // Null means that the dialog never closes by itself, while a missing key gives the default of
    // 1 s seen above.
    profile.plugins = {{"privacyPopup", {{"closeAfterSeconds", nullptr}}}};
    EXPECT_EQ(PrivacyPopupSettings::FromProfile(profile).closeAfterSeconds, std::nullopt);
    for (nlohmann::json bad : {nlohmann::json(-1), nlohmann::json("soon")}) {
        profile.plugins = {{"privacyPopup", {{"closeAfterSeconds", bad}}}};
        EXPECT_THROW(PrivacyPopupSettings::FromProfile(profile), ProfileError) << bad;
    }
}

}  // namespace
}  // namespace Platform
