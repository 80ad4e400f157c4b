/*
 * Drives the game frame by frame: Step advances the clocks, runs posted work and input, then
 * starts, fixed steps, updates, routines, timers, late updates, rendering, end-of-frame work,
 * destruction and a pending scene load, in that order. Components enter through Activate, which
 * lists them for the frame hooks their class overrides and queues their Start; Unlist blanks those
 * entries, and the end of Step compacts the lists. Destruction, scene loads and start calls are
 * queued, so hooks can ask for them in mid-frame. Routines and timers are resumed from Step by
 * comparing frame numbers and due times. One engine exists at a time, and the free functions and
 * component methods reach it through Engine::Current().
 */
#include "engine/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/DebugLog.h"
#include "engine/EngineInternal.h"
#include "engine/Task.h"

namespace Tessel {

namespace detail {

// One started routine. The root is the coroutine frame the engine owns and destroys; the leaf is
// the handle Resume continues, at first the root itself. While running is set the routine's code
// is on the stack, so stopping it may only set stopped, and Resume destroys the frame afterwards.
// The state stays in routines_ until CollectFinishedRoutines, so loops by index over that list
// stay valid.
struct RoutineState {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    WaitKind kind = WaitKind::NextFrame;
    double due = 0;
    std::int64_t afterFrame = 0;
    std::function<bool()> predicate;
    bool finished = false;
    bool running = false;
    bool stopped = false;
};

void SetLeaf(RoutineState& state, std::coroutine_handle<> leaf) {
    state.leaf = leaf;
}
void MarkFinished(RoutineState& state) {
    state.finished = true;
}

void ArmWait(RoutineState& state, WaitKind kind, double seconds, std::function<bool()> predicate) {
    Engine& engine = *Engine::Current();
    state.kind = kind;
    state.predicate = std::move(predicate);
    // A wait may end only in a frame after this one: armed in frame 5, it is looked at from frame
    // 6 on. Two of the cases below lower this by one to allow the same frame.
    state.afterFrame = engine.frameCount_;
    switch (kind) {
        case WaitKind::ScaledTime:
            state.due = engine.time() + seconds;
            break;
        case WaitKind::RealTime:
            state.due = engine.unscaledTime_ + seconds;
            break;
        // Not yet at this frame's end: it resumes there.
        case WaitKind::EndOfFrame:
            if (!engine.inEndOfFrame_) state.afterFrame = engine.frameCount_ - 1;
            break;
        // Polled from this frame's routine phase on (it was found false just now).
        case WaitKind::Until:
            state.afterFrame = engine.frameCount_ - 1;
            break;
        case WaitKind::NextFrame:
            break;
    }
}

}  // namespace detail

namespace {
std::atomic<Engine*> currentEngine{nullptr};

// The parameters are taken by value because they live in the coroutine's frame across the wait; a
// reference could dangle by then.
Routine InvokeAfter(std::function<void()> action, float seconds) {
    co_await WaitForSeconds{seconds};
    action();
}

void LogEscaped(std::exception_ptr error, const std::string& where, const Object* context = nullptr) {
    // Rethrown only to find its type: a std::exception adds its message, anything else is logged
    // by place alone.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Debug::LogError("Unhandled exception in " + where + ": " + e.what(), context);
    } catch (...) {
        Debug::LogError("Unhandled exception in " + where, context);
    }
}
// For the handler of an exception escaping one of a component's frame-loop callbacks: it is logged
// with the component and the frame goes on, so one faulty component neither stops the game nor
// loses what is not saved yet.
void LogEscapedCallback(Component& component, const char* callback) {
    LogEscaped(std::current_exception(),
               std::string(callback) + " of '" + component.gameObject().name() + "'", &component);
}
// Runs one of a component's frame-loop callbacks, guarded as above.
template <class F>
void RunGuarded(Component& component, const char* callback, F&& call) {
    try {
        call(component);
    } catch (...) {
        LogEscapedCallback(component, callback);
    }
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {
    if (currentEngine.load()) throw std::logic_error("An engine is already running");
    if (options_.persistentDataPath.empty())
        throw std::invalid_argument("EngineOptions.persistentDataPath is required");
    if (options_.temporaryCachePath.empty())
        options_.temporaryCachePath = options_.persistentDataPath / "cache";
    if (options_.streamingAssetsPath.empty())
        options_.streamingAssetsPath = options_.contentPath / "StreamingAssets";
    // A folder that cannot be made is reported by its users (the store names it and runs in memory).
    std::error_code ignored;
    std::filesystem::create_directories(options_.persistentDataPath, ignored);
    std::filesystem::create_directories(options_.temporaryCachePath, ignored);
    fixedDeltaTime_ = options_.fixedDeltaTime;
    store_ = KeyValueStore::Open(options_.persistentDataPath);
    // Set after the checks and the opening of the store, so a constructor that throws there leaves
    // no engine registered.
    currentEngine = this;
    activeScene_ = std::make_unique<Scene>("Untitled", -1);
    persistentScene_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
}

// Scenes go first, because their OnDisable and OnDestroy hooks may still use systems, timers and
// the store. The current engine is cleared last, since code run by the earlier steps, such as a
// component's destructor, looks it up.
Engine::~Engine() {
    for (Scene* scene : {activeScene_.get(), persistentScene_.get()}) UnloadScene(*scene);
    for (auto& state : routines_)
        if (state->root) state->root.destroy();
    routines_.clear();
    detail::TaskFrames::DestroyAll();
    timers_.clear();
    posted_.Clear();
    systems_.clear();
    activeScene_.reset();
    persistentScene_.reset();
    currentEngine = nullptr;
}

Engine* Engine::Current() {
    return currentEngine.load();
}

KeyValueStore& Store() {
    return Engine::Current()->Store();
}

// ---------------------------------------------------------------------------------------------
// Scenes

int Engine::AddScene(std::string name, SceneBuilder builder) {
    buildList_.push_back({std::move(name), std::move(builder)});
    return static_cast<int>(buildList_.size()) - 1;
}

// Before the first frame the scene is replaced at once. Later the request waits for the end of
// Step, so that no hook loses its scene while running; of several requests in one frame the last
// one counts. An index out of range is logged and changes nothing.
void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= SceneCount()) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded: the build has " + std::to_string(SceneCount()) + " scenes");
        return;
    }
    if (frameCount_ == 0 && !inEndOfFrame_) {
        UnloadScene(*activeScene_);
        BuildScene(buildIndex);
    } else {
        pendingLoad_ = buildIndex;
    }
}

