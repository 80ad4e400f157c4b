// Subscription reports: the record encrypted under the shared key and a fresh salt, read back by the
// local collector and by the openssl command; the advertising identifier only where tracking is
// allowed; failures only logged.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "engine/KeyValueStore.h"
#include "platform/AdvertisingIdentifier.h"
#include "sdk/analytics/SubscriptionReporter.h"
#include "sdk/analytics/tests/AnalyticsTestSupport.h"

namespace ZK {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The collector shares the key of the shipped configuration, read once, before any harness runs.
const std::string& ShippedKey() {
    // The lambda runs on the first call alone. That call is made for the argument of the
    // AnalyticsTest constructor, so this short-lived engine is gone before the fixture's harness
    // is built, and the resets on either side keep their static state apart.
    static const std::string key = [] {
        ::Testing::ResetStaticState();
        std::string text;
        {
            // Declared before the engine so that it is destroyed after it.
            Tessel::Testing::TempFolder folder;
            Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
            Tessel::GameObject::Create("ZKSDK").AddComponent<ZKSDK>().LoadConfiguration();
            // Copied out here because the engine and its ZKSDK object end with this block.
            text = ZKSDK::GetLocalParameter(SubscriptionReporter::KeyParameter);
        }
        ::Testing::ResetStaticState();
        return text;
    }();
    return key;
}

// Sends purchases through a SubscriptionReporter and reads each report back from the collector,
// the log and the stored body. The test itself plays the platform's part by answering the request
// for the advertising identifier.
class Subscriptions : public Testing::AnalyticsTest {
protected:
    Subscriptions() : AnalyticsTest({.subscriptionKey = ShippedKey()}) {}

    // Created on first use, so a test can first change the identifier source or remove the
    // configuration. The pointer does not own the component; its game object does.
    SubscriptionReporter& Reporter() {
        if (!reporter_)
            reporter_ =
                &Tessel::GameObject::Create("SubscriptionReporter").AddComponent<SubscriptionReporter>();
        return *reporter_;
    }
    // Reports `purchase`, answers the identifier request, and waits for the upload's answer.
    void Report(const Platform::PurchaseEventArgs& purchase, bool trackingEnabled = true) {
        // Taken before the report so that a test can call Report more than once and still wait for
        // the new answer.
        const int before =
            static_cast<int>(harness_.Backend().RequestsTo(std::string(SubscriptionReporter::Path)).size());
        Reporter().TrackSubscription(purchase);
        // The order matters: the answer goes to the request that TrackSubscription has just made.
        advertising_->Answer(trackingEnabled, "ad-id-7");
        // A request seen by the server is not yet an answer handled by the reporter, so the
        // outcome line is awaited too. Success and error lines are added up because a report ends
        // in one or the other, which lets the earlier request count serve for both.
        ASSERT_TRUE(StepUntil([&] {
            return static_cast<int>(
                       harness_.Backend().RequestsTo(std::string(SubscriptionReporter::Path)).size()) >
                       before &&
                   log_.Count(Tessel::LogType::Info, "subscription reported") +
                           log_.Count(Tessel::LogType::Error, "subscription report error") >
                       before;
        }));
    }
    // Holds the body of the latest report. It is parsed as ordered_json to keep the fields in the
    // order they were written.
    ordered_json Body() {
        return ordered_json::parse(Tessel::Store().GetString(SubscriptionReporter::StoredBodyKey));
    }

