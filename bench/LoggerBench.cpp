// The framework logger's common paths beside spdlog's equivalents, in the same run:
//   - a call that every output rejects (its severity is filtered out), against spdlog's call below
//     the logger's level;
//   - a call that a null output accepts after a category-filtered decision (categories from the
//     call site, five category filters, a three-argument format), against spdlog's formatted call
//     into its null sink;
//   - the same accepted call with 1, 2, 4 and 8 outputs, each with its own configuration and
//     output object, against spdlog with as many null sinks.
#include <benchmark/benchmark.h>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "framework/logger/Log.h"

namespace {

using namespace Holmvane;
using namespace Holmvane::FilteredLogger;

class NullOutput : public ILoggerOutput {
public:
    using ILoggerOutput::Log;
    void Log(std::string_view message, std::uint32_t, Severity, const Tessel::Object*) override {
        benchmark::DoNotOptimize(message.data());
    }
};

class BenchConfig : public ILoggerOutputConfig {
public:
    const std::vector<CategoryConfig>* Categories() const override {
        return categories.empty() ? nullptr : &categories;
    }
    Severity TypeFilter() const override { return typeFilter; }
    OutputType OutputProviderType() const override {
        return OutputType{outputName, [] { return std::make_unique<NullOutput>(); }};
    }
    bool DisableBuiltInOutput() const override { return true; }

    std::vector<CategoryConfig> categories;
    Severity typeFilter = DefaultTypeFilter;
    std::string outputName = "Bench.NullOutput";  // configurations naming one type share its output
};

// Registers `configs` with the process-wide logger for one benchmark.
class Registered {
public:
    explicit Registered(std::vector<std::shared_ptr<BenchConfig>> configs) : configs_(std::move(configs)) {
        for (const auto& config : configs_) Log::AddConfig(config);
    }
    explicit Registered(std::shared_ptr<BenchConfig> config)
        : Registered(std::vector<std::shared_ptr<BenchConfig>>{std::move(config)}) {}
    ~Registered() {
        for (const auto& config : configs_) Log::RemoveConfig(config.get());
    }

private:
    std::vector<std::shared_ptr<BenchConfig>> configs_;
};

// Five category filters, the deepest matching one lets the benchmark's Info through.
std::shared_ptr<BenchConfig> CategoryFiltered(std::string outputName = "Bench.NullOutput") {
    auto config = std::make_shared<BenchConfig>();
    config->categories = {{"Holmvane", Severity::Error},
                          {"Holmvane.Assets.AssetsService"},
                          {"Holmvane.Privacy.ConsentService", Severity::All},
                          {"Holmvane.CrossPromo", Severity::Error},
                          {"Holmvane.Privacy.ConsentService.AskForConsentAsync", Severity::Error}};
    config->outputName = std::move(outputName);
    return config;
}

}  // namespace

// Framework code logs from its own types, which is where the categories come from.
namespace Holmvane::Privacy {
struct ConsentService {
    static void Report(int value) { Log::InfoFormat("{0} {1} value {2}", "ConsentService", "Report", value); }
};
}  // namespace Holmvane::Privacy

namespace {

void BM_Logger_RejectedByEveryOutput(benchmark::State& state) {
    auto config = std::make_shared<BenchConfig>();
    config->typeFilter = Severity::Error;
    Registered registered(config);
    int value = 0;
    for (auto _ : state) Privacy::ConsentService::Report(++value);
}
BENCHMARK(BM_Logger_RejectedByEveryOutput);

void BM_Spdlog_FilteredOut(benchmark::State& state) {
    auto logger =
        std::make_shared<spdlog::logger>("filtered", std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(spdlog::level::err);
    int value = 0;
    for (auto _ : state) logger->info("{} {} value {}", "ConsentService", "Report", ++value);
}
BENCHMARK(BM_Spdlog_FilteredOut);

void BM_Logger_AcceptedByNullOutputWithCategories(benchmark::State& state) {
    Registered registered(CategoryFiltered());
    int value = 0;
    for (auto _ : state) Privacy::ConsentService::Report(++value);
}
BENCHMARK(BM_Logger_AcceptedByNullOutputWithCategories);

void BM_Spdlog_NullSink(benchmark::State& state) {
    auto logger = std::make_shared<spdlog::logger>("null", std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(spdlog::level::info);
    int value = 0;
    for (auto _ : state) logger->info("{} {} value {}", "ConsentService", "Report", ++value);
}
BENCHMARK(BM_Spdlog_NullSink);

void BM_Logger_AcceptedByOutputs(benchmark::State& state) {
    std::vector<std::shared_ptr<BenchConfig>> configs;
    for (int i = 0; i < state.range(0); ++i)
        configs.push_back(CategoryFiltered("Bench.NullOutput" + std::to_string(i)));
    Registered registered(std::move(configs));
    int value = 0;
    for (auto _ : state) Privacy::ConsentService::Report(++value);
}
BENCHMARK(BM_Logger_AcceptedByOutputs)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void BM_Spdlog_NullSinks(benchmark::State& state) {
    std::vector<spdlog::sink_ptr> sinks;
    for (int i = 0; i < state.range(0); ++i) sinks.push_back(std::make_shared<spdlog::sinks::null_sink_mt>());
    auto logger = std::make_shared<spdlog::logger>("null sinks", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::info);
    int value = 0;
    for (auto _ : state) logger->info("{} {} value {}", "ConsentService", "Report", ++value);
}
BENCHMARK(BM_Spdlog_NullSinks)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

}  // namespace
