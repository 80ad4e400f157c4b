#include "engine/render/SceneDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"

namespace Tessel {

namespace {

constexpr float kAmbient = 0.45f;
constexpr float kDiffuse = 0.55f;
const Vector3 kToLight = Vector3{0.35f, 1.0f, -0.55f}.Normalized();

std::vector<Vector3> MakeBox() {
    std::vector<Vector3> t;
    const Vector3 c[8] = {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f},
                          {-.5f, -.5f, .5f},  {.5f, -.5f, .5f},  {.5f, .5f, .5f},  {-.5f, .5f, .5f}};
    const int quads[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& q : quads) t.insert(t.end(), {c[q[0]], c[q[1]], c[q[2]], c[q[0]], c[q[2]], c[q[3]]});
    return t;
}

std::vector<Vector3> MakeSphere(int segments, int rings) {
    auto point = [&](int ring, int segment) {
        const double theta = std::numbers::pi * ring / rings;  // from the top
        const double phi = 2 * std::numbers::pi * segment / segments;
        return Vector3{static_cast<float>(0.5 * std::sin(theta) * std::cos(phi)),
                       static_cast<float>(0.5 * std::cos(theta)),
                       static_cast<float>(0.5 * std::sin(theta) * std::sin(phi))};
    };
    std::vector<Vector3> t;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Vector3 a = point(r, s), b = point(r, s + 1), c = point(r + 1, s + 1), d = point(r + 1, s);
            if (r > 0) t.insert(t.end(), {a, b, c});
            if (r < rings - 1) t.insert(t.end(), {a, c, d});
        }
    return t;
}

// The corners of `triangles` (three a triangle) told apart by their exact bits, each once, and
// the triangles as indices into them.
SceneDrawer::Mesh Indexed(const std::vector<Vector3>& triangles) {
    SceneDrawer::Mesh mesh;
    for (const Vector3& corner : triangles) {
        std::size_t at = 0;
        while (at < mesh.corners.size() && std::memcmp(&mesh.corners[at], &corner, sizeof corner) != 0) ++at;
        if (at == mesh.corners.size()) mesh.corners.push_back(corner);
        mesh.triangles.push_back(static_cast<std::uint16_t>(at));
    }
    return mesh;
}

// Keeps the part of a camera-space polygon in front of the near plane.
int ClipNear(const Vector3* in, int count, float near, Vector3* out) {
    if (std::all_of(in, in + count, [near](const Vector3& p) { return p.z >= near; })) {
        std::copy(in, in + count, out);  // the usual case: nothing to cut
        return count;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Vector3 a = in[i], b = in[(i + 1) % count];
        const bool aIn = a.z >= near, bIn = b.z >= near;
        if (aIn) out[n++] = a;
        if (aIn != bIn) out[n++] = Vector3::LerpUnclamped(a, b, (near - a.z) / (b.z - a.z));
    }
    return n;
}

// Shades `area` from `top` along its upper edge to `bottom` along its lower one, in bands of one
// colour about a level apart: the software renderer fills rectangles far faster than it shades
// across a triangle, and no banding shows.
void FillBands(SDL_Renderer* renderer, SDL_FRect area, SDL_Color top, SDL_Color bottom) {
    const int steps =
        std::max({std::abs(top.r - bottom.r), std::abs(top.g - bottom.g), std::abs(top.b - bottom.b), 1});
    const int bands = std::clamp(std::min(steps, static_cast<int>(area.h)), 1, 64);
    auto mix = [](Uint8 a, Uint8 b, float t) { return static_cast<Uint8>(std::lround(a + (b - a) * t)); };
    // Whole rows, each band starting where the last one ended: fractional edges leave seams.
    const int top0 = static_cast<int>(std::floor(area.y)),
              bottom0 = static_cast<int>(std::ceil(area.y + area.h));
    const int left = static_cast<int>(std::floor(area.x)),
              right = static_cast<int>(std::ceil(area.x + area.w));
    int y0 = top0;
    for (int i = 0; i < bands; ++i) {
        const float t = bands == 1 ? 0 : static_cast<float>(i) / static_cast<float>(bands - 1);
        const int y1 = top0 + (bottom0 - top0) * (i + 1) / bands;
        SDL_SetRenderDrawColor(renderer, mix(top.r, bottom.r, t), mix(top.g, bottom.g, t),
                               mix(top.b, bottom.b, t), 255);
        const SDL_Rect band{left, y0, right - left, y1 - y0};
        SDL_RenderFillRect(renderer, &band);
        y0 = y1;
    }
}

