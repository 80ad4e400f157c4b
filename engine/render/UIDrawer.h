#pragma once
// Draws the UI canvases of the loaded scenes over the scene, lowest sorting order first, each in
// hierarchy order: an object's Image, then its RawImage, then its Text, then its children (a Button
// shows as its Image and its label). Every rect is drawn where its screen corners are, so the rotation and
// scale of its transforms show.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/Geometry.h"
#include "engine/render/TextDrawer.h"

namespace Tessel {

class Canvas;
class GameObject;
class Image;
class RawImage;
class RenderTexture;

class UIDrawer {
public:
    explicit UIDrawer(TextDrawer& text) : text_(text) {}
    ~UIDrawer();  // before the renderer that made its textures
    UIDrawer(const UIDrawer&) = delete;
    UIDrawer& operator=(const UIDrawer&) = delete;
    // `pixels`, when given, is the surface the software renderer draws into, which the drawer then
    // writes itself (see TriangleBatch::Flush).
    void Draw(SDL_Renderer* renderer, SDL_Surface* pixels, int screenHeight);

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
    void DrawRawImage(SDL_Renderer* renderer, const RawImage& image, const Placement& at);
    // The texture that shows `picture`, uploaded again when its pixels changed.
    SDL_Texture* Upload(SDL_Renderer* renderer, const std::shared_ptr<RenderTexture>& picture);
    void ForgetGonePictures();

    // The uploads of the render textures drawn, by picture; dropped once a picture is gone.
    struct Uploaded {
        std::weak_ptr<RenderTexture> picture;
        SDL_Texture* texture = nullptr;
        std::uint64_t updateCount = 0;
    };
    std::unordered_map<const RenderTexture*, Uploaded> uploads_;

    TextDrawer& text_;
    TriangleBatch batch_;
    SDL_Surface* pixels_ = nullptr;   // of the frame being drawn
    std::vector<Vector2> outline_;    // an image's outline in its local space, reused
    std::vector<SDL_FPoint> points_;  // the same on screen
    std::vector<const Canvas*> canvases_;
};

}  // namespace Tessel
