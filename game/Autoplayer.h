#pragma once
// Presses for the player in headless runs, through the engine's input: it taps (presses and releases
// within one frame) when the needle is where its plan says, leaves each end screen through its button
// (clicking at the button's screen centre, so the scene's binding does the jump), first taking each
// offer the screen shows beside it (a button added after the screen's own), one per end-screen pause and
// restarts a level that never ends. Its level recorder reports every finished level.
//
// In a window it plays on top of the window's input (a person's presses still count) and also plays
// the player's part for a view that takes every press (a full-screen ad): it waits while the view
// is up, presses where the view says it may be dismissed once it says so, and does nothing else.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "game/LevelRecorder.h"

namespace Game {

// When to press in one level.
struct AutoplayPlan {
    enum class Mode { Quality, Time, Never };
    Mode mode = Mode::Never;
    // The target quality, or the seconds after aiming starts (the press then comes at the first
    // moment from there on that the gauge takes one: once it is on screen).
    float value = 0;

    // "quality:0.95" (a target the needle can show, in [lowestQuality, 1]), "time:1.2" (seconds ≥ 0) or
    // "never". Throws std::invalid_argument naming the text otherwise.
    static AutoplayPlan Parse(std::string_view text);
    static float LowestQuality();  // at either end of the swing, about -0.409
    // A comma-separated list, one plan per level played in turn; the last one repeats.
    static std::vector<AutoplayPlan> ParseList(std::string_view text);
};

struct AutoplayOptions {
    std::vector<AutoplayPlan> plans{AutoplayPlan{}};
    int levels = 0;               // finished levels after which the run quits; 0: never
    double endScreenPause = 1.0;  // game seconds the end screen is looked at before its button is pressed
    double levelTimeout = 40.0;   // a level not ended by then is reported unfinished and restarted (R)
};

class Autoplayer : public Tessel::InputSource {
public:
    using LevelFinished = LevelRecorder::LevelFinished;
    // `window`: a source polled first each frame (the window's input); null: none.
    Autoplayer(AutoplayOptions options, LevelFinished onLevelFinished = {},
               std::shared_ptr<Tessel::InputSource> window = nullptr);

    void Poll(Tessel::InputState& state) override;

    const std::vector<LevelReport>& Reports() const { return recorder_->Reports(); }

private:
    void Aim(Tessel::InputState& state);
    const AutoplayPlan& CurrentPlan() const;

    AutoplayOptions options_;
    std::shared_ptr<LevelRecorder> recorder_;
    std::shared_ptr<Tessel::InputSource> window_;
    std::size_t levelsSeen_ = 0;                  // levels begun; a new one resets the presses below
    bool sawEnd_ = false;                         // of the level being played
    std::optional<double> clickAt_;               // on the end screen's next button
    std::vector<const Tessel::Button*> pressed_;  // on this level's end screen
};

// Plays on the engine (its level scenes added and the first one loaded) with the autoplayer as its
// input, over the source set before, until `options.levels` levels have finished, on the simulated clock.
// Returns the reports.
std::vector<LevelReport> PlayLevels(Tessel::Engine& engine, const AutoplayOptions& options,
                                    Autoplayer::LevelFinished onLevelFinished = {});

}  // namespace Game
