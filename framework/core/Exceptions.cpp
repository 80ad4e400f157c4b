/*
 * Tells the WouldThrow subscribers about an unthrown exception first, then writes its text to the
 * error log.
 */
#include "framework/core/Exceptions.h"

#include <string>

#include "engine/DebugLog.h"

namespace Holmvane {

void Exceptions::Report(const std::exception& exception) {
    WouldThrow.Raise(exception);
    Tessel::Debug::LogError(std::string("Exception has not been thrown! ") + exception.what());
}

}  // namespace Holmvane
