#pragma once
// Settles the graphics quality level on the first run: after 3 s of play it averages the frame rate
// over 0.5 s windows and steps the level down one per window until a window reaches 30 frames per
// second or level 0 is reached, then stores the level under "QualityID". Later runs apply the
// stored level when the component is created and measure nothing.

#include "engine/Component.h"
#include "game/FPSCounter.h"

namespace Game {

class QualityController : public Tessel::Component {
public:
    static constexpr const char* qualityKey = "QualityID";
    static constexpr float updateInterval = 0.5f;
    static constexpr float warmUpSeconds = 3;  // windows closing before this are discarded
    static constexpr float targetFrameRate = 30;
    static constexpr int startQuality = 2;

    void Awake() override;
    void Update() override;

    // Logs "Quality set to: <quality>" and makes that level current.
    static void SetQuality(int quality);

    int Quality() const { return quality; }
    bool QualitySet() const { return qualitySet; }
    int IntervalsChecked() const { return intervalsChecked; }

private:
    void CloseWindow();

    FrameRateWindow window;
    float intervalTimeleft = 0;  // the first window closes on the first frame
    int intervalsChecked = 0;
    bool qualitySet = false;
    double startCheckingTime = 0;
    int quality = startQuality;
};

}  // namespace Game
