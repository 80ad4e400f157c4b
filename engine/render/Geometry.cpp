#include "engine/render/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <span>

namespace Tessel {

namespace {

// How SDL's software renderer decides which pixels a triangle covers: corners cut to whole pixels
// toward zero, then a pixel is covered when its centre lies inside the triangle, or on an edge that
// is a top or a left one. Worked out here in half pixels, so that centres are whole numbers.
using Span = detail::PixelSpan;

struct Edge {
    std::int64_t ax, ay, bx, by;
    std::int64_t threshold;  // 0 on a top or left edge, where a centre on the edge is covered; 1 elsewhere
};

std::int64_t HalfPixels(float v) {
    return static_cast<std::int64_t>(v) * 2;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The columns of successive rows whose centres one edge that crosses them keeps, stepped a row at a
// time without a division: covered where (bx - ax) (cy - ay) - (by - ay) (cx - ax) >= threshold,
// cx = 2 x + 1, with cy = 2 y + 1 the row's centre. `slack`, the left side without its cx term,
// grows by 2 (bx - ax) a row; it is kept as quotient and remainder of |by - ay|.
struct EdgeWalk {
    bool right;  // the edge bounds the columns on the right (it runs down), or on the left
    std::int64_t ax, divisor, quotient, remainder, stepQuotient, stepRemainder;

    EdgeWalk(const Edge& e, std::int64_t row)
        : right(e.by > e.ay), ax(e.ax), divisor(right ? e.by - e.ay : e.ay - e.by) {
        const std::int64_t slack = (e.bx - e.ax) * (2 * row + 1 - e.ay) - e.threshold,
                           growth = 2 * (e.bx - e.ax);
        quotient = FloorDiv(slack, divisor), remainder = slack - quotient * divisor;
        stepQuotient = FloorDiv(growth, divisor), stepRemainder = growth - stepQuotient * divisor;
    }

    // The last column (on the right) or the first (on the left) of this row that the edge keeps:
    // cx <= ax + floor(slack / d), or cx >= ax - floor(slack / -d).
    std::int64_t Limit() const { return right ? (ax + quotient - 1) >> 1 : (ax - quotient) >> 1; }
    void NextRow() {
        quotient += stepQuotient, remainder += stepRemainder;
        if (remainder >= divisor) remainder -= divisor, ++quotient;
    }
};

// The pixels of the triangle whose corners are `v[0..2]` in each row of `bounds`, top row first,
// as onSpan(row, low, high).
template <class OnSpan>
void ForEachTriangleSpan(const SDL_Vertex* v, const SDL_Rect& bounds, OnSpan onSpan) {
    std::int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) x[i] = HalfPixels(v[i].position.x), y[i] = HalfPixels(v[i].position.y);
    const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return;
    // Corners by height; the edge between corners p and q, turned so that the inside is on its
    // left in these coordinates.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&y](int a, int b) { return y[a] < y[b]; });
    auto edge = [&](int p, int q, std::int64_t row) {
        int a = (p + 1) % 3 == q ? p : q, b = (a + 1) % 3;
        if (area < 0) std::swap(a, b);
        Edge e{x[a], y[a], x[b], y[b], 1};
        if ((e.ay == e.by && e.bx > e.ax) || e.by < e.ay) e.threshold = 0;
        return EdgeWalk(e, row);
    };
    // The rows whose centres lie between the highest and the lowest corner: ceil((top - 1) / 2)
    // and floor((bottom - 1) / 2). Corners lie on even half pixels and centres on odd ones, so
    // each row crosses two edges: the long one from the highest to the lowest corner, and the
    // upper or the lower short one, whichever spans it; the third edge cannot cut that row.
    const std::int64_t top = std::max<std::int64_t>(y[order[0]] >> 1, bounds.y);
    const std::int64_t bottom = std::min<std::int64_t>((y[order[2]] - 1) >> 1, bounds.y + bounds.h - 1);
    if (top > bottom) return;
    const std::int64_t lowerFrom = std::max<std::int64_t>(y[order[1]] >> 1, top);  // below the middle corner
    EdgeWalk longEdge = edge(order[0], order[2], top);
    auto walk = [&](EdgeWalk& shortEdge, std::int64_t first, std::int64_t last) {
        EdgeWalk& right = longEdge.right ? longEdge : shortEdge;
        EdgeWalk& left = longEdge.right ? shortEdge : longEdge;
        for (std::int64_t row = first; row <= last; ++row) {
            const std::int64_t low = std::max<std::int64_t>(left.Limit(), bounds.x),
                               high = std::min<std::int64_t>(right.Limit(), bounds.x + bounds.w - 1);
            if (low <= high) onSpan(row, low, high);
            left.NextRow(), right.NextRow();
        }
    };
    if (top < lowerFrom) {
        EdgeWalk upper = edge(order[0], order[1], top);
        walk(upper, top, std::min(lowerFrom - 1, bottom));
    }
    if (lowerFrom <= bottom) {
        EdgeWalk lower = edge(order[1], order[2], lowerFrom);
        walk(lower, lowerFrom, bottom);
    }
}

void AddTriangleSpans(const SDL_Vertex* v, const SDL_Rect& bounds, std::vector<Span>& spans) {
    ForEachTriangleSpan(v, bounds, [&spans](std::int64_t row, std::int64_t low, std::int64_t high) {
        spans.push_back({row, low, high});
    });
}

// `spans` as rectangles: those of a row that touch or overlap joined, and a row's rectangle
// stretched down when the next row has the same one. `byRow` is working space.
void SpansToRectangles(std::vector<Span>& spans, std::vector<Span>& byRow, std::vector<SDL_Rect>& out) {
    out.clear();
    if (spans.empty()) return;
    auto add = [&out](const Span& joined) {
        const SDL_Rect rect{static_cast<int>(joined.low), static_cast<int>(joined.row),
                            static_cast<int>(joined.high - joined.low + 1), 1};
        SDL_Rect* last = out.empty() ? nullptr : &out.back();
        if (last && last->y + last->h == rect.y && last->x == rect.x && last->w == rect.w)
            ++last->h;
        else
            out.push_back(rect);
    };
    // One triangle leaves one run of pixels a row, row after row.
    if (std::adjacent_find(spans.begin(), spans.end(),
                           [](const Span& a, const Span& b) { return b.row <= a.row; }) == spans.end()) {
        for (const Span& span : spans) add(span);
        return;
    }
    // A convex polygon's triangles leave one run of pixels a row: joined row by row in one pass.
    std::int64_t top = spans[0].row, bottom = top;
    for (const Span& span : spans) top = std::min(top, span.row), bottom = std::max(bottom, span.row);
    byRow.assign(static_cast<std::size_t>(bottom - top + 1), Span{0, 1, 0});
    bool oneRunARow = true;
    for (const Span& span : spans) {
        Span& joined = byRow[static_cast<std::size_t>(span.row - top)];
        if (joined.low > joined.high) {
            joined = span;
        } else if (span.low <= joined.high + 1 && joined.low <= span.high + 1) {
            joined.low = std::min(joined.low, span.low), joined.high = std::max(joined.high, span.high);
        } else {
            oneRunARow = false;
            break;
        }
    }
    if (oneRunARow) {
        for (const Span& joined : byRow)
            if (joined.low <= joined.high) add(joined);
        return;
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.row != b.row ? a.row < b.row : a.low < b.low; });
    for (std::size_t i = 0; i < spans.size();) {
        Span joined = spans[i++];
        while (i < spans.size() && spans[i].row == joined.row && spans[i].low <= joined.high + 1)
            joined.high = std::max(joined.high, spans[i++].high);
        add(joined);
    }
}

// The renderer fills a triangle pixel by pixel over its bounding box; from about this width a
// shape's rows filled as rectangles cost less.
constexpr float kRowsFromWidth = 96;

bool SameCorner(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a;
}

// Whether the two triangles from `v` (a fan) make a rectangle with sides along the axes.
bool AxisAligned(const SDL_Vertex* v) {
    const SDL_FPoint a = v[0].position, b = v[1].position, c = v[2].position, d = v[5].position;
    return (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x) ||
           (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y);
}

// The pixels that the axis-aligned rectangle of two triangles from `v` surely covers, however SDL
// rounds its edges: its inside one pixel in from every side (empty when there is none).
SDL_Rect SurelyCovered(const SDL_Vertex* v) {
    float left = v[0].position.x, right = left, top = v[0].position.y, bottom = top;
    for (int i = 1; i < 6; ++i) {
        left = std::min(left, v[i].position.x), right = std::max(right, v[i].position.x);
        top = std::min(top, v[i].position.y), bottom = std::max(bottom, v[i].position.y);
    }
    const int x0 = static_cast<int>(std::ceil(left)) + 1, x1 = static_cast<int>(std::floor(right)) - 1;
    const int y0 = static_cast<int>(std::ceil(top)) + 1, y1 = static_cast<int>(std::floor(bottom)) - 1;
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Takes `cover` out of every rectangle of `rects`, each cut into the parts above, below, left and
// right of it; `kept` is working space.
void CutOut(std::vector<SDL_Rect>& rects, const SDL_Rect& cover, std::vector<SDL_Rect>& kept) {
    kept.clear();
    for (const SDL_Rect& r : rects) {
        SDL_Rect overlap;
        if (!SDL_IntersectRect(&r, &cover, &overlap)) {
            kept.push_back(r);
            continue;
        }
        if (overlap.y > r.y) kept.push_back({r.x, r.y, r.w, overlap.y - r.y});
        if (overlap.y + overlap.h < r.y + r.h)
            kept.push_back({r.x, overlap.y + overlap.h, r.w, r.y + r.h - overlap.y - overlap.h});
        if (overlap.x > r.x) kept.push_back({r.x, overlap.y, overlap.x - r.x, overlap.h});
        if (overlap.x + overlap.w < r.x + r.w)
            kept.push_back({overlap.x + overlap.w, overlap.y, r.x + r.w - overlap.x - overlap.w, overlap.h});
    }
    rects.swap(kept);
}

// SDL draws two triangles of one colour that make an axis-aligned rectangle, split along its
// diagonal from the top left to the bottom right corner, as a fill of the rectangle: its corner and
// its size cut to whole pixels toward zero, at least one pixel each way. Split the other way, they
// stay triangles.
bool SdlFillOf(const SDL_Vertex* v, SDL_Rect& fill) {
    const SDL_FPoint a = v[0].position, c = v[2].position;
    if (!AxisAligned(v) || !((a.x < c.x && a.y < c.y) || (a.x > c.x && a.y > c.y))) return false;
    const float left = std::min(a.x, c.x), top = std::min(a.y, c.y);
    fill = {static_cast<int>(left), static_cast<int>(top),
            std::max(static_cast<int>(std::max(a.x, c.x) - left), 1),
            std::max(static_cast<int>(std::max(a.y, c.y) - top), 1)};
    return true;
}

// Whether the batch can write pixels of this format itself: four bytes, eight bits a channel.
bool Writable(const SDL_PixelFormat& format) {
    return format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0 &&
           (format.Amask == 0 || format.Aloss == 0);
}

// Vectors of the compiler's (SSE2 or NEON): four pixels, and two pixels' channels as bytes and as
// 16-bit lanes, wide enough for the product of two bytes.
using Pixels4 = std::uint32_t __attribute__((vector_size(16)));
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Wide8 = std::uint16_t __attribute__((vector_size(16)));

// x / 255 rounded down, for x up to 255 * 255.
template <class T>
T Div255(T x) {
    return (x + 1 + (x >> 8)) >> 8;
}

void FillRow(std::uint32_t* p, int count, std::uint32_t value) {
    int x = 0;
    const Pixels4 four = {value, value, value, value};
    for (; x + 4 <= count; x += 4) std::memcpy(p + x, &four, sizeof four);
    for (; x < count; ++x) p[x] = value;
}

// Each byte of a pixel (its channels in memory order) becomes byte (255 - alpha) / 255 + add, the
// product rounded down, where `keep` is 255 - alpha for a colour channel and 0 for a channel the
// format does not use; `add` the colour times alpha / 255 (alpha itself for an alpha channel).
void BlendRow(std::uint32_t* p, int count, const std::uint8_t (&keep)[4], const std::uint8_t (&add)[4]) {
    Wide8 keepLanes, addLanes;
    for (int i = 0; i < 8; ++i) keepLanes[i] = keep[i % 4], addLanes[i] = add[i % 4];
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        Bytes8 bytes;
        std::memcpy(&bytes, p + x, sizeof bytes);
        bytes = __builtin_convertvector(Div255(__builtin_convertvector(bytes, Wide8) * keepLanes) + addLanes,
                                        Bytes8);
        std::memcpy(p + x, &bytes, sizeof bytes);
    }
    if (x < count) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, p + x, 4);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<std::uint8_t>(Div255(unsigned{bytes[i]} * keep[i]) + add[i]);
        std::memcpy(p + x, bytes, 4);
    }
}

