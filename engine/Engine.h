#pragma once
// The engine runtime: the scenes, the frame loop, time, routines, tasks, input, the key-value store
// and the main-thread queue. One engine runs at a time (the statics Time, Input, Application,
// SceneManager and Store() answer for it). Frame order:
//   queued main-thread work and native messages, input, fixed steps (FixedUpdate, systems'
//   FixedStep), Start of new components, Update, systems' Update, routines and timers, LateUpdate,
//   systems' LateUpdate, Render, end-of-frame routines, deferred destruction, scene load.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/KeyValueStore.h"
#include "engine/MainThreadQueue.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Tessel {

namespace detail {
struct RoutineState;
struct EngineInternal;
}  // namespace detail

struct EngineOptions {
    std::filesystem::path persistentDataPath;                  // required: the key-value store lives here
    std::filesystem::path temporaryCachePath;                  // default: persistentDataPath / "cache"
    std::filesystem::path contentPath = TOSSLINE_CONTENT_DIR;  // text resources, streaming assets
    std::filesystem::path streamingAssetsPath;                 // default: contentPath / "StreamingAssets"
    bool batchMode = true;
    std::string identifier = "com.vantorq.tossline";
    std::string locale = "en-US";
    std::string productName = "Tossline";
    std::string version = "0.1.0";
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 420;
    float fixedDeltaTime = 0.02f;  // 50 Hz simulation
};

// A subsystem run by the frame loop (physics, tweening, cameras, rendering, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedStep(float /*dt*/) {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
};

