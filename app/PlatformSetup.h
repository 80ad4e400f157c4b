#pragma once
// The desktop stand-ins of the phone and of the publisher's native plug-ins, registered in the Java
// bridge before any subsystem calls them.

#include "app/AppModules.h"

namespace App {

void RegisterPlatformStandIns(const RunContext& context);

}  // namespace App
