#pragma once
// The game's ads, bound into each level scene as a published game's integration binds them:
//   - a banner while the level is played (from the start of aiming), taken away when the end
//     screen shows;
//   - an interstitial ("level_end") when the player leaves an end screen, by either button;
//   - on the win screen, a rewarded video ("double_coins") whose reward doubles the level's coins.
// While a full-screen ad is on screen the game's time stands still, as the phone's ad activity
// would pause it. Every request is kept in the ad log, which the level report carries as "ads".

#include <memory>

#include "app/AppModules.h"

namespace App {

class AdRequestLog;

// Before SetUpGame: sets the level bindings and the report's "ads" section. Main thread.
std::shared_ptr<AdRequestLog> SetUpAds(RunContext& context);

}  // namespace App
