#pragma once
// Draws the shape renderers a camera sees, flat shaded with a fixed light, back to front: ground
// planes first (face by face), then blob shadows when asked for, then the solids by the depth of
// their centres. Faces turned away from the camera are skipped and faces crossing the near plane
// are clipped.

#include <SDL.h>

#include <vector>

#include "engine/Math.h"
#include "engine/render/Geometry.h"

namespace Tessel {

class Camera;
class ShapeRenderer;

class SceneDrawer {
public:
    SceneDrawer();
    // Draws into a target of `targetWidth` x `targetHeight` pixels that shows the screen at `scale`.
    void Draw(SDL_Renderer* renderer, const Camera& camera, float scale, int targetHeight, bool shadows);

private:
    struct Face {
        float depth;  // distance along the view, for ordering
        SDL_Vertex vertices[4];
        int count;
    };
    struct View;
    void AddShape(const View& view, const ShapeRenderer& shape, std::vector<Face>& out) const;
    void AddFace(const View& view, const Vector3 (&world)[3], Vector3 outward, SDL_Color color,
                 std::vector<Face>& out) const;
    void AddShadow(const View& view, const ShapeRenderer& shape, float groundY, std::vector<Face>& out) const;

    // Unit meshes, centred on the origin: triangles as consecutive corners.
    std::vector<Vector3> box_, sphere_, plane_;
    std::vector<Face> ground_, shadows_, solids_;
    TriangleBatch batch_;
};

}  // namespace Tessel
