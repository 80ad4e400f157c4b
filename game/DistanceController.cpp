/*
 * Fades in the distance label and keeps its number current during the flight. StarCountingDistance
 * opens the gate, and Update then recomputes the distance from the transforms each AfterShot
 * frame, carrying nothing over from earlier frames.
 */
#include "game/DistanceController.h"

#include <memory>

#include "engine/Application.h"
#include "engine/Math.h"
#include "engine/tween/Tween.h"
#include "game/DecimalSeparator.h"
#include "game/StateManager.h"

namespace Game {

void DistanceController::Awake() {
    // Multiplying by {1, 1, 1, 0} clears the alpha and keeps the label's colour for the fade.
    distanceText->SetColor(distanceText->color() * Tessel::Color{1, 1, 1, 0});
    decimalSeparator = DecimalSeparator(Tessel::Application::systemLocale());
}

void DistanceController::Show() {
    // A value from 0 to 1 drives the label's alpha; its colour stays as it is.
    auto value = std::make_shared<float>(0.0f);
    // Both lambdas share ownership of the value, since the tween runs on after Show has returned.
    Tessel::Tween::To([value] { return *value; },
                      [value, label = distanceText](float alpha) {
                          *value = alpha;
                          if (label) label->SetAlpha(alpha);
                      },
                      1, 0.5f)
        .SetTarget(*this);
}

void DistanceController::StarCountingDistance() {
    Show();
    isCounting = true;
}

void DistanceController::Update() {
    if (!isCounting || StateManager::Instance()->ActualGameState() != GameState::AfterShot) return;
    const Tessel::Vector3 zero = pointZero->position();
    const Tessel::Vector3 body = projectile->position();
    // The body's height is replaced by pointZero's, so flying higher adds nothing.
    const float travelled = Tessel::Vector3::Distance(zero, {body.x, zero.y, body.z});
    const float toLine = Tessel::Vector3::Distance(zero, pointZeroLine->position());
    // A body 15 from pointZero with the line at 3 scores 12; at 2 it is short of the line, and -1
    // becomes 0.
    distance = Tessel::Mathf::Max(travelled - toLine, 0.0f);
    distanceText->SetText("Distance:\n" + FormatFixed(distance, 2, decimalSeparator));
}

}  // namespace Game
