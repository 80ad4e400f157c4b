#pragma once
// Draws UI labels with SDL2_ttf: lines split at '\n', aligned in a box, and inline sprite tags
// ("<sprite=0>") drawn as the coin sprite, one line-height wide, in the flow of the text. Rendered
// lines are cached per text, size and effect; entries unused for a frame are freed at EndFrame().
// A shadow or an outline is baked into the cached line once (the glyphs tinted and laid behind
// it), so that a label costs one copy a frame however many copies its effect needs.

#include <SDL.h>

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/Math.h"
#include "engine/render/Geometry.h"
#include "engine/ui/Graphic.h"

typedef struct _TTF_Font TTF_Font;

namespace Tessel {

struct TextStyle {
    int pixelSize;
    Color color;
    TextAlignment alignment = TextAlignment::Center;
    TextEffect effect = TextEffect::None;
    Color effectColor{};
    float effectPixels = 0;  // the shadow's offset or the outline's width
};

class TextDrawer {
public:
    // Throws std::runtime_error naming the font file when it cannot be opened.
    TextDrawer(SDL_Renderer* renderer, std::filesystem::path fontFile);
    ~TextDrawer();
    TextDrawer(const TextDrawer&) = delete;
    TextDrawer& operator=(const TextDrawer&) = delete;

    // `box` in drawable pixels, origin top left, before it is turned `degrees` clockwise about its
    // centre.
    void Draw(const std::string& text, const TextStyle& style, SDL_FRect box, double degrees = 0);
    void EndFrame();

private:
    struct Rendered {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // of the glyphs: what the line's layout advances by
        // The texture's size and where its top left lies from the glyphs' top left: the effect
        // reaches past the glyphs.
        int textureWidth = 0, textureHeight = 0, left = 0, top = 0;
        bool used = true;
    };
    // Lines are rendered in the label's colour, with their effect's where they have one; the label's
    // alpha is applied per draw. A copy that tints nothing takes SDL's fast blit.
    struct PieceKey {
        int pixelSize;
        std::string text;
        TextEffect effect;
        int effectPixels;
        std::uint32_t color, effectColor;  // RGB and RGBA, packed; the effect's 0 for plain lines
        auto operator<=>(const PieceKey&) const = default;
    };
    TTF_Font* Font(int pixelSize);
    Rendered& Piece(const std::string& text, const TextStyle& style);

    SDL_Renderer* renderer_;
    std::filesystem::path fontFile_;
    std::map<int, TTF_Font*> fonts_;
    std::map<PieceKey, Rendered> pieces_;
    TriangleBatch coin_;  // kept, so that a coin allocates nothing once it has grown
};

}  // namespace Tessel
