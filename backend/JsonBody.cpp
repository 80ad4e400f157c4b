/*
 * Builds the JSON answers of the backend's handlers and checks request bodies for them. ReadObject
 * returns either the parsed object or a sentence saying what is wrong, which a handler can pass to
 * ErrorAnswer.
 */
#include "backend/JsonBody.h"

namespace Backend {

using nlohmann::json;

Response OkAnswer() {
    return Response::Json(R"({"status":"ok"})");
}

Response ErrorAnswer(const std::string& message, int status) {
    return Response::Json(json{{"status", "error"}, {"message", message}}.dump(), status);
}

std::variant<json, std::string> ReadObject(const std::string& body,
                                           std::initializer_list<const char*> fields) {
    json object;
    try {
        object = json::parse(body);
    } catch (const json::exception& error) {
        return std::string("the body is not JSON: ") + error.what();
    }
    if (!object.is_object()) return std::string("the body is not a JSON object");
    // Stops at the first bad field, in the order given.
    for (const char* field : fields)
        if (!object.contains(field) || !object[field].is_string())
            return std::string("field \"") + field + "\" is missing or not text";
    return object;
}

}  // namespace Backend