    Platform::PurchaseEventArgs purchase_{
        .purchasedProduct = {.definition = {.id = "vip_weekly",
                                            .storeSpecificId = "com.vantorq.tossline.vip_weekly",
                                            .type = Platform::ProductType::Subscription},
                             .metadata = {.localizedPrice = 4.99, .isoCurrencyCode = "EUR"},
                             .receipt = "{}",
                             .transactionID = "GPA.1-2"}};
    std::shared_ptr<Platform::RecordingAdvertisingIdentifierSource> advertising_ =
        std::make_shared<Platform::RecordingAdvertisingIdentifierSource>();
    Platform::ScopedAdvertisingIdentifierSource scopedAdvertising_{advertising_};
    SubscriptionReporter* reporter_ = nullptr;
};

TEST_F(Subscriptions, TheCollectorDecryptsTheRecordWithItsFieldsInOrder) {
    Report(purchase_);
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "subscription reported"), 1);
    // Read as raw text because Kept() parses into plain json, which sorts its keys and would hide
    // the order.
    const auto kept = harness_.Backend().Records().All(std::string(Backend::SubscriptionCollection));
    ASSERT_EQ(kept.size(), 1u);
    const ordered_json stored = ordered_json::parse(kept[0]);
    EXPECT_EQ(stored["app_id"], "com.vantorq.tossline");
    // Comparing the dumped text checks the order of the fields as well as their values. The price
    // is sent as text, and the name is the product's id rather than its store-specific one.
    EXPECT_EQ(stored["record"].dump(), ordered_json({{"appsflyer_id", "attr-id-1"},
                                                     {"idfa", "ad-id-7"},
                                                     {"transaction_id", "GPA.1-2"},
                                                     {"value", "4.99"},
                                                     {"name", "vip_weekly"},
                                                     {"currency", "EUR"},
                                                     {"server_version", "1.0"}})
                                           .dump());

    const ordered_json body = Body();
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"app_id", "data", "salt"}));
    // Sixteen characters, because the salt serves as the AES initialization vector, which is one
    // 16-byte block.
    EXPECT_TRUE(std::regex_match(body["salt"].get<std::string>(), std::regex("[a-z]{16}")));
    // The shared key must not appear in any log message.
    const std::string key = ShippedKey();
    for (const auto& entry : log_.Entries())
        EXPECT_EQ(entry.message.find(key), std::string::npos) << entry.message;
}

TEST_F(Subscriptions, TheOpensslCommandDecryptsTheDataWithTheSharedKeyAndTheSalt) {
    Report(purchase_);
    const ordered_json body = Body();
    const std::string key = ShippedKey();
    // openssl takes the key and the vector as hex digits, so the bytes of the text are spelled
    // out: "a" becomes "61".
    auto hex = [](const std::string& text) {
        std::string out;
        char digits[3];
        // Unsigned, because a negative char would be widened and print as eight digits, of which
        // the buffer has room for two and the terminator.
        for (unsigned char c : text) {
            std::snprintf(digits, sizeof digits, "%02x", c);
            out += digits;
        }
        return out;
    };
    const auto dataFile = harness_.DataFolder() / "data.b64";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl opens it.
    std::ofstream(dataFile) << body["data"].get<std::string>() << "\n";
    // -A makes openssl read the base64 text as a single line, however long it is.
    const std::string command = "openssl enc -d -aes-128-cbc -A -base64 -K " + hex(key) + " -iv " +
                                hex(body["salt"].get<std::string>()) + " -in " + dataFile.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string plain;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) plain.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(ordered_json::parse(plain)["transaction_id"], "GPA.1-2");
    // In CBC mode a wrong vector garbles just the first 16 bytes, and this prefix is exactly 16
    // bytes long, so it checks the salt where the field above could not.
    EXPECT_TRUE(plain.starts_with(R"({"appsflyer_id":)")) << plain;
}

TEST_F(Subscriptions, EachReportHasItsOwnSaltAndCipherText) {
    Report(purchase_);
    const ordered_json first = Body();
    Report(purchase_);
    const ordered_json second = Body();
    // Purchase and identifier are the same both times, so the differing cipher text comes from the
    // fresh salt.
    EXPECT_NE(first["salt"], second["salt"]);
    EXPECT_NE(first["data"], second["data"]);
    // The collector keeps both, although they carry the same transaction id.
    EXPECT_EQ(Kept(Backend::SubscriptionCollection).size(), 2u);
}

