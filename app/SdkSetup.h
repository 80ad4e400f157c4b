#pragma once
// The SDK's part of the start-up: the application starts the SDK once, before the first scene loads;
// the facade brings up its own parts from there. The level report gets the sections "sdk" (the
// facade's bring-up steps with their times), "attribution" (how the conversion wait ended, each
// answer to a purchase) and "impressionUploads" (each step of each impression upload).

#include "app/AppModules.h"

namespace App {

void SetUpSdk(const RunContext& context);

}  // namespace App
