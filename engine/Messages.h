#pragma once
// Native messages: a plug-in answers by naming an object, a method and one string. The message is
// queued (from any thread) and delivered on the main thread at the start of the next frame to every
// handler of that method on the first active object of that name. An unknown object or method is
// written to the debug log as a warning and nothing else happens.

#include <string>

namespace Tessel {

void SendMessage(std::string objectName, std::string methodName, std::string message);

}  // namespace Tessel
