// The level scenes' own bindings of the camera moments and the outfit: what the player sees when the
// level is won, when the body strikes the boss, when it flies over the zero line, and at the start.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/KeyValueStore.h"
#include "engine/cameras/CameraBrain.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/physics/Rigidbody.h"
#include "game/CameraChanger.h"
#include "game/EndScreenController.h"
#include "game/ThrowingController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

Tessel::VirtualCamera* LiveCamera() {
    return CameraChanger::Instance()->camera->GetComponent<Tessel::CameraBrain>()->activeVirtualCamera();
}

// Presses as soon as aiming starts and steps until the body is in flight.
void ThrowWith(LevelFixture& level, float quality) {
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 2));
    ThrowingController::Instance()->Shoot(quality);
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::AfterShot; }, 6));
}

class GameWinCameraBinding : public ::testing::TestWithParam<int> {};

TEST_P(GameWinCameraBinding, TheWinScreenIsFilmedByTheWinCameraOrbitingFromBehindTheBody) {
    LevelFixture level(GetParam());
    CameraChanger& cameras = *CameraChanger::Instance();
    const auto& orbit = *cameras.winCamera->GetComponent<Tessel::OrbitalFollow>();
    ThrowWith(level, 0.9f);
    const Tessel::GameObject& winScreen = *EndScreenController::Instance()->winScreen;
    ASSERT_TRUE(level.StepUntil([&] { return winScreen.activeSelf(); }, 15));
    EXPECT_FLOAT_EQ(orbit.horizontalAxisValue(), 0);  // still, until it is live

    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(LiveCamera(), cameras.winCamera.Get());
    EXPECT_TRUE(cameras.IsWinCamera());
    const float turned = orbit.horizontalAxisValue();
    const Tessel::Vector3 seenFrom = cameras.winCamera->transform().position();
    level.engine.StepSeconds(3, LevelFixture::frame);
    EXPECT_GT(std::fabs(orbit.horizontalAxisValue() - turned), 30);
    EXPECT_GT((cameras.winCamera->transform().position() - seenFrom).Magnitude(), 1);
    EXPECT_EQ(LiveCamera(), cameras.winCamera.Get());
    if (cameras.officeCeiling) {
        EXPECT_FALSE(cameras.officeCeiling->activeSelf());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameWinCameraBinding, ::testing::Values(0, 1, 2));

TEST(GameBossOfficeCameraBinding, TheBodyStrikingTheBossCutsToTheOfficeAndTheGroundDoesNot) {
    LevelFixture level(2);  // the level with the boss
    CameraChanger& cameras = *CameraChanger::Instance();
    ThrowWith(level, 0.9f);  // released after the boss has been swapped for its physics version
    ASSERT_TRUE(cameras.rigidbodyBoss->activeSelf());
    Tessel::Rigidbody& body = *ThrowingController::Instance()->bag;
    const Tessel::Vector3 boss = cameras.rigidbodyBoss->transform().position();

    // Dropped onto the ground short of the zero line (so that no win follows): a touch of the floor
    // is no cut.
    body.transform().SetPosition({boss.x, boss.y, 1});
    body.SetVelocity({0, -2, 0});
    level.engine.StepSeconds(0.5, LevelFixture::frame);
    EXPECT_NE(LiveCamera(), cameras.bossOfficeCamera.Get());

    body.transform().SetPosition(boss + Tessel::Vector3{0, 0.3f, -1.2f});
    body.SetVelocity({0, 0, 8});
    EXPECT_TRUE(level.StepUntil([&] { return LiveCamera() == cameras.bossOfficeCamera.Get(); }, 0.5));
}

TEST(GameJumpCameraBinding, TheJumpCameraTakesOverAsTheBodyFliesOverTheZeroLine) {
    LevelFixture level(1);  // the level with the jump camera
    CameraChanger& cameras = *CameraChanger::Instance();
    ASSERT_TRUE(cameras.jumpCamera);
    ThrowWith(level, 0.9f);
    const Tessel::Transform& body = ThrowingController::Instance()->bag->transform();
    const float zeroLine = Tessel::GameObject::Find("ZeroLine")->transform().position().z;
    ASSERT_TRUE(level.StepUntil([&] { return body.position().z >= zeroLine - 0.5f; }, 3));
    EXPECT_EQ(LiveCamera(), cameras.runCamera.Get());
    EXPECT_TRUE(level.StepUntil([&] { return LiveCamera() == cameras.jumpCamera.Get(); }, 0.1));
    EXPECT_GE(body.position().z, zeroLine);
}

TEST(GameDressBinding, TheStoredOutfitIsTheOneWornFromTheLevelsStart) {
    const struct {
        int level;
        int stored;
    } cases[] = {{0, 2}, {1, 1}, {2, 2}};
    LevelFixture level;
    for (const auto& c : cases) {
        Tessel::Store().SetInt("CurrentDress", c.stored);
        level.engine.LoadScene(c.level);  // at the end of the next frame, then started in the one after
        level.engine.StepFrames(2, LevelFixture::frame);
        const ThrowingController& thrower = *ThrowingController::Instance();
        ASSERT_EQ(thrower.dresses.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(thrower.dresses[i]->activeSelf(), i == c.stored)
                << "level " << c.level << ", stored " << c.stored << ", outfit " << i;
    }
}

}  // namespace
}  // namespace Game
