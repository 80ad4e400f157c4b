// One frame's visibility pass over a scene shaped like a level of the game: the course's standing
// shapes (ground, distance markers, scenery), a figure whose joints turn every frame, a body in
// flight, one shape with a component that listens to visibility (the sign), a camera that moves
// every frame and one that stands. Each iteration moves them as a frame does and runs the pass. The
// reference moves the same transforms and tests every renderer's bounding sphere against each
// camera's frustum, with nothing else: the bare work of a pass that tests every renderer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/graphics/VisibilitySystem.h"

namespace {

using namespace Tessel;

class Listener : public Component {
public:
    void OnBecameVisible() override { ++changes; }
    void OnBecameInvisible() override { ++changes; }
    int changes = 0;
};

// About the counts of the game's longest level (188 renderers, two cameras): 12 rows of 12 marker
// pieces, 2 x 12 scenery shapes beside the course, the ground's two planes and the zero line, and a
// figure of 13 jointed parts.
constexpr int kMarkerRows = 12, kMarkersPerRow = 12, kSceneryPairs = 12, kFigureParts = 13;

class LevelShapedScene {
public:
    LevelShapedScene() {
        camera_ = &MakeObject("Camera", {0, 3, -6}).AddComponent<Camera>();
        MakeObject("StandingCamera", {-4, 2, 80}).AddComponent<Camera>();
        Shape("Ground", {0, 0, 60}, PrimitiveShape::Plane, {24, 1, 130});
        Shape("GroundUnderlay", {0, -0.005f, 60}, PrimitiveShape::Plane, {130, 1, 24});
        Shape("ZeroLine", {0, 0.02f, 10}, PrimitiveShape::Plane, {24, 1, 0.4f});
        for (int row = 0; row < kMarkerRows; ++row)
            for (int piece = 0; piece < kMarkersPerRow; ++piece)
                Shape("DistanceMarker", {-11.0f + 2.0f * piece, 0.01f, 15.0f + 5.0f * row},
                      PrimitiveShape::Plane, {2, 1, 0.1f});
        for (int i = 0; i < kSceneryPairs; ++i)
            for (float side : {-1.0f, 1.0f})
                Shape("Rock", {side * 9, 0.6f, 4.0f + 9.0f * i}, PrimitiveShape::Sphere, {2.4f, 1.4f, 2});
        // The figure: a chain of joints from the root, each carrying a part.
        Transform* joint = &MakeObject("Figure", {0, 0, 0}).transform();
        joints_.push_back(joint);
        for (int i = 0; i < kFigureParts; ++i) {
            // Three limbs hang from the hips; their joints follow one another.
            Transform* parent = i % 4 == 0 ? joints_.front() : joint;
            joint = &Shape("Part", {0, 0.3f, 0.1f}, PrimitiveShape::Capsule, {0.2f, 0.4f, 0.2f}, parent)
                         .transform();
            joints_.push_back(joint);
        }
        body_ = &Shape("Bag", {0, 2.1f, 0.3f}, PrimitiveShape::Sphere, {0.44f, 0.37f, 0.44f}).transform();
        sign_ = &Shape("Sign", {6, 3, 78}, PrimitiveShape::Box, {2, 2, 0.2f}).AddComponent<Listener>();
        for (ShapeRenderer* renderer : ShapeRenderer::All())
            spheres_.push_back({renderer->boundsCenter(), renderer->boundsRadius()});
    }

    // What a frame moves: the camera sways, the figure's joints turn, the body flies on.
    void MoveAsAFrame() {
        const float t = static_cast<float>(++frame_) / 60.0f;
        camera_->transform().SetPosition({std::sin(t) * 2, 3, -6});
        camera_->transform().SetRotation(Quaternion::Euler(10, 25 * std::sin(t * 0.5f), 0));
        for (std::size_t i = 1; i < joints_.size(); ++i)
            joints_[i]->SetLocalEulerAngles({40 * std::sin(t + static_cast<float>(i)), 0, 0});
        body_->SetLocalPosition({0, 2.1f + std::sin(t), 0.3f + std::fmod(t * 20, 100.0f)});
    }

    int signChanges() const { return sign_->changes; }

    struct Sphere {
        Vector3 center;
        float radius;
    };
    const std::vector<Sphere>& spheres() const { return spheres_; }

private:
    static GameObject& MakeObject(const char* name, Vector3 at, Transform* parent = nullptr) {
        GameObject& object = GameObject::Create(name, parent);
        object.transform().SetLocalPosition(at);
        return object;
    }
    static GameObject& Shape(const char* name, Vector3 at, PrimitiveShape shape, Vector3 size,
                             Transform* parent = nullptr) {
        GameObject& object = MakeObject(name, at, parent);
        object.AddComponent<ShapeRenderer>(shape, size);
        return object;
    }

    Testing::TempFolder folder_;
    Engine engine_{Testing::OptionsIn(folder_)};
    Camera* camera_ = nullptr;
    std::vector<Transform*> joints_;
    Transform* body_ = nullptr;
    Listener* sign_ = nullptr;
    std::vector<Sphere> spheres_;
    int frame_ = 0;
};

void BM_VisibilityPass_LevelShapedScene(benchmark::State& state) {
    LevelShapedScene scene;
    VisibilitySystem& visibility = VisibilitySystem::Get();
    for (auto _ : state) {
        scene.MoveAsAFrame();
        visibility.Render();
    }
    state.counters["renderers"] = static_cast<double>(ShapeRenderer::All().size());
    // The listener is called (the pass is real), as often in every build: the scene's moves repeat.
    state.counters["sign_changes_per_1000_frames"] =
        1000.0 * scene.signChanges() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VisibilityPass_LevelShapedScene);

// The reference: the same moves, then each camera's frustum and one sphere test a renderer.
void BM_BareSphereTests_LevelShapedScene(benchmark::State& state) {
    LevelShapedScene scene;
    for (auto _ : state) {
        scene.MoveAsAFrame();
        int seen = 0;
        for (const Camera* camera : Camera::allCameras()) {
            const Camera::Frustum frustum = camera->frustum();
            for (const auto& sphere : scene.spheres())
                seen += frustum.ContainsSphere(sphere.center, sphere.radius);
        }
        benchmark::DoNotOptimize(seen);
    }
    state.counters["renderers"] = static_cast<double>(scene.spheres().size());
}
BENCHMARK(BM_BareSphereTests_LevelShapedScene);

}  // namespace
