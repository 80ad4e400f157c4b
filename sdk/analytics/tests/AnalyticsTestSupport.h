#pragma once
// The integration harness with the SDK's configuration loaded (the shipped one), the attribution
// plug-in's stand-in, the collectors on the development backend and the collection address set.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/Collectors.h"
#include "engine/DebugLog.h"
#include "engine/GameObject.h"
#include "engine/web/WebClient.h"
#include "platform/AttributionStandIn.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "sdk/analytics/AnalyticsServer.h"
#include "sdk/core/ZKSDK.h"
#include "testing/Harness.h"

namespace ZK::Testing {

class AnalyticsTest : public ::testing::Test {
protected:
    explicit AnalyticsTest(Backend::CollectorOptions collectors = {}) {
        Backend::AddCollectors(harness_.Backend(), std::move(collectors));
        AnalyticsServer::SetBaseUrl(harness_.Backend().BaseUrl());
        auto& object = Tessel::GameObject::Create("ZKSDK");
        object.AddComponent<ZKSDK>().LoadConfiguration();
    }
    ~AnalyticsTest() override { AnalyticsServer::ResetStaticState(); }

    // Steps frames of `frameSeconds` (waiting for HTTP answers in flight rather than spinning) until
    // `done` holds; false after `maxFrames`.
    bool StepUntil(const std::function<bool()>& done, double frameSeconds = 1.0 / 60, int maxFrames = 2000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            if (auto* web = harness_.Engine().GetSystem<Tessel::WebClient>();
                web && web->TransfersInFlight() > 0)
                web->WaitForDelivery(0.05);
            harness_.Engine().Step(frameSeconds);
        }
        return done();
    }

    std::vector<nlohmann::json> Kept(std::string_view collection) {
        std::vector<nlohmann::json> kept;
        for (const auto& text : harness_.Backend().Records().All(std::string(collection)))
            kept.push_back(nlohmann::json::parse(text));
        return kept;
    }

    Tessel::DebugLogCapture log_;
    ::Testing::Harness harness_;
    Platform::ScopedJavaClass attribution_{Platform::MakeAttributionStandIn({.installationId = "attr-id-1"})};
};

}  // namespace ZK::Testing
