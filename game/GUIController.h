#pragma once
// Spawns the floating points labels: each points effect adds the points to the coin panel and
// shows a copy of the label template over the world point it was earned at.

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/physics/Rigidbody.h"
#include "game/Singleton.h"
#include "game/UIWorldPositioner.h"

namespace Game {

class GUIController : public Singleton<GUIController> {
public:
    // Editor-set.
    Tessel::Ref<UIWorldPositioner> pointsTextPrefab;  // the label template; copies go under its parent
    Tessel::Ref<Tessel::GameObject> chooseVehicle;    // not used

    // Over the body's position plus its (local) centre of mass.
    void PlayPointsFx(int points, const Tessel::Rigidbody& body);
    void PlayPointsFx(int points, Tessel::Vector3 position);
    void PlayBrokenFX(const Tessel::GameObject& object);     // no effect
    void PlayDestroyedFX(const Tessel::GameObject& object);  // no effect
};

}  // namespace Game
