#pragma once
// A frame-rate read-out for development: the average rate of each updateInterval window, with two
// decimals and "FPS" after it ("59.94 FPS"), red below 30 frames per second and green from 30 up. With a
// toggleKey the read-out starts hidden and the key shows and hides it.

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"

namespace Game {

// The running average of one sampling window. A frame's rate is the time scale divided by its
// (scaled) frame time, which is the real rate whatever the time scale. A frame in which no game time
// passes (time scale 0) tells nothing about the rate and is not counted.
struct FrameRateWindow {
    float accum = 0;
    int frames = 0;

    void Sample(float deltaTime, float timeScale) {
        if (deltaTime <= 0) return;
        accum += timeScale / deltaTime;
        frames += 1;
    }
    float Average() const { return frames > 0 ? accum / static_cast<float>(frames) : 0; }
    void Reset() { *this = {}; }
};

class FPSCounter : public Tessel::Component {
public:
    static constexpr float targetFrameRate = 30;

    // Editor-set.
    float updateInterval = 0.5f;
    bool dontDestroyOnLoad = false;
    Tessel::Ref<Tessel::Text> text;
    Tessel::KeyCode toggleKey = Tessel::KeyCode::None;

    void Awake() override;
    void Update() override;

private:
    FrameRateWindow window;
    float timeleft = 0;
};

}  // namespace Game
