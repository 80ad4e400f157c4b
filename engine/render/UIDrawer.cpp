#include "engine/render/UIDrawer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

namespace Tessel {

namespace {

void FindCanvases(const GameObject& object, std::vector<const Canvas*>& out) {
    if (!object.activeInHierarchy()) return;
    if (auto* canvas = object.GetComponent<Canvas>(); canvas && canvas->enabled()) {
        out.push_back(canvas);
        return;  // a canvas inside a canvas is drawn with it
    }
    for (const auto& child : object.Children()) FindCanvases(*child, out);
}

// Where the ray from `origin` at `angle` (radians, counter-clockwise from +x) leaves the box
// [0, width] x [0, height].
Vector2 RayToEdge(Vector2 origin, double angle, float width, float height) {
    const double dx = std::cos(angle), dy = std::sin(angle);
    double t = 1e30;
    if (dx > 1e-9) t = std::min(t, (width - origin.x) / dx);
    if (dx < -1e-9) t = std::min(t, -origin.x / dx);
    if (dy > 1e-9) t = std::min(t, (height - origin.y) / dy);
    if (dy < -1e-9) t = std::min(t, -origin.y / dy);
    return {origin.x + static_cast<float>(dx * t), origin.y + static_cast<float>(dy * t)};
}

// The outline of a rect with rounded corners, counter-clockwise, in its local space, into `points`.
void RoundedOutline(float width, float height, float radius, std::vector<Vector2>& points) {
    constexpr int kStepsPerCorner = 6;
    const Vector2 centres[4] = {{width - radius, radius},
                                {width - radius, height - radius},
                                {radius, height - radius},
                                {radius, radius}};
    points.clear();
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= kStepsPerCorner; ++i) {
            const double angle =
                std::numbers::pi / 2 * (corner - 1 + static_cast<double>(i) / kStepsPerCorner);
            points.push_back(centres[corner] + Vector2{radius * static_cast<float>(std::cos(angle)),
                                                       radius * static_cast<float>(std::sin(angle))});
        }
}

SDL_FPoint Drawable(Vector2 screen, int screenHeight) {
    return {screen.x, static_cast<float>(screenHeight) - screen.y};
}

}  // namespace

void UIDrawer::DrawImage(const Image& image, const Placement& at) {
    const SDL_Color color = ToSdl(image.color());
    const float w = at.width, h = at.height;
    auto fill = [&](std::span<const Vector2> local) {
        points_.clear();
        for (Vector2 p : local) points_.push_back(at.At(p.x, p.y));
        batch_.Polygon(points_, color);
    };
    auto fillQuad = [&](float width, float height) {
        const Vector2 quad[] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
        fill(quad);
    };
    if (!image.filled() || image.fillAmount() >= 1) {
        const float radius = std::min({image.cornerRadius(), w / 2, h / 2});
        if (radius > 0 && !image.filled()) {
            RoundedOutline(w, h, radius, outline_);
            fill(outline_);
        } else {
            fillQuad(w, h);
        }
        return;
    }
    const float amount = image.fillAmount();
    Vector2 origin;
    double start = 0, sweep = 0;  // radians, clockwise from `start`
    switch (image.fillMethod()) {
        case FillMethod::Horizontal:
            fillQuad(w * amount, h);
            return;
        case FillMethod::Vertical:
            fillQuad(w, h * amount);
            return;
        case FillMethod::Radial90:  // from the bottom-left corner: up towards the right, or back
            origin = {0, 0};
            start = image.fillClockwise() ? std::numbers::pi / 2 : 0, sweep = std::numbers::pi / 2;
            break;
        case FillMethod::Radial180:  // from the bottom centre: from the left over the top, or from the right
            origin = {w / 2, 0};
            start = image.fillClockwise() ? std::numbers::pi : 0, sweep = std::numbers::pi;
            break;
        case FillMethod::Radial360:  // from the centre, from the top
            origin = {w / 2, h / 2};
            start = std::numbers::pi / 2, sweep = 2 * std::numbers::pi;
            break;
    }
    if (amount <= 0) return;
    // The fill reaches the rect's straight edges, so it is exactly the polygon of the origin, where
    // the first ray meets the edge, the corners swept past and where the last ray meets the edge:
    // a few large triangles, where many thin ones would cost the software renderer far more.
    const double turn = image.fillClockwise() ? -1 : 1;  // the way the angle goes
    const double swept = sweep * amount;
    std::pair<double, Vector2> corners[4];  // by how far from `start` along the sweep
    std::size_t passed = 0;
    for (Vector2 corner : {Vector2{0, 0}, Vector2{w, 0}, Vector2{w, h}, Vector2{0, h}}) {
        if ((corner - origin).SqrMagnitude() < 1e-6f) continue;
        double along = std::fmod(turn * (std::atan2(corner.y - origin.y, corner.x - origin.x) - start),
                                 2 * std::numbers::pi);
        if (along < 0) along += 2 * std::numbers::pi;
        if (along <= 1e-6 || along >= swept - 1e-6) continue;
        std::size_t at = passed++;  // kept in order as they come
        for (; at > 0 && corners[at - 1].first > along; --at) corners[at] = corners[at - 1];
        corners[at] = {along, corner};
    }
    outline_.assign({origin, RayToEdge(origin, start, w, h)});
    for (std::size_t i = 0; i < passed; ++i) outline_.push_back(corners[i].second);
    outline_.push_back(RayToEdge(origin, start + turn * swept, w, h));
    fill(outline_);  // a fan from the origin, which sees the whole outline
}

