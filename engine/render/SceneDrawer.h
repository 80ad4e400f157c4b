#pragma once
// Draws the shape renderers a camera sees, flat shaded with a fixed light, back to front: ground
// planes first (the one farthest from the eye first, so that a line lying on the ground stays on
// top of it), then blob shadows when asked for, then the solids, each as a whole. Of two solids
// that overlap on screen, the one beyond a face plane of the other's box (as the eye sees it) is
// drawn first, so that a box resting on another stays on top of it; the depth of their centres
// decides the rest.
// Faces turned away from the camera are skipped and faces crossing the near plane are clipped.
// Behind them all the camera's background is a sky that lightens towards the horizon.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Geometry.h"

namespace Tessel {

class Camera;
class ShapeRenderer;

class SceneDrawer {
public:
    // A unit mesh, centred on the origin: its distinct corners, and its triangles as three indices
    // into them each.
    struct Mesh {
        std::vector<Vector3> corners;
        std::vector<std::uint16_t> triangles;
    };

    SceneDrawer();
    // Draws into a target `targetHeight` pixels high that shows the screen at `scale`. `pixels`, when
    // given, is the surface the software renderer draws into, which the drawer then writes itself
    // (see TriangleBatch::Flush).
    void Draw(SDL_Renderer* renderer, SDL_Surface* pixels, const Camera& camera, float scale,
              int targetHeight, bool shadows);
    // Fills the camera's pixel rect: its background colour at the top, blended `horizonGlow` of
    // the way to white at the horizon and below it (0 gives a flat fill).
    void DrawBackground(SDL_Renderer* renderer, const Camera& camera, float scale, int targetHeight,
                        float horizonGlow);

private:
    struct Face {
        Face() {}                // leaves the corners unset: AddFace fills those it uses
        float depth;             // distance along the view, for ordering
        SDL_Vertex vertices[8];  // a triangle clipped by the near plane and the four sides of the guard band
        int count;
    };
    struct View;
    // A solid's run of faces in solids_, and what ordering it against the others needs.
    struct Solid {
        std::size_t first, count;
        float depth;                  // of its centre, along the view
        Vector3 center, halfAxes[3];  // its box: the centre and half its extent along each local axis
        SDL_FRect screen;             // the bounds of its faces, in target pixels
    };
    void AddSolid(const View& view, const ShapeRenderer& shape);  // its faces and its run
    void OrderSolids(const View& view);
    static View MakeView(const Camera& camera, float scale, int targetHeight);
    void AddShape(const View& view, const ShapeRenderer& shape, std::vector<Face>& out);
    // Whether the side of a face (its centre in the world) that `outward` points from is the one the
    // eye sees.
    static bool FacesTheEye(const View& view, Vector3 center, Vector3 outward);
    // A face the eye sees, its corners in camera space: clipped, projected and added to `out`.
    void AddFace(const View& view, const Vector3 (&camera)[3], SDL_Color color, std::vector<Face>& out) const;
    void AddShadow(const View& view, const ShapeRenderer& shape, float groundY, std::vector<Face>& out) const;

    Mesh box_, sphere_, plane_;
    // Kept from frame to frame, so that a frame allocates nothing once they have grown.
    std::vector<Face> ground_, shadows_, solids_;
    std::vector<Solid> solidRuns_;
    std::vector<std::size_t> paintOrder_;                // indices into solidRuns_, farthest first
    std::vector<const ShapeRenderer*> planes_, others_;  // in sight this frame
    std::vector<Vector3> worldCorners_, cameraCorners_;  // a shape's mesh corners in the world and seen
    std::vector<bool> after_, drawn_;                    // the order of the solids being worked out
    TriangleBatch batch_;
};

}  // namespace Tessel
