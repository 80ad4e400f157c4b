#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "engine/render/Geometry.h"

namespace Tessel {
namespace {

constexpr int kWidth = 200, kHeight = 150;

// Where a batch is drawn: through SDL's software renderer, or written by the batch straight into
// the surface that renderer draws into, with or without an alpha channel.
struct Target {
    const char* name;
    bool direct;
    Uint32 format;
};
constexpr Target kThroughSdl{"ThroughSdl", false, SDL_PIXELFORMAT_RGB888};
constexpr Target kTargets[] = {kThroughSdl,
                               {"IntoTheSurface", true, SDL_PIXELFORMAT_RGB888},
                               {"IntoASurfaceWithAlpha", true, SDL_PIXELFORMAT_ARGB8888}};

// The pixels that `draw` leaves on a software renderer's surface of `format` over a fixed background.
std::vector<std::uint32_t> Draw(const std::function<void(SDL_Renderer*, SDL_Surface*)>& draw,
                                Uint32 format = SDL_PIXELFORMAT_RGB888) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawColor(renderer, 20, 40, 60, 255);
    SDL_RenderClear(renderer);
    draw(renderer, surface);
    SDL_RenderFlush(renderer);
    // The colour, and the alpha where the format has one (the fourth byte of RGB888 is unused).
    const std::uint32_t used = surface->format->Amask ? 0xFFFFFFFFu : 0xFFFFFFu;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & used;
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return pixels;
}

// Draws `batch` into `surface` on `renderer` as `target` asks.
void Flush(TriangleBatch& batch, SDL_Renderer* renderer, SDL_Surface* surface, const Target& target) {
    batch.Flush(renderer, target.direct ? surface : nullptr);
}

// The polygons as plain SDL triangles, each in turn: opaque ones replacing pixels, translucent ones
// blended.
void DrawWithSdl(SDL_Renderer* renderer,
                 std::initializer_list<std::pair<std::vector<SDL_FPoint>, SDL_Color>> shapes) {
    for (const auto& [polygon, color] : shapes) {
        SDL_SetRenderDrawBlendMode(renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        std::vector<SDL_Vertex> fan;
        for (std::size_t i = 2; i < polygon.size(); ++i)
            for (SDL_FPoint p : {polygon[0], polygon[i - 1], polygon[i]}) fan.push_back({p, color, {0, 0}});
        SDL_RenderGeometry(renderer, nullptr, fan.data(), static_cast<int>(fan.size()), nullptr, 0);
    }
}

int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
}

struct Shape {
    const char* name;
    std::vector<SDL_FPoint> polygon;  // convex, drawn as a fan from its first point
    SDL_Color color;
};

// Shapes the batch may draw its own way (wide opaque polygons as the rectangles of their rows)
// beside the same fans drawn as plain triangles by SDL; and the same batch written straight into
// the surface beside it drawn through SDL, with and without an alpha channel.
class TriangleBatchPixels : public ::testing::TestWithParam<Shape> {};

TEST_P(TriangleBatchPixels, AreThoseOfSdlsOwnTriangles) {
    const Shape& shape = GetParam();
    auto batched = [&](const Target& target) {
        return Draw(
            [&](SDL_Renderer* renderer, SDL_Surface* surface) {
                TriangleBatch batch;
                batch.Polygon(shape.polygon, shape.color);
                Flush(batch, renderer, surface, target);
            },
            target.format);
    };
    const auto plain = Draw([&](SDL_Renderer* renderer, SDL_Surface*) {
        DrawWithSdl(renderer, {{shape.polygon, shape.color}});
    });
    EXPECT_EQ(Differing(batched(kThroughSdl), plain), 0);
    EXPECT_NE(plain, Draw([](SDL_Renderer*, SDL_Surface*) {}));  // the shape shows at all
    for (const Target& target : kTargets) {
        if (!target.direct) continue;
        EXPECT_EQ(Differing(batched(target), batched({"", false, target.format})), 0) << target.name;
    }
}

constexpr SDL_Color kOpaque{250, 128, 7, 255}, kTranslucent{250, 128, 7, 77};

// Small pills in a row, as a fan each from a point of its outline (a rounded rectangle as the UI
// draws one): cut to whole pixels, slivers of such a fan turn over and overlap their neighbours.
std::vector<std::vector<SDL_FPoint>> Pills() {
    std::vector<std::vector<SDL_FPoint>> pills;
    for (int i = 0; i < 8; ++i) {
        const float left = 4.3f + 24.6f * static_cast<float>(i), top = 60.7f + 0.35f * static_cast<float>(i);
        const float width = 21.4f, height = 12.2f, radius = height / 2;
        std::vector<SDL_FPoint> outline;
        const SDL_FPoint centres[4] = {{left + width - radius, top + radius},
                                       {left + width - radius, top + radius},
                                       {left + radius, top + radius},
                                       {left + radius, top + radius}};
        for (int corner = 0; corner < 4; ++corner)
            for (int step = 0; step <= 6; ++step) {
                const double angle = std::numbers::pi / 2 * (corner - 1 + step / 6.0);
                outline.push_back({centres[corner].x + radius * static_cast<float>(std::cos(angle)),
                                   centres[corner].y - radius * static_cast<float>(std::sin(angle))});
            }
        pills.push_back(outline);
    }
    return pills;
}

// Small triangles of every slant and size, some past the edges, overlapping in the order drawn.
TEST(TriangleBatch, ManyTrianglesCoverThePixelsOfSdlsOwn) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-20, kWidth + 20), y(-20, kHeight + 20), reach(-30, 30);
    std::vector<std::pair<std::vector<SDL_FPoint>, SDL_Color>> triangles;
    for (int i = 0; i < 300; ++i) {
        const SDL_FPoint a{x(random), y(random)};
        triangles.push_back(
            {{a, {a.x + reach(random), a.y + reach(random)}, {a.x + reach(random), a.y + reach(random)}},
             {static_cast<Uint8>(i), static_cast<Uint8>(255 - i % 256), 90, 255}});
    }
    const auto plain = Draw([&](SDL_Renderer* renderer, SDL_Surface*) {
        for (const auto& [corners, color] : triangles) DrawWithSdl(renderer, {{corners, color}});
    });
    for (const Target& target : kTargets) {
        if (!target.direct || target.format != SDL_PIXELFORMAT_RGB888) continue;
        const auto batched = Draw([&](SDL_Renderer* renderer, SDL_Surface* surface) {
            TriangleBatch batch;
            for (const auto& [corners, color] : triangles) batch.Polygon(corners, color);
            Flush(batch, renderer, surface, target);
        });
        EXPECT_EQ(Differing(batched, plain), 0);
    }
}

