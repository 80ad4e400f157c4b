// The local configuration: both property-list forms, every value's text form, and the files that
// are not a usable configuration.

#include <gtest/gtest.h>

#include "sdk/core/Configuration.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

using Testing::PlistBuilder;

// 2024-05-01 12:30:00 UTC, counted from the property-list epoch 2001-01-01.
constexpr std::int32_t kMayFirst2024 = 1714566600 - 978307200;

void FillEveryKind(PlistBuilder& plist) {
    plist_t nested = plist_new_dict();
    plist_dict_set_item(nested, "name", plist_new_string("x"));
    plist_dict_set_item(nested, "on", plist_new_bool(1));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_uint(1));
    plist_array_append_item(list, plist_new_real(2.5));
    plist_dict_set_item(nested, "list", list);
    plist.Set("appId", "com.test.game")
        .Set("on", plist_new_bool(1))
        .Set("off", plist_new_bool(0))
        .Set("count", plist_new_uint(42))
        .Set("negative", plist_new_uint(static_cast<std::uint64_t>(-7)))
        .Set("ratio", plist_new_real(0.1))
        .Set("whole", plist_new_real(3.0))
        .Set("nested", nested)
        .Set("when", plist_new_date(kMayFirst2024, 0))
        .Set("bytes", plist_new_data("\x00\x01\x02\xff", 4))
        .Set("empty", "");
}

struct FormCase {
    const char* name;
    std::string (PlistBuilder::*write)() const;
    friend void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }
};
class SdkConfigurationForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(SdkConfigurationForms, EveryValueReadsAsItsTextForm) {
    PlistBuilder plist;
    FillEveryKind(plist);
    const Configuration configuration = ParseConfiguration((plist.*GetParam().write)());
    const Configuration expected{
        {"appId", "com.test.game"},
        {"on", "True"},
        {"off", "False"},
        {"count", "42"},
        {"negative", "-7"},
        {"ratio", "0.1"},
        {"whole", "3"},
        {"nested", R"({"name":"x","on":true,"list":[1,2.5]})"},
        {"when", "2024-05-01T12:30:00Z"},
        {"bytes", "AAEC/w=="},
        {"empty", ""},
    };
    EXPECT_EQ(configuration, expected);
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinary, SdkConfigurationForms,
                         ::testing::Values(FormCase{"Xml", &PlistBuilder::Xml},
                                           FormCase{"Binary", &PlistBuilder::Binary}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SdkConfiguration, RootThatIsNotADictionaryGivesAnEmptyConfiguration) {
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("appId"));
    PlistBuilder plist(array);
    EXPECT_TRUE(ParseConfiguration(plist.Xml()).empty());
    EXPECT_TRUE(ParseConfiguration(plist.Binary()).empty());
}

TEST(SdkConfiguration, BytesThatAreNotAPropertyListThrow) {
    PlistBuilder plist;
    FillEveryKind(plist);
    const std::string xml = plist.Xml(), binary = plist.Binary();
    for (const std::string& bytes : {xml.substr(0, xml.size() / 2), binary.substr(0, binary.size() - 10),
                                     binary.substr(0, 12), std::string("not a property list"), std::string()})
        EXPECT_THROW(ParseConfiguration(bytes), ConfigurationError) << testing::PrintToString(bytes);
}

class SdkLoadConfiguration : public Testing::SdkTest {};

TEST_F(SdkLoadConfiguration, LoadsTheShippedResource) {
    PlistBuilder plist;
    plist.Set("appId", "com.test.game").Set("initialize_after_remote_config", "TRUE");
    WriteConfiguration(plist.Binary());
    const ZKSDK& sdk = MakeFacade();
    EXPECT_EQ(sdk.configuration().size(), 2u);
    EXPECT_EQ(ZKSDK::GetLocalParameter("appId"), "com.test.game");
    EXPECT_EQ(log_.Count(Tessel::LogType::Error), 0);
}

TEST_F(SdkLoadConfiguration, MissingOrBrokenResourceLogsOneErrorNamingItAndLeavesTheConfigurationEmpty) {
    PlistBuilder plist;
    plist.Set("appId", "com.test.game");
    const std::string xml = plist.Xml();
    for (const std::optional<std::string>& bytes :
         {std::optional<std::string>(), std::optional(xml.substr(0, 60))}) {
        std::filesystem::remove(ResourceFolder() / "AndroidConfiguration.plist");
        if (bytes) WriteConfiguration(*bytes);
        log_.Clear();
        ZKSDK::ResetStaticState();
        const ZKSDK& sdk = MakeFacade();
        EXPECT_TRUE(sdk.configuration().empty());
        EXPECT_EQ(ZKSDK::GetLocalParameter("appId"), "");
        EXPECT_EQ(log_.Count(Tessel::LogType::Error), 1);
        EXPECT_EQ(log_.Count(Tessel::LogType::Error, "'Android/AndroidConfiguration'"), 1);
    }
}

}  // namespace
}  // namespace ZK
