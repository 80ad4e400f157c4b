/*
 * Turns textual plans into pointer clicks and hands them to the engine as an input source. Each
 * Poll lets the wrapped source write its input and the level recorder look at the game, then does
 * one job: dismiss a covering view, give up on a level, aim, or work through the end screen. The
 * recorder knows how far the level has come; the autoplayer itself keeps only the end-screen
 * progress, cleared when a new level begins. PlayLevels puts the autoplayer in front of the
 * engine's current source and runs the engine within a time bound.
 */
#include "game/Autoplayer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/EndScreenController.h"
#include "game/GaugeController.h"

namespace Game {

namespace {

// The whole of `number` must be consumed: "1.2s" stops at the "s" and throws. `whole` serves only
// the error message.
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
    // Without a colon, `kind` is the whole text. The npos checks below keep a bare "quality" or
    // "time" from being parsed as its own number, since npos + 1 wraps to 0.
    const auto colon = text.find(':');
    const std::string_view kind = text.substr(0, colon);
    if (colon != std::string_view::npos && kind == "quality") {
        const float quality = ParseNumber(text.substr(colon + 1), text);
        // Written as a negated range test so that NaN, which from_chars accepts, is refused too.
        if (!(quality >= LowestQuality() && quality <= 1))
            throw std::invalid_argument("autoplay plan \"" + std::string(text) +
                                        "\": the quality must lie in [" + std::to_string(LowestQuality()) +
                                        ", 1], as the needle can show it");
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

float AutoplayPlan::LowestQuality() {
    return GaugeController::QualityAt(1);
}

// Never returns an empty list: an empty text, or an empty item as after a trailing comma, reaches
// Parse as "" and throws.
std::vector<AutoplayPlan> AutoplayPlan::ParseList(std::string_view text) {
    std::vector<AutoplayPlan> plans;
    while (true) {
        const auto comma = text.find(',');
        plans.push_back(Parse(text.substr(0, comma)));
        if (comma == std::string_view::npos) return plans;
        text.remove_prefix(comma + 1);
    }
}

// The recorder reads options_.levels, not the moved-from parameter, so options_ must stay declared
// before recorder_.
Autoplayer::Autoplayer(AutoplayOptions options, LevelFinished onLevelFinished,
                       std::shared_ptr<Tessel::InputSource> window)
    : options_(std::move(options)),
      recorder_(std::make_shared<LevelRecorder>(options_.levels, std::move(onLevelFinished))),
      window_(std::move(window)) {
    // CurrentPlan needs at least one plan, or its size() - 1 would wrap around. The plan added
    // here never presses.
    if (options_.plans.empty()) options_.plans.push_back({});
}

const AutoplayPlan& Autoplayer::CurrentPlan() const {
    // The number of reports so far is the index: with 2 plans and 3 reports, min(3, 1) picks the
    // second plan again.
    return options_.plans[std::min(Reports().size(), options_.plans.size() - 1)];
}

void Autoplayer::Poll(Tessel::InputState& state) {
    if (window_) window_->Poll(state);
    recorder_->Observe();
    // A view over the game takes every press and the game waits for it: dismiss it when it may be.
    if (const Tessel::InputFilter* view = Tessel::Engine::Current()->InputTakenBy()) {
        if (const auto at = view->DismissPoint()) state.PointerClick(*at);
        return;
    }
    if (!recorder_->Playing()) return;
    // Button pointers and a pending click belong to the previous level's end screen, so they are
    // dropped before anything below can use them.
    if (recorder_->LevelsBegun() != levelsSeen_) {
        levelsSeen_ = recorder_->LevelsBegun();
        sawEnd_ = false;
        clickAt_.reset();
        pressed_.clear();
    }

    const double now = Tessel::Time::time();
    // The outcome is recorded before the restart key goes out. With sawEnd_ set and clickAt_ still
    // empty, both end-screen steps below are skipped until the next level begins.
    if (!recorder_->Finished() && now - recorder_->LevelStart() > options_.levelTimeout) {
        recorder_->Finish(LevelOutcome::Unfinished);
        state.KeyDown(Tessel::KeyCode::R);  // the thrower's restart key
        state.KeyUp(Tessel::KeyCode::R);
        sawEnd_ = true;  // no end screen to leave
    }
    if (!recorder_->Finished()) {
        Aim(state);
        return;
    }
    // The first frame after the finish only sets the time of the click: a level seen finished at
    // 12.0 with a pause of 1.0 gets it from 13.0 on.
    if (!sawEnd_) {
        sawEnd_ = true;
        clickAt_ = now + options_.endScreenPause;
    }
    if (clickAt_ && now >= *clickAt_) {
        // Cleared before the click so that one due time gives one click; only the last lines of
        // this block set it again.
        clickAt_.reset();
        EndScreenController& end = *EndScreenController::Instance();
        Tessel::GameObject& screen = end.winScreen->activeSelf() ? *end.winScreen : *end.failScreen;
        // Offers the screen makes beside its own button (added after it) come first, each once.
        Tessel::Button* button = nullptr;
        const auto& children = screen.Children();
        for (auto child = children.rbegin(); child != children.rend() && !button; ++child) {
            auto* candidate = (*child)->GetComponent<Tessel::Button>();
            if (candidate && (*child)->activeInHierarchy() && candidate->interactable() &&
                std::find(pressed_.begin(), pressed_.end(), candidate) == pressed_.end())
                button = candidate;
        }
        // clickAt_ stays empty here, so this end screen gets no further click.
        if (!button) return;
        pressed_.push_back(button);
        state.PointerClick(button->GetComponent<Tessel::UIRect>()->screenRect().center());
        // The first button found under the screen counts as its own way out. After any other
        // button, one more click is scheduled.
        if (button != screen.GetComponentInChildren<Tessel::Button>())
            clickAt_ = now + options_.endScreenPause;
    }
}

void Autoplayer::Aim(Tessel::InputState& state) {
    GaugeController& gauge = *GaugeController::Instance();
    // A recorded quality means this level's shot has been made, so there is nothing left to press
    // for.
    if (recorder_->Current().quality || !gauge.AcceptsPress()) return;
    const AutoplayPlan& plan = CurrentPlan();
    bool press = false;
    if (plan.mode == AutoplayPlan::Mode::Quality) {
        // Where the needle will be after this frame's swing step, as the gauge moves it.
        int direction = gauge.Direction();
        // `direction` is a local copy, so predicting the step leaves the gauge's own direction
        // unchanged.
        const float next = GaugeController::SwingStep(gauge.Progress(), direction, Tessel::Time::deltaTime());
        const float quality = GaugeController::QualityAt(next);
        // The tolerance is half of what the quality can change in one frame, so the needle does
        // not step over the target. If that change is 0.04, a target of 0.95 accepts 0.93 to 0.97.
        press =
            std::fabs(quality - plan.value) <= GaugeController::QualityStep(Tessel::Time::deltaTime()) / 2;
    } else if (plan.mode == AutoplayPlan::Mode::Time) {
        const auto& aimingStart = recorder_->AimingStart();
        // Tested with >= because frames seldom hit the exact moment: for 1.2 s, with frames at
        // 1.19 and 1.21, the press is due at 1.21 and stays due until the gauge takes it.
        press = aimingStart && Tessel::Time::time() - *aimingStart >= plan.value;
    }
    if (press) state.PointerClick(ScreenCentre());  // a tap: pressed and released within the frame
}

std::vector<LevelReport> PlayLevels(Tessel::Engine& engine, const AutoplayOptions& options,
                                    Autoplayer::LevelFinished onLevelFinished) {
    auto autoplayer =
        std::make_shared<Autoplayer>(options, std::move(onLevelFinished), engine.GetInputSource());
    engine.SetInputSource(autoplayer);
    Tessel::Engine::RunLimits limits;
    limits.simulated = true;
    // With 3 levels and a timeout of 40 s the bound is 3 * 50 = 150 s. `levels` = 0 counts as one
    // level here, giving 50 s.
    limits.seconds =
        std::max(1, options.levels) * (options.levelTimeout + 10);  // a bound, should a level hang
    engine.Run(limits);
    return autoplayer->Reports();
}

}  // namespace Game
