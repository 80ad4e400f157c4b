#pragma once
// The project's physics-layer numbers; level objects are placed on these layers.

namespace Game {

struct IDOfLayer {
    static constexpr int Default = 0;
    static constexpr int UI = 5;
    static constexpr int PostProcessing = 8;
    static constexpr int VehicleMain = 11;
    static constexpr int VehicleBody = 12;
    static constexpr int VehicleWheels = 13;
    static constexpr int Character = 16;
    static constexpr int FailEndGameTrigger = 18;
    static constexpr int Ground = 19;
    static constexpr int GroundForProjector = 20;
    static constexpr int Shield = 21;
    static constexpr int Crate = 22;
};

}  // namespace Game