// Writes runs of pixels of one colour into `surface` (drawing coordinates, starting at its pixel
// `origin`; cut to the surface): the pixels replaced, or blended as SDL blends a fill, each channel
// c becoming c (255 - alpha) / 255 + colour alpha / 255, each product rounded down.
class PixelWriter {
public:
    PixelWriter(SDL_Surface& surface, SDL_Point origin, SDL_Color color, bool blend)
        : surface_(surface), origin_(origin), blend_(blend) {
        const SDL_PixelFormat& f = *surface.format;
        value_ = static_cast<std::uint32_t>(color.r) << f.Rshift |
                 static_cast<std::uint32_t>(color.g) << f.Gshift |
                 static_cast<std::uint32_t>(color.b) << f.Bshift | (f.Amask ? 0xFFu << f.Ashift : 0);
        // The bytes of a pixel in memory, whatever the byte order: where each channel's shift puts it.
        const unsigned a = color.a;
        auto lane = [](unsigned shift) {
            return SDL_BYTEORDER == SDL_LIL_ENDIAN ? shift / 8 : 3 - shift / 8;
        };
        for (const auto& [shift, channel] :
             {std::pair{f.Rshift, color.r}, std::pair{f.Gshift, color.g}, std::pair{f.Bshift, color.b}}) {
            keep_[lane(shift)] = static_cast<std::uint8_t>(255 - a);
            add_[lane(shift)] = static_cast<std::uint8_t>(channel * a / 255);
        }
        if (f.Amask)
            keep_[lane(f.Ashift)] = static_cast<std::uint8_t>(255 - a),
            add_[lane(f.Ashift)] = static_cast<std::uint8_t>(a);
    }

