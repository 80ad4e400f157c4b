/*
 * Plays promotional squares into a texture and pins the picture showing it to a point in the
 * world. Update manages the square's life: it drops a destroyed one and asks for the next at timed
 * intervals. LateUpdate decides each frame whether the picture is visible, and where and how large
 * it is. Both work on square_, which is null between squares.
 */
#include "game/EmbeddedSquareBillboard.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/graphics/Camera.h"
#include "framework/core/Core.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "framework/crosspromo/EmbeddedSquare.h"

namespace Game {

namespace {

constexpr double kRequestInterval = 1.0;  // seconds between asks while nothing shows
constexpr int kTextureSide = 160;         // the sample creatives' size: shown pixel for pixel

}  // namespace

void EmbeddedSquareBillboard::Awake() {
    texture_ = std::make_shared<Tessel::RenderTexture>(kTextureSide, kTextureSide);
    picture->SetTexture(texture_);
    picture->gameObject().SetActive(false);
}

void EmbeddedSquareBillboard::Update() {
    if (square_ && square_->IsDestroyed()) {  // hidden: spent, the next one after a pause
        square_.reset();
        nextRequest_ = Tessel::Time::unscaledTime() + kRequestInterval;
    }
    if (square_ || Tessel::Time::unscaledTime() < nextRequest_) return;
    // Moved on before asking, so an attempt that finds no ad also waits the full interval.
    nextRequest_ = Tessel::Time::unscaledTime() + kRequestInterval;
    ShowNextSquare();
}

void EmbeddedSquareBillboard::ShowNextSquare() {
    auto* service = Holmvane::Core::GetService<Holmvane::CrossPromo::CrossPromoService>();
    if (!service || !service->IsAdAvailable<Holmvane::CrossPromo::EmbeddedSquare>(placement)) return;
    square_ = service->GetAd<Holmvane::CrossPromo::EmbeddedSquare>(placement);
    if (!square_) return;
    // Captures the picture's Ref and not `this`, so the callback does not depend on the billboard
    // still existing.
    square_->Show(texture_, &gameObject(), [picture = picture](Holmvane::CrossPromo::EmbeddedSquare&) {
        if (picture) picture->gameObject().SetActive(false);
    });
}

void EmbeddedSquareBillboard::LateUpdate() {
    const Tessel::Camera* camera = Tessel::Camera::main();
    if (!camera || !picture || !canvasTrans) return;
    const Tessel::Vector3 viewport = camera->WorldToViewportPoint(position);
    // viewport.z is the depth in front of the camera; a point nearer than the near plane is not
    // drawn.
    const bool shown = square_ && !square_->IsDestroyed() && viewport.z > camera->nearClipPlane();
    picture->gameObject().SetActive(shown);
    if (!shown) return;
    // The height of the view at the billboard's distance, in world units.
    const float viewHeight =
        camera->orthographic()
            ? 2 * camera->orthographicSize()
            : 2 * viewport.z * std::tan(camera->fieldOfView() * std::numbers::pi_v<float> / 360);
    const Tessel::Vector2 canvas = canvasTrans->size();
    Tessel::UIRect& rect = *picture->gameObject().GetComponent<Tessel::UIRect>();
    // Viewport coordinates run from 0 to 1 while the rect is anchored at the centre: x = 0.75 on a
    // canvas 1920 wide gives 480.
    rect.SetAnchoredPosition({(viewport.x - 0.5f) * canvas.x, (viewport.y - 0.5f) * canvas.y});
    // World units become canvas units through the view height: with a 60 degree field of view at
    // depth 10 that is 2 * 10 * tan(30°), about 11.55, so a side of 3 on a canvas 1080 high is
    // about 281.
    const float side = this->side / viewHeight * canvas.y;
    rect.SetSizeDelta({side, side});
}

void EmbeddedSquareBillboard::OnDestroy() {
    // A square that has already hidden itself is destroyed but may still be held here, so it is
    // not destroyed twice.
    if (square_ && !square_->IsDestroyed()) square_->Destroy();
    square_.reset();
}

}  // namespace Game