// Keeps the part of a convex screen polygon inside `band`, one side after the other.
int ClipToBand(const SDL_FPoint* in, int count, const SDL_FRect& band, SDL_FPoint* out) {
    // How far inside side `side` (left, right, top, bottom) a point is; negative outside.
    auto inside = [&band](int side, SDL_FPoint p) {
        switch (side) {
            case 0:
                return p.x - band.x;
            case 1:
                return band.x + band.w - p.x;
            case 2:
                return p.y - band.y;
            default:
                return band.y + band.h - p.y;
        }
    };
    if (std::all_of(in, in + count, [&band](SDL_FPoint p) {
            return p.x >= band.x && p.x <= band.x + band.w && p.y >= band.y && p.y <= band.y + band.h;
        })) {
        std::copy(in, in + count, out);  // the usual case: nothing to cut
        return count;
    }
    SDL_FPoint a[8], b[8];
    std::copy(in, in + count, a);
    int n = count;
    for (int side = 0; side < 4; ++side) {
        bool allInside = true;
        for (int i = 0; i < n && allInside; ++i) allInside = inside(side, a[i]) >= 0;
        if (allInside) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const SDL_FPoint p = a[i], q = a[(i + 1) % n];
            const float dp = inside(side, p), dq = inside(side, q);
            if (dp >= 0) b[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const float t = dp / (dp - dq);
                b[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
            }
        }
        if (m < 3) return 0;
        std::copy(b, b + m, a);
        n = m;
    }
    std::copy(a, a + n, out);
    return n;
}

// Half the extent of a shape's box along each of its local axes, in the shape's local space.
Vector3 HalfExtents(const ShapeRenderer& shape) {
    const Vector3 size = shape.size();
    switch (shape.shape()) {
        case PrimitiveShape::Sphere:
            return Vector3::One() * (std::max({size.x, size.y, size.z}) * 0.5f);
        case PrimitiveShape::Capsule:
            return Vector3{size.x, std::max(size.x, size.y), size.z} * 0.5f;
        default:
            return size * 0.5f;
    }
}

