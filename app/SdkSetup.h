#pragma once
// The SDK's part of the start-up: the facade object with its local configuration, and the first
// remote fetch, whose end logs one line with the number of local and remote parameters.

#include "app/AppModules.h"

namespace App {

void SetUpSdk();

}  // namespace App
