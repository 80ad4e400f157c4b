#pragma once
// Which server the game talks to:
//   --server URL    the publisher's servers at URL (http or https)
// Without it the game starts the development backend in-process on an ephemeral port of 127.0.0.1
// and logs its address. The game reaches either one only over HTTP, through RunContext::serverUrl.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "backend/Server.h"

namespace App {

struct ServerOptions {
    std::string url;  // empty: the embedded development backend
};

void AddServerOptions(CLI::App& cli, ServerOptions& options);
// The subscription key text of the shipped SDK configuration under `contentDir` ("" when it has
// none), which the subscription collector shares with the SDK. Throws when the configuration cannot
// be read, naming the file.
std::string ShippedSubscriptionKey(const std::filesystem::path& contentDir);

// The queue server's house ads shipped under `contentDir`.
std::filesystem::path ShippedHouseAds(const std::filesystem::path& contentDir);

// Starts the embedded backend when no URL was given (its records under `dataDir`/backend, in memory
// when that folder is unusable; its file area the content folder's "cdn" directory), with the
// impression and subscription collectors, the latter sharing the subscription key of the shipped SDK
// configuration under `contentDir`, and the queue server over the shipped house ads; sets
// `options.url` to its address; answers null when a URL was given. The backend must outlive the
// engine, so that transfers in flight end before it stops. Throws when the shipped configuration or
// house ads cannot be read.
std::unique_ptr<Backend::Server> StartEmbeddedBackend(ServerOptions& options,
                                                      const std::filesystem::path& dataDir,
                                                      const std::filesystem::path& contentDir);

}  // namespace App