bool Overlap(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

struct SceneDrawer::View {
    Matrix4x4 worldToCamera;
    Vector3 eye, forward;
    bool orthographic;
    float halfHeight;  // of the view at distance 1 (perspective) or in world units (orthographic)
    float aspect, near, far;
    float left, bottom, width, height;  // the camera's pixel rect, screen coordinates
    float scale;
    int targetHeight;

    // The viewport grown by its own size on every side, in target pixels.
    SDL_FRect GuardBand() const {
        return {(left - width) * scale, static_cast<float>(targetHeight) - (bottom + 2 * height) * scale,
                3 * width * scale, 3 * height * scale};
    }
    SDL_FPoint Project(Vector3 c) const {
        const float depth = orthographic ? 1.0f : c.z;
        const float nx = c.x / (halfHeight * aspect * depth), ny = c.y / (halfHeight * depth);
        const float sx = left + (nx + 1) * 0.5f * width, sy = bottom + (ny + 1) * 0.5f * height;
        return {sx * scale, static_cast<float>(targetHeight) - sy * scale};
    }
};

SceneDrawer::SceneDrawer()
    : box_(Indexed(MakeBox())),
      sphere_(Indexed(MakeSphere(20, 12))),
      plane_(Indexed(
          {{-.5f, 0, -.5f}, {.5f, 0, -.5f}, {.5f, 0, .5f}, {-.5f, 0, -.5f}, {.5f, 0, .5f}, {-.5f, 0, .5f}})) {
}

namespace {
SDL_Color Shade(Color color, Vector3 outward) {
    const float light = kAmbient + kDiffuse * std::max(0.0f, Vector3::Dot(outward, kToLight));
    return ToSdl({color.r * light, color.g * light, color.b * light, color.a});
}
}  // namespace

bool SceneDrawer::FacesTheEye(const View& view, Vector3 center, Vector3 outward) {
    const Vector3 toFace = view.orthographic ? view.forward : center - view.eye;
    return Vector3::Dot(outward, toFace) < 0;
}

void SceneDrawer::AddFace(const View& view, const Vector3 (&camera)[3], SDL_Color color,
                          std::vector<Face>& out) const {
    Vector3 clipped[4];
    if (camera[0].z > view.far && camera[1].z > view.far && camera[2].z > view.far) return;
    const int count = ClipNear(camera, 3, view.near, clipped);
    if (count < 3) return;

    // Points just past the near plane project far off screen, where the software rasteriser's
    // fixed-point arithmetic overflows and drops the triangle: the polygon is cut to a guard band
    // of one viewport around the viewport first.
    SDL_FPoint projected[4], kept[8];
    float depth = 0;
    for (int i = 0; i < count; ++i) {
        projected[i] = view.Project(clipped[i]);
        depth += clipped[i].z / static_cast<float>(count);
    }
    const int shown = ClipToBand(projected, count, view.GuardBand(), kept);
    if (shown < 3) return;
    Face& face = out.emplace_back();  // its corners past `shown` left as they are
    face.depth = depth, face.count = shown;
    for (int i = 0; i < shown; ++i) face.vertices[i] = SDL_Vertex{kept[i], color, {0, 0}};
}

void SceneDrawer::AddShape(const View& view, const ShapeRenderer& shape, std::vector<Face>& out) {
    const Transform& transform = shape.transform();
    const Matrix4x4 toWorld = transform.localToWorldMatrix();
    const Vector3 center = transform.position();
    const Vector3 size = shape.size();
    const Mesh* mesh = &box_;
    // How a unit-mesh corner is sized into the shape's local space.
    auto local = [&](Vector3 p) { return Vector3::Scale(p, size); };
    std::function<Vector3(Vector3)> place = local;
    switch (shape.shape()) {
        case PrimitiveShape::Box:
            break;
        case PrimitiveShape::Plane:
            mesh = &plane_;
            break;
        case PrimitiveShape::Sphere: {
            mesh = &sphere_;
            const float diameter = std::max({size.x, size.y, size.z});
            place = [diameter](Vector3 p) { return p * diameter; };
            break;
        }
        case PrimitiveShape::Capsule: {
            // A sphere of the capsule's width, its halves pushed apart to the capsule's height.
            mesh = &sphere_;
            const float stretch = std::max(0.0f, size.y - size.x) * 0.5f;
            place = [size, stretch](Vector3 p) {
                return Vector3{p.x * size.x,
                               p.y * size.x + (p.y > 1e-4f    ? stretch
                                               : p.y < -1e-4f ? -stretch
                                                              : 0),
                               p.z * size.z};
            };
            break;
        }
    }
    const Vector3 up = transform.up();
    const std::size_t first = out.size();
    // Each corner placed once, however many triangles share it.
    worldCorners_.clear();
    cameraCorners_.clear();
    for (const Vector3& corner : mesh->corners) {
        worldCorners_.push_back(toWorld.MultiplyPoint3x4(place(corner)));
        cameraCorners_.push_back(view.worldToCamera.MultiplyPoint3x4(worldCorners_.back()));
    }
    const std::vector<std::uint16_t>& triangles = mesh->triangles;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        // Read in place: copies of the corners cost more than the arithmetic on them.
        const Vector3 &a = worldCorners_[triangles[i]], &b = worldCorners_[triangles[i + 1]],
                      &c = worldCorners_[triangles[i + 2]];
        const Vector3 faceCenter = (a + b + c) / 3.0f;
        // Every shape is convex, so a face's outward side is the one away from the centre.
        Vector3 normal = Vector3::Cross(b - a, c - a).Normalized();
        if (shape.shape() == PrimitiveShape::Plane) {
            if (Vector3::Dot(normal, up) < 0) normal = -normal;
        } else if (Vector3::Dot(normal, faceCenter - center) < 0) {
            normal = -normal;
        }
        if (!FacesTheEye(view, faceCenter, normal)) continue;
        const Vector3 camera[3] = {cameraCorners_[triangles[i]], cameraCorners_[triangles[i + 1]],
                                   cameraCorners_[triangles[i + 2]]};
        AddFace(view, camera, Shade(shape.color(), normal), out);
    }
    // A solid is ordered as a whole by its centre, so that shapes that touch or overlap do not
    // cut into each other; its own faces need no order, the hidden ones being culled. A plane is
    // ordered by the eye's height above it: of two planes one above the other, the upper one is
    // nearer wherever they overlap, which the depths of their faces' centres do not tell.
    const float depth = shape.shape() == PrimitiveShape::Plane
                            ? std::fabs(Vector3::Dot(view.eye - center, up))
                            : view.worldToCamera.MultiplyPoint3x4(shape.boundsCenter()).z;
    for (std::size_t i = first; i < out.size(); ++i) out[i].depth = depth;
}

