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
// Starts the embedded backend when no URL was given (its records under `dataDir`/backend) and sets
// `options.url` to its address; answers null when a URL was given. The backend must outlive the
// engine, so that transfers in flight end before it stops.
std::unique_ptr<Backend::Server> StartEmbeddedBackend(ServerOptions& options,
                                                      const std::filesystem::path& dataDir);

}  // namespace App