Scene& Engine::ActiveScene() {
    return *activeScene_;
}

std::vector<Scene*> Engine::LoadedScenes() {
    return {activeScene_.get(), persistentScene_.get()};
}

Scene& Engine::SceneForNewObjects() {
    return *activeScene_;
}

// While a scope is open, attached components and changed objects are only noted in heldBack_.
// Scopes may nest; the outermost one activates what was noted.
Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) {
    ++engine_.buildDepth_;
}

Engine::BuildScope::~BuildScope() {
    if (--engine_.buildDepth_ > 0) return;
    // Moved out first, because the hooks run below may open scopes and hold back objects
    // themselves. An object can be listed several times, once for each component attached;
    // Activate's flags make the repeats harmless. The reference yields null for an object that has
    // gone meanwhile.
    auto held = std::move(engine_.heldBack_);
    engine_.heldBack_.clear();
    for (const Ref<GameObject>& ref : held)
        if (GameObject* object = ref.Get(); object && object->activeInHierarchy())
            engine_.ActivateTree(*object);
}

void Engine::BuildScene(int buildIndex) {
    activeScene_ = std::make_unique<Scene>(buildList_[buildIndex].name, buildIndex);
    // Closes when this function returns, after the builder, so Awake runs with the whole scene in
    // place.
    BuildScope scope(*this);
    buildList_[buildIndex].builder(*activeScene_);
}

void Engine::UnloadScene(Scene& scene) {
    // The roots are moved out so that hooks changing the scene's list do not disturb this loop.
    // The objects are freed only after each root is torn down, so an OnDestroy can still reach
    // objects under another root.
    auto roots = std::move(scene.roots_);
    scene.roots_.clear();
    for (auto& root : roots) TearDown(*root);
    roots.clear();
    scene.loaded_ = false;
}

