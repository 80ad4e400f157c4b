/*
 * Runs the needle from its hidden start to the one press that stops it. Awake parks the gauge out
 * of view and starts Show, which opens the aiming phase and slides it in, while Update swings the
 * needle and watches for a press. Shoot sets wasShot, which ends the swing, and passes on the
 * quality read back from the needle's rotation.
 */
#include "game/GaugeController.h"

#include <cmath>

#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/UIInputSystem.h"
#include "game/AnchoredSlide.h"
#include "game/StateManager.h"
#include "game/ThrowingController.h"

namespace Game {

namespace {
constexpr float slideDuration = 0.25f;
constexpr float slideDelay = 1.5f;

// The quality of a needle `degrees` from upright, either side.
float QualityOfAngle(float degrees) {
    return (GaugeController::redZoneAngle - std::fabs(degrees)) / GaugeController::redZoneAngle;
}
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
    // The phase changes before the slide, so the needle already swings while the gauge comes in;
    // presses still wait for shown.
    StateManager::Instance()->SetActualGameState(GameState::BeforeShot);
    co_await SlideAnchoredY(rectTrans, HiddenY(), 0, slideDuration);
    shown = true;
}

Tessel::Routine GaugeController::SlideOut() {
    shown = false;
    // Leaves as the end screen comes up, so that the screen's panel is not drawn over it.
    co_await SlideAnchoredY(rectTrans, rectTrans->anchoredPosition().y, HiddenY(), slideDuration);
}

void GaugeController::Hide() {
    StartCoroutine(SlideOut());
}

float GaugeController::SwingStep(float progress, int& direction, float deltaTime) {
    // The turn is decided from the position before the step, and the result is clamped, so the
    // needle stops exactly on an end and turns back in the next step: from 0.95 going up, 0.1 s
    // gives 1.35, clamped to 1.
    if (progress <= -1)
        direction = 1;
    else if (progress >= 1)
        direction = -1;
    return Tessel::Mathf::Clamp(progress + deltaTime * speed * static_cast<float>(direction), -1.0f, 1.0f);
}

float GaugeController::QualityAt(float progress) {
    return QualityOfAngle(progress * borderAngle);
}

float GaugeController::QualityStep(float deltaTime) {
    // A step of 0.02 s moves the needle 0.02 * 4 * 87 = 6.96 degrees, about 0.113 of quality.
    return deltaTime * speed * borderAngle / redZoneAngle;
}

bool GaugeController::AcceptsPress() const {
    return shown && !wasShot && StateManager::Instance()->ActualGameState() == GameState::BeforeShot;
}

void GaugeController::Update() {
    if (wasShot || StateManager::Instance()->ActualGameState() != GameState::BeforeShot) return;
    progress = SwingStep(progress, direction, Tessel::Time::deltaTime());
    arrow->SetLocalEulerAngles({0, 0, -progress * borderAngle});
    // Only a press begun while the needle shows: one held since before does not count.
    if (shown && Tessel::Input::GetMouseButtonDown(0) && !Tessel::UIInputSystem::PointerPressIsOnButton())
        Shoot();
}

void GaugeController::Shoot() {
    wasShot = true;
    ThrowingController::Instance()->Shoot(GetResultAndStopArrowMovement());
}

float GaugeController::GetResultAndStopArrowMovement() const {
    float angle = arrow->localEulerAngles().z;  // in [0, 360)
    // Undoes the wrap into [0, 360): a needle set to -30 degrees reads back as 330, and 330 - 360
    // is -30 again.
    if (angle > 180) angle -= 360;
    return QualityOfAngle(angle);
}

}  // namespace Game
