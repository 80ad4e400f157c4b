#pragma once
// One lamp segment of the strength meter: a lit look and, optionally, particles that play while lit.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/ParticleEffect.h"

namespace Game {

class StrengthPart : public Tessel::Component {
public:
    // Editor-set.
    Tessel::Ref<Tessel::GameObject> enabledPart;
    Tessel::Ref<Tessel::ParticleEffect> particles;  // may be absent

    void Enable(bool enable);
};

}  // namespace Game
