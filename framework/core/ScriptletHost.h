#pragma once
// The framework's engine host: a service that keeps one persistent engine object, "ScriptletHost",
// whose component runs per-frame routines for other services and, at the end of its update each
// frame, dispatches ThreadUtility's main-thread queue. Initialising it also runs the framework's
// start-up hooks (ThreadUtility::SetMainThreadId, Application::CacheRuntimeValues). Main thread only;
// needs a running engine.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "framework/core/Service.h"

namespace Holmvane {

// The component on the host object.
class ScriptletHostBehaviour : public Tessel::Component {
public:
    // Raised every frame during Update, before the main-thread queue is dispatched.
    Tessel::Event<> Updated;
    void Update() override;
};

class ScriptletHost : public IService {
public:
    static constexpr const char* kObjectName = "ScriptletHost";

    ~ScriptletHost() override;
    Tessel::Task<bool> Initialize() override;
    void Deinitialize() override;

    // Routines run on the host component and stop when the host is deinitialised.
    Tessel::Coroutine StartRoutine(Tessel::Routine routine);
    void StopRoutine(Tessel::Coroutine coroutine);
    // Subscribes to the host's per-frame update; keep the token to unsubscribe.
    Tessel::EventToken OnUpdate(std::function<void()> handler);
    void RemoveOnUpdate(Tessel::EventToken token);

    // The host component; null before Initialize and after Deinitialize.
    ScriptletHostBehaviour* Behaviour() const { return behaviour_.Get(); }

private:
    Tessel::Ref<ScriptletHostBehaviour> behaviour_;
};

}  // namespace Holmvane
