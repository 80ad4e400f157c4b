/*
 * Checks that a termination signal in the middle of a run ends it in an orderly way: the current
 * frame counts, components are told about the quit, and unsaved values reach the disk. A component
 * raises the signal from its own Update, so the moment is exact.
 */
#include "engine/QuitOnSignal.h"

#include <gtest/gtest.h>

#include <csignal>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/KeyValueStore.h"
#include "engine/TestSupport.h"

using namespace Tessel;

namespace {

// Sets a value every frame without saving it and, at frame 5, receives the signal under test.
class SignalledMidRun : public Component {
public:
    explicit SignalledMidRun(int signal) : signal_(signal) {}
    void Update() override {
        Store().SetInt("frames seen", ++frames_);
        // std::raise runs the installed handler on this thread before it returns, so Update still
        // finishes normally.
        if (frames_ == 5) std::raise(signal_);
    }
    void OnApplicationQuit() override { quit = true; }
    bool quit = false;

private:
    int signal_;
    int frames_ = 0;
};

class QuitOnSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitOnSignalTest, EndsTheRunLikeQuitAndSavesTheStore) {
    Testing::TempFolder folder;
    auto options = Testing::OptionsIn(folder);
    {
        Engine engine(options);
        // Must come before the run: under the default action either signal would kill the test
        // process.
        engine.AddSystem<QuitOnSignal>();
        auto& component = GameObject::Create("player").AddComponent<SignalledMidRun>(GetParam());
        Engine::RunLimits limits;
        limits.simulated = true;
        // An upper bound, so that an ignored signal leads to a failed frame count and not an
        // endless run.
        limits.frames = 1000;
        engine.Run(limits);
        EXPECT_EQ(engine.frameCount(), 5);
        EXPECT_TRUE(component.quit);
    }
    // The engine is gone by now, and the store is opened anew from its folder, so the 5 has to
    // come from what was saved.
    EXPECT_EQ(KeyValueStore::Open(options.persistentDataPath)->GetInt("frames seen"), 5);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitOnSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Interrupt" : "Terminate"; });

}  // namespace