void Engine::MoveToPersistentScene(GameObject& object) {
    if (object.parent_) {
        Debug::LogWarning("DontDestroyOnLoad only works for root objects", &object);
        return;
    }
    if (&object.scene() == persistentScene_.get()) return;
    auto& roots = object.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == &object; });
    // Happens while the scene is being unloaded, when its roots have been moved out of the list.
    if (it == roots.end()) return;
    // Ownership must move before the erase, which would otherwise destroy the object; the erase
    // then removes an empty slot.
    persistentScene_->roots_.push_back(std::move(*it));
    roots.erase(it);
    std::function<void(GameObject&)> move = [&](GameObject& o) {
        o.scene_ = persistentScene_.get();
        for (auto& child : o.children_) move(*child);
    };
    move(object);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

namespace {
// The run in a hook list entry of a component that has not started yet or was unlisted.
std::size_t Skip(const Component::FrameEntry*, std::size_t from, std::size_t) {
    // Moves past the entry without touching its component, which may be null.
    return from + 1;
}
}  // namespace

void Engine::OnAttached(Component& component) {
    GameObject& object = component.gameObject();
    if (buildDepth_ > 0) {
        heldBack_.emplace_back(&object);
        return;
    }
    if (object.activeInHierarchy()) Activate(component);
}

// Brings a component to life as far as its state allows. Awake runs once and even for a disabled
// component; listing, the queuing of Start and OnEnable need it enabled on an active object. The
// state is tested after Awake because Awake may have changed it. onEnableCalled_ is set before
// OnEnable, so a nested call does not enable it twice.
void Engine::Activate(Component& c) {
    if (c.IsDestroyPending()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    if (!c.enabled_ || c.onEnableCalled_ || !c.gameObject().activeInHierarchy()) return;
    c.onEnableCalled_ = true;
    for (int hook = 0; hook < Component::kFrameHookCount; ++hook) {
        const Component::FrameRun run = (*c.frameRuns_)[hook];
        if (!run) continue;
        // Until Start has run the entry holds its slot with Skip; RunStarts puts the real run in.
        const Component::FrameEntry entry{&c, c.started_ ? run : Skip};
        c.hookSlots_[hook] = hookLists_[hook].size();
        // A pass over this hook is running and holds a pointer into the list, which therefore must
        // not grow. The slot is the one the entry will have after the pass: with 10 listed and 2
        // joining it is 12, which ListedEntry finds as joining_[2] for now.
        if (hook == passHook_) {
            c.hookSlots_[hook] += joining_.size();
            joining_.push_back(entry);
        } else {
            hookLists_[hook].push_back(entry);
        }
    }
    // startQueued_ keeps a component that is disabled and enabled again before its Start from
    // being queued twice.
    if (c.startable_ && !c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.emplace_back(&c);
    }
    c.OnEnable();
}

// Returns early unless OnEnable was called, so the two hooks come in pairs. Unlisting first clears
// the flag, so an OnDisable that disables its component again does not recurse. Routines are left
// running here: disabling a component does not stop them, deactivating its object does.
void Engine::Deactivate(Component& c) {
    if (!c.onEnableCalled_) return;
    Unlist(c);
    c.OnDisable();
}

void Engine::ActivateTree(GameObject& object) {
    // Walked by index with the size read anew each time, because hooks may attach components or
    // children and move the storage.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        if (!object.activeInHierarchy()) return;  // a hook deactivated it again
        Activate(*object.components_[i]);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        if (object.children_[i]->activeSelf_) ActivateTree(*object.children_[i]);
}

// Goes from parent to children like ActivateTree. Children switched off themselves are passed
// over, as they were already inactive.
void Engine::DeactivateTree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Deactivate(*object.components_[i]);
        StopRoutines(*object.components_[i]);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i)
        if (object.children_[i]->activeSelf_) DeactivateTree(*object.children_[i]);
}

void Engine::RefreshActivation(GameObject& object) {
    if (buildDepth_ > 0) {
        heldBack_.emplace_back(&object);
        return;
    }
    if (object.activeInHierarchy())
        ActivateTree(object);
    else
        DeactivateTree(object);
}

