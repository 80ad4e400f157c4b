/*
 * Turns a purchase into an encrypted JSON record and posts it once. TrackSubscription asks for the
 * advertising identifier, and its callback runs Report, which builds the record, draws a salt,
 * encrypts and hands both texts to the UploadSubscription coroutine. The salt is sent beside the
 * data because decryption needs it as the initialisation vector. Errors from the salt, key or
 * cipher are caught in Report, before an upload starts.
 */
#include "sdk/analytics/SubscriptionReporter.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/KeyValueStore.h"
#include "engine/web/WebClient.h"
#include "framework/core/TextUtility.h"
#include "platform/AdvertisingIdentifier.h"
#include "sdk/analytics/AnalyticsServer.h"
#include "sdk/core/AppsFlyer.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

namespace {

// The price as the device's culture writes a double: shortest round-trip digits, its separator.
std::string CultureText(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough. to_chars writes
    // no terminator, hence the end pointer. With a comma as separator 4.99 becomes "4,99"; a whole
    // price such as 5 has no point and stays "5".
    char buffer[32];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, Holmvane::Utility::TextUtility::DecimalSeparator());
    return text;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

void SubscriptionReporter::TrackSubscription(const Platform::PurchaseEventArgs& purchase) {
    // The product is copied into the callback, which may run after `purchase` is gone; the guard
    // ties the callback to this reporter's lifetime.
    auto report = lifetime_.Token().Guard(
        [this, product = purchase.purchasedProduct](const std::string& advertisingId, bool trackingEnabled,
                                                    const std::string& /*error*/) {
            Report(product, trackingEnabled ? advertisingId : std::string());
        });
    // A request that returns false is answered here with an empty identifier, so the purchase is
    // still reported.
    if (!Platform::AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(report)) report("", false, "");
}

void SubscriptionReporter::Report(const Platform::Product& product, const std::string& advertisingId) {
    // ordered_json keeps the order of insertion; plain json would sort the keys by name.
    nlohmann::ordered_json record;
    record["appsflyer_id"] = AppsFlyer::GetInstallationId();
    record["idfa"] = advertisingId;
    record["transaction_id"] = product.transactionID;
    record["value"] = CultureText(product.metadata.localizedPrice);
    record["name"] = product.definition.id;
    record["currency"] = product.metadata.isoCurrencyCode;
    record["server_version"] = "1.0";
    try {
        std::string salt = GenerateSalt();
        std::string encrypted = EncryptAES(record.dump(), salt);
        UploadSubscription(std::move(encrypted), std::move(salt)).Forget();
    } catch (const std::exception& error) {
        Tessel::Debug::LogError(std::string("error while encrypting: ") + error.what());
    }
}

std::string SubscriptionReporter::GenerateSalt() {
    // Bytes of 234 or more are drawn again, so that each of the 26 letters is equally likely.
    constexpr unsigned kLimit = 26 * 9;
    std::string salt;
    while (salt.size() < 16) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("the secure random generator failed");
        // Byte 233 gives 25, the letter "z"; 234 would start again at "a" and is skipped. Without
        // the limit, "a" to "v" would each have ten byte values and the other letters nine. If too
        // few of the 32 bytes pass, the outer loop draws more.
        for (unsigned char byte : bytes)
            if (byte < kLimit && salt.size() < 16) salt.push_back(static_cast<char>('a' + byte % 26));
    }
    return salt;
}

// The length is counted in bytes, so a character outside ASCII counts more than once.
std::string SubscriptionReporter::GetKey() {
    std::string key = ZKSDK::GetLocalParameter(KeyParameter);
    if (key.size() != 16)
        throw std::runtime_error("the local parameter \"" + std::string(KeyParameter) +
                                 "\" must be 16 bytes, got " + std::to_string(key.size()));
    return key;
}

std::string SubscriptionReporter::EncryptAES(std::string_view plainText, std::string_view salt) {
    return EncryptAES(plainText, salt, GetKey());
}

std::string SubscriptionReporter::EncryptAES(std::string_view plainText, std::string_view salt,
                                             std::string_view key) {
    if (key.size() != 16) throw std::runtime_error("the key is not 16 bytes long");
    if (salt.size() != 16) throw std::runtime_error("the salt is not 16 bytes long");
    // The deleter frees the context on the throwing path too.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    // PKCS#7 adds 1 to 16 bytes: 30 bytes of text become 32, and 32 become 48, which is exactly
    // the room reserved here.
    std::string cipher(plainText.size() + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    int written = 0;
    int last = 0;
    // The order matters: a null context stops the chain before it is used, and the final call
    // writes behind the bytes that the update has counted in `written`.
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, Bytes(key), Bytes(salt)) != 1 ||
        EVP_EncryptUpdate(context.get(), out, &written, Bytes(plainText),
                          static_cast<int>(plainText.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1)
        throw std::runtime_error("AES encryption failed");
    const int length = written + last;

    // Four characters for every started group of three bytes: 32 bytes give 44 characters.
    // EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
    std::string base64(static_cast<std::size_t>((length + 2) / 3 * 4), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), out, length);
    return base64;
}

// Takes its texts by value, because the coroutine can outlive the locals of Report that they come
// from.
Tessel::Task<> SubscriptionReporter::UploadSubscription(std::string data, std::string salt) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    const nlohmann::ordered_json body{
        {"app_id", ZKSDK::GetParameter("appId")}, {"data", data}, {"salt", salt}};
    std::string text = body.dump();
    // Must come before the text is moved into the request. Each report replaces the body stored by
    // the previous one.
    Tessel::Store().SetString(StoredBodyKey, text);

    Tessel::WebRequest request{
        .method = Tessel::WebMethod::Post,
        .url = AnalyticsServer::BaseUrl() + std::string(Path),
        .headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}},
        .body = std::move(text)};
    auto pending = Tessel::WebClient::Get().Send(std::move(request));
    const Tessel::WebResponse response = co_await pending;
    // Only a 200 counts as reported; another success status such as 201 is logged as an error too.
    if (response.error == Tessel::WebError::None && response.status == 200)
        Tessel::Debug::Log("subscription reported");
    else
        Tessel::Debug::LogError("subscription report error " + std::to_string(response.status) +
                                (response.errorText.empty() ? "" : " (" + response.errorText + ")"));
}

}  // namespace ZK