void SceneDrawer::AddShadow(const View& view, const ShapeRenderer& shape, float groundY,
                            std::vector<Face>& out) const {
    const Vector3 c = shape.boundsCenter();
    const float radius = shape.boundsRadius() * 0.7f;
    constexpr int kSegments = 16;
    for (int i = 0; i < kSegments; ++i) {
        auto rim = [&](int k) {
            const double a = 2 * std::numbers::pi * k / kSegments;
            return Vector3{c.x + radius * static_cast<float>(std::cos(a)), groundY + 0.01f,
                           c.z + radius * static_cast<float>(std::sin(a))};
        };
        const Vector3 world[3] = {{c.x, groundY + 0.01f, c.z}, rim(i), rim(i + 1)};
        if (!FacesTheEye(view, (world[0] + world[1] + world[2]) / 3.0f, Vector3::Up())) continue;
        const Vector3 camera[3] = {view.worldToCamera.MultiplyPoint3x4(world[0]),
                                   view.worldToCamera.MultiplyPoint3x4(world[1]),
                                   view.worldToCamera.MultiplyPoint3x4(world[2])};
        AddFace(view, camera, SDL_Color{0, 0, 0, 77}, out);  // unlit, 30 % black
    }
}

SceneDrawer::View SceneDrawer::MakeView(const Camera& camera, float scale, int targetHeight) {
    const Rect pixels = camera.pixelRect();
    const Transform& pose = camera.transform();
    return View{camera.worldToCameraMatrix(),
                pose.position(),
                pose.forward(),
                camera.orthographic(),
                camera.orthographic() ? camera.orthographicSize()
                                      : std::tan(camera.fieldOfView() * 0.5f * Mathf::Deg2Rad),
                camera.aspect(),
                camera.nearClipPlane(),
                camera.farClipPlane(),
                pixels.x,
                pixels.y,
                pixels.width,
                pixels.height,
                scale,
                targetHeight};
}

