/*
 * Lays out a label's lines in a box and copies them to the renderer from cached textures. Draw
 * splits the text into lines and each line into runs of glyphs and coins, then goes over every
 * line twice: once to sum its width for the alignment, once to draw it. Both passes get their
 * textures from Piece, which renders on a miss with a font from Font and marks the entry as used.
 * EndFrame frees by that mark, so it belongs after the frame's last Draw.
 */
#include "engine/render/TextDrawer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "engine/render/Geometry.h"

namespace Tessel {

namespace {

// A run of a line: text, or the sprite of a "<sprite=N>" tag (every index shows the coin).
struct Run {
    // Left empty for a sprite.
    std::string text;
    bool sprite = false;
};

// Scans for complete tags and keeps what lies between them as text. "5<sprite=0>x" has its tag at
// 1 and the '>' at 10, so it gives "5", a sprite and, from 11 on, "x". A tag that is never closed
// stays in the text as written; an empty line gives no runs.
std::vector<Run> SplitRuns(const std::string& line) {
    std::vector<Run> runs;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t tag = line.find("<sprite=", at);
        const std::size_t end = tag == std::string::npos ? std::string::npos : line.find('>', tag);
        if (end == std::string::npos) {
            runs.push_back({line.substr(at)});
            break;
        }
        if (tag > at) runs.push_back({line.substr(at, tag - at)});
        runs.push_back({{}, true});
        at = end + 1;
    }
    return runs;
}

// A dark disc with a lighter one on top at 78% of its radius, which leaves a rim. It is flushed at
// once because the text around it goes straight to the renderer, not through this batch.
void DrawCoin(SDL_Renderer* renderer, TriangleBatch& coin, SDL_FPoint center, float radius, float alpha) {
    coin.Disc(center, radius, ToSdl({0.72f, 0.5f, 0.08f, alpha}));
    coin.Disc(center, radius * 0.78f, ToSdl({1.0f, 0.8f, 0.2f, alpha}));
    coin.Flush(renderer);
}

}  // namespace

TextDrawer::TextDrawer(SDL_Renderer* renderer, std::filesystem::path fontFile)
    : renderer_(renderer), fontFile_(std::move(fontFile)) {
    if (TTF_Init() < 0) throw std::runtime_error(std::string("No text rendering: ") + TTF_GetError());
    Font(16);  // fails now rather than in the middle of a frame
}

TextDrawer::~TextDrawer() {
    // Textures belong to the renderer, so it must still exist here. Fonts have to be closed before
    // TTF_Quit.
    for (auto& [key, piece] : pieces_) SDL_DestroyTexture(piece.texture);
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

// Opens the font once per pixel size and keeps it open until the destructor, so callers must not
// close what they get.
TTF_Font* TextDrawer::Font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(fontFile_.string().c_str(), pixelSize);
    if (!font) throw std::runtime_error("Cannot open the font " + fontFile_.string() + ": " + TTF_GetError());
    return fonts_[pixelSize] = font;
}

namespace {
// Where the copies of an effect go, in whole pixels from the glyphs.
std::vector<SDL_Point> EffectOffsets(TextEffect effect, float pixels) {
    // Rounded to whole pixels: 0.4 becomes 0 and drops the effect, 1.5 becomes 2.
    const int d = static_cast<int>(std::lround(pixels));
    if (d == 0) return {};  // nothing would show
    if (effect == TextEffect::Shadow) return {{d, d}};
    if (effect == TextEffect::Outline)
        return {{-d, -d}, {0, -d}, {d, -d}, {-d, 0}, {d, 0}, {-d, d}, {0, d}, {d, d}};
    return {};
}

std::uint32_t Pack(SDL_Color c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | c.a;
}
}  // namespace

