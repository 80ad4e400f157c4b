/*
 * Checks camera projection, the choice of the main camera, and who is told or found to be visible,
 * all on a real engine with a portrait screen. Visibility tests change the scene and then call
 * engine.Step, because the cameras' views are taken only in Render; the asserts made without a
 * step show what must happen at once or must stay as the last frame left it. The frustum test
 * needs no step, since it asks the camera directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"

using namespace Tessel;

namespace {

class CameraTest : public ::testing::Test {
protected:
    Camera& MakeCamera(const char* name, Vector3 at = {}, Quaternion rotation = Quaternion::Identity()) {
        GameObject& object = GameObject::Create(name);
        object.transform().SetPosition(at);
        object.transform().SetRotation(rotation);
        return object.AddComponent<Camera>();
    }

    // Declared before the engine so that it outlives it: members are destroyed in reverse order.
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};  // a 1080 x 1920 screen
};

TEST_F(CameraTest, ProjectsKnownPointsOntoTheViewportAndScreen) {
    Camera& camera = MakeCamera("Camera");
    // The half height here is about 5.77; times the aspect of 1080 / 1920 = 0.5625, the half width
    // is about 3.25.
    const float edge = std::tan(30.0f * Mathf::Deg2Rad) * 10.0f;  // top of a 60 degree view, 10 ahead
    EXPECT_EQ(camera.WorldToViewportPoint({0, 0, 10}), (Vector3{0.5f, 0.5f, 10}));
    EXPECT_EQ(camera.WorldToViewportPoint({0, edge, 10}), (Vector3{0.5f, 1.0f, 10}));
    EXPECT_EQ(camera.WorldToViewportPoint({edge * camera.aspect(), -edge, 10}), (Vector3{1.0f, 0.0f, 10}));
    EXPECT_EQ(camera.WorldToScreenPoint({0, 0, 10}), (Vector3{540, 960, 10}));

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5);
    // Without perspective the top edge stays at y 5 at any depth, so a point only 3 ahead still
    // lands on it.
    EXPECT_EQ(camera.WorldToViewportPoint({0, 5, 3}), (Vector3{0.5f, 1.0f, 3}));
}

class CameraRoundTrips : public CameraTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CameraRoundTrips, WorldPointsComeBackFromViewportAndScreen) {
    Camera& camera = MakeCamera("Camera", {1, 2, -10}, Quaternion::Euler(10, 20, 0));
    camera.SetOrthographic(GetParam());
    // On the 1080 pixel wide screen this rect starts at pixel 270 and is 540 wide, so an offset
    // applied in one direction only would shift the points that come back.
    camera.SetRect({0.25f, 0, 0.5f, 1});  // off-centre pixel rect
    for (const Vector3 world : {Vector3{0, 0, 0}, Vector3{3, -1, 5}, Vector3{-2, 4, 20}}) {
        const Vector3 viewport = camera.WorldToViewportPoint(world);
        const Vector3 back = camera.ViewportToWorldPoint(viewport);
        EXPECT_NEAR(Vector3::Distance(back, world), 0.0f, 1e-3f) << world;
        const Vector3 fromScreen = camera.ScreenToWorldPoint(camera.WorldToScreenPoint(world));
        EXPECT_NEAR(Vector3::Distance(fromScreen, world), 0.0f, 1e-3f) << world;
    }
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraRoundTrips, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Orthographic" : "Perspective");
});

TEST_F(CameraTest, MainIsTheEnabledCameraTaggedMainCamera) {
    Camera& ui = MakeCamera("UICamera");
    ui.SetDepth(5);
    EXPECT_EQ(Camera::main(), &ui) << "without a tagged camera, the highest depth";
    Camera& world = MakeCamera("WorldCamera");
    // This camera keeps depth 0 against the other's 5, so only the tag can make it win.
    world.gameObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), &world);
    world.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &ui);
}

// Overriding the hooks is what makes a renderer on the same object watched. Calls are appended to
// one string, so a repeated or misordered call shows up as well as a missing one.
class VisibilityRecorder : public Component {
public:
    void OnBecameVisible() override { calls += "+"; }
    void OnBecameInvisible() override { calls += "-"; }
    std::string calls;
};

TEST_F(CameraTest, ObjectsHearWhenCamerasStartAndStopSeeingThem) {
    Camera& camera = MakeCamera("Camera");
    GameObject& object = GameObject::Create("Spinner");
    object.transform().SetPosition({0, 0, 10});
    object.AddComponent<ShapeRenderer>(PrimitiveShape::Box);
    auto& recorder = object.AddComponent<VisibilityRecorder>();
    recorder.SetEnabled(false);  // told even while disabled

    engine.Step(0.02);
    // A renderer starts out unseen, so the first frame that sees it already counts as a change.
    EXPECT_EQ(recorder.calls, "+");
    object.transform().SetPosition({0, 0, -10});  // behind the camera
    engine.Step(0.02);
    object.transform().SetPosition({0, 0, 10});
    engine.Step(0.02);
    EXPECT_EQ(recorder.calls, "+-+");

    object.SetLayer(5);
    // Clears only bit 5, so the object drops out of view by its layer while it still stands in
    // front of the camera.
    camera.SetCullingMask(~(1u << 5));
    engine.Step(0.02);
    EXPECT_EQ(recorder.calls, "+-+-");
    camera.SetCullingMask(~0u);
    engine.Step(0.02);
    object.GetComponent<ShapeRenderer>()->SetEnabled(false);
    // The last step added the "+"; the final "-" comes from OnDisable itself, with no frame in
    // between.
    EXPECT_EQ(recorder.calls, "+-+-+-") << "a renderer switched off is no longer seen";
}

// A renderer's bounds follow every change that moves or grows them: its own transform, those
// above it, and its size.
TEST_F(CameraTest, VisibilityFollowsMovesAboveTheRendererAndItsSize) {
    MakeCamera("Camera");
    GameObject& root = GameObject::Create("Root");
    root.transform().SetPosition({0, 0, 10});
    GameObject& holder = GameObject::Create("Holder", &root.transform());
    GameObject& shape = GameObject::Create("Shape", &holder.transform());
    auto& renderer = shape.AddComponent<ShapeRenderer>(PrimitiveShape::Box);
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool seen;
    };
    // The changes build on each other: each starts from the scene the one before it left.
    const Change changes[] = {
        {"as built", [] {}, true},
        {"the root moves behind the camera",
         [&] {
             root.transform().SetPosition({0, 0, -10});
         },
         false},
        {"the root comes back",
         [&] {
             root.transform().SetPosition({0, 0, 10});
         },
         true},
        {"the shape moves far aside",
         [&] {
             // At z 10 the view is only about 3.25 wide to each side, far short of x 100.
             shape.transform().SetLocalPosition({100, 0, 0});
         },
         false},
        {"the shape grows back into view",
         [&] {
             // The bounding radius grows to about 150, while the centre lies about 92 outside the
             // side plane, so the sphere reaches in. The box itself plays no part in the test.
             renderer.SetSize({300, 1, 1});
         },
         true},
        {"the shape shrinks",
         [&] {
             renderer.SetSize({1, 1, 1});
         },
         false},
        {"its holder scales it back in",
         [&] {
             // The scale shrinks the shape's offset as well as its size: local x 100 becomes world
             // x 1, within the 3.25 half width.
             holder.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
         },
         true},
    };
    for (const Change& change : changes) {
        change.apply();
        engine.Step(0.02);
        // Nothing on the object listens, so this tests the bounds when asked. The first step is
        // still needed, as a renderer counts as unseen until a Render has begun after it was
        // enabled.
        EXPECT_EQ(renderer.isVisible(), change.seen) << change.what;
    }
}

}  // namespace

// Renderers nobody listens to are left out of the per-frame pass; asked, they still answer for the
// cameras of the last frame.
TEST_F(CameraTest, ARendererNobodyListensToAnswersForTheLastFrame) {
    Camera& camera = MakeCamera("Camera");
    GameObject& object = GameObject::Create("Quiet");
    object.transform().SetPosition({0, 0, 10});
    auto& renderer = object.AddComponent<ShapeRenderer>(PrimitiveShape::Box);
    EXPECT_FALSE(renderer.isVisible()) << "no frame has looked at it yet";
    engine.Step(0.02);
    EXPECT_TRUE(renderer.isVisible());

    camera.transform().SetRotation(Quaternion::Euler(0, 180, 0));
    // The last Render stored a copy of the frustum, so turning the camera changes nothing until
    // the next one.
    EXPECT_TRUE(renderer.isVisible()) << "the camera turned away after the frame";
    engine.Step(0.02);
    EXPECT_FALSE(renderer.isVisible());

    camera.transform().SetRotation(Quaternion::Identity());
    engine.Step(0.02);
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.isVisible()) << "switched off";
    renderer.SetEnabled(true);
    // Enabling stamps the renderer with the current pass count, and only a later pass can find it
    // seen, even though the stored views would contain it.
    EXPECT_FALSE(renderer.isVisible()) << "switched on after the frame";
    engine.Step(0.02);
    EXPECT_TRUE(renderer.isVisible());

    object.SetLayer(5);
    camera.SetCullingMask(~(1u << 5));
    engine.Step(0.02);
    EXPECT_FALSE(renderer.isVisible()) << "on a layer the camera leaves out";
    camera.SetCullingMask(~0u);
    // The mask is stored beside the frustum at Render, so the restored bit 5 is not noticed yet.
    EXPECT_FALSE(renderer.isVisible()) << "the camera's mask as it was at the last frame";
}

// A listener attached to an object whose renderer is already seen hears only of what changes
// afterwards, whether the renderer leaves the view or is switched off before the next frame.
TEST_F(CameraTest, AListenerAttachedLaterHearsOnlyLaterChanges) {
    MakeCamera("Camera");
    for (const bool switchedOff : {false, true}) {
        GameObject& object = GameObject::Create("Seen");
        object.transform().SetPosition({0, 0, 10});
        auto& renderer = object.AddComponent<ShapeRenderer>(PrimitiveShape::Box);
        engine.Step(0.02);
        // The last frame saw the renderer while nobody listened. The next listing of watched
        // renderers takes that result as the starting state, which is why no "+" follows.
        auto& recorder = object.AddComponent<VisibilityRecorder>();
        if (switchedOff) {
            // No pass has listed the renderer as watched yet, so Forget has to look for the
            // listener and work out the last frame's answer itself.
            renderer.SetEnabled(false);
            EXPECT_EQ(recorder.calls, "-") << "switched off before the next frame";
        } else {
            engine.Step(0.02);
            EXPECT_EQ(recorder.calls, "") << "still seen";
            object.transform().SetPosition({0, 0, -10});
            engine.Step(0.02);
            EXPECT_EQ(recorder.calls, "-") << "moved behind the camera";
        }
        Destroy(object);
        engine.Step(0.02);
    }
}

// The frustum is kept between frames: it must follow whatever places or shapes the view.
TEST_F(CameraTest, TheFrustumFollowsThePoseAboveTheCameraAndItsSettings) {
    GameObject& rig = GameObject::Create("Rig");
    Camera& camera = MakeCamera("Camera");
    // From here the camera's world pose can change without a call on its own transform.
    camera.transform().SetParent(&rig.transform());
    struct Change {
        const char* what;
        std::function<void()> apply;
        Vector3 point;  // a point that is seen after the change and not before
    };
    const Change changes[] = {
        {"the rig moves",
         [&] {
             // The point was 100 behind the camera and is now 100 in front of it.
             rig.transform().SetPosition({0, 0, -200});
         },
         {0, 0, -100}},
        {"the far plane moves out", [&] { camera.SetFarClipPlane(2000); }, {0, 0, 1700}},
        {"the view widens", [&] { camera.SetFieldOfView(120); }, {0, 30, -180}},
        {"the rect turns wide",
         [&] {
             // The rect is 1080 x 192 pixels, which lifts the aspect from 0.5625 to 5.625. At 20
             // ahead the half width grows from about 19.5 to about 195, past x 100.
             camera.SetRect({0, 0.45f, 1, 0.1f});
         },
         {100, 0, -180}},
        {"the camera turns about the rig",
         [&] {
             // The camera stays at z -200 but now looks down -z, so the point at -300 is 100
             // ahead.
             camera.transform().SetLocalEulerAngles({0, 180, 0});
         },
         {0, 0, -300}},
        {"the view becomes a box", [&] { camera.SetOrthographic(true); }, {0, 4, -201}},
    };
    for (const Change& change : changes) {
        // Also makes the camera keep a frustum for the old settings, so a change that failed to
        // renew it would fail the check after it. In the last case the point is 1 ahead and 4 up:
        // outside the 120 degree view, whose half height there is about 1.73, but inside the box
        // of half height 5.
        EXPECT_FALSE(camera.SphereInFrustum(change.point, 0.1f)) << "before: " << change.what;
        change.apply();
        EXPECT_TRUE(camera.SphereInFrustum(change.point, 0.1f)) << change.what;
    }
}
