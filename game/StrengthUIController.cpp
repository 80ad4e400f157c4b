/*
 * Moves one level up to 1 and back below 0, and turns each change of segment index into switching
 * lamps in both halves at once. Awake must have filled the two lists first, since Update indexes
 * both with the same number.
 */
#include "game/StrengthUIController.h"

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "game/StateManager.h"
#include "game/StrengthPart.h"

namespace Game {

void StrengthUIController::Awake() {
    const int n = transform().childCount();
    auto partUnder = [this](int child) {
        return Tessel::Ref<StrengthPart>(
            transform().GetChild(child).gameObject().GetComponentInChildren<StrengthPart>(true));
    };
    for (int i = 0; i < n / 2; ++i) leftParts.push_back(partUnder(i));
    for (int i = n - 1; i >= n / 2; --i) rightParts.push_back(partUnder(i));
    for (const auto& part : leftParts) part->Enable(false);
    for (const auto& part : rightParts) part->Enable(false);
}

void StrengthUIController::Update() {
    if (isFinished || StateManager::Instance()->ActualGameState() != GameState::BeforeShot) return;
    float t = progress;
    if (t >= 1) {
        direction = -1;
    } else if (t < 0) {
        progress = t = 0;
        isFinished = true;  // this frame still completes
    }
    const float gain = strengthGain(t);
    progress = Tessel::Mathf::Min(
        t + gain * static_cast<float>(direction) * Tessel::Time::deltaTime() / loadingTime, 1.0f);
    if (leftParts.empty()) return;  // a meter without segments only keeps its level
    // The left half is the shorter one when the child count is odd (7 children give 3 and 4), so
    // an index within it fits both lists.
    const int last = static_cast<int>(leftParts.size()) - 1;
    // Clamped: a long frame while emptying can take the level far enough below 0 to point before
    // the first segment.
    const int k = Tessel::Mathf::Clamp(static_cast<int>(progress * static_cast<float>(last)), 0, last);
    if (k == lastEnabledPartsNum) return;
    const int j = lastEnabledPartsNum;
    // With 5 segments, a rise from 0.49 to 0.5 moves from 1 to 2 and lights both; a fall from 0.75
    // to 0.74 moves from 3 to 2 and darkens both.
    const bool on = j < k;
    leftParts[k]->Enable(on);
    rightParts[k]->Enable(on);
    leftParts[j]->Enable(on);
    rightParts[j]->Enable(on);
    lastEnabledPartsNum = k;
}

}  // namespace Game