// Each pixel of a translucent polygon is blended once, however its triangles overlap.
TEST(TriangleBatch, BlendsEachPixelOfATranslucentPolygonOnce) {
    for (const Target& target : kTargets) {
        if (!target.direct) continue;
        auto draw = [&](const Target& how) {
            return Draw(
                [&](SDL_Renderer* renderer, SDL_Surface* surface) {
                    TriangleBatch batch;
                    for (const auto& pill : Pills()) batch.Polygon(pill, kTranslucent);
                    Flush(batch, renderer, surface, how);
                },
                how.format);
        };
        // Through SDL each polygon's rows are joined before they are blended.
        EXPECT_EQ(Differing(draw(target), draw({"", false, target.format})), 0) << target.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriangleBatchPixels,
    ::testing::Values(
        Shape{"RectangleOnWholePixels", {{10, 10}, {130, 10}, {130, 90}, {10, 90}}, kOpaque},
        Shape{"RectangleBetweenPixels",
              {{10.7f, 9.3f}, {130.2f, 9.3f}, {130.2f, 90.9f}, {10.7f, 90.9f}},
              kOpaque},
        Shape{"RectangleListedUpwards",
              {{10.5f, 90.5f}, {130.25f, 90.5f}, {130.25f, 10.75f}, {10.5f, 10.75f}},
              kOpaque},
        // SDL fills two triangles split from the top left to the bottom right corner as a rectangle,
        // split the other way as the triangles they are.
        Shape{"RectangleFromItsBottomRight",
              {{130.2f, 90.9f}, {10.7f, 90.9f}, {10.7f, 9.3f}, {130.2f, 9.3f}},
              kOpaque},
        Shape{"RectangleFromItsTopRight",
              {{130.2f, 9.3f}, {130.2f, 90.9f}, {10.7f, 90.9f}, {10.7f, 9.3f}},
              kOpaque},
        Shape{"NarrowRectangleBetweenPixels",
              {{20.6f, 30.2f}, {21.4f, 30.2f}, {21.4f, 80.7f}, {20.6f, 80.7f}},
              kOpaque},
        Shape{"RectanglePastTheLeftAndTop",
              {{-30.6f, -20.2f}, {80.4f, -20.2f}, {80.4f, 40.6f}, {-30.6f, 40.6f}},
              kOpaque},
        Shape{"WideTriangle", {{3.3f, 140.8f}, {190.6f, 120.1f}, {97.2f, 4.9f}}, kOpaque},
        Shape{"WideTriangleWithCornersOffTheSurface",
              {{-60.2f, 170.7f}, {260.9f, 130.4f}, {40.5f, -35.5f}},
              kOpaque},
        Shape{"WideTriangleWithAFlatTop", {{20.5f, 30.5f}, {180.25f, 30.5f}, {100.75f, 120.2f}}, kOpaque},
        Shape{"WideOctagon",
              {{60, 20},
               {140, 20.4f},
               {180.6f, 60},
               {180.6f, 100},
               {140, 140.2f},
               {60, 140.2f},
               {20.3f, 100},
               {20.3f, 60}},
              kOpaque},
        Shape{"NarrowTriangle", {{50.5f, 10.5f}, {90.25f, 20.1f}, {60.6f, 130.3f}}, kOpaque},
        Shape{"TranslucentRectangle",
              {{10.7f, 9.3f}, {130.2f, 9.3f}, {130.2f, 90.9f}, {10.7f, 90.9f}},
              kTranslucent},
        Shape{"TranslucentWideTriangle", {{3.3f, 140.8f}, {190.6f, 120.1f}, {97.2f, 4.9f}}, kTranslucent},
        Shape{"TranslucentNarrowTriangle", {{50.5f, 10.5f}, {90.25f, 20.1f}, {60.6f, 130.3f}}, kTranslucent},
        // Its six triangles share edges: a pixel on one is blended once.
        Shape{"TranslucentOctagonPastTheTop",
              {{60, -20},
               {140, -19.6f},
               {180.6f, 20},
               {180.6f, 60},
               {140, 100.2f},
               {60, 100.2f},
               {20.3f, 60},
               {20.3f, 20}},
              kTranslucent}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// What the batch leaves out under an opaque rectangle drawn later, SDL's own drawing covers too.
TEST(TriangleBatch, ShapesUnderALaterOpaqueRectangleShowOnlyAroundIt) {
    const std::vector<SDL_FPoint> panel{{5.5f, 8.2f}, {190.3f, 8.2f}, {190.3f, 140.6f}, {5.5f, 140.6f}},
        wide{{10.2f, 120.7f}, {180.6f, 110.1f}, {60.4f, 20.3f}};
    const SDL_Color translucent{30, 40, 70, 200}, opaque{0, 200, 100, 255}, face{255, 255, 255, 255};
    for (const Target& target : kTargets)
        for (const SDL_FRect cover : {SDL_FRect{40.4f, 30.6f, 120.3f, 80.2f}, SDL_FRect{40, 30, 20, 80}}) {
            const auto batched = Draw(
                [&](SDL_Renderer* renderer, SDL_Surface* surface) {
                    TriangleBatch batch;
                    batch.Polygon(panel, translucent);
                    batch.Polygon(wide, opaque);
                    batch.Rectangle(cover, face);
                    Flush(batch, renderer, surface, target);
                },
                target.format);
            const std::vector<SDL_FPoint> faceCorners{{cover.x, cover.y},
                                                      {cover.x + cover.w, cover.y},
                                                      {cover.x + cover.w, cover.y + cover.h},
                                                      {cover.x, cover.y + cover.h}};
            const auto plain = Draw(
                [&](SDL_Renderer* renderer, SDL_Surface*) {
                    DrawWithSdl(renderer, {{panel, translucent}, {wide, opaque}, {faceCorners, face}});
                },
                target.format);
            EXPECT_EQ(Differing(batched, plain), 0)
                << target.name << ", face at " << cover.x << ", " << cover.y;
        }
}

// Also between what the renderer queued before the batch and what it is given after it.
TEST(TriangleBatch, KeepsTheOrderOfDrawingAcrossRowsTrianglesAndTheRenderersOwnFills) {
    const SDL_Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (const Target& target : kTargets) {
        const auto pixels = Draw(
            [&](SDL_Renderer* renderer, SDL_Surface* surface) {
                SDL_SetRenderDrawColor(renderer, 255, 255, 0, 255);
                const SDL_Rect under{0, 0, 190, 140}, over{170, 0, 30, 20};
                SDL_RenderFillRect(renderer, &under);
                TriangleBatch batch;
                batch.Rectangle({0, 0, 150, 100}, red);                          // a fill
                batch.Triangle({10, 10}, {140, 10}, {75, 90}, blue);             // wide: rows
                batch.Triangle({70, 40}, {80, 40}, {75, 50}, {0, 255, 0, 255});  // narrow: a triangle
                batch.Rectangle({145, 0, 30, 10}, {255, 255, 255, 128});         // blended
                Flush(batch, renderer, surface, target);
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderFillRect(renderer, &over);
            },
            target.format);
        auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFFu; };
        SCOPED_TRACE(target.name);
        EXPECT_EQ(at(2, 2), 0xFF0000u);      // the fill where nothing covers it
        EXPECT_EQ(at(40, 15), 0x0000FFu);    // the wide triangle over the fill
        EXPECT_EQ(at(75, 43), 0x00FF00u);    // the narrow one over both
        EXPECT_EQ(at(160, 120), 0xFFFF00u);  // the renderer's fill before the batch, under it
        EXPECT_EQ(at(160, 5), 0xFFFF80u);    // blended over that fill
        EXPECT_EQ(at(180, 5), 0x000000u);    // the renderer's fill after the batch, over it
        EXPECT_EQ(at(195, 145), 0x14283Cu);  // outside everything: the background
    }
}

}  // namespace
}  // namespace Tessel
