// The ad analytics' costs beside their references, in the same run:
// - one impression through AdImpressionTracker (queued, saved to disk, POSTed to the local impression
//   collector, acknowledged, removed and saved again), beside a bare curl easy handle POSTing a record
//   of the same size to the same collector on a kept-alive connection;
// - the subscription payload's encryption (AES-128-CBC with PKCS#7, then Base64) beside the same
//   OpenSSL EVP calls made directly, and the text utility's MD5 beside EVP_Digest.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/Collectors.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/web/WebClient.h"
#include "framework/core/CryptographyUtility.h"
#include "platform/AttributionStandIn.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "sdk/analytics/AdImpressionTracker.h"
#include "sdk/analytics/AnalyticsServer.h"
#include "sdk/analytics/SubscriptionReporter.h"

namespace {

// The identifier is passed as text and differs on each call, so every upload is a new record. Both
// upload benchmarks start from it, which keeps their records comparable.
nlohmann::json Impression(std::int64_t id) {
    return {{"impression_id", std::to_string(id)},
            {"adunit_id", "tossline-interstitial-0001"},
            {"network_name", "desktop"},
            {"precision", "publisher_defined"},
            {"country", "US"}};
}

// A local server with the collector routes, added before it starts. Each upload benchmark has its
// own, so neither inherits the other's connections or records.
struct Collector {
    Collector() {
        Backend::AddCollectors(server, {});
        server.Start();
    }
    Backend::Server server;
};

// Times one impression from the call until the tracker's list is empty again, so the saves and the
// wait for the answer are included.
void BM_AdImpressionTracker_UploadRoundTrip(benchmark::State& state) {
    // Declared first and so destroyed last: the server must outlive the engine, whose client may
    // still hold a connection to it.
    Collector collector;
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    Platform::ScopedJavaClass attribution(Platform::MakeAttributionStandIn({}));
    // Must come before the first upload, which would otherwise not go to the local collector. The
    // address is static state, so it is reset after the loop.
    ZK::AnalyticsServer::SetBaseUrl(collector.server.BaseUrl());
    auto& tracker = Tessel::GameObject::Create("AdImpressionTracker").AddComponent<ZK::AdImpressionTracker>();
    tracker.Initialize();
    auto& web = Tessel::WebClient::Get();
    std::int64_t id = 0;
    for (auto _ : state) {
        tracker.TrackImpression(Impression(++id), "MoPub", 0.001);
        while (!tracker.ImpressionList().empty()) {
            // Waits for a result instead of spinning; the engine step then lets the main thread
            // handle it. An upload can take more than one round, hence the loop.
            web.WaitForDelivery(1.0);
            engine.Step(1.0 / 60);
        }
        // A failed upload would make the timing describe something other than a clean round trip,
        // so the run stops.
        if (tracker.FailCount() != 0) throw std::runtime_error("an impression upload failed");
    }
    ZK::AnalyticsServer::ResetStaticState();
    state.SetItemsProcessed(state.iterations());
}
// Much of the time is spent waiting for the server, which this thread's CPU time would leave out.
BENCHMARK(BM_AdImpressionTracker_UploadRoundTrip)->UseRealTime();

// libcurl's write callback. It may be called several times for one answer, so it appends, and it
// must return the full byte count: any other value makes libcurl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One handle serves all iterations, so the connection is reused and only the first request pays
// for opening it.
void BM_CurlEasy_ImpressionPost(benchmark::State& state) {
    Collector collector;
    const std::string url = collector.server.Url("/send-data/v1");
    CURL* easy = curl_easy_init();
    // libcurl does not copy the list, so it is freed only after the last transfer.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    std::string answer;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    std::int64_t id = 0;
    for (auto _ : state) {
        // The record the tracker would send: the impression with the tracker's fields.
        nlohmann::json record = Impression(++id);
        // Adds six fields to the five of Impression, giving eleven.
        record.update({{"ad_mediation", "MoPub"},
                       {"app_id", ""},
                       {"appsflyer_id", "desktop-attribution-id"},
                       {"server_version", "v1"},
                       {"event_timestamp", "1766570000"},
                       {"request_timestamp", "1766570000"}});
        const std::string body = record.dump();
        // libcurl keeps only the pointer, so the body must stay alive and unchanged until
        // curl_easy_perform returns.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        // The option reads a curl_off_t from a variable argument list, where nothing converts the
        // type; hence the cast.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // Collect appends, so without this the second answer would follow the first and no longer
        // parse as one document.
        answer.clear();
        long status = 0;
        // The order matters: the status is read only after a successful transfer, and the body is
        // parsed only after a 200. Success is zero in both curl calls.
        if (curl_easy_perform(easy) != CURLE_OK || curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) ||
            status != 200 || nlohmann::json::parse(answer)["status"] != "ok")
            throw std::runtime_error("the reference POST failed");
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlEasy_ImpressionPost)->UseRealTime();

// A subscription record's size.
const std::string kRecord =
    R"({"appsflyer_id":"1766570000000-4719318842105263157","idfa":"3f9c2a71-5d4e-4b8a-9e06-c17b2d84f5a3",)"
    R"("transaction_id":"GPA.3372-9051-7713-40121","value":"4.99","name":"vip_weekly","currency":"EUR",)"
    R"("server_version":"1.0"})";
// AES-128 needs a key of exactly 16 bytes, and CBC an initialization vector of 16, which is the
// length of the salt below.
const std::string kKey(16, 'k');
const std::string kSalt = "abcdefghijklmnop";

void BM_SubscriptionReporter_EncryptAES(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ZK::SubscriptionReporter::EncryptAES(kRecord, kSalt, kKey));
    // Counts the plain text, not the longer output, so that the rate compares directly with the
    // reference.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRecord.size()));
}
BENCHMARK(BM_SubscriptionReporter_EncryptAES);

