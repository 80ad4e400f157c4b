/*
 * Turns a queued ad into a new square playing its local content file, always marked as a video.
 */
#include "framework/crosspromo/EmbeddedSquareController.h"

#include "framework/crosspromo/EmbeddedSquare.h"

namespace Holmvane::CrossPromo {

std::shared_ptr<IAd> EmbeddedSquareController::CreateHandle(const AdData& ad, DisplayedAdInfo info) {
    return std::make_shared<EmbeddedSquare>(ad.localContentAssetUrl, true, std::move(info));
}

}  // namespace Holmvane::CrossPromo
