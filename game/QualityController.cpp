/*
 * Applies a stored quality level at once, or else finds one by averaging the frame rate window by
 * window and stepping down while it is too low. Awake picks between the two, and Update feeds the
 * window until qualitySet ends the measuring.
 */
#include "game/QualityController.h"

#include <string>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/KeyValueStore.h"
#include "engine/Time.h"
#include "engine/quality/QualitySettings.h"

namespace Game {

void QualityController::Awake() {
    const int stored = Tessel::Store().GetInt(qualityKey, -1);
    if (stored >= 0) {
        quality = stored;
        qualitySet = true;
        SetQuality(stored);
    } else {
        quality = startQuality;  // the project's start-up level stays until a step down
    }
    startCheckingTime = Tessel::Time::time();
}

void QualityController::Update() {
    if (qualitySet) return;
    intervalTimeleft -= Tessel::Time::deltaTime();
    window.Sample(Tessel::Time::deltaTime(), Tessel::Time::timeScale());
    if (intervalTimeleft <= 0) CloseWindow();
}

void QualityController::CloseWindow() {
    intervalsChecked += 1;
    // From level 2 with each window averaging 20 frames per second, two windows step down to 1 and
    // then 0, and the third stores 0 because no lower level is left. Nothing is stored before
    // that, so a run ended midway measures afresh next time.
    if (Tessel::Time::time() > startCheckingTime + warmUpSeconds) {
        if (window.Average() < targetFrameRate && quality > 0) {
            quality -= 1;
            SetQuality(quality);
        } else {
            Tessel::KeyValueStore& store = Tessel::Store();
            store.SetInt(qualityKey, quality);
            store.Save();  // measured once per installation, even if this run is killed later
            qualitySet = true;
        }
    }
    // Clearing after every window keeps warm-up frames, and frames drawn at the previous level,
    // out of the next average.
    window.Reset();
    intervalTimeleft = updateInterval;
}

void QualityController::SetQuality(int quality) {
    Tessel::Debug::Log("Quality set to: " + std::to_string(quality));
    Tessel::QualitySettings::SetQualityLevel(quality);
}

}  // namespace Game
