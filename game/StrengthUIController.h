#pragma once
// The strength meter: a purely visual wind-up bar that fills once and empties once during
// BeforeShot, lighting the lamp segments of its two halves, then stays finished.

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace Game {

class StrengthPart;

class StrengthUIController : public Tessel::Component {
public:
    // Editor-set.
    float loadingTime = 4;  // time scale of one fill, seconds
    std::function<float(float)> strengthGain = [](float) {
        return 1.0f;
    };  // fill speed over the fill level [0, 1]

    // Children 0 .. n/2 − 1 give the left half in order, children n − 1 down to n/2 the right half
    // (outermost first); every segment starts dark.
    void Awake() override;
    void Update() override;

    float Progress() const { return progress; }
    bool IsFinished() const { return isFinished; }
    const std::vector<Tessel::Ref<StrengthPart>>& LeftParts() const { return leftParts; }
    const std::vector<Tessel::Ref<StrengthPart>>& RightParts() const { return rightParts; }

private:
    std::vector<Tessel::Ref<StrengthPart>> leftParts, rightParts;
    float progress = 0;
    int direction = 1;
    bool isFinished = false;
    int lastEnabledPartsNum = 0;
};

}  // namespace Game
