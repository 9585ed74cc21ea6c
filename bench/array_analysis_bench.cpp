// One refresh cycle of the array view (raw frame in, grid out) for a 32 x 18 array of 16-bit samples
// with a finger blob and two touch points, with and without the numbers in the cells; and the copy the
// window paints from.
#include <benchmark/benchmark.h>

#include <random>

#include "link/acquisition_state.h"
#include "views/array/array_analysis.h"

namespace nimbra {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;

void FillState(AcquisitionState& state) {
    state.Modify([](AcquisitionData& data) {
        data.geometry = {.arraySampleWidth = 2,
                         .arrayColumns = kColumns,
                         .arrayRows = kRows,
                         .arrayWindowColumns = kColumns,
                         .arrayWindowRows = kRows};
        std::mt19937 random(3);
        std::uniform_int_distribution<int> noise(-20, 20);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const int distance = (row - 9) * (row - 9) + (column - 12) * (column - 12);
                data.rawArray[static_cast<std::size_t>(row * kColumns + column)] =
                    noise(random) + (distance < 16 ? 900 - 50 * distance : 0);
            }
        data.currentTouch.numPoints = 2;
        data.currentTouch.points[0] = {412, 233, 35};
        data.currentTouch.points[1] = {1020, 87, 12};
    });
}

CellOptions Options(bool displayChannels) {
    CellOptions options;
    options.displayChannels = displayChannels;
    options.rules[0] = {ColourRule::Kind::Big, 600, {10, 200, 30}};
    options.rules[1] = {ColourRule::Kind::Small, -10, {40, 50, 250}};
    return options;
}

void Cycle(benchmark::State& run) {
    AcquisitionState state;
    FillState(state);
    ArrayAnalysis analysis({});
    analysis.ReadRawFrame(state);  // lays out the 32 x 18 grid once, as the first frame does
    const CellOptions options = Options(run.range(0) != 0);
    for (auto _ : run) {
        analysis.ReadRawFrame(state);
        analysis.UpdateGrid(options);
        benchmark::DoNotOptimize(analysis.Grid().Cell(kRows, kColumns));
    }
}
BENCHMARK(Cycle)->ArgName("numbers")->Arg(0)->Arg(1);

void CycleAndSnapshot(benchmark::State& run) {
    AcquisitionState state;
    FillState(state);
    ArrayAnalysis analysis({});
    analysis.ReadRawFrame(state);
    const CellOptions options = Options(true);
    ArraySnapshot snapshot;
    for (auto _ : run) {
        analysis.ReadRawFrame(state);
        analysis.UpdateGrid(options);
        analysis.CopyTo(snapshot);
        benchmark::DoNotOptimize(snapshot.grid.Cell(kRows, kColumns));
    }
}
BENCHMARK(CycleAndSnapshot);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
