/*
 * Exercises ThreadUtility and Performance through their public static functions, checking results
 * mostly by counting captured log lines. The fixture resets the dispatcher and makes the test's
 * own thread the main thread, so a test controls exactly when InvokeAwaitingCallbacks hands over
 * the callbacks that workers have queued. Workers are joined before results are compared; where a
 * test needs one to stay busy, a promise acts as a gate that it opens itself. The parameterised
 * suite runs the same assertions over the ways a thread method can end. The Performance test uses
 * no threads and captures the log on its own.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/Task.h"
#include "framework/core/Performance.h"
#include "framework/core/ThreadUtility.h"

namespace {

using Holmvane::Utility::ThreadUtility;

class UtilityThread : public ::testing::Test {
protected:
    // The state is static and outlives each test, so it is cleared first and the main thread
    // registered after that. In the other order the reset could drop the id just set.
    void SetUp() override {
        ThreadUtility::ResetStaticState();  // a new run: nothing dispatched yet
        ThreadUtility::SetMainThreadId();
    }
    // googletest builds a new fixture object for each test, so counts do not carry over from one
    // test to the next.
    Tessel::DebugLogCapture log;
};

// Eight producers post 500 callbacks each, 4000 in all, while the main thread is already
// dispatching. Order is checked within each producer only, since the interleaving between
// producers is not fixed.
TEST_F(UtilityThread, CallbacksFromEightThreadsRunOnceInOrderPerThreadOnTheMainThread) {
    constexpr int kThreads = 8, kPerThread = 500;
    std::vector<std::vector<int>> seen(kThreads);  // only touched on the main thread
    // Atomic because it is incremented precisely when a callback runs on a wrong thread, where a
    // plain int would be a data race.
    std::atomic<int> offMain = 0;
    {
        // Declared inside the block so that the jthread destructors join the workers at its end,
        // before the last dispatch below.
        std::vector<std::jthread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                    ThreadUtility::ExecuteOnMainThread([&, t, i] {
                        if (!ThreadUtility::IsMainThread()) ++offMain;
                        // t and i are captured by value: both loop variables have moved on by the
                        // time the callback runs.
                        seen[t].push_back(i);
                    });
            });
        // Dispatch while the workers are still posting.
        for (int round = 0; round < 50; ++round) ThreadUtility::InvokeAwaitingCallbacks();
    }
    // Every post has happened by now, so this one call must deliver whatever the fifty rounds
    // above left queued.
    ThreadUtility::InvokeAwaitingCallbacks();

    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < kThreads; ++t) {
        // An assertion rather than an expectation, because the loop below would index past the end
        // of a shorter vector.
        ASSERT_EQ(seen[t].size(), std::size_t(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(UtilityThread, WorkerCallbackWaitsForTheNextDispatch) {
    int runs = 0;
    // Joining at once guarantees that the callback is already queued, so a count of zero means it
    // is waiting, not that the worker was slow.
    std::jthread([&] { ThreadUtility::ExecuteOnMainThread([&] { ++runs; }); }).join();
    EXPECT_EQ(runs, 0);
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(runs, 1);
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(runs, 1);
}

TEST_F(UtilityThread, CallbackQueuedDuringADispatchWaitsForTheNextOne) {
    std::vector<std::string> order;
    std::jthread([&] {
        ThreadUtility::ExecuteOnMainThread([&] {
            order.push_back("first");
            // The inner post comes from a second thread because a post made on the main thread
            // would run immediately. The join inside the callback also means that a dispatcher
            // holding its queue lock while it runs callbacks would hang here.
            std::jthread([&] {
                ThreadUtility::ExecuteOnMainThread([&] { order.push_back("second"); });
            }).join();
        });
    }).join();
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(UtilityThread, AThrowingCallbackIsLoggedAndTheRestOfItsBatchStillRuns) {
    std::vector<std::string> order;
    std::jthread([&] {
        ThreadUtility::ExecuteOnMainThread([&] { order.push_back("before"); });
        // Placed between two ordinary callbacks to show that the exception neither leaves the
        // dispatch nor drops the callback behind it.
        ThreadUtility::ExecuteOnMainThread([] { throw std::runtime_error("broken callback"); });
        ThreadUtility::ExecuteOnMainThread([&] { order.push_back("after"); });
    }).join();
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "broken callback"), 1);
}

TEST_F(UtilityThread, OnTheMainThreadRunsAtOnceWarningUntilTheFirstDispatch) {
    // Holds only because SetUp reset the static state; a dispatch made by an earlier test would
    // otherwise suppress the warning.
    ASSERT_FALSE(ThreadUtility::WasDispatched());
    int runs = 0;
    ThreadUtility::ExecuteOnMainThread([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Warning, "The main thread dispatcher method was never called."), 1);
    ThreadUtility::InvokeAwaitingCallbacks();
    ThreadUtility::ExecuteOnMainThread([&] { ++runs; });
    ThreadUtility::ExecuteOnMainThread({});  // ignored
    EXPECT_EQ(runs, 2);
    // Counts warnings of whatever text: the direct run after the dispatch and the empty callback
    // must have added none.
    EXPECT_EQ(log.Count(Tessel::LogType::Warning), 1);
}

// One way for a thread method to end, with the result text and the error line it must log.
struct OutcomeCase {
    const char* name;
    std::function<void()> target;
    const char* result;
    const char* error;  // expected error line, or empty
    // googletest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};
class UtilityThreadOutcome : public UtilityThread, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UtilityThreadOutcome, LogsStartAndResultThenCallsBackOnTheWorker) {
    const OutcomeCase& c = GetParam();
    // A plain variable is enough because Join orders the worker's write before the read. If the
    // callback never ran, it would keep the default id, which belongs to no thread.
    std::thread::id callbackThread;
    Holmvane::Utility::WorkerThread worker = ThreadUtility::RunMethodInThread(
        c.name, c.target, [&] { callbackThread = std::this_thread::get_id(); });
    worker.Join();
    EXPECT_EQ(callbackThread, worker.Id());
    EXPECT_EQ(log.Count(Tessel::LogType::Info, std::string("[Thread / ") + c.name + "] Started"), 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Info, std::string("[Thread / ") + c.name + "] Result: " + c.result),
              1);
    // Tests the first character: an empty text means that the case must log no error at all.
    if (*c.error)
        EXPECT_EQ(log.Count(Tessel::LogType::Error, c.error), 1);
    else
        EXPECT_EQ(log.Count(Tessel::LogType::Error), 0);
}

// The generator at the end makes each case's name part of the test name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UtilityThreadOutcome,
    ::testing::Values(OutcomeCase{"Completes", [] {}, "Success", ""},
                      OutcomeCase{"Aborts", [] { throw Holmvane::Utility::ThreadAbortException(); },
                                  "Aborted", "Thread aborted while executing Aborts"},
                      OutcomeCase{"AbortsNested",
                                  [] {
                                      try {
                                          throw std::runtime_error("first failure");
                                      } catch (...) {
                                          // Must be called inside the handler: it attaches the
                                          // exception being handled, and the thrown object derives
                                          // from both ThreadAbortException and
                                          // std::nested_exception. That base is what tells this
                                          // case from the plain abort.
                                          std::throw_with_nested(Holmvane::Utility::ThreadAbortException());
                                      }
                                  },
                                  "Aborted with nested exception",
                                  "Thread aborted with nested exception while executing AbortsNested"},
                      OutcomeCase{"Fails", [] { throw std::runtime_error("disk full"); }, "Unexpected error",
                                  "Exception while executing thread:\ndisk full"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty target is reported as an error without even a "Started" line, hence the count of zero
// for informational messages.
TEST_F(UtilityThread, MissingTargetEndsWithoutCallback) {
    bool called = false;
    ThreadUtility::RunMethodInThread("Nothing", {}, [&] { called = true; }).Join();
    EXPECT_FALSE(called);
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "Target method passed to the thread is null"), 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Info), 0);
}

TEST_F(UtilityThread, AsyncFormWaitsForTheFutureAndReportsCancellation) {
    // While the gate is closed the task cannot finish, so both checks before set_value are free of
    // timing. The shared future lets each lambda hold its own copy.
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    std::atomic<bool> calledBack = false;
    Holmvane::Utility::WorkerThread worker = ThreadUtility::RunMethodInThreadAsync(
        "Waits", [released] { return std::async(std::launch::async, [released] { released.wait(); }); },
        [&] { calledBack = true; });
    EXPECT_FALSE(calledBack);
    EXPECT_FALSE(worker.HasEnded());
    gate.set_value();
    worker.Join();
    EXPECT_TRUE(calledBack);
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "[Thread / Waits] Result: Success"), 1);

    ThreadUtility::RunMethodInThreadAsync("Cancels", [] {
        std::promise<void> cancelled;
        // The future is already failed when it is returned. It keeps the shared state alive after
        // the local promise is gone, and the cancellation must be logged as an ordinary result,
        // not as an error.
        cancelled.set_exception(std::make_exception_ptr(Tessel::TaskCanceledException()));
        return cancelled.get_future();
    }).Join();
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "[Thread / Cancels] Result: Async task cancelled."), 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Error), 0);
}

TEST_F(UtilityThread, RunsTheMethodWithoutBlockingItsCaller) {
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    auto waitedForTheGate = std::make_shared<std::promise<bool>>();  // outlives the worker's use of it
    std::future<bool> outcome = waitedForTheGate->get_future();
    // The handle is dropped while the method still waits: the caller goes on. A caller that waited
    // for the worker would only get past this line once the method had given up.
    ThreadUtility::RunMethodInThread(
        "Waits", [released] { released.wait_for(std::chrono::seconds(20)); },
        [released, waitedForTheGate] {
            // A zero wait only polls the gate. If the caller were blocked, the method would give
            // up after 20 seconds with the gate still closed, and this would deliver false.
            waitedForTheGate->set_value(released.wait_for(std::chrono::seconds(0)) ==
                                        std::future_status::ready);
        });
    gate.set_value();
    // Blocks until the worker's callback has delivered its answer, so the worker no longer needs
    // the handle that was dropped.
    EXPECT_TRUE(outcome.get()) << "the caller was blocked until the method timed out";
}

TEST(UtilityPerformance, MeasuresOnceAndRefusesRepeatedStartsAndEnds) {
    Tessel::DebugLogCapture log;
    using Holmvane::Utility::Performance;
    Performance::StartExecution("load");
    // A copy, so that the comparison after the second start is against the first value and not
    // against the live entry.
    auto started = Performance::RegisteredExecutions().at("load");
    Performance::StartExecution("load");
    EXPECT_EQ(Performance::RegisteredExecutions().at("load"), started) << "the first start is kept";
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "The key load already is measured. ignoring"), 1);

    Performance::EndExecution("load");
    EXPECT_TRUE(Performance::RegisteredExecutions().empty());
    // The measured time differs from run to run, so this check and the next look only for the
    // fixed text around it.
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "Execution of load ended. Measured time: "), 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Info, " 60FPS frames"), 1);
    Performance::EndExecution("load");
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "The key load already not being currently measured. ignoring"),
              1);
}

}  // namespace