void SceneDrawer::DrawBackground(SDL_Renderer* renderer, const Camera& camera, float scale, int targetHeight,
                                 float horizonGlow) {
    const View view = MakeView(camera, scale, targetHeight);
    const SDL_FRect area{view.left * scale,
                         static_cast<float>(targetHeight) - (view.bottom + view.height) * scale,
                         view.width * scale, view.height * scale};
    const Color sky = camera.backgroundColor();
    const Color horizon = Color::Lerp(sky, Color::White(), horizonGlow);
    // The horizon is where the level direction straight ahead meets the view; a camera looking
    // straight up or down, or without perspective, has none in sight.
    const Vector3 ahead{view.forward.x, 0, view.forward.z};
    float row = area.y + area.h;
    if (!view.orthographic && ahead.Magnitude() > 1e-3f) {
        const Vector3 c = view.worldToCamera.MultiplyVector(ahead.Normalized());
        row = view.Project(c).y;
    }
    const float top = area.y, bottom = area.y + area.h;
    const float split = std::clamp(row, top, bottom);
    // Colour at the top edge when the horizon lies above the view, at the split otherwise.
    const float reach = row > top ? (split - top) / (row - top) : 1.0f;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    FillBands(renderer, {area.x, top, area.w, split - top}, ToSdl({sky.r, sky.g, sky.b, 1}),
              ToSdl(Color::Lerp(sky, horizon, reach)));
    FillBands(renderer, {area.x, split, area.w, bottom - split}, ToSdl({horizon.r, horizon.g, horizon.b, 1}),
              ToSdl({horizon.r, horizon.g, horizon.b, 1}));
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

namespace {
// +1 when `b` must be drawn after `a`, -1 when before, 0 when no face plane of `a`'s box has all of
// `b`'s box beyond it or the eye lies in that plane. `eyeSide` tells how far in front of a plane
// (a point on it, its outward normal) the eye is.
template <class EyeSide>
int BeyondAFacePlane(const Vector3& aCenter, const Vector3 (&aAxes)[3], const Vector3& bCenter,
                     const Vector3 (&bAxes)[3], EyeSide eyeSide) {
    constexpr float kTouching = 1e-3f;  // boxes resting on each other count as apart
    for (const Vector3& axis : aAxes) {
        const float length = axis.Magnitude();
        if (length < 1e-6f) continue;
        for (float sign : {1.0f, -1.0f}) {
            const Vector3 normal = axis * (sign / length);
            const Vector3 onPlane = aCenter + axis * sign;
            float nearest = Vector3::Dot(normal, bCenter - onPlane);
            for (const Vector3& bAxis : bAxes) nearest -= std::fabs(Vector3::Dot(normal, bAxis));
            if (nearest < -kTouching * length) continue;
            const float eye = eyeSide(onPlane, normal);
            if (eye != 0) return eye > 0 ? 1 : -1;
        }
    }
    return 0;
}
}  // namespace

void SceneDrawer::AddSolid(const View& view, const ShapeRenderer& shape) {
    const std::size_t first = solids_.size();
    AddShape(view, shape, solids_);
    if (solids_.size() == first) return;  // nothing of it in sight
    const Matrix4x4 toWorld = shape.transform().localToWorldMatrix();
    const Vector3 half = HalfExtents(shape);
    float minX = Mathf::Infinity, minY = Mathf::Infinity, maxX = -Mathf::Infinity, maxY = -Mathf::Infinity;
    for (std::size_t f = first; f < solids_.size(); ++f)
        for (int v = 0; v < solids_[f].count; ++v) {
            const SDL_FPoint p = solids_[f].vertices[v].position;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    solidRuns_.push_back(
        Solid{first,
              solids_.size() - first,
              solids_[first].depth,
              toWorld.MultiplyPoint3x4(Vector3::Zero()),
              {toWorld.MultiplyVector({half.x, 0, 0}), toWorld.MultiplyVector({0, half.y, 0}),
               toWorld.MultiplyVector({0, 0, half.z})},
              {minX, minY, maxX - minX, maxY - minY}});
}

void SceneDrawer::OrderSolids(const View& view) {
    auto eyeSide = [&view](Vector3 onPlane, Vector3 normal) {
        return view.orthographic ? -Vector3::Dot(normal, view.forward)
                                 : Vector3::Dot(normal, view.eye - onPlane);
    };
    const std::size_t n = solidRuns_.size();
    // after[i * n + j]: solid i must be drawn after solid j.
    std::vector<bool>& after = after_;
    after.assign(n * n, false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const Solid &a = solidRuns_[i], &b = solidRuns_[j];
            if (!Overlap(a.screen, b.screen)) continue;
            int order = BeyondAFacePlane(a.center, a.halfAxes, b.center, b.halfAxes, eyeSide);
            if (order == 0) order = -BeyondAFacePlane(b.center, b.halfAxes, a.center, a.halfAxes, eyeSide);
            if (order > 0) after[j * n + i] = true;
            if (order < 0) after[i * n + j] = true;
        }
    // Farthest first among those with nothing left to wait for; in a cycle, the farthest of all.
    paintOrder_.clear();
    std::vector<bool>& drawn = drawn_;
    drawn.assign(n, false);
    for (std::size_t step = 0; step < n; ++step) {
        std::size_t best = n, farthest = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (drawn[i]) continue;
            if (farthest == n || solidRuns_[i].depth > solidRuns_[farthest].depth) farthest = i;
            bool ready = true;
            for (std::size_t j = 0; j < n && ready; ++j) ready = drawn[j] || !after[i * n + j];
            if (ready && (best == n || solidRuns_[i].depth > solidRuns_[best].depth)) best = i;
        }
        const std::size_t next = best == n ? farthest : best;
        drawn[next] = true;
        paintOrder_.push_back(next);
    }
}

void SceneDrawer::Draw(SDL_Renderer* renderer, SDL_Surface* pixels, const Camera& camera, float scale,
                       int targetHeight, bool shadows) {
    const View view = MakeView(camera, scale, targetHeight);

    ground_.clear();
    shadows_.clear();
    solids_.clear();
    solidRuns_.clear();
    const Camera::Frustum frustum = camera.frustum();  // once a frame, not once per shape
    std::vector<const ShapeRenderer*>& planes = planes_;
    std::vector<const ShapeRenderer*>& others = others_;
    planes.clear();
    others.clear();
    for (const ShapeRenderer* shape : ShapeRenderer::All()) {
        if (!camera.SeesLayer(shape->gameObject().layer())) continue;
        if (shape->shape() == PrimitiveShape::Plane) {
            planes.push_back(shape);  // shadows may fall on a plane outside the view's test
        } else if (frustum.ContainsSphere(shape->boundsCenter(), shape->boundsRadius())) {
            others.push_back(shape);
        }
    }
    for (const ShapeRenderer* plane : planes)
        if (frustum.ContainsSphere(plane->boundsCenter(), plane->boundsRadius()))
            AddShape(view, *plane, ground_);
    for (const ShapeRenderer* shape : others) {
        AddSolid(view, *shape);
        if (!shadows) continue;
        // Onto the highest plane below the shape.
        const float bottom = shape->boundsCenter().y - shape->boundsRadius();
        float ground = -Mathf::Infinity;
        for (const ShapeRenderer* plane : planes) {
            const float y = plane->transform().position().y;
            if (y <= bottom + 0.05f) ground = std::max(ground, y);
        }
        if (ground > -Mathf::Infinity) AddShadow(view, *shape, ground, shadows_);
    }

    auto add = [this](const Face& f) {
        for (int i = 2; i < f.count; ++i)
            batch_.Triangle(f.vertices[0].position, f.vertices[i - 1].position, f.vertices[i].position,
                            f.vertices[0].color);
    };
    auto farFirst = [](const Face& a, const Face& b) { return a.depth > b.depth; };
    for (auto* faces : {&ground_, &shadows_}) {
        std::stable_sort(faces->begin(), faces->end(), farFirst);
        for (const Face& f : *faces) add(f);
        batch_.Flush(renderer, pixels);  // each group blends only if it must
    }
    OrderSolids(view);
    for (std::size_t index : paintOrder_) {
        const Solid& solid = solidRuns_[index];
        for (std::size_t f = solid.first; f < solid.first + solid.count; ++f) add(solids_[f]);
    }
    batch_.Flush(renderer, pixels);
}

}  // namespace Tessel
