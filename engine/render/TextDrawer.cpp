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
    std::string text;
    bool sprite = false;
};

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

void DrawCoin(SDL_Renderer* renderer, SDL_FPoint center, float radius, float alpha) {
    TriangleBatch coin;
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
    for (auto& [key, piece] : pieces_) SDL_DestroyTexture(piece.texture);
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* TextDrawer::Font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(fontFile_.string().c_str(), pixelSize);
    if (!font) throw std::runtime_error("Cannot open the font " + fontFile_.string() + ": " + TTF_GetError());
    return fonts_[pixelSize] = font;
}

TextDrawer::Rendered& TextDrawer::Piece(const std::string& text, int pixelSize) {
    auto [it, added] = pieces_.try_emplace({pixelSize, text});
    Rendered& piece = it->second;
    piece.used = true;
    if (!added) return piece;
    // White glyphs, tinted per draw with the label's colour.
    if (SDL_Surface* surface =
            TTF_RenderUTF8_Blended(Font(pixelSize), text.c_str(), SDL_Color{255, 255, 255, 255})) {
        piece.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        piece.width = surface->w;
        piece.height = surface->h;
        SDL_FreeSurface(surface);
    }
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
    auto turn = [&](SDL_FPoint p) {
        const float x = p.x - centre.x, y = p.y - centre.y;
        return SDL_FPoint{centre.x + x * cosine - y * sine, centre.y + x * sine + y * cosine};
    };
    std::vector<SDL_FPoint> offsets;  // of the effect's copies, in pixels of the unturned box
    const float d = style.effectPixels;
    if (style.effect == TextEffect::Shadow) offsets = {{d, d}};
    if (style.effect == TextEffect::Outline)
        offsets = {{-d, -d}, {0, -d}, {d, -d}, {-d, 0}, {d, 0}, {-d, d}, {0, d}, {d, d}};

    const int column = static_cast<int>(style.alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(style.alignment) / 3;     // top, middle, bottom
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float y = box.y + (row == 0 ? 0 : row == 1 ? (box.h - blockHeight) / 2 : box.h - blockHeight);
    const SDL_Color tint = ToSdl(style.color), effectTint = ToSdl(style.effectColor);
    auto copy = [&](const Rendered& piece, SDL_FPoint at, SDL_Color colour) {
        SDL_SetTextureColorMod(piece.texture, colour.r, colour.g, colour.b);
        SDL_SetTextureAlphaMod(piece.texture, colour.a);
        const SDL_FRect where{at.x, at.y, static_cast<float>(piece.width), static_cast<float>(piece.height)};
        if (degrees == 0) {
            SDL_RenderCopyF(renderer_, piece.texture, nullptr, &where);
            return;
        }
        const SDL_FPoint pivot{centre.x - at.x, centre.y - at.y};  // SDL turns about a point of the copy
        SDL_RenderCopyExF(renderer_, piece.texture, nullptr, &where, degrees, &pivot, SDL_FLIP_NONE);
    };
    for (const auto& runs : lines) {
        float width = 0;
        for (const Run& run : runs)
            width += run.sprite ? spriteSize : static_cast<float>(Piece(run.text, pixelSize).width);
        float x = box.x + (column == 0 ? 0 : column == 1 ? (box.w - width) / 2 : box.w - width);
        for (const Run& run : runs) {
            if (run.sprite) {
                DrawCoin(renderer_, turn({x + spriteSize / 2, y + lineHeight / 2}), spriteSize * 0.4f,
                         style.color.a);
                x += spriteSize;
                continue;
            }
            const Rendered& piece = Piece(run.text, pixelSize);
            if (piece.texture) {
                for (SDL_FPoint offset : offsets) copy(piece, {x + offset.x, y + offset.y}, effectTint);
                copy(piece, {x, y}, tint);
            }
            x += static_cast<float>(piece.width);
        }
        y += lineHeight;
    }
}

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
