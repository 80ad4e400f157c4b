#pragma once
// The SDK's part of the start-up: the application starts the SDK once, before the first scene loads;
// the facade brings up its own parts from there.

#include <nlohmann/json.hpp>

#include "app/AppModules.h"

namespace App {

void SetUpSdk();
// The facade's bring-up steps with their times, as the "sdk" section of the level report.
nlohmann::json SdkReportSection();

}  // namespace App
