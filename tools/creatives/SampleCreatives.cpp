/*
 * Draws promotional pictures in software, pixel by pixel, and saves them as PNG and video files.
 * WriteSampleCreatives walks the table of applications; for each, a banner or a video frame is
 * built up from a gradient, a picture of the app's motif and its name set in the given font.
 * Shapes and glyphs alike end in Blend, which clips to the target and mixes by coverage, so later
 * shapes cover earlier ones and the order of drawing matters. No clock or random source is read,
 * so a picture depends on its arguments alone.
 */
#include "tools/creatives/SampleCreatives.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include "engine/video/ffmpeg/VideoWriter.h"

namespace Creatives {

using Tessel::Color;
using Tessel::RenderTexture;

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The colours of an entry stand in the order background, ground, accent; swapping two
// would still compile.
const std::vector<PromotedApp>& PromotedApps() {
    static const std::vector<PromotedApp> apps = {
        {"skyhop",
         "Sky Hop",
         {0.36f, 0.70f, 0.98f},
         {0.30f, 0.72f, 0.33f},
         {1.00f, 0.55f, 0.10f},
         Motif::HoppingBall},
        {"tilerush",
         "Tile Rush",
         {0.20f, 0.10f, 0.32f},
         {0.13f, 0.06f, 0.22f},
         {0.98f, 0.25f, 0.60f},
         Motif::SlidingTiles},
        {"orbitfarm",
         "Orbit Farm",
         {0.05f, 0.07f, 0.20f},
         {0.35f, 0.75f, 0.30f},
         {0.95f, 0.85f, 0.35f},
         Motif::OrbitingMoon},
    };
    return apps;
}

namespace {

constexpr double kPi = std::numbers::pi;

// Rounds to the nearest byte: 0.5 gives 127.5 and so 128. The clamp comes first because a value
// outside 0 to 1 would not fit the eight bits.
std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// `t` goes from 0 for `a` to 1 for `b` and is not clamped here. The result is opaque whatever
// alpha the inputs have, so a fully covered pixel painted with it hides what lay beneath.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// Blends `color` over the pixel at (x, y) by `coverage` times its alpha; outside is ignored.
void Blend(RenderTexture& target, int x, int y, Color color, float coverage = 1) {
    // Shapes do hang over the border, as the clouds and sliding tiles show, and this check keeps
    // the index below inside the pixel buffer.
    if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) return;
    // A shadow of alpha 0.25 on a half-covered rim pixel gives a = 0.125.
    const float a = std::clamp(coverage * color.a, 0.0f, 1.0f);
    std::uint8_t* p = &target.MutablePixels()[(static_cast<std::size_t>(y) * target.width() + x) * 4];
    const float channels[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c) p[c] = Channel((p[c] / 255.0f) * (1 - a) + channels[c] * a);
    // The target counts as opaque: its old alpha plays no part in the mix.
    p[3] = 255;
}

void FillRect(RenderTexture& target, float x0, float y0, float x1, float y1, Color color) {
    // floor and ceil take in pixels that the rectangle only touches. From x0 = 2.25 to x1 = 4,
    // pixel 2 gets min(3, 4) - max(2, 2.25) = 0.75 of the colour across and pixel 3 gets 1.
    for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
        for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
            // Edges partly covered blend by how much of the pixel they cover.
            const float cover = (std::min<float>(x + 1, x1) - std::max<float>(x, x0)) *
                                (std::min<float>(y + 1, y1) - std::max<float>(y, y0));
            Blend(target, x, y, color, cover);
        }
}

// A disc, or with `radiusY` an ellipse, with a soft one-pixel rim.
void FillEllipse(RenderTexture& target, float cx, float cy, float rx, float ry, Color color) {
    // The box reaches a pixel further on each side so that the soft rim is not cut off. Both radii
    // must be above zero, since they divide below.
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
        for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
            const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
            // The root is 1 on the outline; scaling by the smaller radius turns it into pixels,
            // exactly for a disc and roughly for an ellipse. A pixel centre right on the outline
            // has edge 0 and gets half the colour, one half a pixel inside gets all of it.
            const float edge = (1 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);  // pixels inside
            if (edge > -0.5f) Blend(target, x, y, color, std::min(1.0f, edge + 0.5f));
        }
}

