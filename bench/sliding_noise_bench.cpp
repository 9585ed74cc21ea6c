// One frame's update of the live noise over the last N frames, for a 32 x 18 16-bit array and
// N = 100 (the goal is at most 20 µs), on a full window so a sample leaves with every frame. Random
// noise keeps the extremes' queues at their typical length; a slow ramp makes every new sample the
// maximum (the queue empties each frame) and the minimum queue as long as the window.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tools/noise/sliding_noise.h"

namespace nimbra::noise {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;
constexpr int kDistinctFrames = 257;  // not a multiple of the window, so slots and frames drift

const ArrayGeometry kGeometry{2, kColumns, kRows, 0, 0, kColumns, kRows};

std::vector<std::vector<std::int32_t>> Frames(bool ramp) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::vector<std::vector<std::int32_t>> frames(kDistinctFrames);
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        frames[frame].resize(kColumns * kRows);
        for (std::size_t node = 0; node < frames[frame].size(); ++node)
            frames[frame][node] = 2000 + static_cast<std::int32_t>(node % 97) +
                                  (ramp ? static_cast<std::int32_t>(frame) : noise(random));
    }
    return frames;
}

void UpdateOneFrame(benchmark::State& state) {
    const auto frames = Frames(state.range(1) != 0);
    SlidingNodeNoise noise(static_cast<std::size_t>(state.range(0)));
    for (std::size_t frame = 0; frame < noise.WindowFrames(); ++frame)
        noise.Add(kGeometry, frames[frame % frames.size()]);
    std::size_t next = 0;
    for (auto _ : state) {
        noise.Add(kGeometry, frames[next]);
        next = next + 1 == frames.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(noise.PeakToPeak(0));
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(UpdateOneFrame)
    ->ArgNames({"N", "ramp"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbra::noise

BENCHMARK_MAIN();
