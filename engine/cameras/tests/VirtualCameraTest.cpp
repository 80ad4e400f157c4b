/*
 * Runs a camera brain in a real engine and checks where the camera ends up. The fixture makes the
 * main camera object, tests add virtual cameras with Shot, and each engine step lets the brain
 * pick, blend and write a pose. A change of priority or target shows only after the next step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/cameras/CameraBrain.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/graphics/Camera.h"

using namespace Tessel;

namespace {

// A power of two is exact in binary, so eight steps add up to exactly 0.5 s and blend times can be
// checked closely.
constexpr double kFrame = 1.0 / 16.0;

class VirtualCameraTest : public ::testing::Test {
protected:
    // The engine member is already built when this body runs, so objects can be created here. The
    // brain pointer is only borrowed from its object.
    VirtualCameraTest() {
        GameObject& main = GameObject::Create("Main Camera");
        main.SetTag("MainCamera");
        main.AddComponent<Camera>();
        brain = &main.AddComponent<CameraBrain>();
    }

    VirtualCamera& Shot(const char* name, Vector3 at, int priority) {
        GameObject& object = GameObject::Create(name);
        object.transform().SetPosition(at);
        return object.AddComponent<VirtualCamera>(priority);
    }
    Vector3 CameraPosition() const { return brain->transform().position(); }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    CameraBrain* brain;
};

TEST_F(VirtualCameraTest, HighestPriorityGoesLiveAndTheLatestRaiseWinsTies) {
    VirtualCamera& intro = Shot("Intro", {0, 0, 0}, 50);
    VirtualCamera& aiming = Shot("Aiming", {10, 0, 0}, 10);
    std::vector<std::string> activations;
    // Records each switch as incoming<outgoing, with none where there was no outgoing camera.
    brain->CameraActivated += [&](VirtualCamera* in, VirtualCamera* out) {
        activations.push_back(in->gameObject().name() + "<" + (out ? out->gameObject().name() : "none"));
    };
    engine.Step(kFrame);
    EXPECT_EQ(brain->activeVirtualCamera(), &intro);
    EXPECT_EQ(CameraPosition(), (Vector3{0, 0, 0})) << "the first pick is a cut";

    aiming.SetPriority(50);  // same priority, raised later
    engine.Step(kFrame);
    // The live camera changes at the switch itself, although the default two-second blend has only
    // begun.
    EXPECT_EQ(brain->activeVirtualCamera(), &aiming);
    // Leaves Intro as the only candidate, so the brain returns to it and raises a third
    // activation.
    aiming.SetEnabled(false);
    engine.Step(kFrame);
    EXPECT_EQ(brain->activeVirtualCamera(), &intro);
    EXPECT_EQ(activations, (std::vector<std::string>{"Intro<none", "Aiming<Intro", "Intro<Aiming"}));
}

TEST_F(VirtualCameraTest, BlendsWithEaseInOutOverTheBlendTime) {
    Shot("Intro", {0, 0, 0}, 100);
    VirtualCamera& aiming = Shot("Aiming", {10, 0, 0}, 10);
    engine.Step(kFrame);

    brain->SetDefaultBlend({BlendStyle::EaseInOut, 2.0f});
    aiming.SetPriority(101);
    engine.Step(kFrame);  // the switch: the blend starts where the camera is
    EXPECT_TRUE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), (Vector3{0, 0, 0}));

    engine.StepSeconds(0.5, kFrame);  // a quarter: smoothstep(0.25) = 0.15625
    EXPECT_NEAR(CameraPosition().x, 1.5625f, 1e-3f);
    engine.StepSeconds(0.5, kFrame);
    // Halfway in time is also halfway in distance, as the easing is symmetric: smoothstep(0.5) =
    // 0.5.
    EXPECT_NEAR(CameraPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(brain->blendProgress(), 0.5f, 1e-5f);
    // The elapsed time reaches the full 2 s, which no longer counts as blending. The target pose
    // is then applied directly, so the position can be compared exactly.
    engine.StepSeconds(1.0, kFrame);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), (Vector3{10, 0, 0}));
}

TEST_F(VirtualCameraTest, CutBlendSwitchesAtOnce) {
    Shot("Intro", {0, 0, 0}, 100);
    VirtualCamera& fail = Shot("Fail", {0, 5, 0}, 10);
    engine.Step(kFrame);
    // The 3 s must be ignored, as the Cut style overrides the time.
    brain->SetDefaultBlend({BlendStyle::Cut, 3.0f});
    fail.SetPriority(101);
    engine.Step(kFrame);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(CameraPosition(), (Vector3{0, 5, 0}));
}

TEST_F(VirtualCameraTest, FollowsAndLooksAtItsTargetsWithTheOrbitAxisTurningTheOffset) {
    GameObject& target = GameObject::Create("Bag");
    target.transform().SetPosition({0, 1, 0});
    VirtualCamera& win = Shot("Win", {}, 10);
    win.SetFollow(&target.transform());
    win.SetLookAt(&target.transform());
    win.SetFollowOffset({0, 0, -5});
    OrbitalFollow& orbit = win.gameObject().AddComponent<OrbitalFollow>();
    orbit.SetHorizontalAxisValue(90);
    engine.Step(kFrame);
    // A turn of 90 degrees about the up axis takes the offset (0, 0, -5) to (-5, 0, 0). Added to
    // the target at (0, 1, 0) it gives (-5, 1, 0), from where the target lies along +x.
    EXPECT_EQ(CameraPosition(), (Vector3{-5, 1, 0}));
    EXPECT_EQ(brain->transform().forward(), (Vector3{1, 0, 0}));

    target.transform().SetPosition({4, 1, 0});
    engine.Step(kFrame);
    EXPECT_EQ(CameraPosition(), (Vector3{-1, 1, 0})) << "the live camera keeps following";
}

}  // namespace