void FillRoundedRect(RenderTexture& target, float x0, float y0, float x1, float y1, float radius,
                     Color color) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // qx and qy tell how far the pixel centre lies outside the inner rectangle, which is
            // the shape shrunk by `radius` on each side. Beside a straight side one of them is
            // zero and `edge` is the distance to that side; in a corner both count, which makes
            // the arc. With x0 = 0, radius 6 and px = 0.5, halfway down the side, qx is 5.5 and
            // edge 0.5, so the pixel is fully covered.
            const float qx = std::max({x0 + radius - px, px - (x1 - radius), 0.0f});
            const float qy = std::max({y0 + radius - py, py - (y1 - radius), 0.0f});
            const float edge = radius - std::sqrt(qx * qx + qy * qy);
            if (edge > -0.5f) Blend(target, x, y, color, std::min(1.0f, edge + 0.5f));
        }
}

// From `top` at the first row to `bottom` at the last.
void FillGradient(RenderTexture& target, Color top, Color bottom) {
    // Rows on whole coordinates are fully covered, so the gradient replaces the old picture.
    // Dividing by height - 1 lets the last row reach `bottom` exactly: of 50 rows, row 49 gives 49
    // / 49 = 1. The max keeps a target of one row from dividing by zero.
    for (int y = 0; y < target.height(); ++y)
        FillRect(target, 0, static_cast<float>(y), static_cast<float>(target.width()),
                 static_cast<float>(y + 1),
                 Mix(top, bottom, static_cast<float>(y) / std::max(1, target.height() - 1)));
}

Color Lighter(Color color, float by) {
    return Mix(color, Color::White(), by);
}

