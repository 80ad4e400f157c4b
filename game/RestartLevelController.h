#pragma once
// Button handler of a screen that offers a restart.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "game/Singleton.h"

namespace Game {

class RestartLevelController : public Singleton<RestartLevelController> {
public:
    // Editor-set: the object carrying the restart button.
    Tessel::Ref<Tessel::GameObject> restartButtonObject;

    Tessel::GameObject* RestartButtonObject() const { return restartButtonObject.Get(); }
    void RestartLevel();  // the same jump as EndScreenController::RestartLevel
};

}  // namespace Game
