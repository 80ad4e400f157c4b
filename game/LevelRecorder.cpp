/*
 * Builds one report per level by polling the scene's controllers. Observe calls Begin when it
 * meets a new state manager, which resets the report and subscribes to its phase changes; after
 * that it looks for the gauge's result and an active end screen. Finish stores the report, and
 * finished_ then blocks further changes until the next Begin.
 */
#include "game/LevelRecorder.h"

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "game/DistanceController.h"
#include "game/EndScreenController.h"
#include "game/GaugeController.h"

namespace Game {

namespace {
// The start of the frame before this one, in which whatever is observed now happened.
double PreviousFrame() {
    return Tessel::Time::time() - Tessel::Time::deltaTime();
}
}  // namespace

LevelRecorder::LevelRecorder(int levels, LevelFinished onLevelFinished)
    : levels_(levels), onLevelFinished_(std::move(onLevelFinished)) {}

void LevelRecorder::Observe() {
    StateManager* manager = StateManager::Instance();
    if (!manager) {
        // Forgetting the manager makes Playing() false, so a call to Finish between levels does
        // nothing.
        manager_ = {};
        return;
    }
    if (!(manager_ == Tessel::Ref<StateManager>(manager))) Begin(*manager);
    if (finished_) return;

    GaugeController* gauge = GaugeController::Instance();
    // Tests whether a value is present, not the number, so a quality of exactly 0 is kept and not
    // read again.
    if (gauge && gauge->WasShot() && !level_.quality) level_.quality = gauge->GetResultAndStopArrowMovement();
    const EndScreenController* end = EndScreenController::Instance();
    if (end && end->winScreen->activeSelf())
        Finish(LevelOutcome::Win);
    else if (end && end->failScreen->activeSelf())
        Finish(LevelOutcome::Fail);
}

void LevelRecorder::Begin(StateManager& manager) {
    manager_ = &manager;
    ++levelsBegun_;
    levelStart_ = PreviousFrame();
    level_ = LevelReport{};
    level_.levelIndex = Tessel::SceneManager::GetActiveScene().buildIndex();
    // The phase the manager is already in is logged at 0, as the listener below hears only later
    // changes.
    level_.phases.push_back({manager.ActualGameState(), 0});
    aimingStart_.reset();
    finished_ = false;
    manager.OnGameStateChange.AddListener(lifetime_.Token().Guard([this](GameState now, GameState) {
        if (finished_) return;
        // The listener runs during the change itself, so it takes the current time and not the
        // previous frame's.
        const double time = Tessel::Time::time();
        level_.phases.push_back({now, time - levelStart_});
        if (now == GameState::BeforeShot) aimingStart_ = time;
        if (now == GameState::AfterShot && aimingStart_) level_.releaseTime = time - *aimingStart_;
    }));
}

void LevelRecorder::Finish(LevelOutcome outcome) {
    if (!Playing() || finished_) return;
    finished_ = true;
    level_.outcome = outcome;
    level_.levelTime = PreviousFrame() - levelStart_;
    if (const DistanceController* distance = DistanceController::Instance())
        level_.distance = distance->distance;
    reports_.push_back(level_);
    // The callback gets a reference into reports_, which a later push_back can invalidate; copy
    // the report to keep it.
    if (onLevelFinished_) onLevelFinished_(reports_.back());
    if (levels_ > 0 && static_cast<int>(reports_.size()) >= levels_) Tessel::Engine::Current()->RequestQuit();
}

}  // namespace Game
