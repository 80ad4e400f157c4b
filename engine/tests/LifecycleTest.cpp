/*
 * Checks the order in which the engine calls component hooks, and how object lifetime, scene
 * loading, the saved store, exceptions, frame timing and transforms behave. Recorder components
 * append a line to one shared list for each hook; a test steps the engine by a chosen time and
 * compares the list with the expected one. The list is cleared between phases, so a comparison
 * covers just the calls since the last clear. Other small components spawn, throw, stall or act on
 * a neighbour in the middle of a frame. The transform tests step no frames and read poses
 * directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/Time.h"

using namespace Tessel;

namespace {

// One list for all tags, so the order between components is tested as well as the order within
// one. It is a global and outlives the fixture's engine, so a hook that runs during teardown still
// has a list to write to.
std::vector<std::string> calls;

// Logs each hook as tag, dot, hook name: a Recorder tagged "a" writes "a.Awake". Expected lists
// depend on this exact spelling, and OnApplicationPause splits into ".Pause" and ".Resume".
class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    void Awake() override { calls.push_back(tag_ + ".Awake"); }
    void OnEnable() override { calls.push_back(tag_ + ".OnEnable"); }
    void Start() override { calls.push_back(tag_ + ".Start"); }
    void FixedUpdate() override { calls.push_back(tag_ + ".FixedUpdate"); }
    void Update() override {
        calls.push_back(tag_ + ".Update");
        // The member is emptied before the call, so the function runs once even if it throws, and
        // it may store a new function for a later Update. The ".Update" entry is logged first, so
        // whatever the function causes comes after it in the list.
        if (duringUpdate) std::exchange(duringUpdate, nullptr)();
    }
    void LateUpdate() override { calls.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { calls.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(tag_ + ".OnDestroy"); }
    void OnApplicationPause(bool paused) override { calls.push_back(tag_ + (paused ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { calls.push_back(tag_ + ".Quit"); }
    std::string peer;                    // set while building, read in Awake by scene content
    std::function<void()> duringUpdate;  // run once, in the next Update
private:
    std::string tag_;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        engine.SetFixedDeltaTime(1);  // no fixed steps in these short frames unless a test asks
    }
    // Must stay above engine: members are built in this order and destroyed in reverse, so the
    // folder exists when the engine's options are made from it and is still there while the engine
    // is torn down.
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
};

TEST_F(LifecycleTest, HooksRunInEngineOrderAcrossFrames) {
    // As a float, 0.02f is slightly below the double 0.02, so the 0.02 s frame below covers one
    // whole fixed step. The 0.005 s frames after it are too short for a second.
    engine.SetFixedDeltaTime(0.02f);
    GameObject& object = GameObject::Create("a");
    object.AddComponent<Recorder>("a");
    // Awake and OnEnable run inside AddComponent. Start waits for the first frame, where it comes
    // ahead of even the fixed step.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    calls.clear();

    engine.Step(0.02);  // one fixed step
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    calls.clear();

    engine.Step(0.005);  // no fixed step in a short frame
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
    calls.clear();

    object.SetActive(false);
    object.SetActive(true);
    // The pause hook is called at once, but it doesn't stop explicit stepping: the Step below
    // still delivers Update and LateUpdate.
    engine.SetPaused(true);
    Destroy(object);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.Pause"}));
    calls.clear();
    engine.Step(0.005);  // destroyed at the end of this frame, after its last Update
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextFrame) {
    class Spawner : public Component {
    public:
        void Update() override {
            // Without the flag a new Recorder would be added each frame, and the second expected
            // list would hold a further Awake and OnEnable.
            if (!spawned) gameObject().AddComponent<Recorder>("late");
            spawned = true;
        }
        bool spawned = false;
    };
    GameObject::Create("s").AddComponent<Spawner>();
    engine.Step(0.01);
    // Awake and OnEnable run immediately, even in the middle of a pass. Start, Update and also
    // this frame's LateUpdate are held back, so a component never gets LateUpdate before its
    // Start.
    EXPECT_EQ(calls, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    calls.clear();
    engine.Step(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

// What one component does to a component updated after it, in the middle of the Update pass: what
// the other sees in that frame and in the next. The two are of one class (updated in one run) or
// of two.
TEST_F(LifecycleTest, ChangesToALaterComponentDuringAPassTakeEffectInOrder) {
    // Plays the acting part when the two components are to be of different classes. It logs
    // nothing and, like Recorder, runs its action once.
    class Actor : public Component {
    public:
        std::function<void()> action;
        void Update() override {
            if (action) std::exchange(action, nullptr)();
        }
    };
    // The state b is in when a acts on it. Started and DisabledAfterStart have had a full frame,
    // so Start is behind them; DisabledBeforeStart was switched off before its first frame, so
    // Start is still owed.
    enum class Before { Started, DisabledAfterStart, DisabledBeforeStart };
    // The two lists hold b's calls only: those in the frame where a acts, and those in the frame
    // after.
    struct Case {
        const char* what;
        Before before;
        std::function<void(Recorder&)> act;
        std::vector<std::string> thisFrame, nextFrame;
    };
    // Two contrasts matter here. A component enabled again joins LateUpdate in the same frame,
    // while one enabled for the first time waits a frame because its Start comes first. A disabled
    // component loses its Update at once, while a destroyed one keeps Update and LateUpdate until
    // the end of the frame.
    const std::vector<Case> cases = {
        {"disabled", Before::Started, [](Recorder& b) { b.SetEnabled(false); }, {"b.OnDisable"}, {}},
        {"object deactivated",
         Before::Started,
         [](Recorder& b) { b.gameObject().SetActive(false); },
         {"b.OnDisable"},
         {}},
        // Listed again at the end of each pass: this Update pass is past its count, LateUpdate not.
        {"disabled and enabled again",
         Before::Started,
         [](Recorder& b) {
             b.SetEnabled(false);
             b.SetEnabled(true);
         },
         {"b.OnDisable", "b.OnEnable", "b.LateUpdate"},
         {"b.Update", "b.LateUpdate"}},
        {"enabled again",
         Before::DisabledAfterStart,
         [](Recorder& b) { b.SetEnabled(true); },
         {"b.OnEnable", "b.LateUpdate"},
         {"b.Update", "b.LateUpdate"}},
        {"enabled and disabled again",
         Before::DisabledAfterStart,
         [](Recorder& b) {
             b.SetEnabled(true);
             b.SetEnabled(false);
         },
         {"b.OnEnable", "b.OnDisable"},
         {}},
        {"enabled for the first time",
         Before::DisabledBeforeStart,
         [](Recorder& b) { b.SetEnabled(true); },
         {"b.OnEnable"},
         {"b.Start", "b.Update", "b.LateUpdate"}},
        {"destroyed",
         Before::Started,
         [](Recorder& b) { Destroy(b); },
         {"b.Update", "b.LateUpdate", "b.OnDisable", "b.OnDestroy"},
         {}},
    };
    // In the one-class rounds a is a Recorder too and logs its own hooks, so its entries are
    // filtered out. That lets both kinds of round share the same expected lists.
    const auto seenByB = [] {
        std::vector<std::string> seen;
        for (const std::string& call : calls)
            if (call.starts_with("b.")) seen.push_back(call);
        return seen;
    };
    // Both kinds of round run on one engine: 14 rounds of four 0.01 s frames make 0.56 s, short of
    // the fixture's 1 s fixed step, so no FixedUpdate gets into the lists.
    for (const bool oneClass : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (oneClass ? ", one class" : ", two classes"));
            // Created before b, because the expected lists need a to update first.
            GameObject& a = GameObject::Create("a");
            // Both branches are lvalues of the same type, so the reference binds to the
            // component's own member and not to a temporary copy. Assigning to it later arms a for
            // its next Update.
            std::function<void()>& action =
                oneClass ? a.AddComponent<Recorder>("a").duringUpdate : a.AddComponent<Actor>().action;
            GameObject& bObject = GameObject::Create("b");
            Recorder& b = bObject.AddComponent<Recorder>("b");
            // AddComponent has already run Awake and OnEnable by now, so Start is the only
            // first-time hook left to come.
            if (c.before == Before::DisabledBeforeStart) b.SetEnabled(false);
            // A warm-up frame that gets Start out of the way for the cases where b is enabled.
            engine.Step(0.01);
            if (c.before == Before::DisabledAfterStart) b.SetEnabled(false);
            calls.clear();

            // Capturing by reference works because the function runs in the very next Step, while
            // c and b are still in scope.
            action = [&] { c.act(b); };
            engine.Step(0.01);
            EXPECT_EQ(seenByB(), c.thisFrame);
            calls.clear();
            engine.Step(0.01);
            EXPECT_EQ(seenByB(), c.nextFrame);

            Destroy(a);
            // Goes through the object, not b: in the "destroyed" case the component is already
            // gone and the reference b must not be used, but its object remains. The Step that
            // follows carries out the destruction, so the next round starts without leftovers.
            Destroy(bObject);
            engine.Step(0.01);
            calls.clear();
        }
}

// The engine calls a frame hook without a look-up in the component's table: each component must
// still get the override of its own class.
TEST_F(LifecycleTest, EachComponentGetsTheOverridesOfItsOwnClass) {
    class Base : public Component {
    public:
        void Update() override { calls.push_back("Base.Update"); }
    };
    // Adds no override, so its Update has to resolve to Base's.
    class Inherits : public Base {};
    class Overrides final : public Base {
    public:
        void Update() override { calls.push_back("Overrides.Update"); }
        void LateUpdate() override { calls.push_back("Overrides.LateUpdate"); }
    };
    GameObject& object = GameObject::Create("o");
    object.AddComponent<Base>();
    object.AddComponent<Inherits>();
    object.AddComponent<Overrides>();
    engine.Step(0.01);
    // The first Base.Update comes from Base and the second from Inherits. Overrides must log its
    // own Update instead of a third one, and it alone has a LateUpdate to log.
    EXPECT_EQ(calls, (std::vector<std::string>{"Base.Update", "Base.Update", "Overrides.Update",
                                               "Overrides.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectsAwakeOnFirstActivationAndChildrenFollowParents) {
    GameObject& parent = GameObject::Create("parent");
    parent.SetActive(false);
    GameObject& child = GameObject::Create("child", &parent.transform());
    child.AddComponent<Recorder>("child");
    EXPECT_TRUE(calls.empty());
    // The child itself was never deactivated; it is inactive through its parent alone.
    EXPECT_FALSE(child.activeInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
    calls.clear();

    // From here on the component is disabled by its own flag, so switching the parent off and on
    // must add nothing. The single OnDisable comes from SetEnabled.
    auto& recorder = *child.GetComponent<Recorder>();
    recorder.SetEnabled(false);
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"child.OnDisable"}));
}

TEST_F(LifecycleTest, ReferencesDieOnlyWhenTheDeferredDestructionRuns) {
    GameObject& object = GameObject::Create("doomed");
    GameObject& child = GameObject::Create("child", &object.transform());
    Ref<GameObject> ref(object);
    // Watches a component on the child, not on the destroyed object, so its end shows that
    // destruction reaches down the hierarchy.
    Ref<Recorder> component(child.AddComponent<Recorder>("c"));
    Destroy(object);
    EXPECT_TRUE(ref);  // still there for the rest of the frame
    EXPECT_TRUE(object.IsDestroyPending());
    engine.Step(0.01);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(component);  // children go with their parent
    EXPECT_EQ(component.Get(), nullptr);

    // A new object in the same slot is not mistaken for the old one.
    GameObject& replacement = GameObject::Create("new");
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Ref<GameObject>(replacement));
}

TEST_F(LifecycleTest, SceneBuildHoldsLifecycleBackUntilContentIsWired) {
    engine.AddScene("level", [](Scene&) {
        GameObject& a = GameObject::Create("a");
        auto& recorder = a.AddComponent<Recorder>("a");
        // Set after AddComponent has returned. Outside a scene build Awake would already have run
        // inside that call; here it waits until the whole builder has finished.
        recorder.peer = "wired";
        GameObject::Create("b").AddComponent<Recorder>("b");
    });
    // The engine's own LoadScene builds at once, so the hooks are checked without a Step.
    // SceneManager::LoadScene, used in the reload test, waits for the end of the frame.
    engine.LoadScene(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    // Finds the Recorder on a, the first one created; the one on b keeps an empty peer.
    EXPECT_EQ(FindFirstObjectOfType<Recorder>()->peer, "wired");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
}

TEST_F(LifecycleTest, SceneReloadRebuildsEveryComponentAndKeepsPersistentObjects) {
    int builds = 0;
    engine.AddScene("level", [&](Scene&) {
        ++builds;
        GameObject::Create("level-object").AddComponent<Recorder>("level");
    });
    engine.AddScene("next",
                    [&](Scene&) { GameObject::Create("next-object").AddComponent<Recorder>("next"); });
    engine.LoadScene(0);
    GameObject& keeper = GameObject::Create("keeper");
    keeper.AddComponent<Recorder>("keeper");
    DontDestroyOnLoad(keeper);
    Ref<Recorder> first(FindFirstObjectOfType<Recorder>());
    // Gets Start done for both components, so the list expected after the reload contains none.
    engine.Step(0.01);
    calls.clear();

    // Scene 0 is already active, so this is a reload: the old content is torn down and the builder
    // runs again.
    SceneManager::LoadScene(0);
    EXPECT_EQ(builds, 1);  // deferred to the end of the frame
    engine.Step(0.01);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(first);
    EXPECT_NE(FindFirstObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    // The old scene's component went through its whole teardown; the keeper was left alone.
    std::vector<std::string> expected{"level.Update",      "keeper.Update",   "level.LateUpdate",
                                      "keeper.LateUpdate", "level.OnDisable", "level.OnDestroy",
                                      "level.Awake",       "level.OnEnable"};
    // The old level finishes its frame before teardown, and the new one is built only after that.
    // The rebuilt component has no Start yet because it hasn't had a frame.
    EXPECT_EQ(calls, expected);

    SceneManager::LoadScene("next");
    engine.Step(0.01);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "next");
    EXPECT_EQ(GameObject::Find("level-object"), nullptr);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
}

TEST_F(LifecycleTest, ShutdownDeliversQuitAndSavesTheStore) {
    GameObject::Create("q").AddComponent<Recorder>("q");
    Store().SetInt("answer", 42);
    engine.Shutdown();
    // Quit is the last entry, so Shutdown leaves no OnDisable or OnDestroy after it. No frame was
    // stepped, so a component gets Quit even before its Start.
    EXPECT_EQ(calls.back(), "q.Quit");
    // The store is opened again from the data path. The test makes no save call of its own, so
    // finding 42 depends on Shutdown having written it.
    auto reopened = KeyValueStore::Open(Application::persistentDataPath());
    EXPECT_EQ(reopened->GetInt("answer"), 42);
}

// Throws from Start or Update on request. The counter goes up before the throw, so updates counts
// failed calls as well.
class Faulty : public Component {
public:
    bool inStart = false, inUpdate = false;
    int updates = 0;
    void Start() override {
        if (inStart) throw std::runtime_error("no start");
    }
    void Update() override {
        ++updates;
        if (inUpdate) throw std::runtime_error("no update");
    }
};

TEST_F(LifecycleTest, AnExceptionFromAFrameCallbackIsLoggedWithItsComponentAndTheFrameGoesOn) {
    DebugLogCapture log;
    GameObject& faulty = GameObject::Create("faulty");
    Faulty& broken = faulty.AddComponent<Faulty>();
    // Set after AddComponent but before the first frame, which is early enough because Start
    // doesn't run until then.
    broken.inStart = broken.inUpdate = true;
    Faulty& sound = GameObject::Create("sound").AddComponent<Faulty>();  // right after, of its class
    GameObject::Create("after").AddComponent<Recorder>("after");
    calls.clear();

    engine.Step(0.02);
    engine.Step(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"after.Start", "after.Update", "after.LateUpdate",
                                               "after.Update", "after.LateUpdate"}));
    // Once over two frames: a Start that throws isn't tried again, and the component still goes on
    // to its Updates, whose error is logged in both frames.
    EXPECT_EQ(log.Count(LogType::Error, "Unhandled exception in Start of 'faulty': no start"), 1);
    EXPECT_EQ(log.Count(LogType::Error, "Unhandled exception in Update of 'faulty': no update"), 2);
    EXPECT_EQ(broken.updates, 2);
    EXPECT_EQ(sound.updates, 2);
    // Also fails if anything else was logged during the capture, since an entry from another
    // source wouldn't carry this name.
    for (const LogEntry& entry : log.Entries()) EXPECT_EQ(entry.contextName, "faulty");
}

// Stalls the first frame it updates in, then records each frame's delta and fixed steps.
class Staller : public Component {
public:
    std::vector<float> deltas;
    // Begins with one counter because fixed steps come before Update in a frame. Each Update then
    // opens the counter for the next frame, so fixedSteps[i] belongs to the same frame as
    // deltas[i], and back() is never called on an empty vector.
    std::vector<int> fixedSteps{0};
    void FixedUpdate() override { ++fixedSteps.back(); }
    void Update() override {
        deltas.push_back(Time::unscaledDeltaTime());
        fixedSteps.push_back(0);
        // The sleep happens inside the first Update, so the lost time shows up in the second
        // frame, at index 1 of both lists. The third frame ends the run.
        if (deltas.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (deltas.size() == 3) Engine::Current()->RequestQuit();
    }
};

TEST_F(LifecycleTest, TheSteadyClockCapsTheFrameAfterAStall) {
    engine.SetFixedDeltaTime(0.02f);
    Staller& staller = GameObject::Create("staller").AddComponent<Staller>();
    // Run takes its frame times from the real clock, unlike Step, and returns once the third
    // Update has asked to quit.
    engine.Run({});
    ASSERT_EQ(staller.deltas.size(), 3u);
    EXPECT_FLOAT_EQ(staller.deltas[1], 1.0f / 3.0f);  // 0.6 s went by
    // A third of a second divided by 0.02 s is about 16.7 steps. Time left over from the first
    // frame, less than one step, can bring that to 17 but not to 18.
    EXPECT_GE(staller.fixedSteps[1], 16);             // a third of a second of 50 Hz steps
    EXPECT_LE(staller.fixedSteps[1], 17);
}

TEST_F(LifecycleTest, TransformsComposeThroughParents) {
    GameObject& parent = GameObject::Create("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    GameObject& child = GameObject::Create("child", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 1});  // one unit ahead of the parent, which faces +x
    // The parent's 90 degree yaw turns the child's local (0, 0, 1) into (1, 0, 0), and adding the
    // parent's position gives x = 10 + 1 = 11.
    Vector3 world = child.transform().position();
    EXPECT_NEAR(world.x, 11, 1e-5);
    EXPECT_NEAR(world.z, 0, 1e-5);

    // Passing true keeps the world pose, so the child's local values must be rewritten: it stays
    // at x = 11 and takes over the 90 degree yaw that it had only through its parent.
    child.transform().SetParent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 11, 1e-5);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(child.Parent(), nullptr);
}

TEST_F(LifecycleTest, AWorldPoseOnceReadFollowsEveryChangeAboveIt) {
    GameObject& top = GameObject::Create("top");
    GameObject& middle = GameObject::Create("middle", &top.transform());
    GameObject& leaf = GameObject::Create("leaf", &middle.transform());
    middle.transform().SetLocalPosition({0, 0, 1});
    leaf.transform().SetLocalPosition({0, 0, 1});
    // Local offsets of 1 and 1 add up to 2. Reading here matters: the leaf now has a computed
    // world pose, which each change further up must make out of date.
    EXPECT_NEAR(leaf.transform().position().z, 2, 1e-5);

    top.transform().SetPosition({10, 0, 0});
    EXPECT_NEAR(leaf.transform().position().x, 10, 1e-5);
    top.transform().SetEulerAngles({0, 90, 0});  // facing +x
    Vector3 world = leaf.transform().position();
    // The leaf is 2 units ahead of top, which now faces +x, so x = 10 + 2.
    EXPECT_NEAR(world.x, 12, 1e-5);
    EXPECT_NEAR(world.z, 0, 1e-5);
    EXPECT_NEAR(leaf.transform().eulerAngles().y, 90, 1e-3);
    top.transform().SetLocalScale({2, 2, 2});
    // Scale 2 doubles the offset but not top's own position: 10 + 2 * 2 = 14. A point one unit
    // ahead of the leaf is scaled as well and lands at 16.
    EXPECT_NEAR(leaf.transform().position().x, 14, 1e-4);
    EXPECT_NEAR(leaf.transform().TransformPoint({0, 0, 1}).x, 16, 1e-4);
    EXPECT_NEAR(leaf.transform().lossyScale().y, 2, 1e-5);

    GameObject& other = GameObject::Create("other");
    other.transform().SetPosition({0, 5, 0});
    // The leaf loses top's turn and scale and keeps the two local offsets of 1, so from other at
    // (0, 5, 0) it ends up at (0, 5, 2).
    middle.transform().SetParent(&other.transform(), false);  // its local pose kept
    world = leaf.transform().position();
    EXPECT_NEAR(world.x, 0, 1e-5);
    EXPECT_NEAR(world.y, 5, 1e-5);
    EXPECT_NEAR(world.z, 2, 1e-5);
    EXPECT_NEAR(leaf.transform().lossyScale().y, 1, 1e-5);
    EXPECT_NEAR(leaf.transform().eulerAngles().y, 0, 1e-3);
}

// Setting the value a transform holds keeps the world poses below it; any other value, down to the
// sign of a zero, drops them.
TEST_F(LifecycleTest, OnlyAChangedLocalValueDropsTheWorldPosesBelow) {
    GameObject& top = GameObject::Create("top");
    GameObject& leaf = GameObject::Create("leaf", &top.transform());
    Transform& t = top.transform();
    // These starting values are the ones the first three entries below set again.
    t.SetLocalPosition({1, 0, 2});
    t.SetLocalEulerAngles({0, 30, 0});
    t.SetLocalScale({2, 2, 2});
    struct Set {
        const char* what;
        std::function<void()> apply;
        bool drops;
    };
    // The order matters, because each entry starts from the state the one before it left. The
    // signed zero case follows the move to (1, 0, 3), so only the sign of y differs; 0 == -0.0f is
    // true, so an ordinary float comparison would miss it.
    const Set sets[] = {
        {"the same position",
         [&] {
             t.SetLocalPosition({1, 0, 2});
         },
         false},
        {"the same Euler angles",
         [&] {
             t.SetLocalEulerAngles({0, 30, 0});
         },
         false},
        {"the same scale",
         [&] {
             t.SetLocalScale({2, 2, 2});
         },
         false},
        {"a moved position",
         [&] {
             t.SetLocalPosition({1, 0, 3});
         },
         true},
        {"a zero of the other sign",
         [&] {
             t.SetLocalPosition({1, -0.0f, 3});
         },
         true},
        {"a rotation given", [&] { t.SetLocalRotation(Quaternion::Euler(0, 45, 0)); }, true},
        {"the same rotation again", [&] { t.SetLocalRotation(Quaternion::Euler(0, 45, 0)); }, false},
        {"a turned rotation",
         [&] {
             t.SetLocalEulerAngles({0, 31, 0});
         },
         true},
        {"another scale",
         [&] {
             t.SetLocalScale({2, 2, 1});
         },
         true},
    };
    for (const Set& set : sets) {
        const Matrix4x4 before = leaf.transform().localToWorldMatrix();  // computed: a drop is counted
        // Read after the matrix, so that the counter is compared across the one call to apply.
        const std::uint32_t changes = leaf.transform().worldPoseChanges();
        set.apply();
        EXPECT_EQ(leaf.transform().worldPoseChanges() != changes, set.drops) << set.what;
        if (!set.drops) {
            // Compares bits, not values within a tolerance: a kept pose must be exactly the one
            // read before.
            EXPECT_TRUE(SameBits(leaf.transform().localToWorldMatrix(), before)) << set.what;
        }
    }
}
}  // namespace
