// A process killed while impressions are queued and one upload is in flight loses none and sends
// none twice: after the restart every impression reaches the collector exactly once, in order.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/Collectors.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/web/WebClient.h"
#include "platform/AttributionStandIn.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "sdk/analytics/AdImpressionTracker.h"
#include "sdk/analytics/AnalyticsServer.h"

namespace ZK {
namespace {

// The killed run: queues three impressions in `dataFolder`, says so on `ready`, and steps frames
// (its first upload stalled by the collector) until it is killed.
[[noreturn]] void RunUntilKilled(const std::filesystem::path& dataFolder, int portPipe, int ready) {
    int port = 0;
    if (::read(portPipe, &port, sizeof port) != sizeof port) std::_Exit(2);
    Tessel::Engine engine(Tessel::EngineOptions{.persistentDataPath = dataFolder});
    Platform::ScopedJavaClass attribution(Platform::MakeAttributionStandIn({}));
    AnalyticsServer::SetBaseUrl("http://127.0.0.1:" + std::to_string(port));
    auto& tracker = Tessel::GameObject::Create("AdImpressionTracker").AddComponent<AdImpressionTracker>();
    tracker.Initialize();
    for (const char* id : {"a", "b", "c"})
        tracker.TrackImpression(nlohmann::json{{"impression_id", id}}, "MoPub", 0.01);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) std::_Exit(3);
    for (;;) {
        Tessel::WebClient::Get().WaitForDelivery(0.05);
        engine.Step(1.0 / 60);
    }
}

TEST(ImpressionKill, EveryImpressionReachesTheCollectorExactlyOnceAfterAKillMidUpload) {
    Tessel::Testing::TempFolder folder;
    const auto dataFolder = folder.path() / "data";
    int portPipe[2];
    int readyPipe[2];
    ASSERT_EQ(::pipe(portPipe), 0);
    ASSERT_EQ(::pipe(readyPipe), 0);
    // Forked before any thread of this process starts, so that the child owns a clean process.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) RunUntilKilled(dataFolder, portPipe[0], readyPipe[1]);

    Backend::Server server;
    Backend::AddCollectors(server, {});
    // The first upload is answered only after the kill: the collector keeps "a" then, unseen.
    server.SetFault("/send-data/v1", {.kind = Backend::Fault::Kind::Stall, .seconds = 2.0, .times = 1});
    server.Start();
    const int port = server.Port();
    ASSERT_EQ(::write(portPipe[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    char byte = 0;
    ASSERT_EQ(::read(readyPipe[0], &byte, 1), 1);
    // The queue is on disk; give the first upload the moment it needs to reach the stalled server.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The stalled answer goes out (to nobody) once the stall ends: "a" is kept.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.Records().All(std::string(Backend::ImpressionCollection)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(server.Records().All(std::string(Backend::ImpressionCollection)).size(), 1u);

    {  // The restart: the queue left on disk is uploaded without a new impression.
        Tessel::Engine engine(Tessel::EngineOptions{.persistentDataPath = dataFolder});
        Platform::ScopedJavaClass attribution(Platform::MakeAttributionStandIn({}));
        AnalyticsServer::SetBaseUrl(server.BaseUrl());
        auto& tracker = Tessel::GameObject::Create("AdImpressionTracker").AddComponent<AdImpressionTracker>();
        tracker.Initialize();
        EXPECT_EQ(tracker.ImpressionList().size(), 3u);
        for (int frame = 0; frame < 600 && !tracker.ImpressionList().empty(); ++frame) {
            Tessel::WebClient::Get().WaitForDelivery(0.05);
            engine.Step(1.0 / 60);
        }
        EXPECT_TRUE(tracker.ImpressionList().empty());
        AnalyticsServer::ResetStaticState();
    }
    std::vector<std::string> ids;
    for (const auto& text : server.Records().All(std::string(Backend::ImpressionCollection)))
        ids.push_back(nlohmann::json::parse(text)["record"]["impression_id"].get<std::string>());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(server.RequestsTo("/send-data/v1").size(), 4u);  // "a" twice: once lost with the process
}

}  // namespace
}  // namespace ZK
