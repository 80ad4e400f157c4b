/*
 * Checks when coroutine tasks resume, on which thread and with what outcome, by stepping an engine
 * by hand with fixed frame times. A test typically starts a coroutine, which runs up to its first
 * wait, then completes a source or steps the engine and looks at the task. Completions made on the
 * main thread resume awaiters inside the call; those from worker threads, and work given to Post,
 * wait for the next Step. The later tests cover the limits on a wait: time-outs, lifetimes that
 * end with an owner, cancellation and engine shutdown.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "engine/TestSupport.h"

using namespace Tessel;

namespace {

class TaskTest : public ::testing::Test {
protected:
    // Declared before the engine because members are destroyed in reverse order: the engine, whose
    // options point into this folder, goes first.
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
};

// Catches nothing, so a fault or cancellation of the input leaves through the co_await and becomes
// the outcome of the returned task.
Task<int> AddOneAfter(Task<int> input) {
    int value = co_await input;
    co_return value + 1;
}

// The references are stored in the coroutine frame and written after the resumption, so the
// caller's variables must outlive the wait.
Task<> RecordThread(TaskCompletionSource<int>& source, std::thread::id& resumedOn, int& value) {
    value = co_await source.GetTask();
    resumedOn = std::this_thread::get_id();
}

// The value travels down a chain within one SetResult call: 41 completes the first coroutine with
// 42, and that completion resumes the two coroutines waiting on it, which both end with 43. The
// engine is not stepped. A source completes once, after which TrySetResult reports false and
// SetResult throws.
TEST_F(TaskTest, RunsSynchronouslyUntilItsFirstSuspension) {
    TaskCompletionSource<int> source;
    Task<int> task = AddOneAfter(source.GetTask());
    Task<int> second = AddOneAfter(task);  // a task may be awaited by several coroutines
    Task<int> third = AddOneAfter(task);
    EXPECT_FALSE(task.IsCompleted());
    source.SetResult(41);  // on the main thread: awaiters resume at once
    EXPECT_EQ(task.Result(), 42);
    EXPECT_EQ(second.Result(), 43);
    EXPECT_EQ(third.Result(), 43);
    EXPECT_FALSE(source.TrySetResult(1));
    EXPECT_THROW(source.SetResult(1), std::logic_error);
}

TEST_F(TaskTest, CompletionFromAWorkerThreadResumesOnTheMainThreadNextFrame) {
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    int value = 0;
    Task<> task = RecordThread(source, resumedOn, value);
    // The worker is joined before the check below, so the task is still incomplete because its
    // resumption is queued, not because the worker has yet to run.
    std::thread worker([&] { source.SetResult(7); });
    worker.join();
    EXPECT_FALSE(task.IsCompleted());  // handed to the main thread, not run on the worker
    engine.Step(0.01);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(value, 7);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

// Waits a frame before throwing, so the exception arises inside a later Step, when the caller has
// already awaited or forgotten the task.
Task<> Fails() {
    co_await Task<>::NextFrame();
    throw std::runtime_error("escaped");
}

Task<std::string> Catches() {
    try {
        co_await Fails();
    } catch (const std::runtime_error& e) {
        co_return std::string("caught ") + e.what();
    }
    co_return "nothing";
}

// Two runs of the same failing coroutine fault in one Step. The awaited one hands its exception to
// the catch block, the forgotten one has no awaiter and goes to the log, hence a count of exactly
// 1.
TEST_F(TaskTest, ExceptionsReachAwaitersOrTheLogWhenForgotten) {
    DebugLogCapture log;
    Task<std::string> caught = Catches();
    Fails().Forget();
    engine.Step(0.01);
    EXPECT_EQ(caught.Result(), "caught escaped");
    EXPECT_EQ(log.Count(LogType::Error, "escaped"), 1);  // only the forgotten one is logged
}

TEST_F(TaskTest, DelaysFollowTheirClockAndScaledTimeStopsAtTimeScaleZero) {
    engine.SetTimeScale(0);
    Task<> real = Task<>::Delay(1.0);  // the one-argument form is real time
    Task<> realExplicit = Task<>::Delay(1.0, Clock::Realtime);
    Task<> scaled = Task<>::Delay(1.0, Clock::Scaled);
    // Nine steps of 0.1 give 0.9 s of real time, just short of the delay; the tenth reaches 1.0.
    engine.StepFrames(9, 0.1);
    EXPECT_FALSE(real.IsCompleted());
    engine.Step(0.1);
    EXPECT_TRUE(real.IsCompleted());
    EXPECT_TRUE(realExplicit.IsCompleted());

    // Ten more real seconds must leave the scaled delay untouched, so after the scale becomes 2 it
    // still needs its full second: four steps give 0.8 s, the fifth gives 1.0 s.
    engine.StepSeconds(10, 0.1);
    EXPECT_FALSE(scaled.IsCompleted()) << "no game time passed while the time scale was 0";
    engine.SetTimeScale(2);
    engine.StepFrames(4, 0.1);  // 0.8 s of game time
    EXPECT_FALSE(scaled.IsCompleted());
    engine.Step(0.1);
    EXPECT_TRUE(scaled.IsCompleted());

    // A zero Delay is complete when it is returned, without a frame, whereas Later with zero still
    // waits for the next step.
    EXPECT_TRUE(Task<>::Delay(0).IsCompleted());
    Task<> later = Task<>::Later(0, Clock::Scaled);  // never at once
    EXPECT_FALSE(later.IsCompleted());
    engine.Step(0.1);
    EXPECT_TRUE(later.IsCompleted());
}

// The blocks cover the source winning, the delay winning, and tasks that are already complete when
// WhenAny is called. Once set, the index stays even if the other task completes afterwards.
TEST_F(TaskTest, WhenAnyAnswersTheIndexOfTheFirstToComplete) {
    {
        TaskCompletionSource<int> answer;
        Task<std::size_t> first = WhenAny(Task<>::Delay(1.0), answer.GetTask());
        engine.StepFrames(5, 0.1);
        EXPECT_FALSE(first.IsCompleted());
        answer.SetResult(3);
        EXPECT_EQ(first.Result(), 1u);
        engine.StepSeconds(1, 0.1);  // the delay ending later changes nothing
        EXPECT_EQ(first.Result(), 1u);
    }
    {
        TaskCompletionSource<int> answer;
        Task<std::size_t> first = WhenAny(Task<>::Delay(1.0), answer.GetTask());
        engine.StepFrames(9, 0.1);
        EXPECT_FALSE(first.IsCompleted());
        engine.Step(0.1);
        EXPECT_EQ(first.Result(), 0u);
        answer.SetResult(3);
        EXPECT_EQ(first.Result(), 0u);
    }
    {
        TaskCompletionSource<> pending;
        TaskCompletionSource<> failing;
        // The two pending tasks come first, so the answer 2 shows that the scan goes past them to
        // the completed task instead of waiting.
        std::vector<Task<>> tasks{pending.GetTask(), failing.GetTask(), Task<>::CompletedTask()};
        EXPECT_EQ(WhenAny(tasks).Result(), 2u) << "a task already complete wins at once";
        failing.SetException(std::make_exception_ptr(std::runtime_error("lost")));
        Task<std::size_t> faultFirst = WhenAny(std::vector<Task<>>{pending.GetTask(), failing.GetTask()});
        EXPECT_EQ(faultFirst.Result(), 1u) << "a fault completes a task too";
        // With no tasks there could never be an index to answer, so an empty list is refused by an
        // exception from the call itself, not by a faulted task.
        EXPECT_THROW(WhenAny(std::vector<Task<>>{}), std::invalid_argument);
    }
}

// The failures arrive in reverse, third before second, to tell argument order from order in time:
// the reported exception is that of the earliest failed argument. It is held back until the last
// running task ends, even though the outcome is already sure to be a fault.
TEST_F(TaskTest, WhenAllWaitsForEveryTaskAndFaultsWithTheFirstFailureInOrder) {
    TaskCompletionSource<int> a;
    TaskCompletionSource<> b;
    TaskCompletionSource<int> c;
    Task<> all = WhenAll(a.GetTask(), b.GetTask(), c.GetTask());
    c.SetException(std::make_exception_ptr(std::runtime_error("third")));
    b.SetException(std::make_exception_ptr(std::runtime_error("second")));
    EXPECT_FALSE(all.IsCompleted()) << "the first task is still running";
    a.SetResult(1);
    ASSERT_TRUE(all.IsFaulted());
    try {
        all.Result();
        FAIL() << "expected the second task's exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }

    std::vector<Task<int>> values{Task<int>::FromResult(1), Task<int>::FromResult(2)};
    Task<> both = WhenAll(values);
    EXPECT_TRUE(both.IsCompleted());
    EXPECT_FALSE(both.IsFaulted());
    // Waiting for no tasks is complete at once, in both the argument and the vector form.
    EXPECT_TRUE(WhenAll().IsCompleted());
    EXPECT_TRUE(WhenAll(std::vector<Task<int>>{}).IsCompleted());
}

struct TimeoutCase {
    const char* name;
    Clock clock;
    float timeScale;
    double completesAfter;  // real seconds until the operation answers; < 0: never
    double endsAfter;       // real seconds until the guarded task completes
    bool timesOut;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case by its name in
    // failure messages.
    friend void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }
};
class WithTimeoutTest : public TaskTest, public ::testing::WithParamInterface<TimeoutCase> {};

// Steps six real seconds, past the latest expected end at 5.0, and records when the guarded task
// completed. Both time columns of a case are in real seconds, while the limit of 1.0 runs on the
// case's own clock: at half speed it expires after 2.0 real seconds.
TEST_P(WithTimeoutTest, EndsWithTheOperationOrFaultsWhenItsClockRunsOutFirst) {
    const TimeoutCase& c = GetParam();
    engine.SetTimeScale(c.timeScale);
    TaskCompletionSource<int> operation;
    Task<int> guarded = WithTimeout(operation.GetTask(), 1.0, c.clock);
    // Stays negative if the continuation never runs, which no expected end time matches.
    double endedAt = -1;
    guarded.Then([&](const Task<int>&) { endedAt = engine.unscaledTime(); });
    // The small margin here and below absorbs rounding in the sum of 0.1 steps, which could
    // otherwise add a frame or answer a frame late.
    while (engine.unscaledTime() < 6 - 1e-9) {
        engine.Step(0.1);
        // From its due time on, this tries to complete the operation on every step. TrySetResult
        // is used because a second call to SetResult would throw.
        if (c.completesAfter >= 0 && engine.unscaledTime() + 1e-9 >= c.completesAfter)
            operation.TrySetResult(5);
    }
    ASSERT_TRUE(guarded.IsCompleted());
    EXPECT_NEAR(endedAt, c.endsAfter, 1e-6);
    if (c.timesOut) {
        EXPECT_THROW(guarded.Result(), TimeoutException);
    } else {
        EXPECT_EQ(guarded.Result(), 5);
    }
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits. In ScaledAnswerInGameTime the answer comes after 1.5 real seconds, beyond the limit as a
// number, but at half speed that is 0.75 s of game time and so still in time.
INSTANTIATE_TEST_SUITE_P(
    Clocks, WithTimeoutTest,
    ::testing::Values(TimeoutCase{"RealtimeAnswerInTime", Clock::Realtime, 1, 0.5, 0.5, false},
                      TimeoutCase{"RealtimeExpires", Clock::Realtime, 1, 3.0, 1.0, true},
                      TimeoutCase{"RealtimeExpiresWhilePaused", Clock::Realtime, 0, -1, 1.0, true},
                      TimeoutCase{"ScaledAnswerInGameTime", Clock::Scaled, 0.5, 1.5, 1.5, false},
                      TimeoutCase{"ScaledExpiresAtHalfSpeed", Clock::Scaled, 0.5, -1, 2.0, true},
                      TimeoutCase{"ScaledNeverExpiresWhilePaused", Clock::Scaled, 0, 5.0, 5.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An operation that ends badly before the limit keeps its own outcome: a fault stays a fault and a
// cancellation stays a cancellation, neither turning into a time-out.
TEST_F(TaskTest, WithTimeoutPassesOnFaultsAndCancellations) {
    TaskCompletionSource<> failing;
    Task<> guarded = WithTimeout(failing.GetTask(), 1.0, Clock::Realtime);
    failing.SetException(std::make_exception_ptr(std::runtime_error("refused")));
    EXPECT_THROW(guarded.Result(), std::runtime_error);
    EXPECT_FALSE(guarded.IsCanceled());

    TaskCompletionSource<> canceled;
    Task<> guardedCancel = WithTimeout(canceled.GetTask(), 1.0, Clock::Realtime);
    canceled.TrySetCanceled();
    EXPECT_TRUE(guardedCancel.IsCanceled());

    try {
        // The source is a temporary that is gone after this statement, so nothing can complete the
        // operation and the time-out is the one way for the guarded task to end.
        Task<int> expired = WithTimeout(TaskCompletionSource<int>().GetTask(), 0.5, Clock::Realtime);
        engine.StepSeconds(0.5, 0.1);
        expired.Result();
        FAIL() << "expected a time-out";
    } catch (const TimeoutException& e) {
        EXPECT_EQ(e.Seconds(), 0.5);
        EXPECT_STREQ(e.what(), "The operation timed out after 0.5 seconds.");
    }
}

// An owner whose waits end quietly with it. Its coroutine touches the owner after each wait; ASan
// reports any resumption after the owner was freed.
class Watcher : public Component {
public:
    int ticks = 0;
    Task<> CountEvery(double seconds, Clock clock, int& outside) {
        // Must come before the first wait: it ties the coroutine to the lifetime, so that a later
        // wait is not resumed into a freed component. The loop has no exit of its own and relies
        // on this to end.
        co_await BindLifetime(lifetime_.Token());
        for (;;) {
            co_await Task<>::Delay(seconds, clock);
            // Kept in the caller's variable as well as in the member, because the test has to read
            // a count after the component is gone.
            ++outside;
            ++ticks;
        }
    }

private:
    // Destroyed along with the component, which ends the lifetime and with it the bound coroutine.
    Lifetime lifetime_;
};

// Turns the way the watched task ended into text, showing that an awaiter sees the cancellation as
// an exception.
Task<std::string> AwaitWatcher(Task<> watching) {
    try {
        co_await watching;
    } catch (const TaskCanceledException&) {
        co_return "canceled";
    }
    co_return "ended";
}

TEST_F(TaskTest, ACoroutineBoundToItsOwnerEndsQuietlyWhenTheOwnerIsDestroyedMidWait) {
    DebugLogCapture log;
    GameObject& object = GameObject::Create("watcher");
    Watcher& watcher = object.AddComponent<Watcher>();
    int outside = 0;
    Task<> watching = watcher.CountEvery(1.0, Clock::Scaled, outside);
    Task<std::string> awaiting = AwaitWatcher(watching);
    watching.Forget();
    // Ends between the second tick at 2.0 s and the third at 3.0 s, so the coroutine is in the
    // middle of a wait when its owner is destroyed.
    engine.StepSeconds(2.05, 0.1);
    EXPECT_EQ(watcher.ticks, 2);

    Destroy(&object);
    engine.Step(0.1);  // destroyed at the end of this frame, halfway through a wait
    engine.StepSeconds(3, 0.1);
    EXPECT_EQ(outside, 2) << "the coroutine did not resume after its owner went";
    EXPECT_TRUE(watching.IsCanceled());
    EXPECT_EQ(awaiting.Result(), "canceled");
    EXPECT_EQ(log.Count(LogType::Error), 0) << "a cancellation is not an escaped error";
}

// Renew ends the tokens handed out before it and returns one for a fresh start. The guarded
// callback holds an old token, so its second call is dropped and the sum stays at 2 instead of
// reaching 7.
TEST_F(TaskTest, LifetimeTokensGuardCallbacksAndEndEarlierStartsOnRenew) {
    Lifetime lifetime;
    int calls = 0;
    auto guarded = lifetime.Token().Guard([&](int add) { calls += add; });
    guarded(2);
    LifetimeToken first = lifetime.Token();
    LifetimeToken second = lifetime.Renew();
    guarded(5);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(first.IsEnded());
    EXPECT_TRUE(second.IsAlive());
    EXPECT_TRUE(LifetimeToken().IsAlive()) << "a token of no lifetime never ends";

    int outside = 0;
    lifetime.End();
    // The token and counter are passed as parameters because those are kept in the coroutine
    // frame; captures would live in the lambda object, which is gone after this statement.
    Task<> ended = [](LifetimeToken token, int& touched) -> Task<> {
        co_await BindLifetime(token);
        ++touched;
    }(second, outside);
    EXPECT_TRUE(ended.IsCanceled()) << "bound to a lifetime that had already ended";
    EXPECT_EQ(outside, 0);
}

TEST_F(TaskTest, CompletionsFromManyWorkerThreadsAllArriveOnTheMainThread) {
    constexpr int kThreads = 4, kPerThread = 50;
    const std::thread::id mainThread = std::this_thread::get_id();
    // Sized before the threads start and not changed afterwards, so workers can use different
    // elements at the same time without a lock.
    std::vector<TaskCompletionSource<int>> sources(kThreads * kPerThread);
    std::vector<Task<int>> tasks;
    for (auto& source : sources) tasks.push_back(source.GetTask());
    // Plain integers suffice because the continuations and the posted work that change them are
    // expected on one thread, which is what the test checks.
    int offMain = 0, posted = 0;  // main thread only
    for (const Task<int>& task : tasks)
        task.Then([&](const Task<int>&) { offMain += std::this_thread::get_id() != mainThread; });
    Task<> all = WhenAll(tasks);
    {
        // The threads join at the end of this scope, so all 200 results and posts are queued
        // before the Step that follows it.
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    // Worker t owns its own run of 50 sources: worker 1 fills 50 to 99 with the
                    // values 0 to 49, so the element at 57 must hold 7.
                    sources[t * kPerThread + i].SetResult(i);
                    engine.Post([&] { posted += std::this_thread::get_id() == mainThread; });
                }
            });
        engine.Step(0.01);  // draining while the workers still complete
    }
    engine.Step(0.01);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_EQ(offMain, 0);
    EXPECT_EQ(posted, kThreads * kPerThread);
    EXPECT_EQ(tasks[kPerThread + 7].Result(), 7);
}

TEST_F(TaskTest, PostedWorkThatThrowsIsLoggedAndTheRestStillRuns) {
    DebugLogCapture log;
    std::vector<std::string> order;
    // Joining the temporary thread at once means that all three pieces of work are queued, in this
    // order, before the frame that runs them.
    std::jthread([&] {
        engine.Post([&] { order.push_back("before"); });
        engine.Post([] { throw std::runtime_error("broken work"); });
        engine.Post([&] { order.push_back("after"); });
    }).join();
    engine.Step(0.01);
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(log.Count(LogType::Error, "broken work"), 1);
}

// The coroutine does not handle the cancellation, and its task reports itself as canceled, so
// cancellation passes through a chain of awaits.
TEST_F(TaskTest, CanceledSourcesFaultWithTaskCanceled) {
    TaskCompletionSource<int> source;
    Task<int> task = AddOneAfter(source.GetTask());
    source.TrySetCanceled();
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_THROW(task.Result(), TaskCanceledException);
}

Task<> NeverEnds(TaskCompletionSource<>& source) {
    co_await source.GetTask();
}

// Makes its own engine in an inner scope instead of using the fixture, because the source has to
// outlive the engine.
TEST(TaskShutdown, PendingTasksAreReleasedWithTheEngine) {
    Testing::TempFolder folder;
    TaskCompletionSource<> never;
    {
        Engine engine{Testing::OptionsIn(folder)};
        NeverEnds(never).Forget();
        Task<>::Delay(100).Forget();
    }
    // The frames were destroyed with the engine (the leak checker would say otherwise); completing
    // the source now resumes nothing.
    EXPECT_TRUE(never.TrySetResult());
}

}  // namespace
