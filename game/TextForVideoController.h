#pragma once
// A caption for video capture, shown and hidden by its animation controller: each press of `key`
// fires "showTrigger" and "hideTrigger" in turn, starting with "showTrigger".

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/animation/Animator.h"

namespace Game {

class TextForVideoController : public Tessel::Component {
public:
    // Editor-set.
    Tessel::KeyCode key = Tessel::KeyCode::None;

    void Awake() override;  // finds the animation controller on its object
    void Update() override;

    bool ShowAnim() const { return showAnim; }

private:
    bool showAnim = true;
    Tessel::Ref<Tessel::Animator> animator;
};

}  // namespace Game
