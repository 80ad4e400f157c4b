#include "game/GaugeController.h"

#include <cmath>

#include "engine/Input.h"
#include "engine/Time.h"
#include "game/AnchoredSlide.h"
#include "game/StateManager.h"
#include "game/ThrowingController.h"

namespace Game {

namespace {
constexpr float slideDuration = 0.25f;
constexpr float slideDelay = 1.5f;
}  // namespace

float GaugeController::HiddenY() const {
    return -rectTrans->size().y;
}

void GaugeController::Awake() {
    rectTrans = GetComponent<Tessel::UIRect>();
    const Tessel::Vector2 at = rectTrans->anchoredPosition();
    rectTrans->SetAnchoredPosition({at.x, HiddenY()});
    StartCoroutine(Show());
}

Tessel::Routine GaugeController::Show() {
    co_await Tessel::WaitForSeconds{slideDelay};
    StateManager::Instance()->SetActualGameState(GameState::BeforeShot);
    co_await SlideAnchoredY(rectTrans, HiddenY(), 0, slideDuration);
}

Tessel::Routine GaugeController::HideWithDelay() {
    co_await Tessel::WaitForSeconds{slideDelay};
    co_await SlideAnchoredY(rectTrans, 0, HiddenY(), slideDuration);
}

void GaugeController::Hide() {
    StartCoroutine(HideWithDelay());
}

void GaugeController::Update() {
    if (wasShot || StateManager::Instance()->ActualGameState() != GameState::BeforeShot) return;
    if (progress <= -1)
        direction = 1;
    else if (progress >= 1)
        direction = -1;
    progress = Tessel::Mathf::Clamp(
        progress + Tessel::Time::deltaTime() * speed * static_cast<float>(direction), -1.0f, 1.0f);
    arrow->SetLocalEulerAngles({0, 0, -progress * borderAngle});
    if (Tessel::Input::GetMouseButton(0)) Shoot();
}

void GaugeController::Shoot() {
    wasShot = true;
    ThrowingController::Instance()->Shoot(GetResultAndStopArrowMovement());
}

float GaugeController::GetResultAndStopArrowMovement() const {
    float angle = arrow->localEulerAngles().z;  // in [0, 360)
    if (angle > 180) angle -= 360;
    return (redZoneAngle - std::fabs(angle)) / redZoneAngle;
}

}  // namespace Game