// The context and both buffers are made once, outside the timed loop, so the reference carries no
// allocation of its own for them.
void BM_OpenSslEvp_EncryptAesAndBase64(benchmark::State& state) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // PKCS#7 adds 1 to 16 bytes, a whole block when the text already fills its last one, so 16
    // more is always enough.
    std::string cipher(kRecord.size() + 16, '\0');
    // Four characters for every three bytes begun, plus the terminating zero EVP_EncodeBlock
    // writes: 32 bytes need 34 / 3 = 11 groups, so 44 + 1 = 45.
    std::string base64((cipher.size() + 2) / 3 * 4 + 1, '\0');
    for (auto _ : state) {
        auto* out = reinterpret_cast<unsigned char*>(cipher.data());
        int written = 0;
        int last = 0;
        // Sets key and vector anew in each round, because a context that was finished cannot
        // simply go on with another message.
        EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(kKey.data()),
                           reinterpret_cast<const unsigned char*>(kSalt.data()));
        EVP_EncryptUpdate(context, out, &written, reinterpret_cast<const unsigned char*>(kRecord.data()),
                          static_cast<int>(kRecord.size()));
        // Writes the padded last block behind what the update wrote; the cipher's length is the
        // sum of both counts.
        EVP_EncryptFinal_ex(context, out + written, &last);
        benchmark::DoNotOptimize(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), out, written + last));
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRecord.size()));
}
BENCHMARK(BM_OpenSslEvp_EncryptAesAndBase64);

// Times the utility over the same record as the direct digest that follows.
void BM_CryptographyUtility_MD5(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Holmvane::Utility::CryptographyUtility::MD5(kRecord));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRecord.size()));
}
BENCHMARK(BM_CryptographyUtility_MD5);

void BM_OpenSslEvp_Md5Digest(benchmark::State& state) {
    // Has room for the largest digest OpenSSL offers; MD5 fills 16 bytes of it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(kRecord.data(), kRecord.size(), digest, &length, EVP_md5(), nullptr);
        // Marks the digest as used, so the compiler cannot drop the work.
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRecord.size()));
}
BENCHMARK(BM_OpenSslEvp_Md5Digest);

}  // namespace
