#pragma once
// Button handler of a screen that offers the next level.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "game/Singleton.h"

namespace Game {

class NextLevelButtonController : public Singleton<NextLevelButtonController> {
public:
    // Editor-set: the object carrying the next-level button.
    Tessel::Ref<Tessel::GameObject> nextLevelButtonObject;

    Tessel::GameObject* NextLevelButtonObject() const { return nextLevelButtonObject.Get(); }
    Tessel::Button* NextLevelButton() const { return nextLevelButton.Get(); }

    void Awake() override;
    void LoadNextLevel();  // the same jump as EndScreenController::NextLevel

private:
    Tessel::Ref<Tessel::Button> nextLevelButton;
};

}  // namespace Game
