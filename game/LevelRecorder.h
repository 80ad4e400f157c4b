#pragma once
// Watches the levels being played, by a person or by the autoplayer, and reports each finished
// one: its phases as they change, the gauge's result once the needle stops, the release, the
// distance and the end screen it ended on. It quits the run after a given number of levels.
// Observe() runs at the start of each frame, before anything of that frame, so what it sees
// happened in the frame before.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Input.h"
#include "engine/Lifetime.h"
#include "engine/Object.h"
#include "game/LevelReport.h"
#include "game/StateManager.h"

namespace Game {

class LevelRecorder {
public:
    using LevelFinished = std::function<void(const LevelReport&)>;
    // `levels`: finished levels after which the run quits; 0 plays on.
    LevelRecorder(int levels, LevelFinished onLevelFinished);

    void Observe();
    // Ends the level being played with `outcome` (the end screens end it on their own).
    void Finish(LevelOutcome outcome);

    bool Playing() const { return manager_.Get() != nullptr; }  // a level's scene is loaded
    bool Finished() const { return finished_; }
    std::size_t LevelsBegun() const { return levelsBegun_; }
    const LevelReport& Current() const { return level_; }
    double LevelStart() const { return levelStart_; }
    const std::optional<double>& AimingStart() const { return aimingStart_; }  // game time BeforeShot began
    const std::vector<LevelReport>& Reports() const { return reports_; }

private:
    void Begin(StateManager& manager);

    int levels_;
    LevelFinished onLevelFinished_;
    std::vector<LevelReport> reports_;
    Tessel::Ref<StateManager> manager_;
    LevelReport level_;
    double levelStart_ = 0;
    std::optional<double> aimingStart_;
    bool finished_ = false;
    std::size_t levelsBegun_ = 0;
    Tessel::Lifetime lifetime_;  // the state managers' listeners end with the recorder
};

// Puts a recorder behind the engine's input source: each frame, the source is read, then the
// recorder observes.
class RecordedInput : public Tessel::InputSource {
public:
    RecordedInput(std::shared_ptr<Tessel::InputSource> source, std::shared_ptr<LevelRecorder> recorder)
        : source_(std::move(source)), recorder_(std::move(recorder)) {}

    void Poll(Tessel::InputState& state) override {
        if (source_) source_->Poll(state);
        recorder_->Observe();
    }

private:
    std::shared_ptr<Tessel::InputSource> source_;
    std::shared_ptr<LevelRecorder> recorder_;
};

}  // namespace Game
