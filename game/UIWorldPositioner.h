#pragma once
// A floating points label: once shown it keeps its rectangle over a world point as the world camera
// (CameraChanger's) sees it, while its label grows, rises 100 units and fades out. It stays, fully
// transparent, when its animation ends.

#include "engine/Object.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "game/Singleton.h"

namespace Game {

class UIWorldPositioner : public Tessel::Component {
public:
    // Editor-set. The label is a child of this object, so that it rises from the followed point.
    Tessel::Ref<Tessel::UIRect> rectTrans;    // this object's rectangle, anchored at the canvas centre
    Tessel::Ref<Tessel::Camera> uiCam;        // the camera that shows the canvas
    Tessel::Ref<Tessel::UIRect> canvasTrans;  // the canvas's rectangle
    Tessel::Vector3 offset;                   // added to target, in world units
    Tessel::Ref<Tessel::Text> text;           // the label

    Tessel::Vector3 target;  // the followed world point

    // Shows "<sprite=0><points>" and starts the label's animation.
    void SetPoints(int points);
    void Update() override;

    // A copy of this object with its rectangle, its label and its settings, under the same parent and
    // active (a template may be kept inactive). Other children are not copied.
    UIWorldPositioner& Copy() const;

    bool WasShown() const { return wasShown; }

private:
    bool wasShown = false;
};

}  // namespace Game
