#pragma once
// Presses for the player in headless runs, through the engine's input: it holds the pointer when
// the needle is where its plan says, leaves each end screen through its button (clicking at the
// button's screen centre, so the scene's binding does the jump) and reports every finished level.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "game/LevelReport.h"
#include "game/StateManager.h"

namespace Game {

// When to press in one level.
struct AutoplayPlan {
    enum class Mode { Quality, Time, Never };
    Mode mode = Mode::Never;
    float value = 0;  // the target quality, or the seconds after aiming starts

    // "quality:0.95" (a target in [-1, 1]), "time:1.2" (seconds ≥ 0) or "never". Throws
    // std::invalid_argument naming the text otherwise.
    static AutoplayPlan Parse(std::string_view text);
    // A comma-separated list, one plan per level played in turn; the last one repeats.
    static std::vector<AutoplayPlan> ParseList(std::string_view text);
};

struct AutoplayOptions {
    std::vector<AutoplayPlan> plans{AutoplayPlan{}};
    int levels = 0;               // finished levels after which the run quits; 0: never
    double endScreenPause = 1.0;  // game seconds the end screen is looked at before its button is pressed
    double levelTimeout = 40.0;   // a level not ended by then is reported unfinished and restarted (R)
};

class Autoplayer : public Tessel::InputSource, public std::enable_shared_from_this<Autoplayer> {
public:
    using LevelFinished = std::function<void(const LevelReport&)>;
    Autoplayer(AutoplayOptions options, LevelFinished onLevelFinished = {});

    void Poll(Tessel::InputState& state) override;

    const std::vector<LevelReport>& Reports() const { return reports_; }

private:
    void BeginLevel(StateManager& manager, double startTime);
    void Aim(Tessel::InputState& state, double now);
    bool ShouldPressNow() const;
    void FinishLevel(LevelOutcome outcome, double endTime);
    const AutoplayPlan& CurrentPlan() const;

    AutoplayOptions options_;
    LevelFinished onLevelFinished_;
    std::vector<LevelReport> reports_;

    Tessel::Ref<StateManager> manager_;  // of the level being played
    LevelReport level_;
    double levelStart_ = 0;
    std::optional<double> aimingStart_;
    bool holding_ = false;
    bool finished_ = false;
    std::optional<double> clickAt_;
};

// Plays on the engine (its level scenes added and the first one loaded) with the autoplayer as its
// input until `options.levels` levels have finished, on the simulated clock. Returns the reports.
std::vector<LevelReport> PlayLevels(Tessel::Engine& engine, const AutoplayOptions& options,
                                    Autoplayer::LevelFinished onLevelFinished = {});

}  // namespace Game
