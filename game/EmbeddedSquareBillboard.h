#pragma once
// A square billboard beside the throwing field that plays the cross-promotion service's embedded
// square of one placement ("default"). While nothing shows it asks the service once a second
// (real time) for a ready square and, when there is one, plays it into its picture; the square then
// moves on to the placement's next videos by itself, and when it hides (no video left, or a click
// that hides it) the picture's object is deactivated and the billboard asks again a second later.
// Without the service, or before it has ads, the picture stays inactive. Each frame the picture's
// rect is kept over the billboard's world point as the main camera sees it, sized by its distance,
// and deactivated while the point is behind the camera. Leaving the scene destroys the square.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

namespace Holmvane::CrossPromo {
class EmbeddedSquare;
}

namespace Game {

class EmbeddedSquareBillboard : public Tessel::Component {
public:
    // Editor-set.
    Tessel::Ref<Tessel::RawImage> picture;    // on a rect of the overlay canvas, anchored at its centre
    Tessel::Ref<Tessel::UIRect> canvasTrans;  // the canvas's rectangle
    Tessel::Vector3 position;                 // the billboard's centre in the world
    float side = 3;                           // world units
    std::string placement = "default";

    // The square on show; null while none is.
    const std::shared_ptr<Holmvane::CrossPromo::EmbeddedSquare>& square() const { return square_; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void ShowNextSquare();

    std::shared_ptr<Tessel::RenderTexture> texture_;
    std::shared_ptr<Holmvane::CrossPromo::EmbeddedSquare> square_;
    double nextRequest_ = 0;  // unscaled time
};

}  // namespace Game