    // The pixels low..high of the row.
    void Span(std::int64_t row, std::int64_t low, std::int64_t high) {
        const std::int64_t y = row + origin_.y;
        const std::int64_t left = std::max<std::int64_t>(low + origin_.x, 0),
                           right = std::min<std::int64_t>(high + 1 + origin_.x, surface_.w);
        if (y < 0 || y >= surface_.h || left >= right) return;
        std::uint32_t* p = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface_.pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * surface_.pitch) +
                           left;
        if (blend_)
            BlendRow(p, static_cast<int>(right - left), keep_, add_);
        else
            FillRow(p, static_cast<int>(right - left), value_);
    }
    void Rects(std::span<const SDL_Rect> rects) {
        for (const SDL_Rect& r : rects)
            for (int y = r.y; y < r.y + r.h; ++y) Span(y, r.x, r.x + r.w - 1);
    }

private:
    SDL_Surface& surface_;
    SDL_Point origin_;
    bool blend_;
    std::uint32_t value_;
    std::uint8_t keep_[4] = {}, add_[4] = {};
};

}  // namespace

SDL_Color ToSdl(Color color) {
    // Half away from zero, as std::lround, without its call: a float times 255 plus a half is
    // exact in double.
    auto byte = [](float v) {
        const float kept = v > 0 ? (v < 1 ? v : 1) : 0;  // NaN as 0
        return static_cast<Uint8>(static_cast<double>(kept * 255.0f) + 0.5);
    };
    return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

TriangleBatch::Run& TriangleBatch::RunOf(RunKind kind, std::size_t first) {
    if (runs_.empty() || runs_.back().kind != kind) runs_.push_back({kind, first, 0});
    return runs_.back();
}

void TriangleBatch::Triangle(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color) {
    RunOf(color.a == 255 ? RunKind::OpaqueTriangles : RunKind::BlendedTriangles, vertices_.size()).count += 3;
    for (SDL_FPoint p : {a, b, c}) vertices_.push_back(SDL_Vertex{p, color, SDL_FPoint{0, 0}});
}

void TriangleBatch::Polygon(std::span<const SDL_FPoint> points, SDL_Color color) {
    for (std::size_t i = 2; i < points.size(); ++i) Triangle(points[0], points[i - 1], points[i], color);
}

void TriangleBatch::Rectangle(SDL_FRect r, SDL_Color color) {
    const SDL_FPoint corners[] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    Polygon(corners, color);
}

void TriangleBatch::Disc(SDL_FPoint center, float radius, SDL_Color color) {
    constexpr double kTolerance = 0.25;  // pixels between a side's middle and the circle
    const int segments =
        radius <= kTolerance
            ? 8
            : std::clamp(static_cast<int>(std::ceil(std::numbers::pi / std::acos(1 - kTolerance / radius))),
                         8, 128);
    outline_.clear();
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        outline_.push_back({center.x + radius * static_cast<float>(std::cos(angle)),
                            center.y + radius * static_cast<float>(std::sin(angle))});
    }
    Polygon(outline_, color);
}