UIDrawer::~UIDrawer() {
    for (auto& [picture, uploaded] : uploads_) SDL_DestroyTexture(uploaded.texture);
}

SDL_Texture* UIDrawer::Upload(SDL_Renderer* renderer, const std::shared_ptr<RenderTexture>& picture) {
    Uploaded& uploaded = uploads_[picture.get()];
    const bool fresh = uploaded.picture.lock() != picture;
    if (fresh) {  // new, or a new picture where a gone one was
        if (uploaded.texture) SDL_DestroyTexture(uploaded.texture);
        uploaded = {picture, SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                               picture->width(), picture->height())};
        if (!uploaded.texture) {
            Debug::LogError(std::string("Cannot make a texture for a picture: ") + SDL_GetError());
            uploads_.erase(picture.get());
            return nullptr;
        }
        SDL_SetTextureBlendMode(uploaded.texture, SDL_BLENDMODE_BLEND);
    }
    if (fresh || uploaded.updateCount != picture->updateCount()) {
        SDL_UpdateTexture(uploaded.texture, nullptr, picture->Pixels().data(), picture->width() * 4);
        uploaded.updateCount = picture->updateCount();
    }
    return uploaded.texture;
}

void UIDrawer::ForgetGonePictures() {
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (it->second.picture.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

void UIDrawer::DrawRawImage(SDL_Renderer* renderer, const RawImage& image, const Placement& at) {
    SDL_Texture* texture = Upload(renderer, image.texture());
    if (!texture) return;
    batch_.Flush(renderer, pixels_);  // keep the drawing order
    const SDL_Color color = ToSdl(image.color());
    // Texture rows run top down; the rect's local y runs up.
    const SDL_Vertex corners[4] = {{at.At(0, 0), color, {0, 1}},
                                   {at.At(at.width, 0), color, {1, 1}},
                                   {at.At(at.width, at.height), color, {1, 0}},
                                   {at.At(0, at.height), color, {0, 0}}};
    const int triangles[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, texture, corners, 4, triangles, 6);
}

void UIDrawer::DrawTree(SDL_Renderer* renderer, const GameObject& object, int screenHeight) {
    if (!object.activeInHierarchy()) return;
    if (const UIRect* rect = object.GetComponent<UIRect>()) {
        Vector2 corners[4];  // bottom left, top left, top right, bottom right
        rect->GetScreenCorners(corners);
        const Vector2 size = rect->size();
        const SDL_FPoint origin = Drawable(corners[0], screenHeight);
        const SDL_FPoint right = Drawable(corners[3], screenHeight), top = Drawable(corners[1], screenHeight);
        auto perUnit = [&](SDL_FPoint to, float units) {
            const float n = std::max(units, 1e-6f);
            return SDL_FPoint{(to.x - origin.x) / n, (to.y - origin.y) / n};
        };
        const Placement at{origin, perUnit(right, size.x), perUnit(top, size.y), size.x, size.y};
        if (const Image* image = object.GetComponent<Image>(); image && image->enabled())
            DrawImage(*image, at);
        if (const RawImage* raw = object.GetComponent<RawImage>(); raw && raw->enabled() && raw->texture())
            DrawRawImage(renderer, *raw, at);
        if (const Text* text = object.GetComponent<Text>(); text && text->enabled() && size.y > 0) {
            batch_.Flush(renderer, pixels_);  // keep the drawing order
            // Pixels per UI unit as the rect shows on screen: follows the canvas and any scaling.
            const float pixelsPerUnit = std::hypot(at.up.x, at.up.y);
            const float width = size.x * std::hypot(at.right.x, at.right.y), height = size.y * pixelsPerUnit;
            const SDL_FPoint centre = at.At(size.x / 2, size.y / 2);
            const TextStyle style{static_cast<int>(std::lround(text->fontSize() * pixelsPerUnit)),
                                  text->color(),
                                  text->alignment(),
                                  text->effect(),
                                  text->effectColor(),
                                  text->effectDistance() * pixelsPerUnit};
            const double degrees = std::atan2(at.right.y, at.right.x) * 180 / std::numbers::pi;
            text_.Draw(text->text(), style, {centre.x - width / 2, centre.y - height / 2, width, height},
                       degrees);
        }
    }
    for (const auto& child : object.Children()) DrawTree(renderer, *child, screenHeight);
}

void UIDrawer::Draw(SDL_Renderer* renderer, SDL_Surface* pixels, int screenHeight) {
    pixels_ = pixels;
    ForgetGonePictures();
    canvases_.clear();
    for (Scene* scene : Scene::Loaded())
        for (const auto& root : scene->Roots()) FindCanvases(*root, canvases_);
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    for (const Canvas* canvas : canvases_) DrawTree(renderer, canvas->gameObject(), screenHeight);
    batch_.Flush(renderer, pixels_);
}

}  // namespace Tessel
