#pragma once
// What the window draws for an object: a primitive shape of a size and colour, placed by the
// object's transform. The VisibilitySystem tells an object's components when some enabled camera
// starts or stops seeing its renderer (OnBecameVisible / OnBecameInvisible), tested once per frame
// in Render with the renderer's bounding sphere. These calls reach every component of the object,
// enabled or not.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace Tessel {

enum class PrimitiveShape { Box, Sphere, Plane, Capsule };

class ShapeRenderer final : public Component {
public:
    explicit ShapeRenderer(PrimitiveShape shape = PrimitiveShape::Box, Vector3 size = Vector3::One(),
                           Color color = Color::White())
        : Component(false), shape_(shape), size_(size), color_(color) {}

    // Enabled renderers on active objects, in the order they were enabled.
    static const std::vector<ShapeRenderer*>& All();
    // Moves up by one each time All() changes.
    static std::uint32_t enabledChanges();

    PrimitiveShape shape() const { return shape_; }
    void SetShape(PrimitiveShape shape) {
        shape_ = shape;
        boundsKnown_ = false;
    }
    // Extent in the object's local space (a plane uses x and z; a sphere the largest axis as diameter).
    Vector3 size() const { return size_; }
    void SetSize(Vector3 size) {
        size_ = size;
        boundsKnown_ = false;
    }
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    // Seen by some enabled camera at the last Render. For a renderer whose object has no component
    // listening to visibility, worked out when asked: the cameras as they stood at that Render
    // against the bounds as they are now (one sphere test a camera).
    bool isVisible() const;

    // The bounding sphere in world space; kept while the shape, the size and the world pose stand
    // (most renderers stand still while the cameras move).
    Vector3 boundsCenter() const { return CachedBounds().center; }
    float boundsRadius() const { return CachedBounds().radius; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class VisibilitySystem;
    struct Bounds {
        Vector3 center;
        float radius;
    };
    const Bounds& CachedBounds() const;

    PrimitiveShape shape_;
    Vector3 size_;
    Color color_;
    bool visible_ = false;  // kept by the VisibilitySystem's pass while watched_
    bool watched_ = false;  // its object listens to visibility, as the VisibilitySystem last found
    // The VisibilitySystem's Render passes begun when it was enabled; kNotEnabled while it is not.
    static constexpr std::uint64_t kNotEnabled = ~std::uint64_t{0};
    std::uint64_t enabledAtRender_ = kNotEnabled;
    mutable Bounds bounds_{};
    mutable std::uint32_t boundsPoseChanges_ = 0;  // the transform's worldPoseChanges() for bounds_
    mutable bool boundsKnown_ = false;
};

}  // namespace Tessel
