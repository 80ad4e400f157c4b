#include "engine/render/UIDrawer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

// Where the ray from `origin` at `angle` (radians, counter-clockwise from +x, y down flipped)
// leaves the box.
SDL_FPoint RayToEdge(SDL_FPoint origin, double angle, SDL_FRect box) {
    const double dx = std::cos(angle), dy = -std::sin(angle);  // drawable y grows downwards
    double t = 1e30;
    if (dx > 1e-9) t = std::min(t, (box.x + box.w - origin.x) / dx);
    if (dx < -1e-9) t = std::min(t, (box.x - origin.x) / dx);
    if (dy > 1e-9) t = std::min(t, (box.y + box.h - origin.y) / dy);
    if (dy < -1e-9) t = std::min(t, (box.y - origin.y) / dy);
    return {origin.x + static_cast<float>(dx * t), origin.y + static_cast<float>(dy * t)};
}

}  // namespace

void UIDrawer::DrawImage(const Image& image, SDL_FRect box) {
    const SDL_Color color = ToSdl(image.color());
    if (!image.filled() || image.fillAmount() >= 1) {
        batch_.Rectangle(box, color);
        return;
    }
    const float fill = image.fillAmount();
    SDL_FPoint origin{};
    double start = 0, sweep = 0;  // radians, clockwise from `start`
    switch (image.fillMethod()) {
        case FillMethod::Horizontal:
            batch_.Rectangle({box.x, box.y, box.w * fill, box.h}, color);
            return;
        case FillMethod::Vertical:
            batch_.Rectangle({box.x, box.y + box.h * (1 - fill), box.w, box.h * fill}, color);
            return;
        case FillMethod::Radial90:  // from the bottom-left corner, up towards the right
            origin = {box.x, box.y + box.h};
            start = std::numbers::pi / 2, sweep = std::numbers::pi / 2;
            break;
        case FillMethod::Radial180:  // from the bottom centre, left over the top to the right
            origin = {box.x + box.w / 2, box.y + box.h};
            start = std::numbers::pi, sweep = std::numbers::pi;
            break;
        case FillMethod::Radial360:  // from the centre, clockwise from the top
            origin = {box.x + box.w / 2, box.y + box.h / 2};
            start = std::numbers::pi / 2, sweep = 2 * std::numbers::pi;
            break;
    }
    if (fill <= 0) return;
    const int steps = std::max(2, static_cast<int>(std::ceil(90 * sweep / std::numbers::pi * fill)));
    std::vector<SDL_FPoint> fan{origin};
    for (int i = 0; i <= steps; ++i) fan.push_back(RayToEdge(origin, start - sweep * fill * i / steps, box));
    for (std::size_t i = 2; i < fan.size(); ++i) batch_.Triangle(fan[0], fan[i - 1], fan[i], color);
}

void UIDrawer::DrawTree(SDL_Renderer* renderer, const GameObject& object, float scaleFactor,
                        int screenHeight) {
    if (!object.activeInHierarchy()) return;
    if (const UIRect* rect = object.GetComponent<UIRect>()) {
        const Rect r = rect->screenRect();
        const SDL_FRect box{r.x, static_cast<float>(screenHeight) - r.yMax(), r.width, r.height};
        if (const Image* image = object.GetComponent<Image>(); image && image->enabled())
            DrawImage(*image, box);
        if (const Text* text = object.GetComponent<Text>(); text && text->enabled()) {
            batch_.Flush(renderer);  // keep the drawing order
            // Pixels per UI unit as the rect shows on screen: follows the canvas and any scaling.
            const float pixelsPerUnit = rect->size().y > 0 ? r.height / rect->size().y : scaleFactor;
            text_.Draw(text->text(), static_cast<int>(std::lround(text->fontSize() * pixelsPerUnit)),
                       text->color(), text->alignment(), box);
        }
    }
    for (const auto& child : object.Children()) DrawTree(renderer, *child, scaleFactor, screenHeight);
}

void UIDrawer::Draw(SDL_Renderer* renderer, int screenHeight) {
    std::vector<const Canvas*> canvases;
    for (Scene* scene : Scene::Loaded())
        for (const auto& root : scene->Roots()) FindCanvases(*root, canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    for (const Canvas* canvas : canvases)
        DrawTree(renderer, canvas->gameObject(), canvas->scaleFactor(), screenHeight);
    batch_.Flush(renderer);
}

}  // namespace Tessel
