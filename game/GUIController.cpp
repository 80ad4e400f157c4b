/*
 * Turns earned points into coins and a floating label: the body overload works out a world point
 * and hands over to the position overload, which credits the panel and then sets up a new copy of
 * the template.
 */
#include "game/GUIController.h"

#include "engine/Transform.h"
#include "game/CoinsPanel.h"

namespace Game {

void GUIController::PlayPointsFx(int points, const Tessel::Rigidbody& body) {
    PlayPointsFx(points, body.transform().position() + body.centerOfMass());
}

void GUIController::PlayPointsFx(int points, Tessel::Vector3 position) {
    CoinsPanel::Instance()->AddCoins(points);
    UIWorldPositioner& label = pointsTextPrefab->Copy();
    label.target = position;
    label.SetPoints(points);
}

void GUIController::PlayBrokenFX(const Tessel::GameObject& /*object*/) {}

void GUIController::PlayDestroyedFX(const Tessel::GameObject& /*object*/) {}

}  // namespace Game
