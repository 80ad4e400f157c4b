#pragma once
// The scheduler's plumbing, for the engine's own sources only (objects, components, transforms, the
// static facades and tasks). Game, SDK and framework code use Engine.h, GameObject.h, Component.h
// and Task.h instead; nothing here is part of the engine's contract with them. Main thread only.

#include <functional>

#include "engine/Engine.h"

namespace Tessel::detail {

struct EngineInternal {
    static Coroutine StartRoutine(Engine& engine, Component& owner, Routine routine) {
        return engine.StartRoutine(owner, std::move(routine));
    }
    static void StopRoutine(Engine& engine, Component& owner, Coroutine coroutine) {
        engine.StopRoutine(owner, coroutine);
    }
    static void StopRoutines(Engine& engine, const Component& owner) { engine.StopRoutines(owner); }
    // Calls `done` once `seconds` have passed on `clock`, at the earliest during the next frame.
    static void AddTimer(Engine& engine, double seconds, Clock clock, std::function<void()> done) {
        engine.AddTimer(seconds, clock, std::move(done));
    }
    static void AddNextFrameCallback(Engine& engine, std::function<void()> done) {
        engine.AddNextFrameCallback(std::move(done));
    }

    static void OnAttached(Engine& engine, Component& component) { engine.OnAttached(component); }
    static void RefreshActivation(Engine& engine, GameObject& object) { engine.RefreshActivation(object); }
    static void OnComponentEnabledChanged(Engine& engine, Component& component) {
        engine.OnComponentEnabledChanged(component);
    }
    static void ScheduleDestroy(Engine& engine, Object& object) { engine.ScheduleDestroy(object); }
    static void MoveToPersistentScene(Engine& engine, GameObject& object) {
        engine.MoveToPersistentScene(object);
    }
    static void ForgetComponent(Engine& engine, Component& component) { engine.ForgetComponent(component); }
    static EngineOptions& MutableOptions(Engine& engine) { return engine.MutableOptions(); }
    static Scene& SceneForNewObjects(Engine& engine) { return engine.SceneForNewObjects(); }
};

}  // namespace Tessel::detail