TextDrawer::Rendered& TextDrawer::Piece(const std::string& text, const TextStyle& style) {
    // An effect whose offset rounds to 0 counts as plain, and its key fields are cleared below, so
    // such a label shares its entry with labels that have no effect.
    const bool plain = EffectOffsets(style.effect, style.effectPixels).empty();
    SDL_Color fill = ToSdl(style.color), effect = ToSdl(style.effectColor);
    fill.a = 255;  // the label's alpha is applied per draw
    const PieceKey key{style.pixelSize,
                       text,
                       plain ? TextEffect::None : style.effect,
                       plain ? 0 : static_cast<int>(std::lround(style.effectPixels)),
                       Pack(fill),
                       plain ? 0 : Pack(effect)};
    // References into a std::map survive later insertions, so the result stays valid while other
    // pieces are added, until EndFrame erases the entry.
    auto [it, added] = pieces_.try_emplace(key);
    Rendered& piece = it->second;
    piece.used = true;
    if (!added) return piece;
    // Plain glyphs in their colour; under an effect white, tinted as they are laid on it.
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(Font(style.pixelSize), text.c_str(),
                                                 plain ? fill : SDL_Color{255, 255, 255, 255});
    // The entry stays cached with no texture and zero width, so a text that fails is not tried
    // again on each draw while it remains in use.
    if (!glyphs) return piece;
    piece.width = piece.textureWidth = glyphs->w;
    piece.height = piece.textureHeight = glyphs->h;
    if (plain) {
        piece.texture = SDL_CreateTextureFromSurface(renderer_, glyphs);
        SDL_FreeSurface(glyphs);
        return piece;
    }
    const std::vector<SDL_Point> offsets = EffectOffsets(style.effect, style.effectPixels);
    // The bounds start at 0, so they take in the glyphs themselves as well as the copies. For 40
    // pixel wide glyphs, an outline of 2 gives left -2, right 2 and a texture 44 wide; a shadow of
    // 3 gives left 0, right 3 and 43.
    int right = 0, bottom = 0;
    for (SDL_Point o : offsets) {
        piece.left = std::min(piece.left, o.x), piece.top = std::min(piece.top, o.y);
        right = std::max(right, o.x), bottom = std::max(bottom, o.y);
    }
    piece.textureWidth = glyphs->w + right - piece.left;
    piece.textureHeight = glyphs->h + bottom - piece.top;
    SDL_Surface* baked = SDL_CreateRGBSurfaceWithFormat(0, piece.textureWidth, piece.textureHeight, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (baked) {
        // Transparent, but already in the effect's colour: blending mixes in the colour
        // underneath, and black there would darken the soft edges of the glyphs.
        SDL_FillRect(baked, nullptr, SDL_MapRGBA(baked->format, effect.r, effect.g, effect.b, 0));
        SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(glyphs, effect.r, effect.g, effect.b);
        SDL_SetSurfaceAlphaMod(glyphs, effect.a);
        for (SDL_Point o : offsets) {
            SDL_Rect at{o.x - piece.left, o.y - piece.top, 0, 0};
            SDL_BlitSurface(glyphs, nullptr, baked, &at);
        }
        // The same white glyphs, now tinted with the fill and opaque, go on last so that they
        // cover the effect's copies.
        SDL_SetSurfaceColorMod(glyphs, fill.r, fill.g, fill.b);
        SDL_SetSurfaceAlphaMod(glyphs, 255);
        SDL_Rect at{-piece.left, -piece.top, 0, 0};
        SDL_BlitSurface(glyphs, nullptr, baked, &at);
        piece.texture = SDL_CreateTextureFromSurface(renderer_, baked);
        SDL_FreeSurface(baked);
    }
    SDL_FreeSurface(glyphs);
    return piece;
}

void TextDrawer::Draw(const std::string& text, const TextStyle& style, SDL_FRect box, double degrees) {
    const int pixelSize = style.pixelSize;
    if (text.empty() || pixelSize <= 0) return;
    TTF_Font* font = Font(pixelSize);
    const float lineHeight = static_cast<float>(TTF_FontLineSkip(font));
    const float spriteSize = static_cast<float>(TTF_FontHeight(font));

    std::vector<std::vector<Run>> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(
            SplitRuns(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) break;
        start = end + 1;
    }

    // Points of the unturned box to drawable pixels.
    const SDL_FPoint centre{box.x + box.w / 2, box.y + box.h / 2};
    const float cosine = static_cast<float>(std::cos(degrees * std::numbers::pi / 180));
    const float sine = static_cast<float>(std::sin(degrees * std::numbers::pi / 180));
    // With y running down, a positive angle turns clockwise, as SDL's copy does: at 90 degrees a
    // point 10 to the right of the centre lands 10 below it. Only coin centres need this, since a
    // disc looks the same at any angle.
    auto turn = [&](SDL_FPoint p) {
        const float x = p.x - centre.x, y = p.y - centre.y;
        return SDL_FPoint{centre.x + x * cosine - y * sine, centre.y + x * sine + y * cosine};
    };

    // Relies on the enumerators of TextAlignment running row by row, three to a row.
    const int column = static_cast<int>(style.alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(style.alignment) / 3;     // top, middle, bottom
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    // Two lines of 20 in a box 100 high start at 30 when centred and at 60 when at the bottom. A
    // block taller than the box sticks out of it.
    float y = box.y + (row == 0 ? 0 : row == 1 ? (box.h - blockHeight) / 2 : box.h - blockHeight);
    // A label faded out shows nothing: its pieces are kept for when it shows again, not copied.
    const Uint8 alpha = ToSdl(style.color).a;
    auto copy = [&](const Rendered& piece, SDL_FPoint glyphs) {
        if (alpha == 0) return;
        // Set before every copy, because labels that differ only in alpha share the texture.
        SDL_SetTextureAlphaMod(piece.texture, alpha);  // the piece carries its colours
        const SDL_FPoint at{glyphs.x + static_cast<float>(piece.left),
                            glyphs.y + static_cast<float>(piece.top)};
        const SDL_FRect where{at.x, at.y, static_cast<float>(piece.textureWidth),
                              static_cast<float>(piece.textureHeight)};
        if (degrees == 0) {
            SDL_RenderCopyF(renderer_, piece.texture, nullptr, &where);
            return;
        }
        // Every piece turns about the box's centre, not its own, so the runs of a line stay in
        // place relative to each other.
        const SDL_FPoint pivot{centre.x - at.x, centre.y - at.y};  // SDL turns about a point of the copy
        SDL_RenderCopyExF(renderer_, piece.texture, nullptr, &where, degrees, &pivot, SDL_FLIP_NONE);
    };
    for (const auto& runs : lines) {
        // Measuring already renders the missing pieces; the drawing loop below then finds them in
        // the cache. The widths are those of the glyphs alone, so an effect does not shift the
        // text.
        float width = 0;
        for (const Run& run : runs)
            width += run.sprite ? spriteSize : static_cast<float>(Piece(run.text, style).width);
        float x = box.x + (column == 0 ? 0 : column == 1 ? (box.w - width) / 2 : box.w - width);
        for (const Run& run : runs) {
            if (run.sprite) {
                if (alpha > 0)
                    DrawCoin(renderer_, coin_, turn({x + spriteSize / 2, y + lineHeight / 2}),
                             spriteSize * 0.4f, style.color.a);
                x += spriteSize;
                continue;
            }
            const Rendered& piece = Piece(run.text, style);
            if (piece.texture) copy(piece, {x, y});
            x += static_cast<float>(piece.width);
        }
        y += lineHeight;
    }
}

// A piece drawn this frame only loses its mark here; it is freed by the next call unless a Draw in
// between marks it again.
void TextDrawer::EndFrame() {
    for (auto it = pieces_.begin(); it != pieces_.end();) {
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            SDL_DestroyTexture(it->second.texture);
            it = pieces_.erase(it);
        }
    }
}

}  // namespace Tessel
