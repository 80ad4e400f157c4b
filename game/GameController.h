#pragma once
// A marker component of the level's game root; it has no behaviour.

#include "engine/Component.h"

namespace Game {

class GameController : public Tessel::Component {};

}  // namespace Game
