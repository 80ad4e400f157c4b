#pragma once
// Slides a UI rectangle's anchored y to `to` over `duration` seconds of game time, keeping its x.
// Each frame sets y = Lerp(from, to, p) with p the elapsed fraction; the routine ends after the
// frame that set it with p = 1. Without `from` each step starts from the current y (an easing-out
// approach); with it the slide is linear. Ends early when the rectangle is destroyed.

#include <optional>

#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/ui/UIRect.h"

namespace Game {

Tessel::Routine SlideAnchoredY(Tessel::Ref<Tessel::UIRect> rect, std::optional<float> from, float to,
                               float duration);

}  // namespace Game
