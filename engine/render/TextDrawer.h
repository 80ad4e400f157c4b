#pragma once
// Draws UI labels with SDL2_ttf: lines split at '\n', aligned in a box, and inline sprite tags
// ("<sprite=0>") drawn as the coin sprite, one line-height wide, in the flow of the text. Rendered
// lines are cached per text and size; entries unused for a frame are freed at EndFrame(). A shadow
// or an outline reuses the label's glyphs, tinted, drawn behind it.

#include <SDL.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "engine/Math.h"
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
        int width = 0, height = 0;
        bool used = true;
    };
    TTF_Font* Font(int pixelSize);
    Rendered& Piece(const std::string& text, int pixelSize);

    SDL_Renderer* renderer_;
    std::filesystem::path fontFile_;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::pair<int, std::string>, Rendered> pieces_;
};

}  // namespace Tessel
