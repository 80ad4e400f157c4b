// The composite formatter beside fmt::format on the same messages, in the same run: each case
// formats one message into a new string, as Format does for a caller, with a value that changes
// every iteration.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>

#include "framework/logger/StringFormat.h"

namespace {

using Holmvane::StringFormat::Format;

template <class Message>
void FormatEach(benchmark::State& state, Message message) {
    int iteration = 0;
    for (auto _ : state) benchmark::DoNotOptimize(message(++iteration));
}

// Texts and an integer: the shape of most framework messages.
void BM_StringFormat_TextsAndInteger(benchmark::State& state) {
    FormatEach(state, [](int i) { return Format("{0} {1} value {2}", "ConsentService", "Report", i); });
}
BENCHMARK(BM_StringFormat_TextsAndInteger);
void BM_Fmt_TextsAndInteger(benchmark::State& state) {
    FormatEach(state, [](int i) { return fmt::format("{} {} value {}", "ConsentService", "Report", i); });
}
BENCHMARK(BM_Fmt_TextsAndInteger);

// A fixed-point number with two decimals.
void BM_StringFormat_FixedPoint(benchmark::State& state) {
    FormatEach(state, [](int i) { return Format("Load took {0:F2} s", 1.2345 + i * 0.001); });
}
BENCHMARK(BM_StringFormat_FixedPoint);
void BM_Fmt_FixedPoint(benchmark::State& state) {
    FormatEach(state, [](int i) { return fmt::format("Load took {:.2f} s", 1.2345 + i * 0.001); });
}
BENCHMARK(BM_Fmt_FixedPoint);

// Right- and left-aligned items in fixed widths.
void BM_StringFormat_Aligned(benchmark::State& state) {
    FormatEach(state, [](int i) { return Format("[{0,8}|{1,-10}]", i, "level"); });
}
BENCHMARK(BM_StringFormat_Aligned);
void BM_Fmt_Aligned(benchmark::State& state) {
    FormatEach(state, [](int i) { return fmt::format("[{:>8}|{:<10}]", i, "level"); });
}
BENCHMARK(BM_Fmt_Aligned);

// The shortest text that reads back as the same double.
void BM_StringFormat_ShortestDouble(benchmark::State& state) {
    FormatEach(state, [](int i) { return Format("{0}", 0.1 + i * 0.25); });
}
BENCHMARK(BM_StringFormat_ShortestDouble);
void BM_Fmt_ShortestDouble(benchmark::State& state) {
    FormatEach(state, [](int i) { return fmt::format("{}", 0.1 + i * 0.25); });
}
BENCHMARK(BM_Fmt_ShortestDouble);

}  // namespace
