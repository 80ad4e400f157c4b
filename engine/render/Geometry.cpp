#include "engine/render/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tessel {

SDL_Color ToSdl(Color color) {
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

void TriangleBatch::Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color) {
    for (SDL_FPoint p : {a, b, c}) vertices_.push_back(SDL_Vertex{p, color, SDL_FPoint{0, 0}});
}

void TriangleBatch::Polygon(const std::vector<SDL_FPoint>& points, SDL_Color color) {
    for (std::size_t i = 2; i < points.size(); ++i) Triangle(points[0], points[i - 1], points[i], color);
}

void TriangleBatch::Rectangle(SDL_FRect r, SDL_Color color) {
    Polygon({{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}}, color);
}

void TriangleBatch::Disc(SDL_FPoint center, float radius, SDL_Color color) {
    constexpr double kTolerance = 0.25;  // pixels between a side's middle and the circle
    const int segments =
        radius <= kTolerance
            ? 8
            : std::clamp(static_cast<int>(std::ceil(std::numbers::pi / std::acos(1 - kTolerance / radius))),
                         8, 128);
    std::vector<SDL_FPoint> points;
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        points.push_back({center.x + radius * static_cast<float>(std::cos(angle)),
                          center.y + radius * static_cast<float>(std::sin(angle))});
    }
    Polygon(points, color);
}

void TriangleBatch::Flush(SDL_Renderer* renderer) {
    if (vertices_.empty()) return;
    // Opaque batches replace pixels: the same picture, and much cheaper for the software renderer.
    const bool opaque =
        std::all_of(vertices_.begin(), vertices_.end(), [](const SDL_Vertex& v) { return v.color.a == 255; });
    SDL_BlendMode before;
    SDL_GetRenderDrawBlendMode(renderer, &before);
    if (opaque) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
    SDL_SetRenderDrawBlendMode(renderer, before);
    vertices_.clear();
}

}  // namespace Tessel