// The app's picture at `phase` (0 to 1, once round its motion) inside the square x0..x0+size.
void DrawMotif(RenderTexture& target, const PromotedApp& app, float x0, float y0, float size, double phase) {
    // Plain numbers below are pixels of that square, brought to the real size by s. Nothing clips
    // to the square, so parts of a motif can spill over its edges.
    const float s = size / 160;  // drawn for a 160-pixel square
    switch (app.motif) {
        case Motif::HoppingBall: {
            for (int cloud = 0; cloud < 2; ++cloud) {
                // A cloud drifts right with the phase and wraps after 1.2 sizes, which leaves a
                // tenth of the size beyond either side. At size 160 and phase 0.3 the first is at
                // 48 - 16 = 32 and the second at 48 + 88 - 16 = 120.
                const float cx =
                    x0 + std::fmod(static_cast<float>(phase) * size + cloud * size * 0.55f, size * 1.2f) -
                    size * 0.1f;
                const float cy = y0 + (40 + cloud * 28) * s;
                FillEllipse(target, cx, cy, 22 * s, 9 * s, {1, 1, 1, 0.9f});
                FillEllipse(target, cx + 10 * s, cy - 6 * s, 12 * s, 9 * s, {1, 1, 1, 0.9f});
            }
            FillRect(target, x0, y0 + 128 * s, x0 + size, y0 + size, app.ground);
            const double hop = std::abs(std::sin(2 * kPi * phase * 1.5));  // three hops a round
            const float bx = x0 + size / 2 + static_cast<float>(std::sin(2 * kPi * phase)) * 40 * s;
            // With hop 0 the centre is at 116 and the radius of 13 brings the ball down to 129,
            // just touching the ground that starts at 128. With hop 1 the centre rises to 54.
            const float by = y0 + (116 - static_cast<float>(hop) * 62) * s;
            // The shadow goes under the ball, so it is drawn first. Its half-width grows from 8.4
            // on landing to 14 at the top of a hop.
            FillEllipse(target, bx, y0 + 128 * s, 14 * s * (0.6f + 0.4f * static_cast<float>(hop)), 3 * s,
                        {0, 0, 0, 0.25f});
            FillEllipse(target, bx, by, 13 * s, 13 * s, app.accent);
            FillEllipse(target, bx - 4 * s, by - 4 * s, 4 * s, 4 * s, Lighter(app.accent, 0.6f));
            break;
        }
        case Motif::SlidingTiles: {
            const Color colors[3] = {app.accent, {0.25f, 0.85f, 0.95f}, {1.0f, 0.85f, 0.2f}};
            const float tile = 34 * s, gap = 6 * s;
            // Three tiles a round; a tile that slides off the bottom comes back at the top.
            const float step = tile + gap, shift = static_cast<float>(phase) * 3 * step;
            // Whole steps go into `passed` and only the remainder moves the grid. At phase 0.5 and
            // size 160, shift is 60 and step 40, so passed is 1 and the rows sit 20 pixels lower.
            const int passed = static_cast<int>(shift / step);
            // Row -1 starts above the visible area and slides in as the others move down.
            for (int row = -1; row < 4; ++row)
                for (int col = 0; col < 4; ++col) {
                    const float x = x0 + gap + col * step;
                    const float y = y0 + 20 * s + row * step + (shift - passed * step);
                    // Leaves out tiles wholly above the top band or starting in the bottom margin.
                    // At phase 0, row -1 spans -20 to 14 and is skipped.
                    if (y + tile < y0 + 18 * s || y > y0 + size - gap) continue;
                    // The colour follows row - passed, so a tile keeps it when its row number goes
                    // up by one. Three steps change the sum by 15, a multiple of 3, so the colours
                    // repeat after a round. Adding 30 keeps the sum positive: the lowest case, row
                    // -1 with passed at 3, gives 10, while a negative remainder would index before
                    // the array.
                    const int which = ((row - passed) * 5 + col * 7 + 30) % 3;
                    FillRoundedRect(target, x, y, x + tile, y + tile, 6 * s, colors[which]);
                }
            break;
        }
        case Motif::OrbitingMoon: {
            // Starting from the same seed on each call puts the stars in the same places in every
            // frame; only their brightness changes. The unsigned arithmetic wraps by definition.
            std::uint32_t seed = 7;
            for (int star = 0; star < 40; ++star) {
                seed = seed * 1664525u + 1013904223u;
                const float sx = x0 + static_cast<float>(seed % 1000) / 1000 * size;
                seed = seed * 1664525u + 1013904223u;
                const float sy = y0 + static_cast<float>(seed % 1000) / 1000 * size;
                // The offset per star keeps them from twinkling in step. A whole round of the
                // phase brings each back to its first brightness.
                const float twinkle =
                    0.5f + 0.5f * static_cast<float>(std::sin(2 * kPi * (phase + star * 0.13)));
                FillEllipse(target, sx, sy, 0.9f * s, 0.9f * s, {1, 1, 1, 0.4f + 0.6f * twinkle});
            }
            const float cx = x0 + size / 2, cy = y0 + size * 0.55f;
            const double angle = 2 * kPi * phase;
            auto moon = [&] {
                FillEllipse(target, cx + static_cast<float>(std::cos(angle)) * 58 * s,
                            cy + static_cast<float>(std::sin(angle)) * 22 * s, 9 * s, 9 * s, app.accent);
            };
            // y grows downwards, so a negative sine puts the moon above the centre. Drawn before
            // the planet it gets hidden: at phase 0.75 it reaches at most 22 + 9 = 31 from the
            // centre, inside the planet's radius of 34. On the near half it is drawn last, over
            // planet and barn.
            const bool behind = std::sin(angle) < 0;  // the far half of the orbit
            if (behind) moon();
            FillEllipse(target, cx, cy, 34 * s, 34 * s, app.ground);
            FillEllipse(target, cx - 10 * s, cy - 10 * s, 12 * s, 9 * s, Lighter(app.ground, 0.35f));
            FillRect(target, cx - 6 * s, cy - 40 * s, cx + 6 * s, cy - 30 * s,
                     {0.8f, 0.2f, 0.15f});  // the barn
            if (!behind) moon();
            break;
        }
    }
}

