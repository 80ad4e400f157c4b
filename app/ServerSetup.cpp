#include "app/ServerSetup.h"

#include "engine/DebugLog.h"

namespace App {

void AddServerOptions(CLI::App& cli, ServerOptions& options) {
    cli.add_option("--server", options.url,
                   "Address of the publisher's servers (default: start the development backend in-process)")
        ->check(CLI::Validator(
            [](std::string& url) -> std::string {
                return url.starts_with("http://") || url.starts_with("https://")
                           ? ""
                           : "must be an http:// or https:// address, not " + url;
            },
            "URL"));
}

std::unique_ptr<Backend::Server> StartEmbeddedBackend(ServerOptions& options,
                                                      const std::filesystem::path& dataDir) {
    if (!options.url.empty()) return nullptr;
    std::unique_ptr<Backend::Server> server;
    try {
        server = std::make_unique<Backend::Server>(Backend::ServerOptions{.dataDir = dataDir / "backend"});
    } catch (const std::exception& error) {
        // The game plays on when its data folder is unusable (its settings stay in memory); so does the
        // backend, with its records in memory.
        Tessel::Debug::LogError(std::string(error.what()) +
                                "; the development backend keeps its records in memory");
        server = std::make_unique<Backend::Server>(Backend::ServerOptions{});
    }
    server->Start();
    options.url = server->BaseUrl();
    Tessel::Debug::Log("No --server given: the development backend listens on " + options.url);
    return server;
}

}  // namespace App
