/*
 * Passes the restart button's press to EndScreenController::RestartActiveScene and keeps no state.
 */
#include "game/RestartLevelController.h"

#include "game/EndScreenController.h"

namespace Game {

void RestartLevelController::RestartLevel() {
    EndScreenController::RestartActiveScene();
}

}  // namespace Game
