/*
 * Decides which server address the game uses and, when none is given, runs the development backend
 * inside the process. The option parser fills ServerOptions::url; StartEmbeddedBackend leaves a
 * given address alone or writes the backend's own into it. Callers must therefore read the address
 * after that call. The shipped content supplies the subscription key and the house ads.
 */
#include "app/ServerSetup.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "backend/Collectors.h"
#include "backend/QueueServer.h"
#include "engine/DebugLog.h"
#include "sdk/analytics/SubscriptionReporter.h"
#include "sdk/core/Configuration.h"

namespace App {

void AddServerOptions(CLI::App& cli, ServerOptions& options) {
    cli.add_option("--server", options.url,
                   "Address of the publisher's servers (default: start the development backend in-process)")
        ->check(CLI::Validator(
            [](std::string& url) -> std::string {
                // The comparison is case-sensitive, and an empty result means the address is
                // accepted. The check looks at the scheme alone, not at whether a server answers.
                return url.starts_with("http://") || url.starts_with("https://")
                           ? ""
                           : "must be an http:// or https:// address, not " + url;
            },
            "URL"));
}

std::string ShippedSubscriptionKey(const std::filesystem::path& contentDir) {
    const auto file = contentDir / "Resources" / "Android" / "AndroidConfiguration.plist";
    // Binary mode hands the parser the file's bytes unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the SDK configuration " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const ZK::Configuration configuration = ZK::ParseConfiguration(bytes.str());
    const auto key = configuration.find(ZK::SubscriptionReporter::KeyParameter);
    // A configuration without the parameter is no error here: the backend still starts, and
    // CollectSubscription then answers reports with 400, as the key is not 16 bytes long.
    return key == configuration.end() ? std::string() : key->second;
}

// Builds the path without checking that the file exists.
std::filesystem::path ShippedHouseAds(const std::filesystem::path& contentDir) {
    return contentDir / "crosspromo" / "house-ads.json";
}

std::unique_ptr<Backend::Server> StartEmbeddedBackend(ServerOptions& options,
                                                      const std::filesystem::path& dataDir,
                                                      const std::filesystem::path& contentDir) {
    // Null tells the caller that there is no backend to keep alive.
    if (!options.url.empty()) return nullptr;
    std::unique_ptr<Backend::Server> server;
    try {
        server = std::make_unique<Backend::Server>(
            Backend::ServerOptions{.dataDir = dataDir / "backend", .filesDir = contentDir / "cdn"});
    } catch (const std::exception& error) {
        // The game plays on when its data folder is unusable (its settings stay in memory); so does the
        // backend, with its records in memory.
        Tessel::Debug::LogError(std::string(error.what()) +
                                "; the development backend keeps its records in memory");
        // The second attempt names no data folder; if it throws too, the error goes to the caller.
        server = std::make_unique<Backend::Server>(Backend::ServerOptions{.filesDir = contentDir / "cdn"});
    }
    // Routes are added before Start, so the first request already finds its handler.
    Backend::AddCollectors(*server, {.subscriptionKey = ShippedSubscriptionKey(contentDir)});
    Backend::AddQueueServer(*server, {.houseAdsFile = ShippedHouseAds(contentDir)});
    server->Start();
    options.url = server->BaseUrl();
    Tessel::Debug::Log("No --server given: the development backend listens on " + options.url);
    return server;
}

}  // namespace App
