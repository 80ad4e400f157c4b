#pragma once
// Reading and answering the JSON bodies of the backend's endpoints. Any thread.

#include <initializer_list>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "backend/Server.h"

namespace Backend {

// 200 {"status":"ok"}.
Response OkAnswer();
// {"status":"error","message":<message>} with `status`.
Response ErrorAnswer(const std::string& message, int status = 200);

// The body as a JSON object whose `fields` are texts; otherwise what is wrong with it.
std::variant<nlohmann::json, std::string> ReadObject(const std::string& body,
                                                     std::initializer_list<const char*> fields);

}  // namespace Backend
