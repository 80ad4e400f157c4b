// Parameters resolve remote first, then local; the local configuration is read through text forms.

#include <gtest/gtest.h>

#include "sdk/core/ParameterKeys.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

struct ParameterCase {
    const char* name;
    // nullopt leaves the key out, while an empty string sends it with no text; the cases cover
    // both.
    std::optional<std::string> remote;
    std::optional<std::string> local;
    std::string expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes.
    friend void PrintTo(const ParameterCase& c, std::ostream* out) { *out << c.name; }
};

class SdkGetParameter : public Testing::SdkTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(SdkGetParameter, RemoteValueWinsUnlessItIsEmpty) {
    const ParameterCase& c = GetParam();
    Testing::PlistBuilder plist;
    if (c.local) plist.Set("ads_mediation", c.local->c_str());
    WriteConfiguration(plist.Xml());
    ZKSDK& sdk = MakeFacade();
    AddRemoteConfig(sdk);
    // An absent remote value still delivers "{}", so a delivery has taken place in each case and
    // only the key differs.
    Tessel::SendMessage("FirebaseRemoteConfig", "ConfigJsonReceiver",
                        c.remote ? nlohmann::json{{"ads_mediation", *c.remote}}.dump() : "{}");
    StartEngine().Step(1.0 / 60);

    // For remote "" and local "IS" the three reads give "IS", "" and "IS": the fallback happens in
    // GetParameter alone, and a missing key reads as an empty string from either source.
    EXPECT_EQ(ZKSDK::GetParameter(ParameterKeys::AdsMediation), c.expected);
    EXPECT_EQ(ZKSDK::GetRemoteParameter(ParameterKeys::AdsMediation), c.remote.value_or(""));
    EXPECT_EQ(ZKSDK::GetLocalParameter(ParameterKeys::AdsMediation), c.local.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(Cases, SdkGetParameter,
                         ::testing::Values(ParameterCase{"EmptyRemoteGivesLocal", "", "IS", "IS"},
                                           ParameterCase{"AbsentRemoteGivesLocal", std::nullopt, "IS", "IS"},
                                           ParameterCase{"RemoteOverridesLocal", "MP", "IS", "MP"},
                                           ParameterCase{"RemoteWithoutLocal", "MP", std::nullopt, "MP"},
                                           ParameterCase{"Neither", std::nullopt, std::nullopt, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

class SdkParameters : public Testing::SdkTest {};

TEST_F(SdkParameters, BeforeTheRemoteComponentExistsRemoteReadsEmptyAndLocalIsUsed) {
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("appId"), "");
    Testing::PlistBuilder plist;
    plist.Set("appId", "com.test.game");
    WriteConfiguration(plist.Xml());
    MakeFacade();
    // Still empty with a facade running, because AddRemoteConfig was not called; the earlier read
    // had no facade at all.
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("appId"), "");
    EXPECT_EQ(ZKSDK::GetParameter("appId"), "com.test.game");
}

TEST_F(SdkParameters, BooleanTrueIsNotTheTrueTextTheSwitchesExpect) {
    Testing::PlistBuilder plist;
    // A property-list boolean turns into the text "True" while a string keeps its spelling, and
    // the comparison is case-sensitive, so a switch that looks for "TRUE" is not set by a boolean.
    plist.Set("initialize_after_remote_config", plist_new_bool(1)).Set("wait_for_deeplink", "TRUE");
    WriteConfiguration(plist.Binary());
    MakeFacade();
    EXPECT_EQ(ZKSDK::GetLocalParameter(ParameterKeys::InitializeAfterRemoteConfig), "True");
    EXPECT_NE(ZKSDK::GetLocalParameter(ParameterKeys::InitializeAfterRemoteConfig), "TRUE");
    EXPECT_EQ(ZKSDK::GetLocalParameter(ParameterKeys::WaitForDeeplink), "TRUE");
}

TEST_F(SdkParameters, DestroyedFacadeAnswersEmpty) {
    Testing::PlistBuilder plist;
    plist.Set("appId", "com.test.game");
    WriteConfiguration(plist.Xml());
    ZKSDK& sdk = MakeFacade();
    Tessel::Destroy(sdk.gameObject());
    // The facade is gone once a frame has passed, so from here the test uses only static calls and
    // leaves the sdk reference alone.
    StartEngine().Step(1.0 / 60);
    EXPECT_TRUE(ZKSDK::WasDestroyed());
    EXPECT_EQ(ZKSDK::GetLocalParameter("appId"), "");
}

}  // namespace
}  // namespace ZK
