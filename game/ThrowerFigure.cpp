/*
 * Assembles a jointed figure from simple shapes and gives it an animator. Empty pivot objects form
 * the joints and the shapes hang from them, so turning a pivot carries everything below it along.
 * Poses are written as joint angles and turned into clips that key the pivots, and the clips
 * become states linked by parameter conditions. The pivots must therefore all exist before the
 * states are added, and the state and parameter names are plain strings that have to match
 * wherever they are used.
 */
#include "game/ThrowerFigure.h"

#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/animation/AnimationClip.h"
#include "engine/graphics/ShapeRenderer.h"
#include "game/IDOfLayer.h"

namespace Game {

using Tessel::AnimatedProperty;
using Tessel::AnimationClip;
using Tessel::AnimatorCondition;
using Tessel::Color;
using Tessel::GameObject;
using Tessel::PrimitiveShape;
using Tessel::Transform;
using Tessel::Vector3;

namespace {

// Follows from the leg lengths: 0.98 − 0.02 (hip) − 0.46 (knee) − 0.47 (shoe) leaves the shoe's
// centre 0.03 above the feet. A change to the legs needs a matching change here.
constexpr float standingHipsHeight = 0.98f;

// Gives the object no shape, so that a joint turns about its own origin while the shapes below it
// are offset from that point.
GameObject& Pivot(const char* name, Transform& parent, Vector3 at) {
    GameObject& object = GameObject::Create(name, &parent);
    object.SetLayer(IDOfLayer::Character);
    object.transform().SetLocalPosition(at);
    return object;
}

GameObject& Part(const char* name, Transform& parent, Vector3 at, PrimitiveShape shape, Vector3 size,
                 Color color) {
    GameObject& object = Pivot(name, parent, at);
    object.AddComponent<Tessel::ShapeRenderer>(shape, size, color);
    return object;
}

// The joints the clips turn. Limbs hang straight down from their joints at rest.
struct Rig {
    Vector3 feet;
    Transform *root, *hips, *spine, *head;
    Transform *shoulderL, *shoulderR, *elbowL, *elbowR, *hipL, *hipR, *kneeL, *kneeR;
};

// One pose of the whole figure, in joint angles (Euler degrees). A shoulder or elbow turned by
// negative x swings its limb forward, positive x back; a positive z turns the right arm outwards.
struct Pose {
    // A pose that starts from Pose{} has every angle at 0, the rest position, so only the joints
    // that differ need to be written.
    Vector3 spine, head, shoulderL, shoulderR, elbowL, elbowR, hipL, hipR, kneeL, kneeR, rootTilt;
    float hipsHeight = standingHipsHeight;
    float rootLift = 0;

