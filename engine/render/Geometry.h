#pragma once
// Filled shapes for SDL's renderer, in drawable pixels (origin top left), batched so that one call
// draws many of them. A batch draws in the order shapes were added. Opaque shapes are drawn without
// blending, and a wide opaque polygon as the rectangles of its rows, which SDL's software renderer
// fills many times faster than it fills triangles, covering the very pixels its triangles would.
// On the software renderer every translucent polygon is blended as the rectangles of its rows too
// (it blends a triangle through a temporary surface); it rounds a blended fill a level or two per
// channel apart from a blended triangle. Rows that an opaque axis-aligned rectangle added later in the batch
// will surely cover are left out.
// Given the surface that a software renderer draws into, the batch writes every shape's rows into it
// itself (after carrying out what the renderer had queued), covering and blending the pixels as
// SDL's fills and triangles would: SDL spends far more on queueing and rasterising small shapes than
// on their pixels.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math.h"

namespace Tessel {

SDL_Color ToSdl(Color color);

namespace detail {
struct PixelSpan {
    std::int64_t row, low, high;  // the pixels low..high of the row
};
}  // namespace detail

class TriangleBatch {
public:
    void Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color);
    // A convex polygon, as a fan from its first point.
    void Polygon(std::span<const SDL_FPoint> points, SDL_Color color);
    void Rectangle(SDL_FRect rect, SDL_Color color);
    // As many sides as keep each within a quarter pixel of the true circle.
    void Disc(SDL_FPoint center, float radius, SDL_Color color);
    // Draws what was added and empties the batch; the renderer's blend mode is left as it was.
    // `pixels`, when given, is the surface that `renderer` (a software one, drawing into no texture)
    // draws into: the batch writes the shapes' pixels into it directly, unless the surface has other
    // than 32 bits a pixel and 8 bits a channel or the renderer a scale or a clip.
    void Flush(SDL_Renderer* renderer, SDL_Surface* pixels = nullptr);
    bool empty() const { return runs_.empty(); }

private:
    // Consecutive triangles (in vertices_) that are all opaque, or all translucent.
    enum class RunKind { OpaqueTriangles, BlendedTriangles };
    struct Run {
        RunKind kind;
        std::size_t first, count;
    };
    Run& RunOf(RunKind kind, std::size_t first);
    // Where the fan of triangles (one polygon, one colour from one corner) at `first` ends.
    std::size_t FanEnd(std::size_t first, std::size_t end) const;
    void FindCovers();
    // The pixels of the polygon whose triangles are vertices_[first, end), as SDL would draw them
    // inside `bounds`, into rows_, less what an opaque rectangle added after them will cover.
    void RowsOf(std::size_t first, std::size_t end, const SDL_Rect& bounds);
    void FlushThroughSdl(SDL_Renderer* renderer, const SDL_Rect& bounds);
    // `origin` is the pixel of `pixels` where drawing coordinates start.
    void FlushInto(SDL_Surface& pixels, SDL_Point origin, const SDL_Rect& bounds);

    std::vector<SDL_Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<SDL_FPoint> outline_;            // a disc's, reused
    std::vector<SDL_Rect> rows_;                 // a wide polygon's, reused
    std::vector<detail::PixelSpan> spans_;       // the same, row by row from each of its triangles
    std::vector<detail::PixelSpan> spansByRow_;  // the same, joined per row
    // An opaque axis-aligned rectangle at vertices_[first], and the pixels it surely covers.
    struct Cover {
        std::size_t first;
        SDL_Rect pixels;
    };
    std::vector<Cover> covers_;       // of the batch being drawn
    std::vector<SDL_Rect> keptRows_;  // rows_ with a cover taken out
};

}  // namespace Tessel
