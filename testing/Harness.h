#pragma once
// The integration-test harness: what a test of several modules needs, set up in one line and torn
// down in the right order.
//
//   Testing::Harness harness;                       // every static reset first
//   auto task = Tessel::WebClient::Get().Send({.url = harness.Backend().Url("/health")});
//   ASSERT_TRUE(harness.StepUntil(task));
//
// It holds a temporary data folder (removed afterwards), an engine on the stepped clock whose
// persistent data lives there, the device profile and the desktop stand-ins of the platform layer,
// the framework core (constructed, not initialised: tests register their services first) and the
// development backend on an ephemeral port of 127.0.0.1. Main thread only.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "backend/Server.h"
#include "engine/Engine.h"
#include "engine/Task.h"
#include "engine/TestSupport.h"
#include "framework/core/Core.h"

namespace Testing {

// Puts every static of the engine, the framework, the SDK and the platform layer back to its state
// at program start (registries emptied, caches and flags cleared, the default device profile). Call
// it only while no engine runs; the harness calls it before and after each test.
void ResetStaticState();

class Harness {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    static constexpr double kWaitSliceSeconds = 0.02;

    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    const std::filesystem::path& DataFolder() const { return folder_.path(); }
    Tessel::Engine& Engine() { return *engine_; }
    Holmvane::Core& Core() { return *core_; }
    Backend::Server& Backend() { return *backend_; }

    // Steps frames of kFrameSeconds until `task` completes; answers whether it did. After
    // `maxFrames` frames, or `wallSeconds` of real time, the test fails (naming which bound ran
    // out) instead of hanging. While HTTP transfers are in flight and nothing has arrived, each
    // frame first waits up to kWaitSliceSeconds for them instead of spinning, so network answers
    // get real time and the frames counted stay few.
    template <class T>
    bool StepUntil(const Tessel::Task<T>& task, int maxFrames = 600, double wallSeconds = 10) {
        return StepUntilDone([&] { return task.IsCompleted(); }, maxFrames, wallSeconds);
    }
    bool StepUntilDone(const std::function<bool()>& done, int maxFrames, double wallSeconds);

private:
    Tessel::Testing::TempFolder folder_;
    std::unique_ptr<Tessel::Engine> engine_;
    std::unique_ptr<Holmvane::Core> core_;
    std::unique_ptr<Backend::Server> backend_;
};

}  // namespace Testing
