// What one paint of the tuning window's heat map costs: a delta map of 32 x 18 nodes (noise around zero,
// a finger moving across) in a widget of 900 x 600 pixels, rendered offscreen into an image of its size
// with a new map every frame, as the window does once per screen refresh:
//   TuningHeatMapPaint         with a number in every cell;
//   TuningHeatMapPaintNoTexts  the same map in a widget too small for the numbers, for the cells' and
//                              the legend's share.
#include <benchmark/benchmark.h>

#include <QImage>
#include <array>
#include <vector>

#include "views/tuning/tuning_heat_map.h"

namespace nimbra::tuning {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 18;
constexpr int kFrames = 16;

std::array<TuningMap, kFrames> DeltaMaps() {
    std::array<TuningMap, kFrames> maps;
    for (int frame = 0; frame < kFrames; ++frame) {
        TuningMap& map = maps[frame];
        map.rows = kRows;
        map.columns = kColumns;
        map.scale = MapScale::CentredOnZero;
        map.caption = "delta = raw - baseline (counts)";
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const bool finger = row / 3 == 2 && (column - frame) / 3 == 0;
                map.values.emplace_back(finger ? 1400 - row * 10 : (row * 7 + column * 3 + frame) % 11 - 5);
            }
    }
    return maps;
}

void Paint(benchmark::State& state, QSize size) {
    const std::array<TuningMap, kFrames> maps = DeltaMaps();
    TuningHeatMap heatMap;
    heatMap.resize(size);
    QImage image(size, QImage::Format_RGB32);
    int frame = 0;
    for (auto _ : state) {
        heatMap.Show(maps[frame]);
        heatMap.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        frame = (frame + 1) % kFrames;
    }
}

void TuningHeatMapPaint(benchmark::State& state) {
    Paint(state, QSize(900, 600));
}
BENCHMARK(TuningHeatMapPaint)->Unit(benchmark::kMicrosecond);

void TuningHeatMapPaintNoTexts(benchmark::State& state) {
    Paint(state, QSize(300, 200));
}
BENCHMARK(TuningHeatMapPaintNoTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbra::tuning
