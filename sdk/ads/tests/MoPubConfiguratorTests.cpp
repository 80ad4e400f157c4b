// The plug-in's start-up configuration: the log level and the mediated networks whose parameters
// are all set.

#include <gtest/gtest.h>

#include "sdk/ads/MoPubConfigurator.h"
#include "sdk/ads/tests/ProviderTestSupport.h"

namespace ZK::Testing {
namespace {

// The parameters have to be written before the facade is made. A later rewrite takes effect
// through LoadConfiguration on the returned facade, as the log level test does.
class Configurator : public SdkTest {
protected:
    ZKSDK& Configure(const Parameters& parameters) {
        WriteConfiguration(ConfigurationOf(parameters));
        return MakeFacade();
    }
};

// AdColony has one of its parameters and IronSource has an empty value, so both drop out. The
// three that remain come back as Fyber, Chartboost, Vungle although Vungle was given first, so the
// order written here has no influence on the result.
TEST_F(Configurator, OffersOnlyNetworksWithEveryParameterSetInTheTablesOrder) {
    Configure({{"Vungle_id", "v"},
               {"AdColony_appId", "colony"},  // its zone ids are missing: left out entirely
               {"ChartBoost_id", "cb"},
               {"ChartBoost_signature", "sig"},
               {"Fyber_AppId", "f"},
               {"IronSource_moPub_id", ""}});
    const auto networks = MoPubConfigurator::GetMediatedNetworks();
    std::vector<std::string> classes;
    for (const auto& network : networks) classes.push_back(network.adapterConfigurationClass);
    EXPECT_EQ(classes, (std::vector<std::string>{"com.mopub.mobileads.FyberAdapterConfiguration",
                                                 "com.mopub.mobileads.ChartboostAdapterConfiguration",
                                                 "com.mopub.mobileads.VungleAdapterConfiguration"}));
    // Fatal, because the lines below index the list and would read past its end if a network were
    // missing.
    ASSERT_EQ(networks.size(), 3u);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(networks[0].configuration, (Pairs{{"KEY_FYBER_APP_ID", "f"}}));
    EXPECT_EQ(networks[1].configuration, (Pairs{{"appId", "cb"}, {"appSignature", "sig"}}));
    EXPECT_EQ(log_.Count(Tessel::LogType::Info,
                         "MoPubConfiguration :: AddProividerIfPossible :: "
                         "com.mopub.mobileads.ChartboostAdapterConfiguration"),
              1);
    // No AppLovin parameter is given, yet its step still logs once: this line records the attempt
    // and not a network that was added.
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "MoPubConfiguration :: AddAppLovinIfPossible"), 1);
}

TEST_F(Configurator, TakesTheLogLevelFromItsParameter) {
    // The match is case-sensitive: "Info" selects Info, while "info" falls back to None just as an
    // empty value does.
    const std::vector<std::pair<const char*, MoPubSdkConfiguration::LogLevel>> cases{
        {"Info", MoPubSdkConfiguration::Info},
        {"Debug", MoPubSdkConfiguration::Debug},
        {"info", MoPubSdkConfiguration::None},
        {"", MoPubSdkConfiguration::None}};
    // One facade serves all four cases. Each pass rewrites the file and reloads it before asking
    // for the configuration, otherwise it would still see the previous level.
    auto& sdk = Configure({});
    for (const auto& [text, level] : cases) {
        WriteConfiguration(ConfigurationOf({{"MP_LOG_LEVEL", text}}));
        sdk.LoadConfiguration();
        const auto configuration = MoPubConfigurator::GetConfiguration("unit");
        EXPECT_EQ(configuration.logLevel, level) << "MP_LOG_LEVEL \"" << text << "\"";
        EXPECT_EQ(configuration.adUnitId, "unit");
    }
}

}  // namespace
}  // namespace ZK::Testing
