// The static facades (Time, Input, Application, Screen, Resources, SendMessage) over the running
// engine.
#include <fstream>
#include <sstream>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/EngineInternal.h"
#include "engine/Messages.h"
#include "engine/Resources.h"
#include "engine/Time.h"

namespace Tessel {
namespace {
Engine& E() {
    // Dereferenced without a check, so a facade call that goes through here needs a running
    // engine. isPlaying and SendMessage read Engine::Current() themselves because they also answer
    // without one.
    return *Engine::Current();
}
}  // namespace

double Time::time() {
    return E().time();
}
float Time::deltaTime() {
    return E().deltaTime();
}
double Time::unscaledTime() {
    return E().unscaledTime();
}
float Time::unscaledDeltaTime() {
    return E().unscaledDeltaTime();
}
double Time::realtimeSinceStartup() {
    // Reads the same engine value as unscaledTime() rather than a clock of its own.
    return E().unscaledTime();
}
float Time::timeScale() {
    return E().timeScale();
}
void Time::SetTimeScale(float scale) {
    E().SetTimeScale(scale);
}
float Time::fixedDeltaTime() {
    return E().fixedDeltaTime();
}
void Time::SetFixedDeltaTime(float seconds) {
    E().SetFixedDeltaTime(seconds);
}
double Time::fixedTime() {
    return E().fixedTime();
}
std::int64_t Time::frameCount() {
    return E().frameCount();
}

bool Input::GetMouseButton(int button) {
    // Only button 0 exists, mapped to the pointer; other buttons read as up. pointerPressed is
    // included so that this is true whenever GetMouseButtonDown is, even if the pointer no longer
    // counts as held.
    return button == 0 && (E().Input().pointerHeld() || E().Input().pointerPressed());
}
bool Input::GetMouseButtonDown(int button) {
    return button == 0 && E().Input().pointerPressed();
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && E().Input().pointerReleased();
}
Vector3 Input::mousePosition() {
    Vector2 p = E().Input().pointerPosition();
    return {p.x, p.y, 0};
}
bool Input::GetKey(KeyCode key) {
    return E().Input().keyHeld(key);
}
bool Input::GetKeyDown(KeyCode key) {
    return E().Input().keyPressed(key);
}
bool Input::GetKeyUp(KeyCode key) {
    return E().Input().keyReleased(key);
}
bool Input::anyKeyDown() {
    // A pointer press counts as a key here, though GetKeyDown reports keys alone.
    return E().Input().anyKeyPressed() || E().Input().pointerPressed();
}

const std::filesystem::path& Application::persistentDataPath() {
    return E().Options().persistentDataPath;
}
const std::filesystem::path& Application::temporaryCachePath() {
    return E().Options().temporaryCachePath;
}
const std::filesystem::path& Application::streamingAssetsPath() {
    return E().Options().streamingAssetsPath;
}
const std::filesystem::path& Application::dataPath() {
    return E().Options().contentPath;
}
bool Application::isBatchMode() {
    return E().Options().batchMode;
}
bool Application::isPlaying() {
    return Engine::Current() != nullptr;
}
const std::string& Application::identifier() {
    return E().Options().identifier;
}
const std::string& Application::systemLocale() {
    return E().Options().locale;
}
const std::string& Application::productName() {
    return E().Options().productName;
}
const std::string& Application::version() {
    return E().Options().version;
}
void Application::Quit() {
    E().RequestQuit();
}

int Screen::width() {
    return E().Options().screenWidth;
}
int Screen::height() {
    return E().Options().screenHeight;
}
float Screen::dpi() {
    return E().Options().dpi;
}
void Screen::SetResolution(int width, int height) {
    // Changes the running engine's own options, which width() and height() read; no window is
    // resized here.
    EngineOptions& options = detail::EngineInternal::MutableOptions(E());
    options.screenWidth = width;
    options.screenHeight = height;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    const std::filesystem::path base = E().Options().contentPath / "Resources" / std::filesystem::path(path);
    // The first regular file in this order wins: with both "a.txt" and "a.json" present, "a" loads
    // "a.txt". The empty extension comes last and also finds a path that already carries its
    // extension.
    for (const char* extension : {".txt", ".bytes", ".json", ".xml", ".plist", ""}) {
        std::filesystem::path candidate = base;
        // Appends to the name as text, so "config.v2" becomes "config.v2.txt"; replace_extension
        // would drop ".v2" and look for "config.txt".
        candidate += extension;
        std::error_code error;
        // With an error_code the test does not throw: a candidate that is absent or can't be
        // examined is skipped and the next extension tried.
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        std::ifstream in(candidate, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad()) {
            Debug::LogError("Resource '" + std::string(path) + "' couldn't be read from " +
                            candidate.string());
            return std::nullopt;
        }
        // An empty file gives an empty string, not nullopt: inserting no characters sets failbit
        // on bytes, but str() still works.
        return bytes.str();
    }
    return std::nullopt;
}

void SendMessage(std::string objectName, std::string methodName, std::string message) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Debug::LogWarning("SendMessage " + methodName + " to '" + objectName +
                          "' dropped: no engine is running");
        return;
    }
    // The closure owns the three strings, because it runs after this call has returned. The object
    // is looked up inside it, on the main thread, so the target needs to exist at delivery, not at
    // the time of sending.
    engine->Post([objectName = std::move(objectName), methodName = std::move(methodName),
                  message = std::move(message)] {
        GameObject* target = GameObject::Find(objectName);
        if (!target) {
            Debug::LogWarning("SendMessage " + methodName + ": no object named '" + objectName + "'");
            return;
        }
        // Handlers are copied out before the first one runs, since a handler may add or remove
        // components or destroy the target, which would invalidate the list being walked. They
        // then run in component order.
        std::vector<std::function<void(const std::string&)>> handlers;
        for (const auto& component : target->Components())
            if (auto* handler = component->FindMessageHandler(methodName)) handlers.push_back(*handler);
        if (handlers.empty()) {
            Debug::LogWarning("SendMessage " + methodName + " has no receiver on object '" + objectName +
                              "'");
            return;
        }
        for (auto& handler : handlers) handler(message);
    });
}

}  // namespace Tessel
