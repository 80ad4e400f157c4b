#pragma once
// Tests of a component's object layer against the layers that collision code asks about.

#include "engine/Component.h"

namespace Game {

struct LayersUtility {
    static bool IsInDefaultLayer(const Tessel::Component& component);     // 0
    static bool IsInTouchPlaneLayer(const Tessel::Component& component);  // 6
    static bool IsInPlayerLayer(const Tessel::Component& component);      // 13
    static bool IsInCharacterLayer(const Tessel::Component& component);   // 14
    static bool IsInDebrisLayer(const Tessel::Component& component);      // 15
    static bool IsGroundLayer(const Tessel::Component& component);        // 20
};

}  // namespace Game