// The stride of width * 4 relies on rows packed without padding. stb reports a failed write by
// returning zero, which is turned into an exception so that the run cannot go on without the file.
void WritePng(const RenderTexture& picture, const std::filesystem::path& file) {
    if (!stbi_write_png(file.c_str(), picture.width(), picture.height(), 4, picture.Pixels().data(),
                        picture.width() * 4))
        throw std::runtime_error("Cannot write the picture " + file.string());
}

}  // namespace

// Kept out of the header so that users of Font do not need stb_truetype.
struct Font::Face {
    stbtt_fontinfo info;
};

Font::Font(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields no bytes, so the emptiness test below covers a missing
    // file as well as an empty one, and stb is not given an empty buffer. stbtt_fontinfo keeps
    // pointing into bytes_, which therefore must not change while the font is in use.
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes_.empty() ||
        !stbtt_InitFont(&face_->info, bytes_.data(), stbtt_GetFontOffsetForIndex(bytes_.data(), 0)))
        throw std::runtime_error("Cannot read the font " + file.string());
}

// Defined where Face is complete, because unique_ptr cannot delete an incomplete type.
Font::~Font() = default;

// Adds up the same advances and kerning as Draw, so text placed by this width lands where
// expected. A change to the spacing in one has to be made in the other.
float Font::Width(std::string_view text, float pixelHeight) const {
    const float scale = stbtt_ScaleForPixelHeight(&face_->info, pixelHeight);
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&face_->info, text[i], &advance, &bearing);
        width += advance * scale;
        // Kerning belongs to a pair, so the last character has none.
        if (i + 1 < text.size())
            width += stbtt_GetCodepointKernAdvance(&face_->info, text[i], text[i + 1]) * scale;
    }
    return width;
}

void Font::Draw(RenderTexture& target, std::string_view text, float x, float baseline, float pixelHeight,
                Color color) const {
    const float scale = stbtt_ScaleForPixelHeight(&face_->info, pixelHeight);
    for (std::size_t i = 0; i < text.size(); ++i) {
        int w = 0, h = 0, dx = 0, dy = 0;
        // The fraction of x goes into the rasteriser and the whole part into `left`: at x = 10.25
        // the glyph is shaped a quarter pixel to the right and placed from column 10. This keeps
        // letter spacing even, while the baseline is rounded to a whole row.
        unsigned char* glyph = stbtt_GetCodepointBitmapSubpixel(&face_->info, scale, scale, x - std::floor(x),
                                                                0, text[i], &w, &h, &dx, &dy);
        const int left = static_cast<int>(std::floor(x)) + dx,
                  top = static_cast<int>(std::lround(baseline)) + dy;
        // dx and dy lead from the pen position to the bitmap's corner. A space has an empty
        // bitmap, so just its advance counts.
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < w; ++gx)
                if (glyph[gy * w + gx])
                    Blend(target, left + gx, top + gy, color, glyph[gy * w + gx] / 255.0f);
        stbtt_FreeBitmap(glyph, nullptr);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&face_->info, text[i], &advance, &bearing);
        x += advance * scale;
        if (i + 1 < text.size())
            x += stbtt_GetCodepointKernAdvance(&face_->info, text[i], text[i + 1]) * scale;
    }
}

