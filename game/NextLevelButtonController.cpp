/*
 * Finds the Button on the editor-set object in Awake, where an unset object and one without a
 * Button end in the same log line, and hands the press on to EndScreenController::LoadNextScene.
 */
#include "game/NextLevelButtonController.h"

#include "engine/DebugLog.h"
#include "game/EndScreenController.h"

namespace Game {

void NextLevelButtonController::Awake() {
    if (nextLevelButtonObject) nextLevelButton = nextLevelButtonObject->GetComponent<Tessel::Button>();
    if (!nextLevelButton) Tessel::Debug::Log("Button component not found on NextLevelButton", this);
}

void NextLevelButtonController::LoadNextLevel() {
    EndScreenController::LoadNextScene();
}

}  // namespace Game
