/*
 * Checks how the manager keeps the current phase, raises its event and updates `lastGameState`.
 * Each test starts from a loaded scene in which one persistent listener was attached while the
 * scene was being built; listeners added by the tests come later and so miss the first event.
 * Events carry the new phase first and the previous one second. SetActualGameState and
 * ChangeGameStateTo are tested separately because they treat a repeated phase differently.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "game/StateManager.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

using Change = std::pair<GameState, GameState>;

class GameStateManager : public ::testing::Test {
protected:
    // A scene with only the state manager; `seenBySceneListener` collects the persistent listener's calls.
    void SetUp() override {
        engine_.AddScene("Level", [this](Tessel::Scene&) {
            auto& manager = Tessel::GameObject::Create("StateManager").AddComponent<StateManager>();
            // Attached during scene building, before the manager announces its starting phase,
            // which is why this listener hears that first change.
            manager.OnGameStateChange.AddPersistentListener(
                [this](GameState now, GameState last) { seenBySceneListener.emplace_back(now, last); });
        });
        engine_.LoadScene(0);
        manager = StateManager::Instance();
        ASSERT_NE(manager, nullptr);
    }

    TestEngine engine_;
    StateManager* manager = nullptr;
    std::vector<Change> seenBySceneListener;
};

TEST_F(GameStateManager, StartsInStartOfGameAndOnlySceneListenersHearTheFirstChange) {
    EXPECT_EQ(manager->ActualGameState(), GameState::StartOfGame);
    EXPECT_EQ(seenBySceneListener, (std::vector<Change>{{GameState::StartOfGame, GameState::StartOfGame}}));
}

TEST_F(GameStateManager, SettingTheCurrentPhaseRaisesNothing) {
    std::vector<Change> seen;
    manager->OnGameStateChange.AddListener(
        [&](GameState now, GameState last) { seen.emplace_back(now, last); });
    manager->SetActualGameState(GameState::StartOfGame);
    EXPECT_TRUE(seen.empty());
    manager->SetActualGameState(GameState::BeforeShot);
    manager->SetActualGameState(GameState::BeforeShot);
    EXPECT_EQ(seen, (std::vector<Change>{{GameState::BeforeShot, GameState::StartOfGame}}));
    // Once an event is over, `lastGameState` has caught up with the current phase; it differs from
    // it only while listeners are being called.
    EXPECT_EQ(manager->lastGameState, GameState::BeforeShot);
}

TEST_F(GameStateManager, ListenerThatChangesThePhaseDuringTheEventIsReflectedInLastGameState) {
    std::vector<Change> seen;
    manager->OnGameStateChange.AddListener([&](GameState now, GameState last) {
        seen.emplace_back(now, last);
        if (now == GameState::BeforeShot) manager->SetActualGameState(GameState::AfterShot);
    });
    // The outer call raises BeforeShot, and the listener's nested call then sets and raises
    // AfterShot. Back in the outer call, the phase is recorded as it stands after the event;
    // recording the value it was called with would leave BeforeShot here.
    manager->SetActualGameState(GameState::BeforeShot);
    EXPECT_EQ(manager->ActualGameState(), GameState::AfterShot);
    EXPECT_EQ(manager->lastGameState, GameState::AfterShot);
    // The nested raise still carried the previous phase the outer one had not yet recorded.
    EXPECT_EQ(seen, (std::vector<Change>{{GameState::BeforeShot, GameState::StartOfGame},
                                         {GameState::AfterShot, GameState::StartOfGame}}));
}

TEST_F(GameStateManager, ChangeRequestsAreIgnoredWhileChangesAreLocked) {
    manager->canChangeState = false;
    manager->ChangeGameStateTo(GameState::Scores);
    EXPECT_EQ(manager->ActualGameState(), GameState::StartOfGame);
}

TEST_F(GameStateManager, DirectChangeToTheCurrentPhaseRaisesAgain) {
    int raised = 0;
    manager->OnGameStateChange.AddListener([&](GameState, GameState) { ++raised; });
    // The same request through SetActualGameState would raise nothing; this path does not compare
    // the phases, so a repeat reaches the listeners.
    manager->ChangeGameStateTo(GameState::StartOfGame);
    EXPECT_EQ(raised, 1);
}

TEST_F(GameStateManager, ReloadDropsRuntimeListenersAndTheSingletonFindsTheNewManager) {
    int raised = 0;
    manager->OnGameStateChange.AddListener([&](GameState, GameState) { ++raised; });
    Tessel::SceneManager::LoadScene(0);
    // The step lets the requested load take place. From here on `manager` refers to the old
    // scene's object, so the test continues with what Instance() returns.
    engine_.Step(1.0 / 60);
    StateManager* fresh = StateManager::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->ActualGameState(), GameState::StartOfGame);
    fresh->SetActualGameState(GameState::BeforeShot);
    EXPECT_EQ(raised, 0);
}

}  // namespace
}  // namespace Game
