#include "game/Autoplayer.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/DistanceController.h"
#include "game/EndScreenController.h"
#include "game/GaugeController.h"

namespace Game {

namespace {

float ParseNumber(std::string_view number, std::string_view whole) {
    float value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size())
        throw std::invalid_argument("autoplay plan \"" + std::string(whole) + "\": \"" + std::string(number) +
                                    "\" is not a number");
    return value;
}

Tessel::Vector2 ScreenCentre() {
    const auto& options = Tessel::Engine::Current()->Options();
    return {static_cast<float>(options.screenWidth) / 2, static_cast<float>(options.screenHeight) / 2};
}

}  // namespace

AutoplayPlan AutoplayPlan::Parse(std::string_view text) {
    if (text == "never") return {Mode::Never, 0};
    const auto colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    if (colon != std::string_view::npos && kind == "quality") {
        const float quality = ParseNumber(text.substr(colon + 1), text);
        if (!(quality >= -1 && quality <= 1))
            throw std::invalid_argument("autoplay plan \"" + std::string(text) +
                                        "\": the quality must lie in [-1, 1]");
        return {Mode::Quality, quality};
    }
    if (colon != std::string_view::npos && kind == "time") {
        const float seconds = ParseNumber(text.substr(colon + 1), text);
        if (!(seconds >= 0))
            throw std::invalid_argument("autoplay plan \"" + std::string(text) +
                                        "\": the time must not be negative");
        return {Mode::Time, seconds};
    }
    throw std::invalid_argument("autoplay plan \"" + std::string(text) +
                                "\": expected quality:<q>, time:<seconds> or never");
}

std::vector<AutoplayPlan> AutoplayPlan::ParseList(std::string_view text) {
    std::vector<AutoplayPlan> plans;
    while (true) {
        const auto comma = text.find(',');
        plans.push_back(Parse(text.substr(0, comma)));
        if (comma == std::string_view::npos) return plans;
        text.remove_prefix(comma + 1);
    }
}

Autoplayer::Autoplayer(AutoplayOptions options, LevelFinished onLevelFinished)
    : options_(std::move(options)), onLevelFinished_(std::move(onLevelFinished)) {
    if (options_.plans.empty()) options_.plans.push_back({});
}

const AutoplayPlan& Autoplayer::CurrentPlan() const {
    return options_.plans[std::min(reports_.size(), options_.plans.size() - 1)];
}

void Autoplayer::Poll(Tessel::InputState& state) {
    // Input is read at the start of a frame: the previous frame, in which anything seen now
    // happened, began deltaTime earlier.
    const double now = Tessel::Time::time();
    const double previousFrame = now - Tessel::Time::deltaTime();
    StateManager* manager = StateManager::Instance();
    if (!manager) return;
    if (!(manager_ == Tessel::Ref<StateManager>(manager))) BeginLevel(*manager, previousFrame);

    if (finished_) {
        if (clickAt_ && now >= *clickAt_) {
            clickAt_.reset();
            EndScreenController& end = *EndScreenController::Instance();
            Tessel::GameObject& screen = end.winScreen->activeSelf() ? *end.winScreen : *end.failScreen;
            if (auto* button = screen.GetComponentInChildren<Tessel::Button>())
                state.PointerClick(button->GetComponent<Tessel::UIRect>()->screenRect().center());
        }
        return;
    }

    EndScreenController& end = *EndScreenController::Instance();
    if (end.winScreen->activeSelf() || end.failScreen->activeSelf()) {
        FinishLevel(end.winScreen->activeSelf() ? LevelOutcome::Win : LevelOutcome::Fail, previousFrame);
    } else if (now - levelStart_ > options_.levelTimeout) {
        FinishLevel(LevelOutcome::Unfinished, previousFrame);
        clickAt_.reset();
        state.KeyDown(Tessel::KeyCode::R);  // the thrower's restart key
        state.KeyUp(Tessel::KeyCode::R);
    } else {
        Aim(state, now);
    }
}

void Autoplayer::BeginLevel(StateManager& manager, double startTime) {
    manager_ = &manager;
    levelStart_ = startTime;
    level_ = LevelReport{};
    level_.levelIndex = Tessel::SceneManager::GetActiveScene().buildIndex();
    level_.phases.push_back({manager.ActualGameState(), 0});
    aimingStart_.reset();
    holding_ = false;
    finished_ = false;
    clickAt_.reset();
    manager.OnGameStateChange.AddListener([weak = weak_from_this()](GameState now, GameState) {
        auto self = weak.lock();
        if (!self) return;
        const double time = Tessel::Time::time();
        self->level_.phases.push_back({now, time - self->levelStart_});
        if (now == GameState::BeforeShot) self->aimingStart_ = time;
        if (now == GameState::AfterShot && self->aimingStart_)
            self->level_.releaseTime = time - *self->aimingStart_;
    });
}

void Autoplayer::Aim(Tessel::InputState& state, double now) {
    GaugeController& gauge = *GaugeController::Instance();
    if (holding_) {
        if (!gauge.WasShot()) return;
        level_.quality = gauge.GetResultAndStopArrowMovement();
        state.SetPointer(false, ScreenCentre());
        holding_ = false;
        return;
    }
    if (level_.quality || gauge.WasShot() || manager_->ActualGameState() != GameState::BeforeShot) return;
    const AutoplayPlan& plan = CurrentPlan();
    bool press = false;
    if (plan.mode == AutoplayPlan::Mode::Quality) {
        // Where the needle will be after this frame's swing step, as the gauge computes it.
        int direction = gauge.Direction();
        if (gauge.Progress() <= -1)
            direction = 1;
        else if (gauge.Progress() >= 1)
            direction = -1;
        const float step = Tessel::Time::deltaTime() * GaugeController::speed;
        const float next =
            Tessel::Mathf::Clamp(gauge.Progress() + step * static_cast<float>(direction), -1.0f, 1.0f);
        const float quality =
            (GaugeController::redZoneAngle - std::fabs(next * GaugeController::borderAngle)) /
            GaugeController::redZoneAngle;
        const float halfQualityStep = step * GaugeController::borderAngle / GaugeController::redZoneAngle / 2;
        press = std::fabs(quality - plan.value) <= halfQualityStep;
    } else if (plan.mode == AutoplayPlan::Mode::Time) {
        press = aimingStart_ && now - *aimingStart_ >= plan.value;
    }
    if (press) {
        state.SetPointer(true, ScreenCentre());
        holding_ = true;
    }
}

void Autoplayer::FinishLevel(LevelOutcome outcome, double endTime) {
    finished_ = true;
    level_.outcome = outcome;
    level_.levelTime = endTime - levelStart_;
    level_.distance = DistanceController::Instance()->distance;
    reports_.push_back(level_);
    if (onLevelFinished_) onLevelFinished_(reports_.back());
    if (options_.levels > 0 && static_cast<int>(reports_.size()) >= options_.levels)
        Tessel::Engine::Current()->RequestQuit();
    else
        clickAt_ = Tessel::Time::time() + options_.endScreenPause;
}

std::vector<LevelReport> PlayLevels(Tessel::Engine& engine, const AutoplayOptions& options,
                                    Autoplayer::LevelFinished onLevelFinished) {
    auto autoplayer = std::make_shared<Autoplayer>(options, std::move(onLevelFinished));
    engine.SetInputSource(autoplayer);
    Tessel::Engine::RunLimits limits;
    limits.simulated = true;
    limits.seconds =
        std::max(1, options.levels) * (options.levelTimeout + 10);  // a bound, should a level hang
    engine.Run(limits);
    return autoplayer->Reports();
}

}  // namespace Game
