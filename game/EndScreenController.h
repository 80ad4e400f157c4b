#pragma once
// Ends the level with the win or the fail screen and makes the two jumps out of it (the screens'
// buttons are bound to RestartLevel and NextLevel with the scene).

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "game/Singleton.h"

namespace Game {

class EndScreenController : public Singleton<EndScreenController> {
public:
    // Editor-set.
    Tessel::Ref<Tessel::GameObject> winScreen;
    Tessel::Ref<Tessel::GameObject> failScreen;

    // Slides the gauge out, sets Scores, shows the screen for the outcome and, on a
    // win, slides the distance read-out into place.
    void Finish(bool wasWin);
    // Finish after `delay` seconds of game time; every request gives its own Finish.
    void FinishWithDelay(bool wasWin, float delay);
    void RestartLevel();  // time scale back to 1, then the active scene again
    void NextLevel();     // the next scene of the build; after the last one the first

    void Awake() override;

    // The two jumps, shared with the other screens' button handlers.
    static void RestartActiveScene();
    static void LoadNextScene();

private:
    Tessel::Routine DelayFinish(bool wasWin, float delay);
    Tessel::Routine MoveDistance();
};

}  // namespace Game