void Engine::OnComponentEnabledChanged(Component& component) {
    // Components held back need no note here: Activate reads enabled_ when the scope closes.
    if (buildDepth_ > 0) return;
    if (component.enabled_ && component.gameObject().activeInHierarchy())
        Activate(component);
    else
        Deactivate(component);
}

void Engine::Unlist(Component& c) {
    if (!c.onEnableCalled_) return;
    c.onEnableCalled_ = false;
    for (int hook = 0; hook < Component::kFrameHookCount; ++hook) {
        if (!(*c.frameRuns_)[hook]) continue;
        // Blanked, not erased, so the slots of other components and the index of a running pass
        // stay right. A run of the same class also stops here, since the entry no longer names it.
        // Step removes the blanks at its end.
        ListedEntry(hook, c.hookSlots_[hook]) = {nullptr, Skip};
        hookListsDirty_ = true;
    }
}

// Called from the component's destructor, so it drops what the engine holds without calling
// OnDisable, whose override is already gone by then.
void Engine::ForgetComponent(Component& component) {
    Unlist(component);
    StopRoutines(component);
}

// Marks the object and queues it for RunDestroys; a second call does nothing. A handle is queued
// because the object may be freed with its parent before its turn.
void Engine::ScheduleDestroy(Object& object) {
    if (object.destroyPending_) return;
    if (dynamic_cast<Transform*>(&object)) {
        Debug::LogError("Destroying a Transform is not allowed; destroy its object instead", &object);
        return;
    }
    object.destroyPending_ = true;
    destroyQueue_.push_back(object.Handle());
}

// Runs the closing hooks of a whole tree but frees nothing; the caller erases the owning pointer
// afterwards. OnDisable reaches the active part of the tree before the first OnDestroy, and
// parents come before their children in both.
void Engine::TearDown(GameObject& object) {
    object.destroyPending_ = true;
    if (object.activeInHierarchy()) DeactivateTree(object);
    std::function<void(GameObject&)> destroyHooks = [&](GameObject& o) {
        for (std::size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            c.destroyPending_ = true;
            // Catches a routine that an OnDisable hook started after DeactivateTree had passed
            // this component. With the pending mark set above, StartRoutine refuses new ones.
            StopRoutines(c);
            // A component that never woke gets no OnDestroy either.
            if (c.awoken_) c.OnDestroy();
        }
        for (std::size_t i = 0; i < o.children_.size(); ++i) destroyHooks(*o.children_[i]);
    };
    destroyHooks(object);
}

void Engine::DestroyComponentNow(Component& component) {
    Deactivate(component);
    StopRoutines(component);
    if (component.awoken_) component.OnDestroy();
    auto& list = component.gameObject().components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    // Frees the component, so the reference must not be used after this.
    if (it != list.end()) list.erase(it);
}

// Repeats until the queue is empty, so objects that an OnDestroy hook destroys in turn go in the
// same frame.
void Engine::RunDestroys() {
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (ObjectHandle handle : queue) {
            Object* object = Object::Resolve(handle);
            if (!object) continue;  // went with its parent earlier in this pass
            if (auto* component = dynamic_cast<Component*>(object)) {
                DestroyComponentNow(*component);
                continue;
            }
            auto& gameObject = static_cast<GameObject&>(*object);
            TearDown(gameObject);
            auto& owner = gameObject.parent_ ? gameObject.parent_->children_ : gameObject.scene_->roots_;
            // Looked up only after TearDown, whose hooks may have changed the owner's list.
            auto it = std::find_if(owner.begin(), owner.end(),
                                   [&](const auto& o) { return o.get() == &gameObject; });
            if (it != owner.end()) owner.erase(it);
        }
    }
}

