#pragma once
// Measures how far the thrown body has gone beyond the zero line, horizontally, while it flies
// (AfterShot), and shows it as "Distance:\n12,34" with the device's decimal separator. The label
// starts transparent and fades in when counting starts.

#include <string>

#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "game/Singleton.h"

namespace Game {

class DistanceController : public Singleton<DistanceController> {
public:
    // Editor-set. The controller sits on the read-out's object; its UIRect is what slides on a win.
    Tessel::Ref<Tessel::Text> distanceText;
    Tessel::Ref<Tessel::Transform> projectile;
    Tessel::Ref<Tessel::Transform> pointZero;
    Tessel::Ref<Tessel::Transform> pointZeroLine;

    float distance = 0;  // beyond the zero line, never negative; frozen once the flight phase ends

    void Awake() override;
    void Update() override;

    void Show();  // fades the label in over 0.5 s
    void StarCountingDistance();

    Tessel::UIRect& Rect() const { return *GetComponent<Tessel::UIRect>(); }
    bool IsCounting() const { return isCounting; }

private:
    bool isCounting = false;
    std::string decimalSeparator;
};

}  // namespace Game
