#pragma once
// Draws the UI canvases of the loaded scenes over the scene, lowest sorting order first, each in
// hierarchy order: an object's Image, then its Text, then its children (a Button shows as its
// Image and its label). Every rect is drawn where its screen corners are, so the rotation and
// scale of its transforms show. An image's picture (Image::texture) is uploaded once while it is
// shown and freed after the first frame that does not draw it.

#include <SDL.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/render/Geometry.h"
#include "engine/render/TextDrawer.h"

namespace Tessel {

class Canvas;
class GameObject;
class Image;
class Texture2D;

class UIDrawer {
public:
    explicit UIDrawer(TextDrawer& text) : text_(text) {}
    ~UIDrawer();
    UIDrawer(const UIDrawer&) = delete;
    UIDrawer& operator=(const UIDrawer&) = delete;
    void Draw(SDL_Renderer* renderer, int screenHeight);

private:
    // A rect on screen: maps points of its local space (x right, y up, origin at its bottom-left
    // corner, UI units) to drawable pixels.
    struct Placement {
        SDL_FPoint origin, right, up;  // drawable pixels: the corner, and one UI unit along each side
        float width, height;           // UI units
        SDL_FPoint At(float x, float y) const {
            return {origin.x + right.x * x + up.x * y, origin.y + right.y * x + up.y * y};
        }
    };
    void DrawTree(SDL_Renderer* renderer, const GameObject& object, int screenHeight);
    void DrawImage(const Image& image, const Placement& at);
    void DrawPicture(SDL_Renderer* renderer, const Image& image, const Placement& at);

    // A picture on the GPU side, kept while the Texture2D it was made from lives and is drawn.
    struct Uploaded {
        std::weak_ptr<const Texture2D> source;
        SDL_Texture* texture = nullptr;
        bool used = true;
    };

    TextDrawer& text_;
    TriangleBatch batch_;
    std::vector<Vector2> outline_;    // an image's outline in its local space, reused
    std::vector<SDL_FPoint> points_;  // the same on screen
    std::vector<const Canvas*> canvases_;
    std::map<const Texture2D*, Uploaded> pictures_;
};

}  // namespace Tessel