// Repeats until the queue is empty: what a Start creates is started in the same call, before the
// hook pass that follows.
void Engine::RunStarts() {
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (const Ref<Component>& ref : queue) {
            Component* c = ref.Get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->onEnableCalled_) continue;  // re-queued when enabled again
            c->started_ = true;
            // The real runs replace Skip before Start is called. If Start disables its component,
            // Unlist blanks the entries again; setting them afterwards would bring a blanked entry
            // back.
            for (int hook = 0; hook < Component::kFrameHookCount; ++hook)
                if (const Component::FrameRun run = (*c->frameRuns_)[hook])
                    ListedEntry(hook, c->hookSlots_[hook]).run = run;
            RunGuarded(*c, "Start", [](Component& started) { started.Start(); });
        }
    }
}

namespace {
// Indexed by FrameHook, so the order must follow that enum.
constexpr const char* kHookNames[Component::kFrameHookCount] = {"FixedUpdate", "Update", "LateUpdate"};
}

void Component::LogEscapedFrameCall(Component& component, FrameHook hook) {
    LogEscapedCallback(component, kHookNames[hook]);
}

// Each run answers the index where it stopped: started components of classes A A B B A are called
// in three runs, 0 to 2, 2 to 4 and 4 to 5. Components enabled during the pass gather in joining_
// and are appended afterwards in order, which makes their slots true. passHook_ holds a single
// hook, so passes must not nest.
void Engine::RunHookPass(Component::FrameHook hook) {
    auto& list = hookLists_[hook];
    const Component::FrameEntry* entries = list.data();
    const std::size_t count = list.size();  // those enabled meanwhile wait for the next frame
    passHook_ = hook;
    for (std::size_t i = 0; i < count;) i = entries[i].run(entries, i, count);  // a row of one class each
    passHook_ = kNoPass;
    list.insert(list.end(), joining_.begin(), joining_.end());
    joining_.clear();
}

Component::FrameEntry& Engine::ListedEntry(int hook, std::size_t slot) {
    auto& list = hookLists_[hook];
    // Slots past the list's end belong to entries waiting in joining_ for the running pass to
    // finish.
    return slot < list.size() ? list[slot] : joining_[slot - list.size()];
}

// Visits the components that have woken, including those now disabled or inactive, in the active
// scene and then in the persistent one.
void Engine::ForEachComponent(const std::function<void(Component&)>& visit) {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        for (std::size_t i = 0; i < o.components_.size(); ++i)
            if (o.components_[i]->awoken_) visit(*o.components_[i]);
        for (std::size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
    };
    for (Scene* scene : LoadedScenes())
        for (std::size_t i = 0; i < scene->roots_.size(); ++i) walk(*scene->roots_[i]);
}

// ---------------------------------------------------------------------------------------------
// Routines and timers

Coroutine Engine::StartRoutine(Component& owner, Routine routine) {
    if (!owner.gameObject().activeInHierarchy() || owner.IsDestroyPending()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" + owner.name() +
                        "' is inactive or being destroyed");
        return {};
    }
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    auto state = std::make_unique<detail::RoutineState>();
    state->id = ++lastRoutineId_;
    state->owner = &owner;
    state->root = handle;
    state->leaf = handle;
    handle.promise().state = state.get();
    // The state is on the heap, so this reference holds even when the routine starts others and
    // routines_ grows.
    detail::RoutineState& ref = *state;
    routines_.push_back(std::move(state));
    Resume(ref);
    // A routine that ended before its first wait gives an empty handle, as there is nothing left
    // to stop.
    return ref.finished || ref.stopped ? Coroutine{} : Coroutine{ref.id};
}

// Continues a routine until its next wait or its end. Its frame is destroyed only once resume has
// returned, which is what lets a routine stop itself or destroy its owner. An escaped exception is
// logged before the frame holding it goes, unless the routine was stopped.
void Engine::Resume(detail::RoutineState& state) {
    state.running = true;
    state.leaf.resume();
    state.running = false;
    if (state.finished && state.root.promise().error && !state.stopped)
        LogEscaped(state.root.promise().error, "a routine of '" + state.owner->name() + "'");
    if (state.finished || state.stopped) {
        state.root.destroy();
        state.root = {};
        state.stopped = true;
    }
}

void Engine::StopRoutine(Component& owner, Coroutine coroutine) {
    for (auto& state : routines_) {
        // The owner must match too: a component cannot stop another's routine by its id.
        if (state->id != coroutine.id || state->owner != &owner || state->stopped) continue;
        state->stopped = true;
        if (!state->running && state->root) {
            state->root.destroy();
            state->root = {};
        }
    }
}

