/*
 * Turns key presses into animation triggers; the choice of the next trigger flips only when one
 * was sent, so a missing animator leaves it unchanged.
 */
#include "game/TextForVideoController.h"

#include "engine/GameObject.h"

namespace Game {

void TextForVideoController::Awake() {
    animator = GetComponent<Tessel::Animator>();
}

void TextForVideoController::Update() {
    if (!Tessel::Input::GetKeyDown(key) || !animator) return;
    animator->SetTrigger(showAnim ? "showTrigger" : "hideTrigger");
    showAnim = !showAnim;
}

}  // namespace Game
