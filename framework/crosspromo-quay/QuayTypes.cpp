/*
 * Binds the queue server's two implementations to their interfaces by name; configuration looks up
 * these strings, so they must stay the same when a class is renamed.
 */
#include "framework/crosspromo-quay/QuayTypes.h"

#include "framework/crosspromo-quay/QuayImpressionTarget.h"
#include "framework/crosspromo-quay/QuayWaterfallSource.h"

namespace Holmvane::CrossPromo::Quay {

void RegisterTypes(TypeRegistry& types) {
    types.Register<QuayWaterfallSource, IWaterfallsSource>("Holmvane.CrossPromo.Quay.QuayWaterfallSource");
    types.Register<QuayImpressionTarget, IImpressionTarget>("Holmvane.CrossPromo.Quay.QuayImpressionTarget");
}

}  // namespace Holmvane::CrossPromo::Quay
