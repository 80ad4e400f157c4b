#pragma once
// The publisher's collection endpoints on the development backend:
//   POST /send-data/v1, /send-data/ironsource/v1    one impression record (a JSON object); kept in
//       the collection "impressions" as {"path": ..., "record": ...}. A record whose content (all
//       but its "request_timestamp") was already kept is acknowledged again and not kept twice, so
//       a client that re-sends after losing an answer does not count an impression twice.
//   POST /subscription_tracking/android/initialize_event   {"app_id", "data", "salt"}: "data" is
//       Base64 of the subscription record's JSON, AES-128-CBC with PKCS#7 under the shared key and
//       the salt's bytes as initialisation vector; the decrypted record must hold exactly the
//       fields of SubscriptionFields in that order. Kept in "subscriptions" as
//       {"app_id": ..., "record": ...}.
// Both answer 200 {"status":"ok"} and keep nothing of a body they cannot accept: the impression
// collector answers it 200 {"status":"error","message":<what is wrong>} (a client does not send it
// again), the subscription collector 400 with the same body. The server's scripted faults and
// refusal apply to these paths like to any other.
// Threading: the handlers run on the server's threads; the impression collector serialises its
// check-and-keep.

#include <array>
#include <string>
#include <string_view>

#include "backend/Server.h"

namespace Backend {

inline constexpr std::string_view ImpressionCollection = "impressions";
inline constexpr std::string_view SubscriptionCollection = "subscriptions";
inline constexpr std::array<std::string_view, 7> SubscriptionFields = {
    "appsflyer_id", "idfa", "transaction_id", "value", "name", "currency", "server_version"};

struct CollectorOptions {
    // The 16-byte key shared with the clients; the subscription collector refuses every report
    // (error status) while it is not 16 bytes long. Never logged.
    std::string subscriptionKey;
};

void AddCollectors(Server& server, CollectorOptions options);

// The plaintext of `base64Data` under `key` and `salt`; throws std::runtime_error saying what failed
// (bad Base64, wrong key or salt length, bad padding) without the key.
std::string DecryptSubscriptionData(std::string_view base64Data, std::string_view key, std::string_view salt);

}  // namespace Backend
