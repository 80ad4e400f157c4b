/*
 * Runs a real engine and checks which contacts a Rigidbody reports through OnCollisionEnter, with
 * whom and at what speed. Each test builds its objects, attaches a recorder with Listen, steps the
 * simulation at 0.02 s and then inspects the recorded list. The recorder has to be attached before
 * stepping, since it hears only what is raised afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace Tessel;

namespace {

class PhysicsCollisionEvents : public ::testing::Test {
protected:
    Rigidbody& Ball(const char* name, Vector3 at) {
        GameObject& ball = GameObject::Create(name);
        ball.transform().SetPosition(at);
        ball.AddComponent<SphereCollider>(0.5f);
        return ball.AddComponent<Rigidbody>();
    }
    // Records what `body` hears.
    std::vector<Collision>& Listen(Rigidbody& body) {
        // The handler keeps a reference to this list. A deque leaves references to its elements
        // valid when it grows at the end, whereas a vector could move the first list when a second
        // body is listened to.
        auto& heard = heardBy.emplace_back();
        body.OnCollisionEnter += [&heard](const Collision& collision) { heard.push_back(collision); };
        return heard;
    }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    std::deque<std::vector<Collision>> heardBy;
};

TEST_F(PhysicsCollisionEvents, LandingIsReportedOnceWithTheGroundAndTheImpactSpeed) {
    GameObject& ground = GameObject::Create("Ground");
    auto& plane = ground.AddComponent<PlaneCollider>();
    Rigidbody& ball = Ball("Ball", {0, 5.5f, 0});  // falls 5 m onto the plane
    auto& heard = Listen(ball);

    engine.StepSeconds(3.0, 0.02);  // lands, bounces a little, comes to rest
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].gameObject, &ground);
    EXPECT_EQ(heard[0].collider, &plane);
    EXPECT_EQ(heard[0].rigidbody, nullptr);
    // The centre falls from 5.5 to 0.5, so the speed is sqrt(2 * 9.81 * 5) = 9.9. The tolerance
    // leaves room for stepping, as each step adds about 0.2.
    EXPECT_NEAR(heard[0].relativeSpeed, std::sqrt(2 * 9.81f * 5), 0.5f);

    // Lifted off and dropped again, it is a new contact.
    ball.transform().SetPosition({0, 2.5f, 0});
    // Starting from rest, the centre drops from 2.5 to 0.5, which gives sqrt(2 * 9.81 * 2) = 6.3.
    ball.SetVelocity(Vector3::Zero());
    engine.StepSeconds(2.0, 0.02);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[1].relativeSpeed, std::sqrt(2 * 9.81f * 2), 0.5f);
}

TEST_F(PhysicsCollisionEvents, BothBodiesOfAPairHearOfEachOtherWithTheirClosingSpeed) {
    Rigidbody& left = Ball("Left", {-2, 0, 0});
    Rigidbody& right = Ball("Right", {2, 0, 0});
    // Without gravity both stay on the x axis. The gap between the surfaces is 4 - 2 * 0.5 = 3,
    // closed at 4 per second, so they meet after about 0.75 s.
    for (Rigidbody* body : {&left, &right}) body->SetUseGravity(false);
    left.SetVelocity({3, 0, 0});
    right.SetVelocity({-1, 0, 0});
    auto& heardByLeft = Listen(left);
    auto& heardByRight = Listen(right);

    engine.StepSeconds(2.0, 0.02);
    ASSERT_EQ(heardByLeft.size(), 1u);
    ASSERT_EQ(heardByRight.size(), 1u);
    EXPECT_EQ(heardByLeft[0].rigidbody, &right);
    EXPECT_EQ(heardByRight[0].rigidbody, &left);
    // The event carries the other side's collider, not the listener's own.
    EXPECT_EQ(heardByRight[0].collider, left.GetComponent<Collider>());
    EXPECT_NEAR(heardByLeft[0].relativeSpeed, 4.0f, 1e-3f);
    EXPECT_NEAR(heardByRight[0].relativeSpeed, 4.0f, 1e-3f);
}

TEST_F(PhysicsCollisionEvents, ABodyThatLeavesTheWorldInContactMeetsAgainWhenItComesBack) {
    GameObject::Create("Ground").AddComponent<PlaneCollider>();
    Rigidbody& ball = Ball("Ball", {0, 0.5f, 0});
    auto& heard = Listen(ball);
    engine.StepSeconds(1.0, 0.02);
    ASSERT_EQ(heard.size(), 1u) << "resting on the ground is one contact";

    ball.gameObject().SetActive(false);
    engine.StepSeconds(0.2, 0.02);
    ball.gameObject().SetActive(true);
    engine.StepSeconds(0.5, 0.02);
    // Leaving the world ends the contact, so touching the ground again after the return counts as
    // a new start.
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
