#pragma once
// Filled shapes for SDL's geometry call, in drawable pixels (origin top left), batched so that one
// call draws many of them.

#include <SDL.h>

#include <vector>

#include "engine/Math.h"

namespace Tessel {

SDL_Color ToSdl(Color color);

class TriangleBatch {
public:
    void Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color);
    // A convex polygon, as a fan from its first point.
    void Polygon(const std::vector<SDL_FPoint>& points, SDL_Color color);
    void Rectangle(SDL_FRect rect, SDL_Color color);
    // As many sides as keep each within a quarter pixel of the true circle.
    void Disc(SDL_FPoint center, float radius, SDL_Color color);
    // Draws what was added and empties the batch.
    void Flush(SDL_Renderer* renderer);
    bool empty() const { return vertices_.empty(); }

private:
    std::vector<SDL_Vertex> vertices_;
};

}  // namespace Tessel
