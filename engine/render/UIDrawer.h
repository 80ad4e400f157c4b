#pragma once
// Draws the UI canvases of the loaded scenes over the scene, lowest sorting order first, each in
// hierarchy order: an object's Image, then its Text, then its children (a Button shows as its
// Image and its label).

#include <SDL.h>

#include "engine/render/Geometry.h"
#include "engine/render/TextDrawer.h"

namespace Tessel {

class GameObject;
class Image;

class UIDrawer {
public:
    explicit UIDrawer(TextDrawer& text) : text_(text) {}
    void Draw(SDL_Renderer* renderer, int screenHeight);

private:
    void DrawTree(SDL_Renderer* renderer, const GameObject& object, float scaleFactor, int screenHeight);
    void DrawImage(const Image& image, SDL_FRect box);

    TextDrawer& text_;
    TriangleBatch batch_;
};

}  // namespace Tessel