std::size_t TriangleBatch::FanEnd(std::size_t first, std::size_t end) const {
    std::size_t fanEnd = first + 3;
    while (fanEnd < end && SameCorner(vertices_[fanEnd], vertices_[first])) fanEnd += 3;
    return fanEnd;
}

void TriangleBatch::RowsOf(std::size_t first, std::size_t end, const SDL_Rect& bounds) {
    SDL_Rect fill;
    if (end - first == 6 && SdlFillOf(&vertices_[first], fill)) {
        rows_.clear();
        if (SDL_IntersectRect(&fill, &bounds, &fill)) rows_.push_back(fill);
    } else {
        spans_.clear();
        for (std::size_t i = first; i < end; i += 3) AddTriangleSpans(&vertices_[i], bounds, spans_);
        SpansToRectangles(spans_, spansByRow_, rows_);
    }
    for (const Cover& cover : covers_)
        if (cover.first >= end) CutOut(rows_, cover.pixels, keptRows_);
}

void TriangleBatch::FindCovers() {
    // Opaque axis-aligned rectangles replace what was drawn under them before: rows drawn earlier
    // leave out what one of them will surely cover (the translucent panel behind a gauge's face).
    covers_.clear();
    for (const Run& run : runs_) {
        if (run.kind != RunKind::OpaqueTriangles) continue;
        for (std::size_t t = run.first; t + 6 <= run.first + run.count; t += 3)
            if (SameCorner(vertices_[t + 3], vertices_[t]) &&
                (t + 6 == run.first + run.count || !SameCorner(vertices_[t + 6], vertices_[t])) &&
                (t == run.first || !SameCorner(vertices_[t - 3], vertices_[t])) &&
                AxisAligned(&vertices_[t])) {
                const SDL_Rect covered = SurelyCovered(&vertices_[t]);
                if (covered.w > 0 && covered.h > 0) covers_.push_back({t, covered});
            }
    }
}

