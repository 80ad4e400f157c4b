/*
 * Ties framework services to the engine's frame loop. Initialize prepares the thread and
 * application state, then attaches a component to a persistent object; from then on that
 * component's Update drives the subscribers and the callback queue. Without a live component,
 * StartRoutine and OnUpdate throw, while StopRoutine and RemoveOnUpdate do nothing.
 */
#include "framework/core/ScriptletHost.h"

#include <stdexcept>

#include "engine/GameObject.h"
#include "framework/core/Application.h"
#include "framework/core/ThreadUtility.h"

namespace Holmvane {

void ScriptletHostBehaviour::Update() {
    // Handlers go first, so callbacks that worker threads queue while the handlers run can still
    // be dispatched in this frame.
    Updated.Raise();
    Utility::ThreadUtility::InvokeAwaitingCallbacks();
}

ScriptletHost::~ScriptletHost() {
    Deinitialize();
}

Tessel::Task<bool> ScriptletHost::Initialize() {
    // Comes first because IsMainThread is false on every thread until an id is stored.
    Utility::ThreadUtility::SetMainThreadId();
    Utility::Application::CacheRuntimeValues();
    Tessel::GameObject& object = Tessel::GameObject::Create(kObjectName);
    Tessel::DontDestroyOnLoad(object);
    behaviour_ = &object.AddComponent<ScriptletHostBehaviour>();
    // Callbacks queued before start-up run here, after behaviour_ is set, so they can already
    // start routines.
    Utility::ThreadUtility::InvokeAwaitingCallbacks();
    co_return true;
}

void ScriptletHost::Deinitialize() {
    if (auto* behaviour = behaviour_.Get()) {
        behaviour->StopAllCoroutines();  // now, not with the object at the end of the frame
        Tessel::Destroy(behaviour->gameObject());
    }
    // Makes a repeated call harmless, such as the destructor's after an explicit Deinitialize.
    behaviour_ = nullptr;
}

Tessel::Coroutine ScriptletHost::StartRoutine(Tessel::Routine routine) {
    auto* behaviour = behaviour_.Get();
    if (!behaviour) throw std::logic_error("ScriptletHost::StartRoutine before Initialize");
    return behaviour->StartCoroutine(std::move(routine));
}

void ScriptletHost::StopRoutine(Tessel::Coroutine coroutine) {
    if (auto* behaviour = behaviour_.Get()) behaviour->StopCoroutine(coroutine);
}

Tessel::EventToken ScriptletHost::OnUpdate(std::function<void()> handler) {
    auto* behaviour = behaviour_.Get();
    if (!behaviour) throw std::logic_error("ScriptletHost::OnUpdate before Initialize");
    return behaviour->Updated.Subscribe(std::move(handler));
}

void ScriptletHost::RemoveOnUpdate(Tessel::EventToken token) {
    if (auto* behaviour = behaviour_.Get()) behaviour->Updated.Unsubscribe(token);
}

}  // namespace Holmvane
