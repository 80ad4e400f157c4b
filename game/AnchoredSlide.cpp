/*
 * Moves a rectangle by writing its position first and reading the clock afterwards, so the first
 * write uses p = 0.
 */
#include "game/AnchoredSlide.h"

#include "engine/Math.h"
#include "engine/Time.h"

namespace Game {

Tessel::Routine SlideAnchoredY(Tessel::Ref<Tessel::UIRect> rect, std::optional<float> from, float to,
                               float duration) {
    const double start = Tessel::Time::time();
    float p = 0;
    while (rect) {
        const Tessel::Vector2 at = rect->anchoredPosition();
        rect->SetAnchoredPosition({at.x, Tessel::Mathf::Lerp(from.value_or(at.y), to, p)});
        // Read before p is renewed: testing the new p would end the routine before y = `to` was
        // written.
        const bool reachedEnd = p >= 1;
        p = Tessel::Mathf::Clamp01(static_cast<float>((Tessel::Time::time() - start) / duration));
        co_await Tessel::NextFrame{};
        if (reachedEnd) break;
    }
}

}  // namespace Game