void TriangleBatch::Flush(SDL_Renderer* renderer, SDL_Surface* pixels) {
    if (runs_.empty()) return;
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer, &viewport);
    const SDL_Rect bounds{0, 0, viewport.w, viewport.h};  // drawing coordinates start at its corner
    FindCovers();
    float scaleX = 0, scaleY = 0;
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    if (pixels && Writable(*pixels->format) && scaleX == 1 && scaleY == 1 &&
        !SDL_RenderIsClipEnabled(renderer) && !SDL_GetRenderTarget(renderer)) {
        SDL_RenderFlush(renderer);  // what was queued before lies under the batch
        FlushInto(*pixels, {viewport.x, viewport.y}, bounds);
    } else {
        FlushThroughSdl(renderer, bounds);
    }
    vertices_.clear();
    runs_.clear();
}

void TriangleBatch::FlushInto(SDL_Surface& pixels, SDL_Point origin, const SDL_Rect& bounds) {
    if (SDL_MUSTLOCK(&pixels) && SDL_LockSurface(&pixels) < 0) return;
    for (const Run& run : runs_) {
        const bool blended = run.kind == RunKind::BlendedTriangles;
        for (std::size_t t = run.first, end = run.first + run.count; t < end;) {
            const std::size_t fanEnd = FanEnd(t, end);
            PixelWriter writer(pixels, origin, vertices_[t].color, blended);
            SDL_Rect fill;
            // Triangle by triangle, unless some of it lies under an opaque rectangle drawn later, or
            // it is blended and its triangles may overlap: corners cut to whole pixels can turn a
            // sliver of a fan over, and a pixel is blended once.
            const bool laterCover = !covers_.empty() && covers_.back().first >= fanEnd;
            if (laterCover || (blended && fanEnd - t > 3)) {
                RowsOf(t, fanEnd, bounds);
                writer.Rects(rows_);
            } else if (fanEnd - t == 6 && SdlFillOf(&vertices_[t], fill)) {
                if (SDL_IntersectRect(&fill, &bounds, &fill)) writer.Rects({&fill, 1});
            } else {
                for (std::size_t i = t; i < fanEnd; i += 3)
                    ForEachTriangleSpan(&vertices_[i], bounds,
                                        [&writer](std::int64_t row, std::int64_t low, std::int64_t high) {
                                            writer.Span(row, low, high);
                                        });
            }
            t = fanEnd;
        }
    }
    if (SDL_MUSTLOCK(&pixels)) SDL_UnlockSurface(&pixels);
}

