/*
 * Checks how the level's cameras take over from one another and what goes with a switch: the
 * blend's ease time, the boss swap, the hidden ceiling and the win camera's orbit. Most tests load
 * a real level through LevelFixture and step it, then compare the priorities that CameraChanger
 * hands out, and in places the camera the brain made live. Priorities only grow from 100, so the
 * expected numbers depend on how many switches came before.
 */
#include <gtest/gtest.h>

#include "engine/cameras/CameraBrain.h"
#include "engine/cameras/VirtualCamera.h"
#include "game/CameraChanger.h"
#include "game/ThrowingController.h"
#include "game/WinCameraRotator.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

Tessel::CameraBrain& Brain() {
    return *CameraChanger::Instance()->camera->GetComponent<Tessel::CameraBrain>();
}

TEST(GameCameras, EachSwitchRaisesThePriorityByOneAndSetsThatCamerasEaseTime) {
    LevelFixture level;
    CameraChanger& cameras = *CameraChanger::Instance();
    EXPECT_LE(cameras.aimingStartCamera->priority(), CameraChanger::startPriority);
    // The brain picks its live camera while the engine steps, so a step comes before each look at
    // activeVirtualCamera.
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(Brain().activeVirtualCamera(), cameras.aimingStartCamera.Get());

    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 1));
    EXPECT_EQ(cameras.aimingCamera->priority(), 101);
    EXPECT_EQ(Brain().defaultBlend().style, Tessel::BlendStyle::EaseInOut);
    EXPECT_FLOAT_EQ(Brain().defaultBlend().time, 2);
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(Brain().activeVirtualCamera(), cameras.aimingCamera.Get());

    // Any positive quality schedules a release. At 0.01 it comes 2 + 3 × 0.01 = 2.03 s into the
    // wind-up, plus the short release delay, which fits the 3 s limit below.
    ThrowingController::Instance()->Shoot(0.01f);
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::AfterShot; }, 3));
    EXPECT_EQ(cameras.runCamera->priority(), 102);
    EXPECT_FLOAT_EQ(Brain().defaultBlend().time, 3);

    // Scene-binding switches; switching to the live camera again only raises it once more.
    struct Switch {
        void (CameraChanger::*call)();
        Tessel::Ref<Tessel::VirtualCamera> CameraChanger::*target;
        float ease;
    };
    const Switch switches[] = {
        {&CameraChanger::SetWinCamera, &CameraChanger::winCamera, 3},
        {&CameraChanger::SetBossOfficeCamera, &CameraChanger::bossOfficeCamera, 3},
        {&CameraChanger::SetFailCamera, &CameraChanger::failCamera, 1},
        {&CameraChanger::SetFailCamera, &CameraChanger::failCamera, 1},
    };
    // Continues from the run camera's 102, so the four calls expect 103, 104, 105 and 106. The
    // fail camera appears twice and is raised from 105 to 106.
    int priority = 102;
    for (const Switch& s : switches) {
        (cameras.*s.call)();
        EXPECT_EQ((cameras.*s.target)->priority(), ++priority);
        EXPECT_FLOAT_EQ(Brain().defaultBlend().time, s.ease);
    }
    // Still true after the fail camera took over: it tells that the win camera was switched to,
    // not that it is live now.
    EXPECT_TRUE(cameras.IsWinCamera());
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(Brain().activeVirtualCamera(), cameras.failCamera.Get());
}

TEST(GameCameras, AimingCameraOnlyOnTheChangeFromStartOfGame) {
    LevelFixture level;
    CameraChanger& cameras = *CameraChanger::Instance();
    // With BeforeShot as the new state, a previous state other than StartOfGame must leave the
    // priority at its starting 100.
    for (GameState last : {GameState::AfterShot, GameState::Scores, GameState::BeforeShot}) {
        cameras.SetAimingCamera(GameState::BeforeShot, last);
        EXPECT_EQ(cameras.CurrentPriority(), 100);
    }
    // The right previous state alone is not enough either; only the pair in the next call raises
    // the aiming camera.
    cameras.SetAimingCamera(GameState::AfterShot, GameState::StartOfGame);
    EXPECT_EQ(cameras.CurrentPriority(), 100);
    cameras.SetAimingCamera(GameState::BeforeShot, GameState::StartOfGame);
    EXPECT_EQ(cameras.aimingCamera->priority(), 101);
}

