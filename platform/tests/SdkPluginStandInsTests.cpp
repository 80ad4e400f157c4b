// The desktop stand-ins the SDK's start-up and purchases reach: the social-login plug-in, the store,
// the audience network's data-processing switch, the system properties and the activity's intents.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/InAppPurchase.h"
#include "platform/PlatformSettingsStandIns.h"
#include "platform/SocialLogin.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

class SdkPluginStandIn : public ::testing::Test {
protected:
    // The desktop's Java classes for a small phone, for the rest of the test.
    void UseDesktopClasses() {
        DeviceProfile profile;
        profile.packageName = "com.test.game";
        profile.locale = "en-US";
        profile.screen = {1080, 1920, 420};
        // The wrappers go into the fixture because local ones would end with this method, before
        // the test had used the classes.
        for (auto& impl : MakeDesktopJavaClasses(profile)) desktop_.emplace_back(std::move(impl));
    }

    Tessel::DebugLogCapture log_;
    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    std::vector<ScopedJavaClass> desktop_;
};

TEST_F(SdkPluginStandIn, SocialLoginCompletesTheFrameAfterItWasAsked) {
    auto social = std::make_shared<DesktopSocialLogin>();
    int completions = 0;
    SocialLoginInitOptions options;
    options.appId = "fb.id";
    social->Init(options, [&] { ++completions; });
    EXPECT_FALSE(social->IsInitialized());
    EXPECT_EQ(completions, 0);
    engine_.Step(1.0 / 60);
    EXPECT_TRUE(social->IsInitialized());
    EXPECT_EQ(completions, 1);
    // Three further frames would raise the count to 4 if the completion ran on each frame instead
    // of once.
    engine_.StepFrames(3, 1.0 / 60);
    EXPECT_EQ(completions, 1);

    social->SetDataProcessingOptions({});
    social->SetAdvertiserTrackingEnabled(false);
    EXPECT_EQ(social->Calls().inits, std::vector<SocialLoginInitOptions>{options});
    EXPECT_EQ(social->Calls().dataProcessingOptions, std::vector<std::vector<std::string>>{{}});
    EXPECT_EQ(social->Calls().advertiserTracking, std::vector<bool>{false});
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "social login: initialising with app id fb.id"), 1);
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "social login: advertiser tracking disabled"), 1);
}

TEST_F(SdkPluginStandIn, StoreReceiptsAndOwnedProductsAcrossARestart) {
    const auto file = folder_.path() / "store" / "owned.json";
    {
        // The block ends the first store's life before the file is opened again, so ownership can
        // reach the second store through the file alone.
        DesktopStore store(file);
        const auto coins = store.Buy({"coins", "store.coins", ProductType::Consumable}, {0.99, "EUR"});
        const auto skin = store.Buy({"skin", "store.skin", ProductType::NonConsumable}, {4.99, "USD"});
        EXPECT_NE(coins.purchasedProduct.transactionID, skin.purchasedProduct.transactionID);
        EXPECT_EQ(skin.purchasedProduct.metadata.isoCurrencyCode, "USD");

        // The receipt is JSON text nested three deep: Payload is a string holding JSON, and its
        // json field is again such a string, so each level needs its own parse.
        const auto receipt = nlohmann::json::parse(skin.purchasedProduct.receipt);
        EXPECT_EQ(receipt.at("TransactionID"), skin.purchasedProduct.transactionID);
        const auto payload = nlohmann::json::parse(receipt.at("Payload").get<std::string>());
        EXPECT_FALSE(payload.at("signature").get<std::string>().empty());
        EXPECT_EQ(nlohmann::json::parse(payload.at("json").get<std::string>()).at("productId"), "store.skin");
        EXPECT_TRUE(store.IsOwned("skin"));
        EXPECT_FALSE(store.IsOwned("coins"));
    }
    EXPECT_TRUE(DesktopStore(file).IsOwned("skin"));

    // The temporary stream is flushed and closed at the end of this statement, so the next store
    // reads the damaged text.
    std::ofstream(file) << "not json";
    EXPECT_FALSE(DesktopStore(file).IsOwned("skin"));
    // Three stores were opened on this path: without a file, with a valid one and with this text.
    // The single warning belongs to the last.
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "is not a JSON array of product ids"), 1);
}

TEST_F(SdkPluginStandIn, AudienceNetworkDataProcessingSwitch) {
    UseDesktopClasses();
    auto settings = std::make_shared<AdSettingsStandIn>();
    ScopedJavaClass scoped{settings};

    // As the mediation adapter makes it: an empty String[] from java.lang.reflect.Array.
    const auto empty =
        AndroidJavaClass("java.lang.reflect.Array")
            .CallStatic<AndroidJavaObject>("newInstance", AndroidJavaClass("java.lang.String"), 0);
    AndroidJavaClass(AdSettingsStandIn::JavaClassName).CallStatic("setDataProcessingOptions", empty, 0, 0);
    EXPECT_EQ(settings->Calls(), (std::vector<AdSettingsStandIn::DataProcessingOptions>{{{}, 0, 0}}));
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "audience network: data-processing options [], country 0"),
              1);
    EXPECT_THROW(
        AndroidJavaClass(AdSettingsStandIn::JavaClassName).CallStatic("setDataProcessingOptions", "LDU"),
        JavaException);
}

TEST_F(SdkPluginStandIn, SystemPropertiesFromTheProfile) {
    DeviceProfile profile;
    // The dots belong to the property's name: the whole text is one key, not a path through nested
    // objects.
    profile.plugins = {{"systemProperties", {{"debug.purchase.zksdk", "enabled"}}}};
    ScopedJavaClass scoped{SystemPropertiesStandIn::FromProfile(profile)};
    const AndroidJavaClass properties(SystemPropertiesStandIn::JavaClassName);
    EXPECT_EQ(properties.CallStatic<std::string>("get", "debug.purchase.zksdk"), "enabled");
    // An unknown property gives an empty string, unless the caller passes a default as the second
    // argument.
    EXPECT_EQ(properties.CallStatic<std::string>("get", "ro.other"), "");
    EXPECT_EQ(properties.CallStatic<std::string>("get", "ro.other", "fallback"), "fallback");

    profile.plugins = {{"systemProperties", {{"debug.purchase.zksdk", true}}}};
    try {
        SystemPropertiesStandIn::FromProfile(profile);
        ADD_FAILURE() << "a value that is not a string must be refused";
    } catch (const ProfileError& error) {
        // The message has to hold the full path of the entry, so that whoever wrote the profile
        // can find it.
        EXPECT_NE(std::string(error.what()).find("plugins.systemProperties.debug.purchase.zksdk"),
                  std::string::npos);
    }
}

TEST_F(SdkPluginStandIn, TheActivityStartsAnIntentByItsAction) {
    UseDesktopClasses();
    const auto activity =
        AndroidJavaClass("com.tessel.player.TesselPlayer").GetStatic<AndroidJavaObject>("currentActivity");
    activity.Call("startActivity",
                  AndroidJavaObject("android.content.Intent", "android.settings.WIFI_SETTINGS"));
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "activity: starts android.settings.WIFI_SETTINGS"), 1);
    EXPECT_THROW(activity.Call("startActivity", AndroidJavaObject()), JavaException);
}

}  // namespace
}  // namespace Platform
