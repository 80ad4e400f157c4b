#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/Task.h"
#include "engine/TestSupport.h"

using namespace Tessel;

namespace {

class TaskTest : public ::testing::Test {
protected:
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
};

Task<int> AddOneAfter(Task<int> input) {
    int value = co_await input;
    co_return value + 1;
}

Task<> RecordThread(TaskCompletionSource<int>& source, std::thread::id& resumedOn, int& value) {
    value = co_await source.GetTask();
    resumedOn = std::this_thread::get_id();
}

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
    std::thread worker([&] { source.SetResult(7); });
    worker.join();
    EXPECT_FALSE(task.IsCompleted());  // handed to the main thread, not run on the worker
    engine.Step(0.01);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(value, 7);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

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

TEST_F(TaskTest, ExceptionsReachAwaitersOrTheLogWhenForgotten) {
    DebugLogCapture log;
    Task<std::string> caught = Catches();
    Fails().Forget();
    engine.Step(0.01);
    EXPECT_EQ(caught.Result(), "caught escaped");
    EXPECT_EQ(log.Count(LogType::Error, "escaped"), 1);  // only the forgotten one is logged
}

TEST_F(TaskTest, DelayUsesRealTimeOfTheEngineClock) {
    engine.SetTimeScale(0);  // game time stopped; real-time delays go on
    Task<> delay = Task<>::Delay(1.0);
    engine.StepFrames(9, 0.1);
    EXPECT_FALSE(delay.IsCompleted());
    engine.Step(0.1);
    EXPECT_TRUE(delay.IsCompleted());
    EXPECT_TRUE(Task<>::Delay(0).IsCompleted());
}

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