class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    const EngineOptions& Options() const { return options_; }
    KeyValueStore& Store() { return *store_; }
    InputState& Input() { return input_; }
    // Input() is what the source reports each frame, unless a filter takes it (then nothing).
    void SetInputSource(std::shared_ptr<InputSource> source) { inputSource_ = std::move(source); }
    const std::shared_ptr<InputSource>& GetInputSource() const { return inputSource_; }
    // Filters stay in front of whichever source is set, in the order added; once one takes a
    // frame's input the later ones do not see it.
    void AddInputFilter(std::shared_ptr<InputFilter> filter) { inputFilters_.push_back(std::move(filter)); }
    // The first filter that takes every press now; null when none does.
    const InputFilter* InputTakenBy() const;

    // Build list. AddScene returns the scene's build index.
    int AddScene(std::string name, SceneBuilder builder);
    int SceneCount() const { return static_cast<int>(buildList_.size()); }
    const std::string& SceneName(int buildIndex) const { return buildList_.at(buildIndex).name; }
    // Loads a scene from the build list: at once before the first frame, at the end of the frame
    // once frames run.
    void LoadScene(int buildIndex);
    Scene& ActiveScene();
    Scene& PersistentScene() { return *persistentScene_; }
    std::vector<Scene*> LoadedScenes();

    // Builds objects with their lifecycle held back: Awake and OnEnable run when the outermost
    // BuildScope ends, so references set while building are in place.
    class BuildScope {
    public:
        explicit BuildScope(Engine& engine);
        ~BuildScope();

    private:
        Engine& engine_;
    };

    template <class T, class... Args>
    T& AddSystem(Args&&... args) {
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Runs one frame whose real duration is `realDelta` seconds (tests step exact amounts).
    void Step(double realDelta);
    // Steps `count` frames of `realDelta` each.
    void StepFrames(int count, double realDelta);
    // Steps frames of `realDelta` until `seconds` of real time have passed.
    void StepSeconds(double seconds, double realDelta = 1.0 / 60.0);
    // The loop: frames until Quit() or a bound is reached. Live, frames are timed by the steady
    // clock and paced to `targetFrameRate`; with `simulated`, each frame advances exactly
    // 1 / targetFrameRate and runs as fast as it can (headless runs, reproducible).
    struct RunLimits {
        std::optional<std::int64_t> frames;
        std::optional<double> seconds;  // of engine time
        bool simulated = false;
        int targetFrameRate = 60;
        // On the steady clock, the longest frame the game sees: after a stall (the window dragged,
        // the machine busy) time jumps by this much at most, instead of the physics catching up in
        // one frame with dozens of steps.
        double maximumDeltaTime = 1.0 / 3.0;
    };
    void Run(const RunLimits& limits);
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    // Delivers OnApplicationQuit to every component and saves the store. Run() calls it when it ends.
    void Shutdown();
    void SetPaused(bool paused);  // OnApplicationPause to every awake component, when it changes
    bool Paused() const { return paused_; }

    // Any thread: queues work for the start of the next frame on the main thread. This is the one
    // way by which what other threads produce (task completions, native messages, transfers)
    // reaches the main thread. Work that throws is logged and the rest still runs.
    void Post(std::function<void()> work);
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Time (see Time.h).
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    double unscaledTime() const { return unscaledTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds; }
    double fixedTime() const { return fixedTime_; }
    std::int64_t frameCount() const { return frameCount_; }

private:
    friend void detail::ArmWait(detail::RoutineState&, detail::WaitKind, double, std::function<bool()>);
    friend struct detail::EngineInternal;  // the engine's own sources reach the scheduler through it

    // Routines and timers (Component, Task).
    Coroutine StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, Coroutine coroutine);
    void StopRoutines(const Component& owner);
    void AddTimer(double seconds, Clock clock, std::function<void()> done);
    void AddNextFrameCallback(std::function<void()> done);
    // Lifecycle (GameObject, Component, Transform).
    void OnAttached(Component& component);
    void RefreshActivation(GameObject& object);
    void OnComponentEnabledChanged(Component& component);
    void ScheduleDestroy(Object& object);
    void MoveToPersistentScene(GameObject& object);
    void ForgetComponent(Component& component);  // a component being deleted
    EngineOptions& MutableOptions() { return options_; }
    Scene& SceneForNewObjects();

    void Activate(Component& component);
    void Deactivate(Component& component);
    void ActivateTree(GameObject& object);
    void DeactivateTree(GameObject& object);
    void TearDown(GameObject& object);
    void DestroyComponentNow(Component& component);
    void RunStarts();
    void ResumeRoutines();
    void ResumeEndOfFrame();
    void Resume(detail::RoutineState& state);
    void CollectFinishedRoutines();
    void RunDestroys();
    void UnloadScene(Scene& scene);
    void BuildScene(int buildIndex);
    void DrainPosted();
    void PollInput();  // the source, then the filters in front of it
    void ForEachComponent(const std::function<void(Component&)>& visit);
    void RunHookPass(Component::FrameHook hook);
    void Unlist(Component& component);
    Component::FrameEntry& ListedEntry(int hook, std::size_t slot);  // in the list or joining it
    // By index: a hook may add a system (systems create themselves on first use).
    template <class F>
    void ForEachSystem(F&& call) {
        for (std::size_t i = 0; i < systems_.size(); ++i) call(*systems_[i]);
    }

    EngineOptions options_;
    std::unique_ptr<KeyValueStore> store_;
    std::thread::id mainThread_;

    struct BuildEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<BuildEntry> buildList_;
    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> persistentScene_;
    std::optional<int> pendingLoad_;
    int buildDepth_ = 0;
    std::vector<Ref<GameObject>> heldBack_;  // objects created inside a BuildScope

    // Per hook: enabled and active components overriding it, in the order they were enabled, each
    // with the run of its class once it has started (one that skips it before). A null component:
    // unlisted, dropped at the end of the frame.
    std::array<std::vector<Component::FrameEntry>, Component::kFrameHookCount> hookLists_;
    // While a hook's pass runs, the components listed for it wait here, so that the list's storage
    // holds still under the runs; they join the list when the pass ends.
    static constexpr int kNoPass = -1;
    int passHook_ = kNoPass;
    std::vector<Component::FrameEntry> joining_;
    bool hookListsDirty_ = false;
    std::vector<Ref<Component>> startQueue_;
    std::vector<ObjectHandle> destroyQueue_;

    std::vector<std::unique_ptr<detail::RoutineState>> routines_;
    std::uint64_t lastRoutineId_ = 0;
    struct Timer {
        double due;  // on `clock`
        Clock clock;
        std::int64_t afterFrame;
        std::function<void()> done;
    };
    std::vector<Timer> timers_;

    MainThreadQueue posted_;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    InputState sourceInput_;  // kept across frames, as the source expects
    InputState input_;        // what the game sees
    std::shared_ptr<InputSource> inputSource_;
    std::vector<std::shared_ptr<InputFilter>> inputFilters_;

    double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0, fixedAccumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1, fixedDeltaTime_ = 0.02f;
    std::int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    bool inEndOfFrame_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    bool paused_ = false;
};

// The key-value store of the running engine.
KeyValueStore& Store();

}  // namespace Tessel
