/*
 * Takes in impression and subscription reports and keeps the accepted ones in the server's record
 * store. An impression is checked for its text fields, compared with those already kept and
 * stored. A subscription report is decrypted first, then its fields are matched by name and order
 * against SubscriptionFields. AddCollectors registers the handlers and reloads the kept
 * impressions, so duplicates are still recognised after a restart with stored records.
 */
#include "backend/Collectors.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <variant>

#include <nlohmann/json.hpp>

#include "backend/JsonBody.h"

namespace Backend {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) throw std::runtime_error("\"data\" is not Base64 text");
    // Four characters carry at most three bytes, so this buffer holds the whole output.
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) throw std::runtime_error("\"data\" is not Base64 text");
    // EVP_DecodeBlock counts the padding's zero bytes; drop one per "=".
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
    // For "QUI=" the decoder reports 3 bytes; one "=" is taken off, which leaves the 2 bytes "AB".
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// Subscription refusals carry status 400, unlike impression refusals, which use ErrorAnswer's
// default status.
Response RefuseReport(const std::string& message) {
    return ErrorAnswer(message, 400);
}

// What the impression collector has kept, for its duplicate check: each record's text without its
// "request_timestamp".
struct ImpressionsSeen {
    std::mutex mutex;
    std::set<std::string> contents;
};

// Works on its own copy, so the caller's record keeps its timestamp. The json type sorts its keys,
// so two records that differ just in field order give the same text.
std::string ImpressionContent(json record) {
    record.erase("request_timestamp");
    return record.dump();
}

Response CollectImpression(RecordStore& records, ImpressionsSeen& seen, const Request& request) {
    auto read = ReadObject(
        request.body, {"ad_mediation", "app_id", "server_version", "event_timestamp", "request_timestamp"});
    if (auto* problem = std::get_if<std::string>(&read)) return ErrorAnswer(*problem);
    const json& record = std::get<json>(read);

    // The lock covers both the check and the write, so of two equal records arriving at once one
    // is kept and the other is acknowledged as a duplicate.
    std::lock_guard lock(seen.mutex);
    if (!seen.contents.insert(ImpressionContent(record)).second) return OkAnswer();
    records.Add(std::string(ImpressionCollection), json{{"path", request.path}, {"record", record}}.dump());
    return OkAnswer();
}

Response CollectSubscription(RecordStore& records, const std::string& key, const Request& request) {
    auto read = ReadObject(request.body, {"app_id", "data", "salt"});
    if (auto* problem = std::get_if<std::string>(&read)) return RefuseReport(*problem);
    const json& body = std::get<json>(read);

    // An ordered_json keeps the fields as the client wrote them; plain json would sort them and
    // defeat the order check below.
    ordered_json record;
    try {
        // ReadObject has confirmed that these fields are text, so get cannot fail on their type.
        // Decryption errors and malformed JSON end in the same refusal.
        record = ordered_json::parse(
            DecryptSubscriptionData(body["data"].get<std::string>(), key, body["salt"].get<std::string>()));
    } catch (const std::exception& error) {
        return RefuseReport(std::string("\"data\" cannot be read: ") + error.what());
    }
    if (!record.is_object()) return RefuseReport("the decrypted record is not a JSON object");
    std::size_t index = 0;
    for (const auto& [name, value] : record.items()) {
        // A record that starts with "idfa" is refused with field 1 named and "appsflyer_id"
        // expected; an eighth field is refused with "nothing" expected.
        if (index >= SubscriptionFields.size() || name != SubscriptionFields[index])
            return RefuseReport(
                "the record's field " + std::to_string(index + 1) + " is \"" + name + "\", expected \"" +
                (index < SubscriptionFields.size() ? std::string(SubscriptionFields[index]) : "nothing") +
                "\"");
        if (!value.is_string()) return RefuseReport("the record's field \"" + name + "\" is not text");
        ++index;
    }
    // The loop has refused surplus fields, so a different index is a smaller one and safe to look
    // up. After three good fields it is 3, and the message names "value".
    if (index != SubscriptionFields.size())
        return RefuseReport("the record ends before \"" + std::string(SubscriptionFields[index]) + "\"");

    records.Add(std::string(SubscriptionCollection),
                ordered_json{{"app_id", body["app_id"]}, {"record", record}}.dump());
    return OkAnswer();
}

}  // namespace

std::string DecryptSubscriptionData(std::string_view base64Data, std::string_view key,
                                    std::string_view salt) {
    // OpenSSL gets the key and salt as bare pointers without lengths, so these checks keep it from
    // reading past their ends.
    if (key.size() != 16) throw std::runtime_error("the shared key is not 16 bytes long");
    if (salt.size() != 16)
        throw std::runtime_error("the salt is " + std::to_string(salt.size()) + " bytes, not 16");
    const std::string cipher = Base64Decode(base64Data);
    if (cipher.size() % 16 != 0) throw std::runtime_error("the data is not whole AES blocks");

    // The unique_ptr frees the cipher context on the throwing path as well.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    // OpenSSL may write up to one block more than its input, hence the 16 spare bytes.
    std::string plain(cipher.size() + 16, '\0');
    int written = 0;
    int last = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    const auto* iv = reinterpret_cast<const unsigned char*>(salt.data());
    // The calls must run in this order, and the first failure stops the chain. Update holds back
    // the last block until Final has checked its padding: 32 bytes of data with 20 of plaintext
    // give 16 from Update and 4 from Final, written right behind them.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, iv) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) !=
            1)
        throw std::runtime_error("the data does not decrypt under the shared key (bad padding)");
    plain.resize(static_cast<std::size_t>(written + last));
    return plain;
}

void AddCollectors(Server& server, CollectorOptions options) {
    RecordStore& records = server.Records();
    // Both impression paths share this one set, so a record sent to one path and again to the
    // other is kept once.
    auto seen = std::make_shared<ImpressionsSeen>();
    for (const auto& text : records.All(std::string(ImpressionCollection)))
        seen->contents.insert(ImpressionContent(json::parse(text)["record"]));
    for (const char* path : {"/send-data/v1", "/send-data/ironsource/v1"})
        server.Route("POST", path, [&records, seen](const Request& request) {
            return CollectImpression(records, *seen, request);
        });
    server.Route("POST", "/subscription_tracking/android/initialize_event",
                 [&records, key = std::move(options.subscriptionKey)](const Request& request) {
                     return CollectSubscription(records, key, request);
                 });
}

}  // namespace Backend