void Engine::StopRoutines(const Component& owner) {
    for (auto& state : routines_) {
        if (state->owner != &owner || state->stopped) continue;
        state->stopped = true;
        if (!state->running && state->root) {
            state->root.destroy();
            state->root = {};
        }
    }
}

void Engine::ResumeRoutines() {
    // Ten deltas of 0.1 add up to 0.9999999999999999; with the slack a wait of one second ends
    // there and not a frame later.
    constexpr double kSlack = 1e-9;  // sums of frame deltas land a hair below an exact due time
    // The size is read anew, so routines started by a resumed one are reached in this loop. Their
    // frame and time waits are held back by afterFrame, while an Until condition is polled at
    // once.
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        detail::RoutineState& s = *routines_[i];
        if (s.stopped || s.finished || s.running || frameCount_ <= s.afterFrame) continue;
        bool ready = false;
        switch (s.kind) {
            case detail::WaitKind::NextFrame:
                ready = true;
                break;
            case detail::WaitKind::ScaledTime:
                ready = time_ + kSlack >= s.due;
                break;
            case detail::WaitKind::RealTime:
                ready = unscaledTime_ + kSlack >= s.due;
                break;
            case detail::WaitKind::EndOfFrame:
                break;
            case detail::WaitKind::Until:
                try {
                    ready = s.predicate();
                } catch (...) {
                    LogEscaped(std::current_exception(), "a wait condition of '" + s.owner->name() + "'");
                    // A condition that throws ends its routine, so it is not polled and logged
                    // again each frame.
                    StopRoutine(*s.owner, Coroutine{s.id});
                }
                break;
        }
        if (ready) Resume(s);
    }

    // Timers not yet due move to the front and the due ones to the tail, which is taken out before
    // any callback runs, as callbacks may add timers. The partition does not keep order, so timers
    // due in one frame may fire in any order.
    auto due = std::partition(timers_.begin(), timers_.end(), [&](const Timer& t) {
        const double now = t.clock == Clock::Scaled ? time_ : unscaledTime_;
        return frameCount_ <= t.afterFrame || now + kSlack < t.due;
    });
    std::vector<Timer> fired(std::make_move_iterator(due), std::make_move_iterator(timers_.end()));
    timers_.erase(due, timers_.end());
    for (Timer& timer : fired) timer.done();
}

void Engine::ResumeEndOfFrame() {
    // Read by ArmWait: an end-of-frame wait begun from here on belongs to the next frame, also for
    // a routine started in this loop.
    inEndOfFrame_ = true;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        detail::RoutineState& s = *routines_[i];
        if (s.stopped || s.finished || s.running || s.kind != detail::WaitKind::EndOfFrame) continue;
        if (frameCount_ > s.afterFrame) Resume(s);
    }
    ForEachSystem([&](EngineSystem& system) { system.EndOfFrame(); });
    inEndOfFrame_ = false;
}

void Engine::CollectFinishedRoutines() {
    // Resume marks finished routines as stopped too, so one test covers both. A running one must
    // stay, since Resume still uses its state.
    std::erase_if(routines_, [](const auto& s) { return s->stopped && !s->running; });
}

void Engine::AddTimer(double seconds, Clock clock, std::function<void()> done) {
    const double now = clock == Clock::Scaled ? time_ : unscaledTime_;
    timers_.push_back({now + seconds, clock, frameCount_, std::move(done)});
}

