/*
 * Checks body behaviour end to end: objects are built through the public components, the engine is
 * stepped, and transforms, velocities and sleep state are compared with values worked out by hand.
 * The fixture's Ground and Ball helpers supply the scene, and the parameterised suites reuse them
 * through inheritance. Some checks come before any step, to prove that a change is immediate;
 * others need steps, because transforms and bodies are brought together while the engine runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace Tessel;

namespace {

class PhysicsTest : public ::testing::Test {
protected:
    GameObject& Ground(int layer = 0) {
        GameObject& ground = GameObject::Create("Ground");
        ground.SetLayer(layer);
        ground.AddComponent<PlaneCollider>();
        return ground;
    }
    Rigidbody& Ball(Vector3 at, int layer = 0) {
        GameObject& ball = GameObject::Create("Ball");
        ball.SetLayer(layer);
        ball.transform().SetPosition(at);
        ball.AddComponent<SphereCollider>(0.5f);
        // Layer, position and collider are set first, so the body can be built from them.
        return ball.AddComponent<Rigidbody>();
    }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
};

TEST_F(PhysicsTest, DroppedBallComesToRestOnTheGroundAndItsTransformFollows) {
    Ground();
    Rigidbody& ball = Ball({0, 5, 0});
    engine.StepSeconds(0.5);
    // Free fall for 0.5 s covers about 1.2, which puts the ball near 3.8 with a speed of about 4.9
    // downwards.
    EXPECT_LT(ball.transform().position().y, 4.0f) << "the transform follows the falling body";
    EXPECT_LT(ball.velocity().y, -3.0f);

    engine.StepSeconds(3.5);
    EXPECT_LT(ball.velocity().SqrMagnitude(), 0.001f);
    // At rest the centre lies one radius, 0.5, above the plane.
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(ball.transform().position().x, 0.0f, 1e-3f);
}

// One push and the speed it must give. VelocityChange ignores the mass, while an impulse is
// divided by it: 2 / 4 = 0.5.
struct MassCase {
    float mass;
    ForceMode mode;
    float expectedSpeed;  // after a push of 2 along x
};

class PhysicsForceModes : public PhysicsTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(PhysicsForceModes, InstantModesChangeTheVelocityAtOnce) {
    Rigidbody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetMass(GetParam().mass);
    body.AddForce({2, 0, 0}, GetParam().mode);
    // Read before any step, so a mode that waited for the simulation would fail here.
    EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-5f);

    engine.StepSeconds(1.0, 0.02);
    // With no gravity and the default drag of 0 the speed is constant, so the distance after one
    // second equals it.
    EXPECT_NEAR(body.transform().position().x, GetParam().expectedSpeed, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsForceModes,
    ::testing::Values(MassCase{1, ForceMode::VelocityChange, 2}, MassCase{4, ForceMode::VelocityChange, 2},
                      MassCase{1, ForceMode::Impulse, 2}, MassCase{4, ForceMode::Impulse, 0.5f}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names. The cast to int
        // keeps the decimal point out, giving for example ImpulseMass4.
        return std::string(info.param.mode == ForceMode::Impulse ? "Impulse" : "VelocityChange") + "Mass" +
               std::to_string(static_cast<int>(info.param.mass));
    });

TEST_F(PhysicsTest, ContinuousForceActsOverOneStepScaledByMass) {
    Rigidbody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetMass(2);
    body.AddForce({10, 0, 0}, ForceMode::Force);
    engine.StepFrames(1, 0.02);  // one fixed step
    EXPECT_NEAR(body.velocity().x, 10.0f / 2.0f * 0.02f, 1e-5f);
    engine.StepFrames(1, 0.02);
    // The first step gives 10 / 2 * 0.02 = 0.1. Bullet clears applied forces after a step, so the
    // second adds nothing; a lasting force would have reached 0.2.
    EXPECT_NEAR(body.velocity().x, 0.1f, 1e-5f) << "a force lasts one step";
}

TEST_F(PhysicsTest, AngularImpulseTurnsABodyByItsInertia) {
    Rigidbody& ball = Ball({0, 0, 0});  // solid sphere: inertia 0.4 * m * r^2 = 0.1
    ball.SetUseGravity(false);
    ball.SetAngularDrag(0);
    ball.AddTorque({0.1f, -0.25f, 0.1f}, ForceMode::Impulse);
    // Each component is divided by the inertia of 0.1, so 0.1 becomes 1 and -0.25 becomes -2.5. A
    // sphere has the same inertia about every axis.
    EXPECT_EQ(ball.angularVelocity(), (Vector3{1, -2.5f, 1}));
    ball.AddTorque({0, 2.5f, 0}, ForceMode::VelocityChange);
    // The change is added without regard to inertia: -2.5 + 2.5 = 0 about y, with x and z
    // untouched.
    EXPECT_EQ(ball.angularVelocity(), (Vector3{1, 0, 1}));
}

TEST_F(PhysicsTest, RestingBodyFallsAsleepAndAPushWakesIt) {
    Ground();
    Rigidbody& ball = Ball({0, 0.5f, 0});
    // Bullet lets a body sleep only after it has been quiet for a while, about two seconds by
    // default, so three seconds are enough.
    engine.StepSeconds(3.0);
    EXPECT_TRUE(ball.IsSleeping());
    ball.AddForce({1, 0, 0}, ForceMode::VelocityChange);
    EXPECT_FALSE(ball.IsSleeping());
    engine.StepSeconds(0.5);
    // Friction turns part of the slide into rolling, so the bound is well below the 0.5 of a
    // frictionless slide.
    EXPECT_GT(ball.transform().position().x, 0.2f);

    ball.Sleep();
    EXPECT_TRUE(ball.IsSleeping());
    EXPECT_EQ(ball.velocity(), Vector3::Zero());
}

TEST_F(PhysicsTest, DragSlowsABodyExponentially) {
    Rigidbody& body = Ball({0, 0, 0});
    body.SetUseGravity(false);
    body.SetDrag(1);
    body.SetVelocity({10, 0, 0});
    engine.StepSeconds(1.0, 0.02);
    // Fifty steps each multiply the speed by exp(-0.02), which together make exp(-1): 10 falls to
    // about 3.68.
    EXPECT_NEAR(body.velocity().x, 10.0f * std::exp(-1.0f), 0.05f);
}

TEST_F(PhysicsTest, BodyLeavesTheWorldWithItsObjectAndComesBackWhereItsTransformIs) {
    Rigidbody& body = Ball({0, 10, 0});
    PhysicsWorld& world = PhysicsWorld::Get();
    ASSERT_EQ(world.bodyCount(), 1);

    body.gameObject().SetActive(false);
    EXPECT_EQ(world.bodyCount(), 0);
    engine.StepSeconds(1.0);
    EXPECT_EQ(body.transform().position(), (Vector3{0, 10, 0})) << "an inactive body does not fall";

    // As a throw does it: place the inactive body, activate it, launch it.
    body.transform().SetPosition({3, 20, 0});
    body.gameObject().SetActive(true);
    EXPECT_EQ(world.bodyCount(), 1);
    // Activation applied gravity again, so it is switched off before the first step; otherwise y
    // would not stay at 20.
    body.SetUseGravity(false);
    body.AddForce({1, 0, 0}, ForceMode::VelocityChange);
    engine.StepSeconds(1.0, 0.02);
    // It starts from the newly set x of 3, not the old 0, and moves 1 per second for one second.
    EXPECT_NEAR(body.transform().position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(body.transform().position().y, 20.0f, 1e-3f);

    Destroy(body.gameObject());
    engine.Step(0.02);
    EXPECT_EQ(world.bodyCount(), 0);
}

TEST_F(PhysicsTest, TransformMovedByCodeTeleportsTheBody) {
    Ground();
    Rigidbody& ball = Ball({0, 0.5f, 0});
    engine.StepSeconds(0.5);
    ball.transform().SetPosition({5, 0.5f, 2});
    // The step must carry the new position into the body. If the old body pose won instead, the
    // ball would be back at x = 0.
    engine.StepFrames(1, 0.02);
    EXPECT_NEAR(ball.transform().position().x, 5.0f, 1e-3f);
    EXPECT_NEAR(ball.transform().position().z, 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, StaticColliderMovedByCodeCatchesABodyWhereItNowIs) {
    GameObject& shelf = GameObject::Create("Shelf");
    shelf.transform().SetPosition({10, 0, 0});
    shelf.AddComponent<BoxCollider>(Vector3{4, 1, 4});
    Rigidbody& ball = Ball({0, 3, 0});
    // Stepping first puts the shelf into the simulation at its old place, where it spans x from 8
    // to 12 and would miss the ball.
    engine.StepSeconds(0.1);
    shelf.transform().SetPosition({0, 0, 0});
    engine.StepSeconds(2.0);
    // The shelf is 1 high and centred at 0, so its top is at 0.5; the ball's radius of 0.5 puts
    // its centre at 1.
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f) << "resting on the shelf's top";
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndIgnoresForces) {
    Rigidbody& body = Ball({0, 2, 0});
    body.SetIsKinematic(true);
    // Were it not ignored, this push would carry the body about 50 upwards in half a second.
    body.AddForce({0, 100, 0}, ForceMode::VelocityChange);
    engine.StepSeconds(0.5, 0.02);
    EXPECT_NEAR(body.transform().position().y, 2.0f, 1e-4f) << "no gravity, no push";
    body.transform().SetPosition({1, 2, 0});
    engine.StepFrames(1, 0.02);
    EXPECT_NEAR(body.transform().position().x, 1.0f, 1e-4f);
}

struct LayerCase {
    bool ignore;
    bool landsOnGround;
};

class PhysicsLayers : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(PhysicsLayers, CollisionMatrixDecidesWhetherLayersMeet) {
    constexpr int kGround = 19, kCrate = 22;
    Ground(kGround);
    Rigidbody& crate = Ball({0, 2, 0}, kCrate);
    PhysicsWorld::Get().IgnoreLayerCollision(kGround, kCrate, GetParam().ignore);
    // The layers are passed in the opposite order to the call above, which shows that the setting
    // holds for the pair in either order.
    EXPECT_EQ(PhysicsWorld::Get().GetIgnoreLayerCollision(kCrate, kGround), GetParam().ignore);
    engine.StepSeconds(2.0);
    // A ball that lands rests at 0.5, while one that passes through has fallen about 19 from its
    // height of 2, so the sign of y tells them apart.
    EXPECT_EQ(crate.transform().position().y > 0.0f, GetParam().landsOnGround);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsLayers,
                         ::testing::Values(LayerCase{false, true}, LayerCase{true, false}),
                         [](const auto& info) {
                             return std::string(info.param.ignore ? "Ignored" : "Colliding");
                         });

}  // namespace
