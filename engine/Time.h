#pragma once
// Frame time of the running engine. Scaled game time advances by the real frame delta times the
// time scale (a scale of 0 stops it); unscaled time always follows the clock. Main thread only.

#include <cstdint>

namespace Tessel {

// The two clocks a timed wait can run on. Scaled game time follows the time scale and stops while
// it is 0 (a paused game); real time is the unscaled frame time and never stops.
enum class Clock { Scaled, Realtime };

class Time {
public:
    static double time();      // scaled seconds since start, at the start of this frame
    static float deltaTime();  // scaled seconds of this frame (fixedDeltaTime in FixedUpdate)
    static double unscaledTime();
    static float unscaledDeltaTime();
    static double realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are clamped to 0
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static double fixedTime();
    static std::int64_t frameCount();  // frames begun since start; 1 during the first frame
};

}  // namespace Tessel
