/*
 * Answers each layer question by comparing the layer of the component's own game object with one
 * fixed number, through a single shared helper.
 */
#include "game/LayersUtility.h"

#include "engine/GameObject.h"

namespace Game {
namespace {
// An exact match of layer numbers, not a bit mask: a test for 13 holds on layer 13 alone, and the
// layers of parent objects play no part.
bool IsInLayer(const Tessel::Component& component, int layer) {
    return component.gameObject().layer() == layer;
}
}  // namespace

bool LayersUtility::IsInDefaultLayer(const Tessel::Component& component) {
    return IsInLayer(component, 0);
}
bool LayersUtility::IsInTouchPlaneLayer(const Tessel::Component& component) {
    return IsInLayer(component, 6);
}
bool LayersUtility::IsInPlayerLayer(const Tessel::Component& component) {
    return IsInLayer(component, 13);
}
bool LayersUtility::IsInCharacterLayer(const Tessel::Component& component) {
    return IsInLayer(component, 14);
}
bool LayersUtility::IsInDebrisLayer(const Tessel::Component& component) {
    return IsInLayer(component, 15);
}
bool LayersUtility::IsGroundLayer(const Tessel::Component& component) {
    return IsInLayer(component, 20);
}

}  // namespace Game