void TriangleBatch::FlushThroughSdl(SDL_Renderer* renderer, const SDL_Rect& bounds) {
    SDL_BlendMode before;
    SDL_GetRenderDrawBlendMode(renderer, &before);
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_RendererInfo info;
    const bool software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    auto drawTriangles = [&](std::size_t first, std::size_t end) {
        if (end > first)
            SDL_RenderGeometry(renderer, nullptr, vertices_.data() + first, static_cast<int>(end - first),
                               nullptr, 0);
    };
    for (const Run& run : runs_) {
        const std::size_t end = run.first + run.count;
        // Opaque triangles replace pixels: no blending. Wide opaque polygons, and on the software
        // renderer every translucent one, go as the rectangles of their rows, in their turn, so
        // that the order of drawing stays: it blends a triangle through a temporary surface of its
        // bounds, which costs far more than blending the rows in place.
        const bool blended = run.kind == RunKind::BlendedTriangles;
        SDL_SetRenderDrawBlendMode(renderer, blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        std::size_t pending = run.first;
        for (std::size_t t = run.first; t < end;) {
            // A fan: the triangles of one polygon, one colour from one corner.
            const std::size_t fanEnd = FanEnd(t, end);
            float left = vertices_[t].position.x, right = left;
            for (std::size_t i = t; i < fanEnd; ++i)
                left = std::min(left, vertices_[i].position.x),
                right = std::max(right, vertices_[i].position.x);
            // SDL fills an axis-aligned rectangle made of two triangles itself, its own way.
            if ((blended && !software) || (!blended && right - left < kRowsFromWidth) ||
                (fanEnd - t == 6 && AxisAligned(&vertices_[t]))) {
                t = fanEnd;
                continue;
            }
            drawTriangles(pending, t);
            RowsOf(t, fanEnd, bounds);
            const SDL_Color color = vertices_[t].color;
            SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, blended ? color.a : 255);
            SDL_RenderFillRects(renderer, rows_.data(), static_cast<int>(rows_.size()));
            pending = t = fanEnd;
        }
        drawTriangles(pending, end);
    }
    SDL_SetRenderDrawBlendMode(renderer, before);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
}

}  // namespace Tessel