RenderTexture DrawBanner(const PromotedApp& app, int width, int height, const Font& font) {
    RenderTexture banner(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    FillGradient(banner, Lighter(app.background, 0.15f), app.background);
    // The app's icon: its motif in a rounded square on the left.
    const float icon = h * 0.8f, margin = h * 0.1f;
    // The motif gets a texture of its own, where whatever spills over its square is dropped
    // instead of landing on the banner.
    RenderTexture motif(160, 160);
    FillGradient(motif, Lighter(app.background, 0.2f), app.background);
    DrawMotif(motif, app, 0, 0, 160, 0.3);
    for (int y = 0; y < static_cast<int>(icon); ++y)
        for (int x = 0; x < static_cast<int>(icon); ++x) {
            // Takes the nearest pixel without smoothing. On a banner 50 high the icon is 40 wide,
            // so every fourth pixel is read; x stays below `icon`, which keeps the index below
            // 160.
            const std::uint32_t rgba =
                motif.GetPixelRGBA(static_cast<int>(x * 160 / icon), static_cast<int>(y * 160 / icon));
            const float r = icon * 0.2f;  // the rounded corners
            // The coverage rule of FillRoundedRect, with the icon's corner as origin. For an icon
            // of 40, r is 8 and pixel (0, 0) lies about 10.6 from the arc's centre, so it stays
            // clear.
            const float qx = std::max({r - (x + 0.5f), (x + 0.5f) - (icon - r), 0.0f});
            const float qy = std::max({r - (y + 0.5f), (y + 0.5f) - (icon - r), 0.0f});
            const float cover = std::clamp(r - std::sqrt(qx * qx + qy * qy) + 0.5f, 0.0f, 1.0f);
            Blend(banner, static_cast<int>(margin) + x, static_cast<int>(margin) + y,
                  {(rgba >> 24) / 255.0f, ((rgba >> 16) & 255) / 255.0f, ((rgba >> 8) & 255) / 255.0f},
                  cover);
        }
    // On a banner 50 high the name is 23 high with its baseline at 25 + 8.28, rounded to row 33;
    // the 0.36 brings the letters down to about the middle.
    const float nameSize = h * 0.46f;
    font.Draw(banner, app.name, margin * 2 + icon, h / 2 + nameSize * 0.36f, nameSize, Color::White());
    // "PLAY" on a button at the right.
    const float textSize = h * 0.34f, buttonW = font.Width("PLAY", textSize) + h * 0.6f, buttonH = h * 0.56f;
    // The button is measured from the right edge and drawn after the name, so it covers any part
    // of a long name that reaches it. The 0.6 h added to its width leaves 0.3 h on each side of
    // the text.
    const float bx = w - margin * 2 - buttonW, by = (h - buttonH) / 2;
    FillRoundedRect(banner, bx, by, bx + buttonW, by + buttonH, buttonH / 2, app.accent);
    font.Draw(banner, "PLAY", bx + h * 0.3f, by + buttonH / 2 + textSize * 0.36f, textSize, Color::White());
    return banner;
}

RenderTexture DrawVideoFrame(const PromotedApp& app, int frame, const Font& font) {
    RenderTexture picture(kVideoSize, kVideoSize);
    FillGradient(picture, Lighter(app.background, 0.2f), app.background);
    // Frame 0 has phase 0 and the last one 59 / 60, not 1, so a looping player does not show the
    // starting pose twice.
    const double phase = static_cast<double>(frame) / kVideoFrames;
    DrawMotif(picture, app, 0, 0, kVideoSize, phase);
    const float size = 22, width = font.Width(app.name, size);
    // Drawn over the motif and under the name, so that the white letters stay readable on bright
    // pictures.
    FillRect(picture, 0, 0, kVideoSize, 30, {0, 0, 0, 0.35f});
    font.Draw(picture, app.name, (kVideoSize - width) / 2, 22, size, Color::White());
    return picture;
}

void WriteSampleCreatives(const std::filesystem::path& folder, const Font& font) {
    for (const PromotedApp& app : PromotedApps()) {
        const auto dir = folder / app.slug;
        std::error_code error;
        // An existing folder is no error, so the tool can run again over its own output. The error
        // code is used so that the exception can name the folder.
        std::filesystem::create_directories(dir, error);
        if (error)
            throw std::runtime_error("Cannot make the folder " + dir.string() + ": " + error.message());
        WritePng(DrawBanner(app, 320, 50, font), dir / "banner_320x50.png");
        WritePng(DrawBanner(app, 728, 90, font), dir / "banner_728x90.png");
        Tessel::VideoWriter video(dir / "video.mp4", kVideoSize, kVideoSize, kVideoFrameRate, 5);
        // Frames go in by rising number, since the phase comes from the number alone; Finish
        // follows once the last is written.
        for (int frame = 0; frame < kVideoFrames; ++frame) video.Write(DrawVideoFrame(app, frame, font));
        video.Finish();
    }
}

}  // namespace Creatives