    // Both sides alike: the right joint as given, the left one mirrored.
    Pose& Limbs(Vector3 Pose::*upperL, Vector3 Pose::*upperR, Vector3 Pose::*lowerL, Vector3 Pose::*lowerR,
                Vector3 upper, Vector3 lower) {
        // x swings a limb forward or back and is shared, while y and z turn it to the side and
        // change sign: a right shoulder of z = 150 gives a left one of −150, so both arms go
        // outwards.
        const auto mirror = [](Vector3 v) { return Vector3{v.x, -v.y, -v.z}; };
        this->*upperR = upper;
        this->*upperL = mirror(upper);
        this->*lowerR = lower;
        this->*lowerL = mirror(lower);
        return *this;
    }
    Pose& Arms(Vector3 shoulder, Vector3 elbow) {
        return Limbs(&Pose::shoulderL, &Pose::shoulderR, &Pose::elbowL, &Pose::elbowR, shoulder, elbow);
    }
    Pose& Legs(Vector3 hip, Vector3 knee) {
        return Limbs(&Pose::hipL, &Pose::hipR, &Pose::kneeL, &Pose::kneeR, hip, knee);
    }
    // Sets the hips' height on every call: leaving it out puts back 0.98, so a pose copied from
    // another must pass its lowered height again.
    Pose& Body(Vector3 spineAngles, Vector3 headAngles, float hips = standingHipsHeight) {
        spine = spineAngles;
        head = headAngles;
        hipsHeight = hips;
        return *this;
    }
};

// A clip keying every joint of the rig through `poses` (time, pose), so that each state sets the
// whole figure and nothing of the state before lingers.
std::shared_ptr<const AnimationClip> MakeClip(const char* name, bool loop, const Rig& rig,
                                              std::initializer_list<std::pair<float, Pose>> poses) {
    auto clip = std::make_shared<AnimationClip>(name, loop);
    const auto rotation = [&](Transform* joint, Vector3 Pose::*angles) {
        std::vector<Tessel::Keyframe> keys;
        for (const auto& [time, pose] : poses) keys.push_back({time, pose.*angles});
        clip->Key(*joint, AnimatedProperty::LocalEulerAngles, std::move(keys));
    };
    rotation(rig.spine, &Pose::spine);
    rotation(rig.head, &Pose::head);
    rotation(rig.shoulderL, &Pose::shoulderL);
    rotation(rig.shoulderR, &Pose::shoulderR);
    rotation(rig.elbowL, &Pose::elbowL);
    rotation(rig.elbowR, &Pose::elbowR);
    rotation(rig.hipL, &Pose::hipL);
    rotation(rig.hipR, &Pose::hipR);
    rotation(rig.kneeL, &Pose::kneeL);
    rotation(rig.kneeR, &Pose::kneeR);
    rotation(rig.root, &Pose::rootTilt);
    std::vector<Tessel::Keyframe> hips, root;
    for (const auto& [time, pose] : poses) {
        hips.push_back({time, {0, pose.hipsHeight, 0}});
        // A key holds the whole local position, and the root has no parent, so the feet have to be
        // included: with the lift alone the figure would jump to the scene's origin.
        root.push_back({time, rig.feet + Vector3{0, pose.rootLift, 0}});
    }
    clip->Key(*rig.hips, AnimatedProperty::LocalPosition, std::move(hips));
    clip->Key(*rig.root, AnimatedProperty::LocalPosition, std::move(root));
    return clip;
}

void AddStates(Tessel::Animator& animator, const Rig& rig) {
    const Pose atTheChest = Pose{}.Arms({-35, 0, 0}, {-85, 0, 0});
    const Pose swingForward = Pose{}.Body({-8, 0, 0}, {-4, 0, 0}).Arms({-160, 0, 0}, {-15, 0, 0});
    // A shoulder at −180 points straight up along the body, so −192 carries the upper arms 12
    // degrees past it, behind the head. Written this way it lies 32 degrees from the −160 of
    // swingForward; as 168 it would be 328 away.
    const Pose swingBack = Pose{}
                               .Body({-20, 0, 0}, {10, 0, 0}, 0.95f)
                               .Arms({-192, 0, 0}, {-45, 0, 0})
                               .Legs({-8, 0, 0}, {14, 0, 0});
    const Pose hardForward = Pose{}
                                 .Body({-5, 0, 0}, {-4, 0, 0}, 0.97f)
                                 .Arms({-160, 0, 0}, {-25, 0, 0})
                                 .Legs({-5, 0, 0}, {8, 0, 0});
    // Bent legs are shorter, so the hips come down with them: the hip joint is at 0.88, and 0.88 −
    // 0.46·cos 25° − 0.47·cos 20° leaves the lower end of the shin about 0.02 above the feet. At
    // standing height the shoes would lift off the ground.
    const Pose hardBack = Pose{}
                              .Body({-32, 0, 0}, {18, 0, 0}, 0.9f)
                              .Arms({-200, 0, 0}, {-70, 0, 0})
                              .Legs({-25, 0, 0}, {45, 0, 0});
    // Keyed twice in Throw, so the hands rest where the body leaves them; changing these arm
    // angles moves the start of the flight.
    const Pose release = Pose{}.Arms({-150, 0, 0}, {-5, 0, 0}).Legs({-5, 0, 0}, {5, 0, 0});
    Pose followThrough = Pose{}.Body({28, 0, 0}, {-15, 0, 0}, 0.93f).Arms({-55, 0, 0}, {-5, 0, 0});
    // Legs() would mirror the hips, so the step is written joint by joint: right leg 35 degrees
    // forward, left 15 back.
    followThrough.hipR = {-35, 0, 0};
    followThrough.kneeR = {25, 0, 0};
    followThrough.hipL = {15, 0, 0};
    followThrough.kneeL = {10, 0, 0};
    // Starts as a copy, so whatever is not set again stays, here the left knee at 10.
    Pose settled = followThrough;
    settled.Body({12, 0, 0}, {-5, 0, 0}, 0.96f).Arms({-25, 0, 0}, {-20, 0, 0});
    settled.hipR = {-20, 0, 0};
    settled.kneeR = {10, 0, 0};
    settled.hipL = {8, 0, 0};
    // Only the head's turn varies; keyed at 0, −25, 25, −20 and 0 it becomes a shake of the head.
    const auto dejected = [](float turn) {
        return Pose{}.Body({20, 0, 0}, {25, turn, 0}, 0.97f).Arms({-15, 0, 0}, {-70, 0, 0});
    };
    const Pose overbalanced = Pose{}
                                  .Body({-30, 0, 0}, {10, 0, 0}, 0.95f)
                                  .Arms({-200, 0, 0}, {-100, 0, 0})
                                  .Legs({-10, 0, 0}, {15, 0, 0});
    Pose tipping = overbalanced;
    tipping.Body({-40, 0, 0}, {10, 0, 0}, 0.95f).Arms({-215, 0, 0}, {-110, 0, 0});
    tipping.rootTilt = {-15, 0, 0};
    Pose lying =
        Pose{}.Body({-5, 0, 0}, {5, 0, 0}).Arms({-200, 0, 0}, {-60, 0, 0}).Legs({-35, 0, 0}, {10, 0, 0});
    lying.rootTilt = {-88, 0, 0};
    // Lying down, the body's axis would be level with the feet and its back half below them; 0.15
    // is just over half the 0.28 depth of the torso.
    lying.rootLift = 0.15f;
    const Pose cheer = Pose{}.Body({-5, 0, 0}, {-10, 0, 0}).Arms({0, 0, 150}, {0, 0, 0});
    Pose cheerJump =
        Pose{}.Body({-5, 0, 0}, {-15, 0, 0}).Arms({0, 0, 160}, {0, 0, 10}).Legs({-10, 0, 0}, {20, 0, 0});
    cheerJump.rootLift = 0.3f;

    animator.AddState({.name = "Idle", .clip = MakeClip("Idle", false, rig, {{0, atTheChest}})});
    // A looping clip ends on the pose it began with, so the cycle closes without a jump: here back
    // at 0.5 s and forward again at 1, in HardWindUp at 0.4 and 0.8, and in Win up at 0.3 and down
    // at 0.6.
    animator.AddState(
        {.name = "WindUp",
         .clip = MakeClip("WindUp", true, rig, {{0, swingForward}, {0.5f, swingBack}, {1, swingForward}}),
         .speedParameter = "slowThrowSpeed"});
    animator.AddState(
        {.name = "HardWindUp",
         .clip = MakeClip("HardWindUp", true, rig, {{0, hardForward}, {0.4f, hardBack}, {0.8f, hardForward}}),
         .speedParameter = "strongThrowSpeed"});
    animator.AddState(
        {.name = "Throw",
         .clip = MakeClip("Throw", false, rig,
                          {{0, release}, {0.05f, release}, {0.3f, followThrough}, {0.8f, settled}})});
    animator.AddState({.name = "FailThrow",
                       .clip = MakeClip("FailThrow", false, rig,
                                        {{0, dejected(0)},
                                         {0.5f, dejected(-25)},
                                         {0.8f, dejected(25)},
                                         {1.1f, dejected(-20)},
                                         {1.4f, dejected(0)}})});
    animator.AddState({.name = "NotThrownFail",
                       .clip = MakeClip("NotThrownFail", false, rig,
                                        {{0, overbalanced}, {0.35f, tipping}, {0.9f, lying}})});
    animator.AddState(
        {.name = "Win", .clip = MakeClip("Win", true, rig, {{0, cheer}, {0.3f, cheerJump}, {0.6f, cheer}})});

    // Leaves the mode at its default; ThrowingController raises these parameters with SetBool,
    // unlike the numeric slowThrowSpeed, which needs the Greater test below.
    const auto on = [](const char* parameter) { return std::vector<AnimatorCondition>{{parameter}}; };
    // Idle lasts until the throwing code first writes a positive speed, which it does no earlier
    // than BeforeShot.
    animator.AddTransition({.from = "Idle",
                            .to = "WindUp",
                            .conditions = {{"slowThrowSpeed", AnimatorCondition::Mode::Greater, 0}},
                            .blend = 0.4f});
    animator.AddTransition(
        {.from = "WindUp", .to = "HardWindUp", .conditions = on("harderThrow"), .blend = 0.3f});
    // A throw or a failure can come at any stage of the wind-up, since the moment depends on the
    // shot's force, so each of the three states has all three exits.
    for (const char* windUp : {"Idle", "WindUp", "HardWindUp"}) {
        // The release pose at once, so that the body leaves the hands where the figure shows them.
        animator.AddTransition({.from = windUp, .to = "Throw", .conditions = on("finishThrow"), .blend = 0});
        animator.AddTransition(
            {.from = windUp, .to = "FailThrow", .conditions = on("failThrow"), .blend = 0.25f});
        animator.AddTransition(
            {.from = windUp, .to = "NotThrownFail", .conditions = on("notThrownFail"), .blend = 0.3f});
    }
    animator.AddTransition({.from = "Throw", .to = "Win", .conditions = on("win"), .blend = 0.3f});
    // A throw that comes down short of the line.
    animator.AddTransition(
        {.from = "Throw", .to = "FailThrow", .conditions = on("failThrow"), .blend = 0.3f});
}

// An arm from its shoulder: upper arm, elbow, forearm and hand. Returns the elbow.
Transform& BuildArm(Transform& shoulder, Color skin) {
    Part("UpperArm", shoulder, {0, -0.15f, 0}, PrimitiveShape::Capsule, {0.11f, 0.34f, 0.11f}, skin);
    // Forearm and hand hang from this pivot, 0.3 below the shoulder, so a bend moves both while
    // the upper arm stays.
    Transform& elbow = Pivot("Elbow", shoulder, {0, -0.3f, 0}).transform();
    Part("Forearm", elbow, {0, -0.14f, 0}, PrimitiveShape::Capsule, {0.1f, 0.32f, 0.1f}, skin);
    Part("Palm", elbow, {0, -0.31f, 0}, PrimitiveShape::Sphere, {0.12f, 0.12f, 0.12f}, skin);
    return elbow;
}

// A leg from its hip: thigh, knee, shin and shoe. Returns the knee.
Transform& BuildLeg(Transform& hip, Color trousers, Color shoes) {
    Part("Thigh", hip, {0, -0.23f, 0}, PrimitiveShape::Capsule, {0.16f, 0.5f, 0.16f}, trousers);
    Transform& knee = Pivot("Knee", hip, {0, -0.46f, 0}).transform();
    Part("Shin", knee, {0, -0.22f, 0}, PrimitiveShape::Capsule, {0.14f, 0.48f, 0.14f}, trousers);
    Part("Shoe", knee, {0, -0.47f, 0.05f}, PrimitiveShape::Box, {0.14f, 0.08f, 0.28f}, shoes);
    return knee;
}

}  // namespace

ThrowerFigure BuildThrowerFigure(Vector3 feet, const Outfit& outfit, Vector3 bagSize, Color bagColor) {
    ThrowerFigure figure;
    GameObject& root = GameObject::Create("Thrower");
    root.SetLayer(IDOfLayer::Character);
    root.transform().SetPosition(feet);
    figure.root = &root;

    // The joints not named here start as null and are filled in below, before AddStates
    // dereferences them.
    Rig rig{.feet = feet, .root = &root.transform()};
    rig.hips = &Pivot("Hips", root.transform(), {0, standingHipsHeight, 0}).transform();
    Part("Pelvis", *rig.hips, {0, 0.02f, 0}, PrimitiveShape::Box, {0.36f, 0.2f, 0.24f}, outfit.trousers);
    rig.spine = &Pivot("Spine", *rig.hips, {0, 0.08f, 0}).transform();
    const Color variants[] = {outfit.top, Color::Lerp(outfit.top, Color::White(), 0.6f),
                              Color::Lerp(outfit.top, Color::Black(), 0.45f)};
    for (const Color& top : variants) {
        GameObject& dress =
            Part("Dress", *rig.spine, {0, 0.3f, 0}, PrimitiveShape::Box, {0.46f, 0.58f, 0.28f}, top);
        // The list is empty only on the first pass, so just the first dress is shown; this has to
        // run before the emplace_back. The three boxes share one place and size, so two shown at
        // once would overlap.
        dress.SetActive(figure.dresses.empty());
        figure.dresses.emplace_back(&dress);
    }
    Part("Neck", *rig.spine, {0, 0.62f, 0}, PrimitiveShape::Capsule, {0.1f, 0.12f, 0.1f}, outfit.skin);
    rig.head = &Pivot("Head", *rig.spine, {0, 0.64f, 0}).transform();
    Part("Face", *rig.head, {0, 0.17f, 0}, PrimitiveShape::Sphere, {0.3f, 0.32f, 0.3f}, outfit.skin);
    Part("Hair", *rig.head, {0, 0.23f, -0.03f}, PrimitiveShape::Sphere, {0.31f, 0.24f, 0.3f}, outfit.hair);
    for (float side : {-1.0f, 1.0f})
        Part("Eye", *rig.head, {side * 0.065f, 0.19f, 0.135f}, PrimitiveShape::Sphere, {0.05f, 0.05f, 0.04f},
             {0.1f, 0.08f, 0.08f, 1});

    rig.shoulderL = &Pivot("LeftShoulder", *rig.spine, {-0.28f, 0.54f, 0}).transform();
    rig.shoulderR = &Pivot("RightShoulder", *rig.spine, {0.28f, 0.54f, 0}).transform();
    rig.elbowL = &BuildArm(*rig.shoulderL, outfit.skin);
    rig.elbowR = &BuildArm(*rig.shoulderR, outfit.skin);
    // Held between the hands: the arms turn alike, so the right hand carries it half a shoulder
    // width in towards the middle.
    GameObject& held =
        Part("HeldBag", *rig.elbowR, {-0.28f, -0.36f, 0}, PrimitiveShape::Sphere, bagSize, bagColor);
    // The −0.28 cancels the right shoulder's 0.28 as long as the arm turns only about x, as it
    // does in all poses up to the release; a turn about y or z would carry the body off the
    // middle.
    figure.heldBag = &held;

    const Color shoes = Color::Lerp(outfit.trousers, Color::Black(), 0.6f);
    rig.hipL = &Pivot("LeftHip", *rig.hips, {-0.1f, -0.02f, 0}).transform();
    rig.hipR = &Pivot("RightHip", *rig.hips, {0.1f, -0.02f, 0}).transform();
    rig.kneeL = &BuildLeg(*rig.hipL, outfit.trousers, shoes);
    rig.kneeR = &BuildLeg(*rig.hipR, outfit.trousers, shoes);

    figure.animator = &root.AddComponent<Tessel::Animator>();
    AddStates(*figure.animator, rig);
    return figure;
}

}  // namespace Game
