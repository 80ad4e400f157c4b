/*
 * Each Update feeds the frame to the window and counts timeleft down; when the countdown runs out,
 * the window's average goes to the text and both start afresh.
 */
#include "game/FPSCounter.h"

#include <cstdio>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace Game {

void FPSCounter::Awake() {
    if (dontDestroyOnLoad) Tessel::DontDestroyOnLoad(gameObject());
    timeleft = updateInterval;
    if (toggleKey != Tessel::KeyCode::None && text) text->SetEnabled(false);
}

void FPSCounter::Update() {
    if (toggleKey != Tessel::KeyCode::None && Tessel::Input::GetKeyDown(toggleKey) && text)
        text->SetEnabled(!text->enabled());

    timeleft -= Tessel::Time::deltaTime();
    // At time scale 0.5, a scaled frame time of 0.01 s counts as 0.5 / 0.01 = 50 frames per
    // second.
    window.Sample(Tessel::Time::deltaTime(), Tessel::Time::timeScale());
    if (timeleft > 0) return;

    const float fps = window.Average();
    if (text) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2f FPS", static_cast<double>(fps));
        text->SetText(shown);
        text->SetColor(fps < targetFrameRate ? Tessel::Color::Red() : Tessel::Color::Green());
    }
    timeleft = updateInterval;
    window.Reset();
}

}  // namespace Game