TEST_F(Subscriptions, TheAdvertisingIdentifierIsBlankWhileTrackingIsLimited) {
    // Report still hands over "ad-id-7" along with the refusal, so the reporter has an identifier
    // that it must drop.
    Report(purchase_, /*trackingEnabled=*/false);
    const auto kept = Kept(Backend::SubscriptionCollection);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["record"]["idfa"], "");
}

TEST_F(Subscriptions, APlatformThatCannotAnswerStillGetsItsReportSent) {
    // Report() is not used here because it answers the identifier request; this upload has to
    // start without an answer.
    advertising_->supported = false;
    Reporter().TrackSubscription(purchase_);
    ASSERT_TRUE(StepUntil([&] { return Kept(Backend::SubscriptionCollection).size() == 1; }));
    EXPECT_EQ(Kept(Backend::SubscriptionCollection)[0]["record"]["idfa"], "");
}

TEST_F(Subscriptions, AServerFailureIsLoggedWithItsStatusAndNotRepeated) {
    harness_.Backend().SetFault(std::string(SubscriptionReporter::Path),
                                {.kind = Backend::Fault::Kind::Status, .status = 503, .times = 1});
    Report(purchase_);
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "subscription report error 503"), 1);
    // Thirty frames of one second leave 30 s of game time in which a repeated upload would show
    // up.
    StepUntil([] { return false; }, 1, 30);
    EXPECT_EQ(harness_.Backend().RequestsTo(std::string(SubscriptionReporter::Path)).size(), 1u);
}

TEST_F(Subscriptions, ACollectorWithAnotherKeyRefusesTheReport) {
    harness_.Backend().ClearFaults();
    // The key has a valid length but other bytes, while the reporter goes on encrypting with the
    // shipped one.
    Backend::AddCollectors(harness_.Backend(), {.subscriptionKey = std::string(16, 'k')});
    Report(purchase_);
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "subscription report error 400"), 1);
    EXPECT_TRUE(Kept(Backend::SubscriptionCollection).empty());
}

TEST_F(Subscriptions, WithoutAKeyNothingIsSentAndTheErrorNamesTheSetting) {
    Tessel::Destroy(Tessel::GameObject::Find("ZKSDK"));  // no configuration: no key text
    harness_.Engine().Step(1.0 / 60);
    Reporter().TrackSubscription(purchase_);
    // The identifier is answered as usual, so the missing key is what stops the report.
    advertising_->Answer(true, "ad-id-7");
    StepUntil([] { return false; }, 0.1, 20);
    EXPECT_EQ(
        log_.Count(
            Tessel::LogType::Error,
            "error while encrypting: the local parameter \"ZK_SUB_TRACKING_KEY\" must be 16 bytes, got 0"),
        1);
    EXPECT_TRUE(harness_.Backend().RequestsTo(std::string(SubscriptionReporter::Path)).empty());
}

// The cipher text is whole AES blocks: PKCS#7 pads every length, a full block when it fits exactly.
TEST(SubscriptionCipher, PadsEveryPlaintextToWholeBlocks) {
    const std::string key(16, 'k');
    const std::string salt = SubscriptionReporter::GenerateSalt();
    // The lengths sit on and beside the block boundary, where the padding changes: 15 bytes fill
    // one block with a single padding byte, and 16 need a second block.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 100u}) {
        const std::string data = SubscriptionReporter::EncryptAES(std::string(length, 'x'), salt, key);
        EXPECT_EQ(Backend::DecryptSubscriptionData(data, key, salt), std::string(length, 'x')) << length;
        // The "=" signs at the end of base64 tell how many bytes the last group of four falls
        // short of three.
        const std::size_t padding = data.ends_with("==") ? 2 : data.ends_with("=") ? 1 : 0;
        // For 16 bytes, (16 / 16 + 1) * 16 is 32; as base64 that is 44 characters with one "=",
        // and 44 / 4 * 3 - 1 is 32 again.
        EXPECT_EQ((data.size() / 4 * 3 - padding), (length / 16 + 1) * 16) << length;
    }
}

}  // namespace
}  // namespace ZK