TEST(GameCameras, BossIsSwappedForItsPhysicsVersionThreeSecondsAfterAimingStarts) {
    LevelFixture level(2);  // the level with the boss
    CameraChanger& cameras = *CameraChanger::Instance();
    ASSERT_TRUE(cameras.animatedBoss && cameras.rigidbodyBoss);
    // The two steps bracket the swap between 3.45 s and 3.55 s after loading: about half a second
    // until aiming begins, then the three seconds.
    level.engine.StepSeconds(3.45, LevelFixture::frame);
    EXPECT_TRUE(cameras.animatedBoss->activeSelf());
    level.engine.StepSeconds(0.1, LevelFixture::frame);
    EXPECT_FALSE(cameras.animatedBoss->activeSelf());
    EXPECT_TRUE(cameras.rigidbodyBoss->activeSelf());
}

TEST(GameCameras, NoBossSwapWithoutBothFigures) {
    LevelFixture level(2);
    CameraChanger& cameras = *CameraChanger::Instance();
    // Keeps hold of the figure while the field is cleared, both to put it back and to check it at
    // the end.
    const Tessel::Ref<Tessel::GameObject> physicsBoss = cameras.rigidbodyBoss;
    cameras.rigidbodyBoss = nullptr;
    level.engine.StepSeconds(2.0, LevelFixture::frame);  // aiming has started
    cameras.rigidbodyBoss = physicsBoss;                 // present again when the swap would fire
    // Brings the total to 5 s, well past the moment of the swap. Whether to swap is thus settled
    // when aiming starts; a check made only at the swap would find both figures and fail this
    // test.
    level.engine.StepSeconds(3.0, LevelFixture::frame);
    EXPECT_TRUE(cameras.animatedBoss->activeSelf());
    EXPECT_FALSE(physicsBoss->activeSelf());
}

TEST(GameCameras, CeilingHidesOnceTheWinCameraRisesAboveIt) {
    LevelFixture level(2);
    CameraChanger& cameras = *CameraChanger::Instance();
    const float ceiling = cameras.officeCeiling->transform().position().y;
    // The brain moves the camera in LateUpdate; place it above the ceiling just before the check.
    cameras.camera->transform().SetPosition({0, ceiling + 1, 0});
    cameras.Update();
    EXPECT_TRUE(cameras.officeCeiling->activeSelf());  // not the win camera yet
    cameras.SetWinCamera();
    cameras.Update();
    EXPECT_FALSE(cameras.officeCeiling->activeSelf());
}

TEST(GameWinCameraRotator, TurnsTheOrbitKeepingTheSignOfTheValue) {
    TestEngine engine;
    engine.AddScene("Orbit", [](Tessel::Scene&) {
        auto& object = Tessel::GameObject::Create("CM Win");
        object.AddComponent<Tessel::VirtualCamera>();
        object.AddComponent<Tessel::OrbitalFollow>();
        // Added after the two camera components because its Awake looks them up on the same
        // object.
        auto& rotator = object.AddComponent<WinCameraRotator>();
        rotator.speed = -100;
        rotator.playing = true;
    });
    engine.LoadScene(0);
    auto& orbit = *Tessel::GameObject::Find("CM Win")->GetComponent<Tessel::OrbitalFollow>();
    // Five one-second frames at −100 degrees per second. A wrap into 0 to 360 would give 220
    // instead of −140.
    engine.StepFrames(5, 1.0);
    EXPECT_NEAR(orbit.horizontalAxisValue(), -140, 1e-3f);  // -500 mod 360
    Tessel::GameObject::Find("CM Win")->GetComponent<WinCameraRotator>()->playing = false;
    engine.Step(1.0);
    EXPECT_NEAR(orbit.horizontalAxisValue(), -140, 1e-3f);
}

}  // namespace
}  // namespace Game