void Engine::AddNextFrameCallback(std::function<void()> done) {
    // Time 0 has already passed, so afterFrame alone decides: added in frame 7, it runs in frame
    // 8.
    timers_.push_back({0, Clock::Realtime, frameCount_, std::move(done)});
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::Post(std::function<void()> work) {
    posted_.Push(std::move(work));
}

void Engine::DrainPosted() {
    posted_.Drain([](std::exception_ptr error) { LogEscaped(error, "main-thread work"); });
}

// The source writes to a state of its own, which stays continuous while a filter takes the input;
// the game reads input_, a copy that is emptied then. Filters are asked in order, and those after
// the taker are not asked.
void Engine::PollInput() {
    sourceInput_.BeginFrame();
    if (inputSource_) inputSource_->Poll(sourceInput_);
    input_ = sourceInput_;
    for (const auto& filter : inputFilters_)
        if (filter->Take(sourceInput_)) {
            input_ = InputState{};
            return;
        }
}

const InputFilter* Engine::InputTakenBy() const {
    for (const auto& filter : inputFilters_)
        if (filter->TakesAllInput()) return filter.get();
    return nullptr;
}

void Engine::Step(double realDelta) {
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(realDelta);
    unscaledTime_ += realDelta;
    // With a time scale of 0 scaled time stands still and no fixed steps run, but Update and the
    // real-time waits go on.
    deltaTime_ = static_cast<float>(realDelta * timeScale_);
    time_ += realDelta * timeScale_;

    DrainPosted();
    PollInput();

    RunStarts();
    fixedAccumulator_ += realDelta * timeScale_;
    // Spends the gathered time in whole fixed steps and carries the rest over. With steps of 0.02
    // and frames of 1/60 the first frame runs none and the next five run one each, which uses up
    // the 0.1 seconds; the slack makes the sixth count. The test for a positive step keeps a step
    // of 0 from looping forever.
    while (fixedAccumulator_ + 1e-9 >= fixedDeltaTime_ && fixedDeltaTime_ > 0) {
        fixedAccumulator_ -= fixedDeltaTime_;
        fixedTime_ += fixedDeltaTime_;
        inFixedStep_ = true;
        RunHookPass(Component::kFixedUpdate);
        ForEachSystem([&](EngineSystem& system) { system.FixedStep(fixedDeltaTime_); });
        inFixedStep_ = false;
    }

    // Again, so that components created during the fixed steps are started before Update.
    RunStarts();
    RunHookPass(Component::kUpdate);
    ForEachSystem([&](EngineSystem& system) { system.Update(); });
    ResumeRoutines();
    RunHookPass(Component::kLateUpdate);
    ForEachSystem([&](EngineSystem& system) { system.LateUpdate(); });
    ForEachSystem([&](EngineSystem& system) { system.Render(); });
    ResumeEndOfFrame();
    CollectFinishedRoutines();
    // After rendering and the end-of-frame work, so an object destroyed during the frame stays
    // usable until here.
    RunDestroys();

    if (pendingLoad_) {
        int index = *pendingLoad_;
        // Cleared before the old scene's hooks and the new builder run, so a LoadScene call from
        // them is kept for the next frame.
        pendingLoad_.reset();
        UnloadScene(*activeScene_);
        BuildScene(index);
    }
    // No pass is running now, so the blanks can go and the slots be renumbered: with slot 1 blank,
    // the components in slots 2 and 3 move to 1 and 2.
    if (hookListsDirty_) {
        for (int hook = 0; hook < Component::kFrameHookCount; ++hook) {
            auto& list = hookLists_[hook];
            std::erase_if(list,
                          [](const Component::FrameEntry& entry) { return entry.component == nullptr; });
            for (std::size_t i = 0; i < list.size(); ++i) list[i].component->hookSlots_[hook] = i;
        }
        hookListsDirty_ = false;
    }
}

void Engine::StepFrames(int count, double realDelta) {
    for (int i = 0; i < count; ++i) Step(realDelta);
}

void Engine::StepSeconds(double seconds, double realDelta) {
    // Measured in unscaled time. The slack avoids an extra frame when the deltas add up to a hair
    // less than asked. The delta must be positive or the loop does not end.
    const double end = unscaledTime_ + seconds - 1e-9;
    while (unscaledTime_ < end) Step(realDelta);
}

void Engine::Run(const RunLimits& limits) {
    using Clock = std::chrono::steady_clock;
    const double frameTime = 1.0 / std::max(1, limits.targetFrameRate);
    const double startTime = unscaledTime_;
    auto last = Clock::now();
    std::int64_t frames = 0;
    // A simulated run gives each frame the nominal time and does not sleep. Otherwise the first
    // frame gets the nominal time and later ones the measured time, capped so that a long stall
    // does not become one huge step.
    while (!quitRequested_) {
        const auto frameStart = Clock::now();
        double delta = frameTime;
        if (!limits.simulated && frames > 0)
            delta =
                std::min(std::chrono::duration<double>(frameStart - last).count(), limits.maximumDeltaTime);
        last = frameStart;
        Step(delta);
        ++frames;
        if (limits.frames && frames >= *limits.frames) break;
        if (limits.seconds && unscaledTime_ - startTime + 1e-9 >= *limits.seconds) break;
        // Sleeps until a point counted from the frame's start, so the work is included: at 60
        // frames a second, 5 ms of work leave about 11.7 ms. An overlong frame goes on at once.
        if (!limits.simulated)
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(frameTime)));
    }
    Shutdown();
}

