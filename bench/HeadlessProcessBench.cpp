// The executable itself, headless, as a user runs it: `tossline --headless --autoplay quality:0.9
// --levels N`, start-up, the SDK, audio and exit included, in simulated seconds per wall second (its
// reference is real time: 1 is as fast as a person plays). "kept_data:0" gives each run a fresh data
// folder (a first run: the settings and the development backend's files are created); "kept_data:1"
// runs in a folder an earlier, unmeasured run filled, as every later run of a user does. The
// per-level case plays one level and three in each iteration and counts what the two extra levels
// cost, without the start-up. Beside the wall time it counts the processor time the process used
// (user and system, all its threads), which a machine loaded by other work disturbs far less.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/TestSupport.h"

extern char** environ;

namespace {

struct ProcessRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;        // user and system time of the process
    double simulatedSeconds = 0;  // the engine time the run reports
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs the executable headless for `levels` levels with its data in `dataFolder` and reads the
// engine time from its last line ("Ran N frames (S s)"). Throws when it cannot run or does not end
// well.
ProcessRun RunHeadless(int levels, const std::filesystem::path& dataFolder) {
    const std::string levelCount = std::to_string(levels), dataDir = dataFolder.string();
    const char* argv[] = {TOSSLINE_EXECUTABLE, "--headless", "--autoplay",    "quality:0.9", "--levels",
                          levelCount.c_str(),  "--data-dir", dataDir.c_str(), nullptr};
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string("the headless run of ") + TOSSLINE_EXECUTABLE + " failed");
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;

    ProcessRun run{wall.count(), Seconds(usage.ru_utime) + Seconds(usage.ru_stime), 0};
    long long frames = 0;
    const auto last = output.rfind("Ran ");
    if (last == std::string::npos ||
        std::sscanf(output.c_str() + last, "Ran %lld frames (%lf s)", &frames, &run.simulatedSeconds) != 2)
        throw std::runtime_error("no \"Ran N frames (S s)\" line in the output: " + output);
    return run;
}

// A run in a fresh folder of its own.
ProcessRun RunHeadless(int levels) {
    Tessel::Testing::TempFolder data;
    return RunHeadless(levels, data.path());
}

void BM_HeadlessProcess(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    const bool keptData = state.range(1) != 0;
    Tessel::Testing::TempFolder kept;
    if (keptData) RunHeadless(levels, kept.path());  // the first run, which creates the files
    double wall = 0, simulated = 0;
    for (auto _ : state) {
        const ProcessRun run = keptData ? RunHeadless(levels, kept.path()) : RunHeadless(levels);
        wall += run.wallSeconds;
        simulated += run.simulatedSeconds;
    }
    state.counters["x_real_time"] = simulated / wall;
}
BENCHMARK(BM_HeadlessProcess)
    ->ArgNames({"levels", "kept_data"})
    ->Args({1, 0})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HeadlessProcessPerExtraLevel(benchmark::State& state) {
    double wall = 0, cpu = 0, simulated = 0;
    for (auto _ : state) {
        const ProcessRun one = RunHeadless(1), three = RunHeadless(3);
        wall += three.wallSeconds - one.wallSeconds;
        cpu += three.cpuSeconds - one.cpuSeconds;
        simulated += three.simulatedSeconds - one.simulatedSeconds;
    }
    const double levels = 2.0 * static_cast<double>(state.iterations());
    state.counters["x_real_time"] = simulated / wall;
    state.counters["ms_per_level"] = wall / levels * 1e3;
    state.counters["cpu_ms_per_level"] = cpu / levels * 1e3;
}
// A difference of two noisy process times: enough pairs that the start-ups even out.
BENCHMARK(BM_HeadlessProcessPerExtraLevel)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
