#pragma once
// Reports each subscription purchase to the publisher's subscription-tracking server in one POST to
// AnalyticsServer::BaseUrl() + "/subscription_tracking/android/initialize_event", with no retry and
// no queue; the outcome is only logged ("subscription reported", or the error "subscription report
// error <status>").
//
// The record (appsflyer_id, idfa, transaction_id, value, name, currency, server_version, in that
// order) is encrypted with AES-128-CBC and PKCS#7 under the key text of the local parameter
// KeyParameter (16 bytes, shared with the server; never logged) and a salt of 16 letters "a"-"z"
// from the operating system's secure random generator, new for each report, as initialisation
// vector; the body is {"app_id", "data" (Base64), "salt"}, also kept in the stored string "jsonData".
// The advertising identifier is sent only while the platform allows tracking with it ("" otherwise,
// and when the platform cannot answer). A missing or malformed key is logged as the error "error
// while encrypting: ..." and nothing is sent. Main thread only; each report is independent and
// ends quietly when the component goes.

#include <string>
#include <string_view>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "platform/InAppPurchase.h"
#include "sdk/core/ISubscriptionReporter.h"

namespace ZK {

class SubscriptionReporter final : public ISubscriptionReporter {
public:
    static constexpr std::string_view KeyParameter = "ZK_SUB_TRACKING_KEY";
    static constexpr std::string_view StoredBodyKey = "jsonData";
    static constexpr std::string_view Path = "/subscription_tracking/android/initialize_event";

    void TrackSubscription(const Platform::PurchaseEventArgs& purchase) override;

    // 16 letters "a"-"z", uniformly drawn from the secure generator. Throws std::runtime_error when
    // the generator fails.
    static std::string GenerateSalt();
    // The key text's bytes; throws std::runtime_error (naming the parameter, not its value) unless
    // they are 16.
    static std::string GetKey();
    // Base64 of the AES-128-CBC, PKCS#7 encryption of `plainText` under `key` with the salt's bytes
    // as initialisation vector. Throws std::runtime_error for a key or salt that is not 16 bytes.
    static std::string EncryptAES(std::string_view plainText, std::string_view salt);
    static std::string EncryptAES(std::string_view plainText, std::string_view salt, std::string_view key);

private:
    void Report(const Platform::Product& product, const std::string& advertisingId);
    Tessel::Task<> UploadSubscription(std::string data, std::string salt);

    Tessel::Lifetime lifetime_;
};

}  // namespace ZK
