/*
 * Switches a segment's lit object, which must be set, together with its particles.
 */
#include "game/StrengthPart.h"

namespace Game {

void StrengthPart::Enable(bool enable) {
    enabledPart->SetActive(enable);
    if (!particles) return;
    if (enable)
        particles->Play();
    else
        particles->Stop();
}

}  // namespace Game
