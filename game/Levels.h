#pragma once
// The level scenes of the build. Every level has the thrower (a jointed figure whose animation states
// play from the thrower's parameters, see ThrowerFigure.h), the held and the thrown body, the launch
// direction, the zero line and the ground, the cameras, the gauge with the strength meter, the hand,
// the level's number and name, the distance read-out and the win and fail screens with their
// buttons bound to the jumps and their verdict on the throw. The scene binds the stored outfit to
// the level's start, the win camera to the win screen, the jump camera to the flight over the zero
// line and the office camera to the body striking the boss. Levels differ in strength, launch
// direction, ground length, zero line, colours, outfit and scenery. The UI is laid out for a
// 1080 x 1920 portrait screen and scales with the screen, following it when it is resized.

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "game/ThrowerFigure.h"

namespace Game {

enum class Scenery { Meadow, Quarry, Office };

// One level. The launch speed is strength × (0.5 + 0.5 × quality), so the zero line is set where
// weak presses come down short of it.
struct LevelDefinition {
    std::string name;
    float strength = 14;          // launch speed of a full-force throw, m/s
    float launchPitch = 35;       // degrees above the horizon
    float launchYaw = 0;          // degrees to the right of the course
    float groundLength = 60;      // metres of ground ahead of the thrower
    float zeroLineDistance = 9;   // metres from the thrower's feet to the zero line
    bool withJumpCamera = false;  // a shot from above as the body crosses the zero line
    bool withBoss = false;        // an animated figure swapped for its physics version, under a ceiling
    float bossDistance = 0;       // metres beyond the zero line to the boss's office
    Scenery scenery = Scenery::Meadow;
    Tessel::Color sky;
    Tessel::Color ground;
    Outfit outfit;  // the thrower's
};

const std::vector<LevelDefinition>& LevelDefinitions();

// Builds one level, shown to the player as level `number` (from 1), into the scene being built.
void BuildLevel(const LevelDefinition& level, int number);

// Adds the engine systems the levels use, then every level to the build list in order.
// `bindings` runs in each level scene right after its content is built: the publisher's
// integration adds its scene bindings there.
void AddLevelScenes(Tessel::Engine& engine, std::function<void()> bindings = {});

}  // namespace Game