void Engine::Shutdown() {
    if (shutDown_) return;
    // Set first, so a quit hook that calls Shutdown returns at once. The store is saved after the
    // hooks to include what they write.
    shutDown_ = true;
    ForEachComponent([](Component& c) { c.OnApplicationQuit(); });
    store_->Save();
}

// Tells the components when the state changes, and not when it is set to the same value. Step does
// not read paused_, so the caller decides whether frames go on.
void Engine::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    ForEachComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

// ---------------------------------------------------------------------------------------------
// Task plumbing

namespace detail {

bool IsMainThread() {
    Engine* engine = Engine::Current();
    // Without an engine any thread counts as the main one, in line with PostToMainThread, which
    // then runs the work on the spot.
    return !engine || engine->IsMainThread();
}

void PostToMainThread(std::function<void()> work) {
    if (Engine* engine = Engine::Current())
        engine->Post(std::move(work));
    else
        work();
}

void LogEscapedTaskException(std::exception_ptr error) {
    LogEscaped(error, "a task");
}

Task<void> StartDelay(double seconds, Clock clock) {
    Engine* engine = Engine::Current();
    if (!engine) throw std::logic_error("Timed waits need a running engine");
    TaskCompletionSource<void> source;
    // Fires from the timer part of ResumeRoutines, so the task completes on a later frame even for
    // a delay of 0.
    EngineInternal::AddTimer(*engine, seconds, clock, [source]() mutable { source.TrySetResult(); });
    return source.GetTask();
}

Task<void> StartNextFrame() {
    Engine* engine = Engine::Current();
    if (!engine) throw std::logic_error("Frame waits need a running engine");
    TaskCompletionSource<void> source;
    EngineInternal::AddNextFrameCallback(*engine, [source]() mutable { source.TrySetResult(); });
    return source.GetTask();
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Component and GameObject entry points that need the engine

Component::~Component() {
    if (Engine* engine = Engine::Current()) detail::EngineInternal::ForgetComponent(*engine, *this);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // For a component that has not woken on an inactive object the flag is enough; Activate reads
    // it later.
    if (awoken_ || gameObject_->activeInHierarchy())
        detail::EngineInternal::OnComponentEnabledChanged(*Engine::Current(), *this);
}

Coroutine Component::StartCoroutine(Routine routine) {
    return detail::EngineInternal::StartRoutine(*Engine::Current(), *this, std::move(routine));
}
void Component::StopCoroutine(Coroutine coroutine) {
    detail::EngineInternal::StopRoutine(*Engine::Current(), *this, coroutine);
}
void Component::StopAllCoroutines() {
    detail::EngineInternal::StopRoutines(*Engine::Current(), *this);
}
void Component::Invoke(std::function<void()> action, float seconds) {
    // Being a routine, the call is dropped when the component's routines are stopped, and it is
    // refused on an inactive object.
    StartCoroutine(InvokeAfter(std::move(action), seconds));
}

void Destroy(Object* object) {
    // Null is ignored. The object lives on until RunDestroys at the end of the frame.
    if (object) detail::EngineInternal::ScheduleDestroy(*Engine::Current(), *object);
}

void DontDestroyOnLoad(GameObject& object) {
    detail::EngineInternal::MoveToPersistentScene(*Engine::Current(), object);
}

}  // namespace Tessel
