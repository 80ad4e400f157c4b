// The development backend as a program of its own: serves until SIGINT or SIGTERM, printing one line
// per request.
#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "app/ServerSetup.h"
#include "backend/Collectors.h"
#include "backend/QueueServer.h"
#include "backend/Server.h"

int main(int argc, char** argv) {
    CLI::App cli{"The development backend: the game's servers on this machine, on 127.0.0.1."};
    int port = 0;
    std::filesystem::path dataDir;
    std::filesystem::path filesDir;
    cli.add_option("--port", port, "Port to listen on (0: any free port, printed at start)")
        ->check(CLI::Range(0, 65535));
    cli.add_option("--data-dir", dataDir, "Folder of the record store (default: kept in memory)");
    cli.add_option("--files", filesDir, "Folder served under /files/")->check(CLI::ExistingDirectory);
    std::filesystem::path contentDir = TOSSLINE_CONTENT_DIR;
    cli.add_option("--content-dir", contentDir,
                   "The game's shipped content: the SDK configuration holding the subscription key, the "
                   "queue server's house ads")
        ->check(CLI::ExistingDirectory);
    // On a bad option, or on --help, this macro returns from main with CLI11's exit code, before
    // any server exists.
    CLI11_PARSE(cli, argc, argv);

    // The signals are taken by sigwait below, never by a server thread (they inherit this mask).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the server starts its threads, since a thread inherits the mask in force
    // when it is created. An unblocked SIGTERM would end the process without reaching Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Declared outside the try block so that it outlives the server, whose request callback locks
    // it. The lock keeps the lines of different threads whole.
    std::mutex output;
    try {
        Backend::Server server({.port = port,
                                .dataDir = dataDir,
                                .filesDir = filesDir,
                                .onRequest = [&](const Backend::RequestLogEntry& entry) {
                                    std::lock_guard lock(output);
                                    std::cout << entry.method << ' ' << entry.path << ' ' << entry.status
                                              << ' ' << entry.bytes << " bytes" << std::endl;
                                }});
        // The collectors and the queue server are added before Start, so the first request already
        // finds them.
        Backend::AddCollectors(server, {.subscriptionKey = App::ShippedSubscriptionKey(contentDir)});
        Backend::AddQueueServer(server, {.houseAdsFile = App::ShippedHouseAds(contentDir)});
        server.Start();
        {
            // The inner block releases the lock before the wait below. Held through sigwait, it
            // would stall each request at its log line.
            std::lock_guard lock(output);
            std::cout << "tossline-backend listening on " << server.BaseUrl() << std::endl;
        }
        int received = 0;
        // Blocks the main thread until one of the two signals in the set arrives, so a value other
        // than SIGINT means SIGTERM below.
        sigwait(&signals, &received);
        // Stop runs before the lock is taken, so a request still being finished can write its
        // line.
        server.Stop();
        std::lock_guard lock(output);
        std::cout << "tossline-backend stopped (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")"
                  << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "tossline-backend: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
