#pragma once
// The game's real level scenes on a test engine, stepped at 60 frames per second.

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "game/Levels.h"
#include "game/StateManager.h"
#include "game/tests/TestEngine.h"

namespace Game {

class LevelFixture {
public:
    static constexpr double frame = 1.0 / 60;

    explicit LevelFixture(int firstScene = 0, std::string locale = "en-US") : engine(std::move(locale)) {
        AddLevelScenes(engine);
        engine.SetInputSource(input);
        engine.LoadScene(firstScene);
    }

    StateManager& State() { return *StateManager::Instance(); }
    GameState Phase() { return State().ActualGameState(); }
    // Steps frames until `done` holds or `seconds` of game time have passed; returns whether it held.
    template <class Predicate>
    bool StepUntil(Predicate done, double seconds = 20) {
        const double end = Tessel::Time::time() + seconds;
        while (!done()) {
            if (Tessel::Time::time() > end) return false;
            engine.Step(frame);
        }
        return true;
    }

    TestEngine engine;
    std::shared_ptr<Tessel::ScriptedInput> input = std::make_shared<Tessel::ScriptedInput>();
};

}  // namespace Game
