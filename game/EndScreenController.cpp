/*
 * Both screens start hidden; Finish moves the game to Scores and shows exactly one of them, and
 * the jumps out of them load a scene by build index. A delayed finish is a coroutine around
 * Finish, so the controllers it drives are looked up when the delay ends, not when it is
 * requested.
 */
#include "game/EndScreenController.h"

#include "engine/Scene.h"
#include "engine/Time.h"
#include "game/AnchoredSlide.h"
#include "game/DistanceController.h"
#include "game/GaugeController.h"
#include "game/StateManager.h"

namespace Game {

void EndScreenController::Awake() {
    if (winScreen) winScreen->SetActive(false);
    if (failScreen) failScreen->SetActive(false);
}

void EndScreenController::Finish(bool wasWin) {
    GaugeController::Instance()->Hide();
    // Set before the screens are switched: the win screen's shown hook starts the win camera only
    // when the phase is already Scores.
    StateManager::Instance()->SetActualGameState(GameState::Scores);
    winScreen->SetActive(wasWin);
    failScreen->SetActive(!wasWin);
    if (wasWin) StartCoroutine(MoveDistance());
}

void EndScreenController::FinishWithDelay(bool wasWin, float delay) {
    StartCoroutine(DelayFinish(wasWin, delay));
}

Tessel::Routine EndScreenController::DelayFinish(bool wasWin, float delay) {
    co_await Tessel::WaitForSeconds{delay};
    Finish(wasWin);
}

Tessel::Routine EndScreenController::MoveDistance() {
    co_await SlideAnchoredY(&DistanceController::Instance()->Rect(), std::nullopt, 0, 0.5f);
}

void EndScreenController::RestartLevel() {
    RestartActiveScene();
}
void EndScreenController::NextLevel() {
    LoadNextScene();
}

void EndScreenController::RestartActiveScene() {
    Tessel::Time::SetTimeScale(1);
    Tessel::SceneManager::LoadScene(Tessel::SceneManager::GetActiveScene().buildIndex());
}

void EndScreenController::LoadNextScene() {
    const int next = Tessel::SceneManager::GetActiveScene().buildIndex() + 1;
    // With three scenes, index 1 gives 2, which is loaded; index 2 gives 3, which is above 2 and
    // wraps to 0.
    Tessel::SceneManager::LoadScene(next > Tessel::SceneManager::sceneCountInBuildSettings() - 1 ? 0 : next);
}

}  // namespace Game
