// A limits check of a full 32 × 18 array with every quantity bounded, and reading its limits file: what a
// production line pays per panel on top of the measurement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/noise/node_limits.h"

namespace nimbra::noise {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;
constexpr std::size_t kNodes = kColumns * kRows;

NodeMeasurement FullArray() {
    NodeMeasurement measurement;
    measurement.rows = kRows;
    measurement.columns = kColumns;
    measurement.rawMin = NodeValues(kNodes, 95.0);
    measurement.rawMax = NodeValues(kNodes, 105.0);
    measurement.noise = NodeValues(kNodes, 10.0);
    measurement.signal = NodeValues(kNodes, 400.0);
    measurement.snr = NodeValues(kNodes, 40.0);
    return measurement;
}

NodeLimits LimitsOfGoodPanels() {
    const std::vector<NodeMeasurement> good(3, FullArray());
    return *DeriveLimits(good, 3, 5).limits;
}

void BM_CheckFullArray(benchmark::State& state) {
    const NodeLimits limits = LimitsOfGoodPanels();
    const NodeMeasurement measurement = FullArray();
    for (auto _ : state) benchmark::DoNotOptimize(CheckLimits(limits, measurement));
}
BENCHMARK(BM_CheckFullArray)->Unit(benchmark::kMicrosecond);

void BM_ParseFullArrayLimits(benchmark::State& state) {
    const std::string text = FormatLimits(LimitsOfGoodPanels());
    for (auto _ : state) benchmark::DoNotOptimize(ParseLimits(text));
}
BENCHMARK(BM_ParseFullArrayLimits)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbra::noise

BENCHMARK_MAIN();
